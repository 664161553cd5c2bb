// The promotion panel in the real main scene: taking the offer also puts the panel away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UrlOpener.h"
#include "support/MainSceneWorld.h"

namespace evolve::test {
namespace {

// Keeps each url and reports success, so a test can count openings without launching anything.
struct RecordingOpener : UrlOpener {
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

TEST(PromotionPanel, PlayOpensTheGameAndClosesThePanelWhileCloseOnlyCloses) {
    for (const char* button : {"YesButton", "CloseAdContainer"}) {
        SCOPED_TRACE(button);
        MainSceneWorld w(12);
        RecordingOpener opener;
        w.engine.SetService<UrlOpener>(&opener);
        w.FindAny("AdContainer")->SetActive(true);
        w.Frame();
        ASSERT_TRUE(w.Click(button));
        EXPECT_EQ(w.Find("AdContainer"), nullptr) << "the panel stays open";
        // An exact count, so a click on YesButton that opened the game twice would fail as well.
        EXPECT_EQ(opener.opened.size(), std::string(button) == "YesButton" ? 1u : 0u);
        // The opener was declared after the world and so is destroyed before it; the engine must
        // not keep its address.
        w.engine.SetService<UrlOpener>(nullptr);
    }
}

}  // namespace
}  // namespace evolve::test
