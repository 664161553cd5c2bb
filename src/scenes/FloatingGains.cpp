#include "scenes/FloatingGains.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "board/Effects.h"
#include "economy/CoinFormat.h"
#include "economy/Levels.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Physics2D.h"
#include "engine/ui/Ui.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

constexpr Color kGain{1, 0.86f, 0.3f, 1};
constexpr Color kSpend{1, 0.55f, 0.5f, 1};
constexpr Color kDiamond{0.45f, 0.95f, 1, 1};

}  // namespace

std::string FloatingGains::Signed(int64_t amount) {
    if (amount < 0) {
        // The most negative amount has no positive twin: it is shown as the largest one.
        int64_t magnitude =
            amount == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -amount;
        return "-" + FormatCoins(magnitude);
    }
    return "+" + FormatCoins(amount);
}

void FloatingGains::OnCreate() {
    // The starting balances are the baseline; without them the whole saved amount would appear as
    // a gain on the first frame.
    coins = GetAmount(Prefs(), keys::kCoins);
    diamonds = Prefs().GetInt(keys::kDiamonds);
    incomeSince = GetEngine().Time().time;
    for (const ObjectRef& l : labels) {
        if (SceneObject* o = l.Get()) o->SetActive(false);
    }
}

void FloatingGains::OnFrame() {
    Engine& engine = GetEngine();
    now = engine.Time().time;
    PreferenceStore& prefs = Prefs();

    // What changed since the last frame; a tap released then was paid during that frame.
    int64_t nowCoins = GetAmount(prefs, keys::kCoins);
    int64_t delta = 0;
    if (__builtin_sub_overflow(nowCoins, coins, &delta)) {
        delta = nowCoins > coins ? std::numeric_limits<int64_t>::max()
                                 : std::numeric_limits<int64_t>::min();
    }
    coins = nowCoins;
    // A button took this press: the change is a purchase or a collected payment.
    const Input& in = engine.GetInput();
    bool button = in.RawReleased() && in.UiOwnsPress();
    bool panel = PanelOpen();
    if (panel) {
        // The board's labels would lie over the panel: they wait (none still rising stays).
        for (size_t i = 0; i < labels.size(); ++i) {
            if (live[i].start < 0 || live[i].at == pressAt) continue;
            live[i].start = -1;
            if (SceneObject* o = labels[i].Get()) o->SetActive(false);
        }
    }
    if (button) pressAt = in.ScreenPosition() - Vec2(0, 50);
    Vec2 costAt = panel ? pressAt : coinsAt;
    if (button && delta != 0) {
        Show(0, Signed(delta), costAt, delta > 0 ? kGain : kSpend);
        if (prefs.GetInt(keys::kSound) == 1) PlayOnce(soundHolder, coin);
    } else if (delta > 0 && tapped && !panel) {
        Show(delta, Signed(delta), tapAt, kGain);
    } else if (delta > 0) {
        income = AddSaturating(income, delta);
    } else if (delta < 0) {
        Show(0, Signed(delta), costAt, kSpend);
    }
    tapped = false;
    if (now - incomeSince >= kIncomeEvery && !panel) {
        if (income > 0) Show(0, Signed(income), coinsAt, kGain);
        income = 0;
        incomeSince = now;
    }
    int32_t nowDiamonds = prefs.GetInt(keys::kDiamonds);
    if (nowDiamonds != diamonds) {
        int64_t d = int64_t(nowDiamonds) - diamonds;
        Show(0, (d > 0 ? "+" : "") + std::to_string(d), panel ? pressAt : diamondsAt,
             d > 0 ? kDiamond : kSpend);
        diamonds = nowDiamonds;
    }

    // A release over a vehicle is a tap that pays (the vehicles' own scripts pay it).
    if (in.Released()) {
        RaycastHit hit = engine.Physics().PointerRay(PointerWorld(engine));
        if (hit.object && LevelFromTag(hit.object->Tag()) != 0) {
            tapped = true;
            tapAt = engine.WorldToScreen(hit.object->Position()) - Vec2(0, 40);
        }
    }
    Animate();
}

bool FloatingGains::PanelOpen() const {
    for (const ObjectRef& p : panels) {
        if (const SceneObject* o = p.Get(); o && o->ActiveInHierarchy()) return true;
    }
    return false;
}

Rect FloatingGains::RectAt(size_t label, Vec2 at) const {
    const SceneObject* o = labels[label].Get();
    const UiRect* r = o ? o->GetComponent<UiRect>() : nullptr;
    Vec2 size = r ? r->size : Vec2(0, 0);
    return Rect{at.x - size.x / 2, at.y - size.y / 2, size.x, size.y};
}

void FloatingGains::Show(int64_t amount, const std::string& text, Vec2 at, Color color) {
    // A merge chain pays at one spot, gain after gain: one label adds them up.
    if (amount > 0) {
        for (size_t i = 0; i < labels.size(); ++i) {
            Live& l = live[i];
            if (l.start < 0 || l.amount <= 0 || now - l.start > kCombineWithin) continue;
            if (std::abs(l.at.x - at.x) > 40 || std::abs(l.at.y - at.y) > 40) continue;
            l.amount = AddSaturating(l.amount, amount);
            l.start = now;
            if (auto* t = labels[i].Get<Text>()) t->SetText(Signed(l.amount));
            Animate();
            return;
        }
    }
    size_t i = next;
    next = (next + 1) % labels.size();
    SceneObject* o = labels[i].Get();
    if (!o) return;
    live[i].start = -1;
    // Below any label still rising there, so no two texts lie on each other.
    for (int tries = 0; tries < kLabels; ++tries) {
        Rect mine = RectAt(i, at);
        bool clear = true;
        for (size_t j = 0; j < labels.size() && clear; ++j) {
            if (live[j].start < 0) continue;
            double t = (now - live[j].start) / kRise;
            Rect theirs = RectAt(j, live[j].at - Vec2(0, kRisePixels * float(t)));
            clear = !(mine.x < theirs.x + theirs.w && theirs.x < mine.x + mine.w &&
                      mine.y < theirs.y + theirs.h && theirs.y < mine.y + mine.h);
        }
        if (clear) break;
        at.y += mine.h;
    }
    if (auto* t = o->GetComponent<Text>()) {
        t->SetText(text);
        t->SetColor(color);
    }
    live[i] = {at, now, amount};
    o->SetActive(true);
    Animate();
}

void FloatingGains::Animate() {
    for (size_t i = 0; i < labels.size(); ++i) {
        SceneObject* o = labels[i].Get();
        if (!o || live[i].start < 0) continue;
        double t = (now - live[i].start) / kRise;
        if (t >= 1) {
            live[i].start = -1;
            o->SetActive(false);
            continue;
        }
        if (auto* r = o->GetComponent<UiRect>()) {
            r->anchor = Vec2(0, 0);
            r->offset = live[i].at - Vec2(0, kRisePixels * float(t));
        }
        if (auto* text = o->GetComponent<Text>()) {
            // Fully there for the first half, then fading, in few steps (no new rasters).
            Color c = text->GetColor();
            // The clamp holds alpha at 1 until t is 0.5. At t = 0.6 the raw value 0.8 becomes 6.4
            // eighths and rounds to 6, so alpha is 0.75.
            c.a = std::round(std::clamp(2.0f - 2.0f * float(t), 0.0f, 1.0f) * 8) / 8;
            text->SetColor(c);
        }
    }
}

}  // namespace evolve
