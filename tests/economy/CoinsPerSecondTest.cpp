// The board's coins-per-second total, kept in "cps".
#include <gtest/gtest.h>

#include <functional>

#include "economy/CoinsPerSecond.h"
#include "state/Defaults.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

class CpsWorld : public TestWorld {
public:
    // The component below is added before this body runs, because member initialisers come first.
    // The defaults are still in time: a component's creation hook waits for the next frame.
    CpsWorld() { WriteFirstLaunchDefaults(prefs); }
    void Add(const char* tag, int n = 1) {
        for (int i = 0; i < n; ++i) engine.CreateObject("o")->SetTag(tag);
    }
    // Two frames of 1/60 s hold one fixed step of 0.02 s.
    void Step() { Frames(2); }
    // The engine belongs to the base class, so it already exists when this runs. The engine owns
    // the component; this pointer is only for looking.
    CoinsPerSecond* cps = engine.CreateObject("BoardController")->AddComponent<CoinsPerSecond>();
};

TEST(CoinsPerSecond, TheTotalIsTheSumOfTheStoredRatesOfEveryBoardObject) {
    // A tag is the number of a rate key: two "1" at 1 and one "3" at 5 make 7, and five "30" at
    // 500000000 pass the largest signed 32-bit number, 2147483647. Tags without a rate, such as
    // "Bubble", "31" or "0", add nothing.
    struct Case {
        std::vector<std::pair<const char*, int>> board;
        const char* total;
    } cases[] = {
        {{}, "0"},
        {{{"1", 2}, {"3", 1}}, "7"},
        {{{"30", 5}}, "2500000000"},  // beyond 32 bits, never wrapped
        {{{"Bubble", 3}, {"engineer", 1}, {"particle", 4}, {"31", 2}, {"0", 1}}, "0"},
    };
    for (const Case& c : cases) {
        CpsWorld w;
        for (auto [tag, n] : c.board) w.Add(tag, n);
        w.Step();
        EXPECT_EQ(w.prefs.GetString("cps"), c.total);
    }
}

TEST(CoinsPerSecond, ReadsTheRatesFromTheStoreAndRewritesEveryStep) {
    CpsWorld w;
    w.prefs.SetInt("cps2", 100);
    w.Add("2", 3);
    w.Step();
    EXPECT_EQ(w.prefs.GetString("cps"), "300");
    w.prefs.SetString("cps", "junk");
    // One frame is enough here: the two before it left about 0.013 s over, and another 1/60 s
    // takes that past the 0.02 s of a fixed step.
    w.Frame();
    EXPECT_EQ(w.prefs.GetString("cps"), "300");
    w.Add("1");
    w.Frame();
    EXPECT_EQ(w.prefs.GetString("cps"), "301");
}

// Steps where neither the board nor a rate changed write the total they found last: any
// change of either is in the total of the next step.
TEST(CoinsPerSecond, EveryStepHoldsTheTotalAfterAnyChangeOfTheBoardOrTheRates) {
    CpsWorld w;
    w.prefs.SetInt("cps2", 100);
    w.prefs.SetInt("cps5", 7);
    w.Add("2", 3);
    w.Add("5");
    SceneObject* o = w.engine.CreateObject("o");
    o->SetTag("2");
    SceneObject* parent = w.engine.CreateObject("holder");
    struct Change {
        const char* what;
        std::function<void()> change;
        const char* total;
    };
    // The rows build on each other and can't be reordered. At the start four objects tagged "2" at
    // 100 and one "5" at 7 give 407; with "cps2" at 10 that is 40 + 7 = 47.
    const Change changes[] = {
        {"nothing", [] {}, "407"},
        {"a rate written", [&] { w.prefs.SetInt("cps2", 10); }, "47"},
        {"a rate removed", [&] { w.prefs.DeleteKey("cps5"); }, "40"},
        {"a rate written as text", [&] { w.prefs.SetString("cps2", "10"); }, "0"},
        {"and as a number again", [&] { w.prefs.SetInt("cps2", 10); }, "40"},
        {"a rate written as an amount", [&] { w.prefs.SetAmount("cps2", 10); }, "0"},
        {"and as a number again", [&] { w.prefs.SetInt("cps2", 1); }, "4"},
        {"an object switched off", [&] { o->SetActive(false); }, "3"},
        {"and on again", [&] { o->SetActive(true); }, "4"},
        {"an object retagged", [&] { o->SetTag("3"); }, "8"},  // "cps3" is 5
        {"and back", [&] { o->SetTag("2"); }, "4"},
        {"under a parent switched off", [&] {
             // The object itself stays switched on; it drops out of the total because its parent
             // is off. That is also why destroying it later leaves the total at 4.
             o->SetParent(parent, true);
             parent->SetActive(false);
         }, "3"},
        {"an object added", [&] { w.Add("2"); }, "4"},
        {"an object destroyed", [&] { w.engine.Destroy(o); }, "4"},
        {"the total written over", [&] { w.prefs.SetString("cps", "junk"); }, "4"},
    };
    for (const Change& c : changes) {
        w.Step();  // a step with nothing new before each change
        c.change();
        w.Step();
        EXPECT_EQ(w.prefs.GetString("cps"), c.total) << c.what;
    }
}

TEST(CoinsPerSecond, StartsFromTheStoredTotalAndStoresItOnPauseAndQuit) {
    CpsWorld w;
    w.prefs.SetString("cps", "41");
    w.Frame();  // created; no fixed step yet
    // The board is empty, so 41 can only come from the stored text, read at creation.
    EXPECT_EQ(w.cps->Cps(), 41);
    w.Add("4", 2);
    w.Frame();
    // The second frame brings the first fixed step, which replaces the stored start with the
    // board's total, two objects at 10.
    EXPECT_EQ(w.cps->Cps(), 20);
    // The stored text is spoiled so that finding "20" again shows it was written anew.
    w.prefs.SetString("cps", "x");
    w.engine.QueuePause(true);
    w.Frame();
    EXPECT_EQ(w.prefs.GetString("cps"), "20");
    // Not dirty means that the total was flushed as well as set, so it would outlast the process.
    EXPECT_FALSE(w.prefs.Dirty());
    w.prefs.SetString("cps", "x");
    w.engine.RequestQuit();
    w.Frame();
    EXPECT_EQ(w.prefs.GetString("cps"), "20");
    EXPECT_FALSE(w.prefs.Dirty());
}

}  // namespace
}  // namespace evolve::test
