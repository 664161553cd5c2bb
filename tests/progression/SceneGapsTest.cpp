// A scene that lacks some part of the upgrades panel, the unlocking or the shop still runs,
// and says which part once, when the component starts; the real main scene lacks nothing.
#include <gtest/gtest.h>

#include <functional>

#include "ProgressionWorld.h"
#include "progression/GarageButton.h"
#include "progression/MapAndUpgradesOpener.h"
#include "progression/Upgrades.h"
#include "support/LogCapture.h"

namespace evolve::test {
namespace {

int LinesWith(const LogCapture& log, const std::string& part) {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find(part) != std::string::npos;
    return n;
}

TEST(SceneGaps, TheMainSceneGivesEveryPartItsReferences) {
    LogCapture log;
    ProgressionWorld w(30);
    w.Frames(3);
    EXPECT_EQ(LinesWith(log, "the scene lacks"), 0);
}

TEST(SceneGaps, AMissingPartIsNamedOnceAndTheRestStillWorks) {
    struct Case {
        const char* what;
        std::function<void(SceneObject&)> add;
        std::vector<const char*> named;
    };
    const Case cases[] = {
        {"Upgrades",
         [](SceneObject& o) { o.AddComponent<Upgrades>(); },
         {"Upgrades: the scene lacks", "Upgrade1Txt", "Upgrade4Btn"}},
        {"MapAndUpgradesOpener",
         [](SceneObject& o) { o.AddComponent<MapAndUpgradesOpener>(); },
         {"MapAndUpgradesOpener: the scene lacks", "MapButton5", "Notifier", "Manager"}},
        {"GarageButton",
         [](SceneObject& o) { o.AddComponent<GarageButton>(); },
         {"GarageButton: the scene lacks", "lvl28Obj", "pool5Lvl4BuyArea", "collection30"}},
    };
    for (const Case& c : cases) {
        ProgressionWorld w(30);
        LogCapture log;
        c.add(*w.engine.CreateObject("Bare"));
        w.Frames(5);  // runs every frame hook with nothing to work on
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LinesWith(log, "the scene lacks"), 1);
        for (const char* part : c.named) EXPECT_TRUE(log.Contains({"the scene lacks", part}));
        // The real panel next to the bare one goes on as before.
        EXPECT_EQ(w.TextOf("Upgrade1Txt"), "10 Seconds");
    }
}

}  // namespace
}  // namespace evolve::test
