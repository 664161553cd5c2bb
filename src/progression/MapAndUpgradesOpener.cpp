#include "progression/MapAndUpgradesOpener.h"

#include <string>

#include "board/Engineer.h"
#include "platform/Log.h"
#include "engine/SceneObject.h"
#include "platform/PreferenceStore.h"
#include "progression/Manager.h"
#include "state/PrefKeys.h"

namespace evolve {
namespace {

void Show(const ObjectRef& ref, bool active = true) {
    if (SceneObject* o = ref.Get()) o->SetActive(active);
}

}  // namespace

int MapAndUpgradesOpener::BandOf(int maxLevel) {
    if (maxLevel <= 2) return 0;
    if (maxLevel <= 4) return 1;
    if (maxLevel <= 6) return 2;
    if (maxLevel <= 10) return 3;
    if (maxLevel <= 12) return 4;
    if (maxLevel <= 18) return 5;
    if (maxLevel <= 24) return 6;
    return 7;
}

void MapAndUpgradesOpener::OnCreate() {
    notifierShowed.fill(false);
    // Whatever the scene lacks simply never opens; said once, here, rather than every frame.
    std::string missing;
    auto need = [&missing](bool present, const std::string& name) {
        if (!present) missing += " " + name;
    };
    for (int k = 1; k <= kPoolCount; ++k)
        need(bool(MapButton[size_t(k)]), "MapButton" + std::to_string(k));
    for (int b = 1; b <= 4; ++b) need(bool(mapBG[size_t(b)]), "mapBG" + std::to_string(b));
    for (int e = 1; e <= 4; ++e) need(bool(Upgrade[size_t(e)]), "Upgrade" + std::to_string(e));
    need(bool(Upgrade3Img[1]), "Upgrade3Img1");
    need(bool(Upgrade3Img[2]), "Upgrade3Img2");
    need(bool(Notifier), "Notifier");
    need(bool(engineerFill), "engineerFill");
    need(bool(engineerFillBG), "engineerFillBG");
    need(bool(upgradeButton), "upgradeButton");
    need(Object().GetComponent<Engineer>() != nullptr, "Engineer");
    need(Object().GetComponent<Manager>() != nullptr, "Manager");
    if (!missing.empty()) Log::Error("MapAndUpgradesOpener: the scene lacks" + missing);
}

void MapAndUpgradesOpener::OnFrame() {
    int band = BandOf(Prefs().GetInt(keys::kMaxLevel));
    if (band == 0) return;

    // The upgrade entries open one per band up to the manager's (entry 4); the fifth entry is
    // the scene's business.
    int entries = band == 1 ? 1 : band == 2 ? 2 : band == 3 ? 3 : 4;
    for (int e = 1; e <= entries; ++e) Show(Upgrade[size_t(e)]);
    Show(upgradeButton);

    if (band >= 3) {
        // Pool buttons follow the pools: 1 and 2 together from level 7, then one more for
        // each pool reached, with exactly the background that fits their number.
        int buttons = band <= 4 ? 2 : band - 2;
        for (int k = 1; k <= buttons; ++k) Show(MapButton[size_t(k)]);
        for (int b = 1; b <= 4; ++b) Show(mapBG[size_t(b)], b == buttons - 1);
        Show(engineerFill);
        Show(engineerFillBG);
        Show(Upgrade3Img[1]);
        Show(Upgrade3Img[2]);
        if (auto* engineer = Object().GetComponent<Engineer>()) engineer->SetEnabled(true);
    }
    if (band >= 4) {
        if (auto* manager = Object().GetComponent<Manager>()) manager->SetEnabled(true);
    }

    // Once per band and component life; hiding it again is the upgrades button's job.
    if (band <= kNotifierBands && !notifierShowed[size_t(band)]) {
        Show(Notifier);
        notifierShowed[size_t(band)] = true;
    }
}

}  // namespace evolve
