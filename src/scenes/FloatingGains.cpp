/*
 * Finds gains and costs by comparing the stored balances with last frame's copies, then shows them
 * through a fixed ring of labels. A change in coins goes to one of four outcomes: a button's label
 * with sound, a label at the tapped vehicle, the running income sum, or a plain cost. Show claims
 * the next label and Animate moves, fades and finally hides it, both using the `now` set at the
 * start of OnFrame.
 */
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
    // A difference too large for 64 bits is pinned to the limit on its own side, so the sign tests
    // below still hold.
    if (__builtin_sub_overflow(nowCoins, coins, &delta)) {
        delta = nowCoins > coins ? std::numeric_limits<int64_t>::max()
                                 : std::numeric_limits<int64_t>::min();
    }
    coins = nowCoins;
    // A button took this press: the change is a purchase or a collected payment.
    const Input& in = engine.GetInput();
    bool button = in.RawReleased() && in.UiOwnsPress();
    if (button && delta != 0) {
        Show(Signed(delta), coinsAt, delta > 0 ? kGain : kSpend);
        if (prefs.GetInt(keys::kSound) == 1) PlayOnce(soundHolder, coin);
    } else if (delta > 0 && tapped) {
        Show(Signed(delta), tapAt, kGain);
    } else if (delta > 0) {
        income = AddSaturating(income, delta);
    } else if (delta < 0) {
        Show(Signed(delta), coinsAt, kSpend);
    }
    // A tap noted at the end of one frame is matched with the next frame's change only, so later
    // income is not mistaken for its pay.
    tapped = false;
    if (now - incomeSince >= kIncomeEvery) {
        if (income > 0) Show(Signed(income), coinsAt, kGain);
        income = 0;
        incomeSince = now;
    }
    int32_t nowDiamonds = prefs.GetInt(keys::kDiamonds);
    if (nowDiamonds != diamonds) {
        // Widened before subtracting, since two 32-bit counts can differ by more than 32 bits
        // hold. A negative number brings its own minus sign.
        int64_t d = int64_t(nowDiamonds) - diamonds;
        Show((d > 0 ? "+" : "") + std::to_string(d), diamondsAt, d > 0 ? kDiamond : kSpend);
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

void FloatingGains::Show(const std::string& text, Vec2 at, Color color) {
    size_t i = next;
    // With eight labels, a ninth one within a label's lifetime takes over the oldest slot and cuts
    // it short.
    next = (next + 1) % labels.size();
    SceneObject* o = labels[i].Get();
    if (!o) return;
    if (auto* t = o->GetComponent<Text>()) {
        t->SetText(text);
        t->SetColor(color);
    }
    live[i] = {at, now};
    o->SetActive(true);
    // Places the label at once, so it is not seen where its previous use ended.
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
