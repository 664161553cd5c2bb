#include "board/CoinScript.h"

#include <array>
#include <limits>

#include "board/Effects.h"
#include "board/RandomMovement.h"
#include "economy/CoinFormat.h"
#include "economy/Levels.h"
#include "engine/Engine.h"
#include "engine/FindMemo.h"
#include "platform/Amount.h"
#include "platform/PreferenceStore.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

// Asked by every board object at every tap.
const FindMemo kCpsText(FindMemo::Index::Name, "CpsText");

// Built once, so a tap does not have to assemble its key. Slot 0 stays empty because levels start
// at 1.
const std::array<std::string, kLevelCount + 1> kRateKeys = [] {
    std::array<std::string, kLevelCount + 1> k;
    for (int n = 1; n <= kLevelCount; ++n) k[size_t(n)] = keys::Cps(n);
    return k;
}();

}  // namespace

void CoinScript::OnCreate() {
    coins = GetAmount(Prefs(), keys::kCoins);
    StartRoutine(StableCoinGain());
}

void CoinScript::OnFrame() {
    // The working copy is read afresh where it is used (a tap, a payment): a read here, by
    // every board object at every frame, would have no reader.
    if (HasInput()) DragOrPickUp();
    SweepFinishedParticles(GetEngine());
}

Vec2 CoinScript::CurrentTouchPosition() const {
    return PointerWorld(GetEngine());
}

bool CoinScript::HasInput() const {
    return GetEngine().GetInput().Released();
}

void CoinScript::DragOrPickUp() {
    Engine& engine = GetEngine();
    RaycastHit hit = engine.Physics().PointerRay(CurrentTouchPosition());
    if (!hit.object) return;
    if (auto* wander = Object().GetComponent<RandomMovement>()) wander->SetEnabled(false);
    clicked = 0;
    Text* cpsText = nullptr;
    if (SceneObject* o = kCpsText.First(engine)) cpsText = o->GetComponent<Text>();
    int level = LevelFromTag(hit.object->Tag());
    if (level == 0) return;

    PreferenceStore& prefs = Prefs();
    int32_t rate = prefs.GetInt(kRateKeys[size_t(level)]);
    coins = AddSaturating(GetAmount(prefs, keys::kCoins), rate);
    StartRoutine(AnimateSprite(hit.object));
    clicked = rate;
    if (cpsText) cpsText->SetText(RaiseCpsText(prefs, cpsText->Object(), clicked));
    SetAmount(prefs, keys::kCoins, coins);
}

Routine CoinScript::StableCoinGain() {
    // One payment now and one every 3 seconds, for as long as the object exists.
    for (;;) {
        // Read again for each payment, so a changed tag changes the income. An object without a
        // level is not paid but keeps its routine.
        int level = LevelFromTag(Object().Tag());
        if (level != 0) {
            PreferenceStore& prefs = Prefs();
            coins = AddSaturating(GetAmount(prefs, keys::kCoins), IncomeAmount(level));
            SetAmount(prefs, keys::kCoins, coins);
            // Runs as a routine of its own: awaited here, its two waits of 0.1 s would stretch the
            // 3 s period.
            StartRoutine(AnimateStableGain(Object().Ref()));
        }
        co_await WaitSeconds(kIncomePeriod);
    }
}

Routine CoinScript::AnimateSprite(ObjectRef hitTrans) {
    return Squash(hitTrans, kTapStepWait);
}

Routine CoinScript::AnimateStableGain(ObjectRef hitTrans) {
    return Squash(hitTrans, kIncomeStepWait);
}

Routine CoinScript::Squash(ObjectRef target, double wait) {
    SceneObject* o = target.Get();
    if (!o) co_return;
    Engine& engine = GetEngine();
    PlayEffect(SpawnEffect(engine, particleSys, o, ParticleAnchorOfTag(engine, o->Tag())));
    // The height goes 0.4, 0.5, 0.6 while the width stays at 0.6, so the object ends at the board
    // size whatever scale it had before.
    o->SetLocalScale(Vec3(0.6f, 0.4f, 1));
    co_await WaitSeconds(wait);
    // Resolved again after each wait: the object may have been merged away meanwhile, and the old
    // pointer must not be used.
    if ((o = target.Get())) o->SetLocalScale(Vec3(0.6f, 0.5f, 1));
    co_await WaitSeconds(wait);
    if ((o = target.Get())) o->SetLocalScale(Vec3(0.6f, 0.6f, 1));
}

const std::string& CoinScript::RaiseCpsText(PreferenceStore& prefs, SceneObject& cpsObject,
                                            int32_t rate) {
    const Text* text = cpsObject.GetComponent<Text>();
    std::string_view shownText = text ? std::string_view(text->GetText()) : std::string_view();
    // Still showing our last raise (the HUD has not written the real figure back yet): go on
    // from that number. Otherwise start from the stored rate: the digits of "1.500 M" are not
    // 1500.
    // (The raise is shared by every board object, so it outlives any one engine: a ref from
    // an engine that has gone must not be followed.)
    const uint64_t engine = cpsObject.GetEngine().Serial();
    bool stillShown = raisedEngine == engine && raisedOn.Get() == &cpsObject &&
                      shownText == raisedText;
    int64_t from = stillShown ? raisedNumber : GetAmount(prefs, keys::kCps);
    raisedOn = cpsObject.Ref();
    raisedEngine = engine;
    raisedNumber = AddSaturating(from, rate);
    const CoinText shown = FormatCoinText(raisedNumber);
    raisedText.assign(shown.chars, shown.size);  // in place: every answering object writes it
    return raisedText;
}

std::string CoinScript::GetNumbers(std::string_view input) {
    std::string digits;
    for (char c : input) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

int64_t CoinScript::RaisedNumber(std::string_view shownText, int32_t rate) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t shown = 0;
    for (char c : GetNumbers(shownText)) {
        int digit = c - '0';
        // The limit is tested before multiplying, so the product cannot overflow. Once at the
        // maximum, further digits leave it there.
        shown = shown > (kMax - digit) / 10 ? kMax : shown * 10 + digit;
    }
    return AddSaturating(shown, rate);
}

int64_t CoinScript::IncomeAmount(int level) {
    // The range test comes first, so a level outside the table pays 0 and is not looked up.
    return level >= 1 && level <= kLevelCount ? Level(level).coinsPerSecond : 0;
}

}  // namespace evolve
