/*
 * Builds the banner, the interstitial and the rewarded countdown once, all hidden, then switches
 * them on and off to match what the HouseAds service says is on screen. The service holds the
 * state: each frame the view passes it the game time, reads one snapshot back and copies it into
 * the objects. A press on a close button goes the other way, through CloseFullScreen to the
 * service. The autoplay planner takes that same path by clicking the button, which it finds by a
 * name derived from the ad's own.
 */
#include "scenes/HouseAdsView.h"

#include <cmath>
#include <iterator>

#include "board/Autoplay.h"
#include "engine/Engine.h"
#include "engine/ui/Ui.h"
#include "platform/HouseAds.h"
#include "scenes/Palette.h"
#include "scenes/UiFactory.h"
#include "scenes/art/GameArt.h"
#include "services/SocketHandler.h"

namespace evolve {
namespace {

using ui::Place;

constexpr Color kStrip{0.96f, 0.94f, 0.86f, 1};
constexpr Color kStripText{0.2f, 0.2f, 0.28f, 1};
constexpr Color kMark{1, 0.78f, 0.1f, 1};
constexpr Color kClose{0.95f, 0.2f, 0.2f, 1};

constexpr const char* kTips[] = {
    "Merge two equal vehicles to build the next level",
    "Tap a bubble to break it into a new vehicle",
    "Upgrades bring bubbles faster and at higher levels",
    "The engineer merges your lowest pair by himself",
    "Your vehicles keep earning while you are away",
    "Tap a vehicle to collect coins from the whole board",
};

// The small "Ad" label every house ad carries.
void AdMark(Engine& engine, SceneObject* parent, const std::string& name, Place place) {
    SceneObject* mark = ui::Image(engine, parent, name, place, "", kMark);
    // The letters take 60% of the mark's height, cut to a whole number: a height of 36 gives 21, a
    // height of 24 gives 14.
    ui::Text(engine, mark, name + "Text", {{0.5f, 0.5f}, {0, 0}, place.size}, "Ad",
             int(place.size.y * 0.6f), kStripText)
        ->GetComponent<Text>()
        ->SetOutline(false);
}

// Makes the shell both full-screen ads share and returns its root, hidden. `window` is an output:
// the caller hangs the ad's own content on it.
SceneObject* FullScreen(Engine& engine, SceneObject* canvas, const std::string& name,
                        HouseAdsView* view, SceneObject*& window) {
    SceneObject* root = ui::Fill(engine, canvas, name);
    ui::Backdrop(engine, root, name + "Backdrop")->GetComponent<Image>()->color = {0, 0, 0, 0.85f};
    window = ui::Image(engine, root, name + "Window", {{0.5f, 0.5f}, {0, 0}, {500, 820}},
                       sprites::kPanel, palette::kWindow, true);
    AdMark(engine, window, name + "Mark", {{0, 0}, {24, 24}, {64, 36}, {0, 0}});
    // The handler looks the view up again at each press and does nothing if it gets none, instead
    // of holding a raw pointer.
    ObjectRef self = &view->Object();
    // Dropping the leading "Ad" turns "AdRewarded" into "CloseRewarded". HouseAdsPlanner builds
    // the same name, so the two must change together.
    ui::Button(
        engine, window, "Close" + name.substr(2), {{1, 0}, {-44, 44}, {68, 68}},
        sprites::kButtonRound, "X",
        [self] {
            if (auto* v = self.Get<HouseAdsView>()) v->CloseFullScreen();
        },
        kClose, 30);
    root->SetActive(false);
    return root;
}

class HouseAdsPlanner : public AutoplayPlanner {
public:
    // Both roots exist from the build on and are merely switched on and off, so this counts on
    // Find passing over inactive objects.
    std::optional<AutoAction> Next(Engine& engine) override {
        for (const char* name : {"AdInterstitial", "AdRewarded"}) {
            if (engine.Find(name)) {
                AutoAction close;
                close.kind = AutoAction::Kind::Click;
                close.button = std::string("Close") + (name + 2);
                return close;
            }
        }
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<AutoplayPlanner> MakeHouseAdsPlanner() {
    return std::make_unique<HouseAdsPlanner>();
}

std::string HouseAdsView::Creative(uint64_t creative, const std::string& promotedGame) {
    // Six tips is a multiple of three, so while a promotion is set the tips at 0 and 3 don't come
    // up. Creative 9 shows the promotion, or tip 9 % 6 = 3 without one.
    if (!promotedGame.empty() && creative % 3 == 0) return "Try " + promotedGame + " too!";
    return kTips[creative % std::size(kTips)];
}

void HouseAdsView::OnFrame() {
    HouseAds* ads = GetEngine().Service<HouseAds>();
    if (!ads) return;
    // Update comes before Screen, so the snapshot already reflects this frame's time.
    ads->Update(GetEngine().Time().time);
    HouseAdsScreen s = ads->Screen();
    const std::string& promoted = SocketHandler::gameName;
    if (SceneObject* b = banner.Get()) b->SetActive(s.banner);
    if (Text* t = bannerText.Get<Text>(); t && s.banner)
        t->SetText(Creative(s.bannerCreative, promoted));
    bool inter = s.full == HouseAdsScreen::Full::Interstitial;
    bool video = s.full == HouseAdsScreen::Full::Rewarded;
    if (SceneObject* o = interstitial.Get()) o->SetActive(inter);
    if (Text* t = interstitialText.Get<Text>(); t && inter)
        t->SetText(Creative(s.fullCreative, promoted));
    if (SceneObject* o = rewarded.Get()) o->SetActive(video);
    if (video) {
        if (Text* t = rewardedText.Get<Text>()) t->SetText(Creative(s.fullCreative, promoted));
        // Rounded up, so 4.2 seconds left reads 5 and the counter reaches 0 when no time is left.
        if (Text* t = rewardedCounter.Get<Text>())
            t->SetText(std::to_string(int(std::ceil(s.secondsLeft))));
    }
}

void HouseAdsView::CloseFullScreen() {
    if (HouseAds* ads = GetEngine().Service<HouseAds>()) ads->CloseFullScreen();
    // Hidden here at once, without waiting for the next OnFrame to copy the service's new state.
    if (SceneObject* o = interstitial.Get()) o->SetActive(false);
    if (SceneObject* o = rewarded.Get()) o->SetActive(false);
}

HouseAdsView* BuildHouseAdsView(Engine& engine) {
    SceneObject* canvas = ui::Canvas(engine, "AdsCanvas", 40);
    // The view sits on the canvas, which stays active while its children are hidden, so OnFrame
    // keeps running to show them again.
    auto* view = canvas->AddComponent<HouseAdsView>();

    SceneObject* strip =
        ui::Image(engine, canvas, "AdBanner",
                  {{0.5f, 1}, {0, 0}, {540, HouseAdsView::kBannerHeight}, {0.5f, 1}}, "", kStrip,
                  true);
    AdMark(engine, strip, "AdBannerMark", {{0, 0.5f}, {8, 0}, {40, 24}, {0, 0.5f}});
    // The mark ends at 8 + 40 = 48; the line runs from 58 to 532, leaving 8 of the strip's 540
    // free.
    SceneObject* line = ui::Text(engine, strip, "AdBannerText",
                                 {{0, 0.5f}, {58, 0}, {474, 30}, {0, 0.5f}}, "", 16, kStripText,
                                 TextAlign::Left);
    line->GetComponent<Text>()->SetOutline(false);
    strip->SetActive(false);
    view->banner = strip;
    view->bannerText = line;

    SceneObject* window = nullptr;
    view->interstitial = FullScreen(engine, canvas, "AdInterstitial", view, window);
    ui::Image(engine, window, "AdInterstitialIcon", {{0.5f, 0}, {0, 250}, {200, 200}},
              sprites::Level(sprites::kWindowIconLevel));
    ui::Text(engine, window, "AdInterstitialTitle", {{0.5f, 0}, {0, 100}, {420, 60}},
             "Evolve tips", 40, palette::kGold);
    SceneObject* text = ui::Text(engine, window, "AdInterstitialText",
                                 {{0.5f, 0}, {0, 470}, {420, 160}}, "", 30);
    text->GetComponent<Text>()->SetWrap(true);
    view->interstitialText = text;

    // This call points `window` at the rewarded ad, so the interstitial's content has to be added
    // above it.
    view->rewarded = FullScreen(engine, canvas, "AdRewarded", view, window);
    ui::Text(engine, window, "AdRewardedTitle", {{0.5f, 0}, {0, 100}, {420, 60}},
             "Reward in", 36, palette::kGold);
    SceneObject* ring = ui::Image(engine, window, "AdRewardedRing",
                                  {{0.5f, 0}, {0, 250}, {200, 200}}, sprites::kButtonRound);
    view->rewardedCounter =
        ui::Text(engine, ring, "AdRewardedCounter", {{0.5f, 0.5f}, {0, 0}, {200, 200}}, "", 96);
    text = ui::Text(engine, window, "AdRewardedText", {{0.5f, 0}, {0, 470}, {420, 160}}, "", 30);
    text->GetComponent<Text>()->SetWrap(true);
    view->rewardedText = text;
    ui::Text(engine, window, "AdRewardedNote", {{0.5f, 1}, {0, -60}, {420, 60}},
             "Closing the video now gives no reward", 20, {0.8f, 0.85f, 1, 1})
        ->GetComponent<Text>()
        ->SetWrap(true);
    return view;
}

}  // namespace evolve
