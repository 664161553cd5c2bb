// Every price and counter of the main scene fits its box at every stage of the game, measured
// with the real font: level 1 to 30, with nothing and with the largest amounts the store holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sdl/TextRaster.h"
#include "engine/ui/Ui.h"
#include "progression/MoveBetweenPools.h"
#include "scenes/Scenes.h"
#include "state/Defaults.h"
#include "state/PrefKeys.h"
#include "support/MainSceneWorld.h"

namespace evolve::test {
namespace {

// The smallest a shrunk line may get and still be read on a phone (canvas pixels).
constexpr float kSmallestLegible = 11;
// More purchases of one vehicle than any player makes: each coin purchase doubles the price,
// each diamond purchase costs three more diamonds than the last.
constexpr int kManyPurchases = 9999;

// The store at an extreme: nothing at all, or the largest amounts it holds.
class ExtremesWorld : public MainSceneWorld {
public:
    ExtremesWorld(int maxLevel, bool rich)
        : MainSceneWorld(maxLevel, [rich](PreferenceStore& prefs) {
              prefs.SetString(keys::kCoins, rich ? "9223372036854775807" : "0");
              prefs.SetInt(keys::kDiamonds, rich ? INT32_MAX : 0);
              for (int n = 1; n <= 30; ++n)
                  prefs.SetInt(keys::Purchased(n), rich ? kManyPurchases : 0);
          }) {
        Frame();
    }
};

// Each visible text: its lines inside its box (shrunk no further than legible), its box inside
// the box of what holds it, and clear of the icons beside it.
void ExpectTextsFit(const ExtremesWorld& w, TextRaster& raster, const std::string& view) {
    int seen = 0;
    for (SceneObject* o : w.engine.Objects()) {
        const Text* t = o->GetComponent<Text>();
        const UiRect* r = o->GetComponent<UiRect>();
        if (!t || !r || !o->ActiveInHierarchy() || t->GetText().empty()) continue;
        ++seen;
        const std::string what = view + ": " + o->Name() + " \"" + t->GetText() + "\"";
        const Rect box = r->ScreenRect();
        TextStyle style;
        style.pixelSize = t->FontSize();
        style.bold = t->Bold();
        style.outline = t->Outline();
        style.wrapWidth = t->Wrap() ? int(box.w) : 0;
        PixelBuffer px = raster.Render(t->GetText(), style);
        if (t->Wrap()) {
            EXPECT_LE(float(px.height), box.h + 4) << what << ": too many lines";
        } else {
            float fit = TextFit(float(px.width), box.w, false);
            EXPECT_GE(float(t->FontSize()) * fit, kSmallestLegible) << what << ": " << px.width
                                                                    << " px in " << box.w;
        }
        const SceneObject* parent = o->Parent();
        const UiRect* parentRect = parent ? parent->GetComponent<UiRect>() : nullptr;
        if (!parentRect || !parent->GetComponent<Button>()) continue;
        // A text on a button stays on it (a caption under one is its own business).
        const Rect button = parentRect->ScreenRect();
        if (button.Contains(box.Center())) {
            EXPECT_TRUE(Within(box, button)) << what << ": runs off its button";
        }
        for (const SceneObject* icon : parent->Children()) {
            if (icon == o || !icon->ActiveInHierarchy() || !icon->GetComponent<Image>() ||
                icon->GetComponent<Text>())
                continue;
            EXPECT_FALSE(Overlap(box, icon->GetComponent<UiRect>()->ScreenRect()))
                << what << ": on " << icon->Name();
        }
    }
    EXPECT_GT(seen, 0) << view;
}

TEST(TextFitLayout, EveryTextFitsItsBoxFromLevel1To30WithNothingAndWithTheLargestAmounts) {
    TextRaster raster;
    ASSERT_TRUE(raster.HasTextFont());
    for (bool rich : {false, true}) {
        for (int level = 1; level <= 30; ++level) {
            ExtremesWorld w(level, rich);
            const std::string at =
                "level " + std::to_string(level) + (rich ? ", largest amounts" : ", nothing");
            ExpectTextsFit(w, raster, at);
            struct Panel {
                const char* panel;
                const char* alsoOn;
            };
            for (Panel p : {Panel{"UpgradesPanel", nullptr}, Panel{"ManagerMenu", "ManagerBGTrans"},
                            Panel{"UnlockedMenu", nullptr}}) {
                SceneObject* panel = w.FindAny(p.panel);
                ASSERT_NE(panel, nullptr) << p.panel;
                panel->SetActive(true);
                if (p.alsoOn) w.FindAny(p.alsoOn)->SetActive(true);
                w.Frame();
                ExpectTextsFit(w, raster, at + ", " + p.panel);
                panel->SetActive(false);
                w.Frame();
            }
            // The shop of every pool, then the collection.
            SceneObject* shop = w.FindAny("ShopPanel");
            ASSERT_NE(shop, nullptr);
            shop->SetActive(true);
            for (int pool = 1; pool <= 5; ++pool) {
                for (int k = 1; k <= 5; ++k) MoveBetweenPools::map[size_t(k)] = k == pool;
                w.Frames(2);
                ExpectTextsFit(w, raster, at + ", shop of pool " + std::to_string(pool));
            }
            ASSERT_TRUE(w.Click("CollectionTab"));
            ExpectTextsFit(w, raster, at + ", collection");
            shop->SetActive(false);
            w.Frame();
            if (HasFailure()) return;  // one stage's faults say enough
        }
    }
}

}  // namespace
}  // namespace evolve::test
