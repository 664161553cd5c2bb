#include "progression/Manager.h"

#include <algorithm>
#include <optional>

#include "economy/CoinFormat.h"
#include "engine/Engine.h"
#include "platform/Log.h"
#include "platform/Amount.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/RewardedVideoOffer.h"
#include "progression/SaturatingMath.h"
#include "state/PrefKeys.h"

namespace evolve {

int64_t Manager::coinForAds = 0;

void Manager::OnCreate() {
    if (adCnt.IsNull()) adCnt = Object().Ref();
}

void Manager::OnFocus(bool focused) {
    if (focused)
        Returned();
    else
        Left();
}

void Manager::Left() {
    PreferenceStore& prefs = Prefs();
    prefs.SetString(keys::kQuitDt, GetEngine().Wall().NowText());
    prefs.SetInt(keys::kManagerWorked, 0);
}

void Manager::Returned() {
    PreferenceStore& prefs = Prefs();
    if (prefs.GetInt(keys::kManagerWorked) != 0) return;
    // A failure leaves "managerWorked" at 0 and "quitDt" untouched, so the next focus gain
    // tries again; checking everything first keeps a failed try from counting the time twice.
    SceneObject* menu = managerMenu.Get();
    SceneObject* background = managerBGTrans.Get();
    Text* text = earnedText.Get<Text>();
    Button* videoButton = doubleBtn.Get<Button>();
    if (!menu || !background || !text || !videoButton) {
        Log::Error("Manager: the offline-earnings popup is incomplete; absence not paid yet");
        return;
    }
    cps = GetAmount(prefs, keys::kCps);
    quitDt = prefs.GetString(keys::kQuitDt);
    managerHour = prefs.GetInt(keys::kManager);
    std::optional<int64_t> left = WallClock::ParseLocal(quitDt);
    if (!left) {
        Log::Warn("Manager: stored time of leaving '" + Log::Sanitize(quitDt, 64) +
                  "' is not a date; absence not paid yet");
        return;
    }
    int64_t elapsed = SaturatingSub(GetEngine().Wall().Now(), *left);
    if (elapsed < 0) {
        // The clock was set back while the game was away: no time is known to have passed,
        // and a negative amount would eat into the next real absence.
        Log::Info("Manager: the clock reads earlier than when the game was left (" +
                  Log::Sanitize(quitDt, 64) + "); the absence counts as none");
        elapsed = 0;
    }
    int64_t hours = elapsed / 3600;           // whole hours
    int64_t minutes = (elapsed % 3600) / 60;  // 0 .. 59, seconds dropped
    // A cap below zero (an edited store) pays nothing rather than taking coins away.
    int64_t cap = std::max<int64_t>(managerHour, 0);
    // Worked out in 64 bits: hours x 3600 of a clock set years forward would wrap in 32.
    int64_t paidSeconds = hours > cap ? cap * 3600 : hours * 3600 + minutes * 60;
    // An offer is never negative, whatever the stored rate says.
    coinEarned = SaturatingAdd(coinEarned, std::max<int64_t>(SaturatingMul(cps, paidSeconds), 0));
    text->SetText(FormatCoins(coinEarned));
    if (coinEarned != 0 && elapsed >= kMinOfferSeconds) {
        menu->SetActive(true);
        background->SetActive(true);
        RewardedVideoOffer* ads = Ads();
        videoButton->interactable = ads && ads->RewardedVideoLoaded();
        if (Text* away = awayText.Get<Text>()) away->SetText(AwayLine(elapsed, paidSeconds));
        ShowVideoNote(!videoButton->interactable);
    }
    prefs.SetInt(keys::kManagerWorked, 1);
    prefs.SetString(keys::kQuitDt, "");
}

void Manager::RegularCollectClick() {
    PreferenceStore& prefs = Prefs();
    SetAmount(prefs, keys::kCoins, SaturatingAdd(GetAmount(prefs, keys::kCoins), coinEarned));
    if (SceneObject* menu = managerMenu.Get()) menu->SetActive(false);
    coinEarned = 0;
}

void Manager::DoubleCollectClick() {
    // The video may have gone since the popup opened: then the amount stays on offer rather
    // than vanishing with a video that never plays.
    RewardedVideoOffer* ads = Ads();
    if (!ads || !ads->RewardedVideoLoaded()) {
        Log::Info("Manager: no rewarded video loaded; the earnings stay on offer");
        if (Button* b = doubleBtn.Get<Button>()) b->interactable = false;
        ShowVideoNote(true);
        return;
    }
    coinForAds = coinEarned;
    ads->ShowRewardedAdForManager();
    if (SceneObject* menu = managerMenu.Get()) menu->SetActive(false);
    coinEarned = 0;
}

void Manager::ShowVideoNote(bool shown) {
    if (SceneObject* note = videoNote.Get()) note->SetActive(shown);
}

std::string Manager::AwayLine(int64_t elapsedSeconds, int64_t paidSeconds) {
    // The absence always with its minutes ("2 h 03 min"), the paid part as short as it goes.
    auto span = [](int64_t seconds, bool minutesAlways) {
        seconds = std::max<int64_t>(0, seconds);
        int64_t h = seconds / 3600, m = (seconds % 3600) / 60;
        if (h == 0) return std::to_string(m) + " min";
        if (m == 0 && !minutesAlways) return std::to_string(h) + " h";
        return std::to_string(h) + " h " + (m < 10 ? "0" : "") + std::to_string(m) + " min";
    };
    return "Away " + span(elapsedSeconds, true) + ", paid for " + span(paidSeconds, false);
}

RewardedVideoOffer* Manager::Ads() const {
    SceneObject* holder = adCnt.Get();
    if (!holder) return nullptr;
    for (const auto& c : holder->Components())
        if (auto* offer = dynamic_cast<RewardedVideoOffer*>(c.get())) return offer;
    return nullptr;
}

}  // namespace evolve
