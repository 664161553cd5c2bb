/*
 * Compares the board with what was last seen, once a frame, and turns the differences into sprite
 * sizes, tints, tile images and a popup fade. OnFrame stores the time in `now`, which the later
 * steps share, then starts and advances pops, fades the popup, and lifts or drops the held
 * vehicle. The pools are scanned on a slower timer that sets the deadlines in `pulseUntil` and
 * `noticeUntil`; the tile and notice code at the end of the frame reads them. Pops and the lift
 * both write a sprite's size, so a vehicle has to leave the pop list before it is lifted.
 */
#include "scenes/BoardFeedback.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/BubleTouch.h"
#include "board/DragAndDrop.h"
#include "board/Engineer.h"
#include "engine/Engine.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/Ui.h"
#include "progression/MoveBetweenPools.h"
#include "scenes/art/GameArt.h"

namespace evolve {

void BoardFeedback::OnFrame() {
    now = GetEngine().Time().time;
    WatchArrivals();
    StepPops();
    StepPopup();
    Lift();
    if (now >= nextCheck) {
        nextCheck = now + kTileCheck;
        LookAtPools();
    }
    float wave = 0.5f + 0.5f * float(std::sin(now * 10.0));
    for (int k = 1; k <= kPoolCount; ++k) {
        auto* rect = tiles[size_t(k)].Get<UiRect>();
        if (!rect) continue;
        // The first size seen is kept as the base. Scaling `rect->size` by itself would compound
        // from frame to frame, and a pulsing tile would keep growing.
        if (tileSize[size_t(k)] == Vec2(0, 0)) tileSize[size_t(k)] = rect->size;
        float grow = Pulsing(k) ? 1.0f + 0.14f * wave : 1.0f;
        rect->size = tileSize[size_t(k)] * grow;
    }
    if (SceneObject* holder = noticeHolder.Get()) {
        bool shown = now < noticeUntil;
        if (holder->ActiveSelf() != shown) holder->SetActive(shown);
    }
}

// An ease-out rise from 0.35 to 1.2, then a straight fall to 1. At 0.07 s u is 0.5, giving 0.35 +
// 0.85 * 0.75 = 0.9875; at 0.23 s, halfway down, the factor is 1.1.
float BoardFeedback::PopScale(double t) {
    constexpr double kPeak = 0.14;  // seconds to the largest size
    constexpr float kFrom = 0.35f, kOver = 1.2f;
    if (t <= 0) return kFrom;
    if (t < kPeak) {
        float u = float(t / kPeak);
        return kFrom + (kOver - kFrom) * (1 - (1 - u) * (1 - u));  // fast, then slowing
    }
    if (t < kPopSeconds) {
        float u = float((t - kPeak) / (kPopSeconds - kPeak));
        return kOver + (1 - kOver) * u;
    }
    return 1;
}

float BoardFeedback::PopupAlpha(double t) {
    if (t < kPopupDelay) return 0;
    return float(std::min(1.0, (t - kPopupDelay) / kPopupFade));
}

void BoardFeedback::WatchArrivals() {
    const ObjectRef* made[3] = {nullptr, nullptr, nullptr};
    if (const auto* d = board.Get<DragAndDrop>()) made[0] = &d->LastMade();
    if (const auto* b = board.Get<BubleTouch>()) made[1] = &b->lastMade;
    if (const auto* e = engineer.Get<Engineer>()) made[2] = &e->LastMade();
    for (size_t i = 0; i < 3; ++i) {
        if (!made[i] || *made[i] == seenMade[i]) continue;
        // Marked as seen even if StartPop finds no sprite, so each result is tried once and not
        // every frame.
        seenMade[i] = *made[i];
        StartPop(*made[i]);
    }
}

void BoardFeedback::StartPop(const ObjectRef& made) {
    auto* sr = made.Get<SpriteRenderer>();
    if (!sr) return;
    pops.push_back({made, sr->size, now});
    sr->size = sr->size * PopScale(0);
}

void BoardFeedback::StepPops() {
    for (size_t i = 0; i < pops.size();) {
        Pop& p = pops[i];
        auto* sr = p.object.Get<SpriteRenderer>();
        double t = now - p.start;
        // From kPopSeconds on PopScale is exactly 1, so the last write restores the full size
        // before the entry is removed.
        if (sr) sr->size = p.size * PopScale(t);
        if (!sr || t >= kPopSeconds) {
            // The last entry fills the gap and `i` stays put, so the moved pop is still stepped in
            // this pass.
            pops[i] = pops.back();
            pops.pop_back();
        } else {
            ++i;
        }
    }
}

// A vehicle picked up in the middle of its pop takes its full size first: the lift keeps
// the size it finds and puts it back on the drop.
void BoardFeedback::FinishPop(const SceneObject* object) {
    for (size_t i = 0; i < pops.size(); ++i) {
        if (pops[i].object.Get() != object) continue;
        if (auto* sr = pops[i].object.Get<SpriteRenderer>()) sr->size = pops[i].size;
        pops[i] = pops.back();
        pops.pop_back();
        return;
    }
}

// The popup opens in the frame of the merge; it stays see-through until the new vehicle's
// pop has been seen. It still takes presses meanwhile, as an open popup does.
void BoardFeedback::StepPopup() {
    SceneObject* menu = unlockedMenu.Get();
    auto* fade = unlockedMenu.Get<UiFade>();
    if (!menu || !fade) return;
    bool shown = menu->ActiveSelf();
    // Only the change from hidden to shown restarts the clock. Alpha is held at 0 while hidden, so
    // the next opening starts invisible.
    if (shown && !popupShown) popupSince = now;
    popupShown = shown;
    fade->alpha = shown ? PopupAlpha(now - popupSince) : 0;
}

int BoardFeedback::BestInPool(int pool) const {
    const Engine& engine = GetEngine();
    for (int n = pool * kLevelsPerPool; n > (pool - 1) * kLevelsPerPool; --n) {
        if (engine.CountByTag(LevelTag(n)) > 0) return n;
    }
    return 0;
}

void BoardFeedback::Lift() {
    const auto* drag = board.Get<DragAndDrop>();
    SceneObject* held = drag && drag->DraggingItem() ? drag->DraggedObject().Get() : nullptr;
    if (held && LevelFromTag(held->Tag()) == 0) held = nullptr;  // bubbles and engineers
    // The null test matters: with nothing held both sides can be null, and that case has to go on
    // to Drop.
    if (held == lifted.Get() && held) {
        // Partners glow in a slow pulse while the held one is near.
        float glow = 0.75f + 0.25f * float(std::sin(now * 8.0));
        for (const ObjectRef& p : partners) {
            if (auto* sr = p.Get<SpriteRenderer>()) sr->color = Color{1, 1, glow, 1};
        }
        return;
    }
    // The old vehicle is put back before the new one's size and order overwrite the single saved
    // pair.
    Drop();
    if (!held) return;
    auto* sr = held->GetComponent<SpriteRenderer>();
    if (!sr) return;
    FinishPop(held);
    lifted = held->Ref();
    liftedSize = sr->size;
    liftedOrder = sr->order;
    sr->size = liftedSize * kLift;
    sr->order = kLiftedOrder;
    // Partners are collected once, at the pick-up; a vehicle that appears during the drag does not
    // join the glow.
    for (SceneObject* o : GetEngine().FindAllByTag(held->Tag())) {
        if (o != held && o->GetComponent<SpriteRenderer>()) partners.push_back(o->Ref());
    }
}

void BoardFeedback::Drop() {
    if (auto* sr = lifted.Get<SpriteRenderer>()) {
        sr->size = liftedSize;
        sr->order = liftedOrder;
    }
    lifted = ObjectRef();
    for (const ObjectRef& p : partners) {
        if (auto* sr = p.Get<SpriteRenderer>()) sr->color = Color{1, 1, 1, 1};
    }
    partners.clear();
}

void BoardFeedback::LookAtPools() {
    for (int k = 1; k <= kPoolCount; ++k) {
        int level = BestInPool(k);
        if (auto* img = tileVehicles[size_t(k)].Get<Image>()) {
            SceneObject& o = img->Object();
            if (o.ActiveSelf() != (level > 0)) o.SetActive(level > 0);
            if (level > 0) img->sprite = sprites::Level(level);
        }
        // A better vehicle in a pool the player is not looking at came from a merge across
        // pools: point at it.
        if (seenPools && level > best[size_t(k)] && !MoveBetweenPools::map[size_t(k)]) {
            pulseUntil[size_t(k)] = now + kPulseSeconds;
            noticeUntil = now + kPulseSeconds;
            if (auto* text = notice.Get<Text>()) {
                text->SetText(std::string("Your ") + Level(level).vehicle + " went to pool " +
                              std::to_string(k) + "!");
            }
        }
        // Stored when the level falls as well, so a vehicle arriving after its pool has emptied
        // counts as better again.
        best[size_t(k)] = level;
    }
    // The first pass only records the levels; without this flag, vehicles already on the board
    // would set off pulses as if they had just arrived.
    seenPools = true;
}

}  // namespace evolve
