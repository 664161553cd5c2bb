/*
 * Simulates ads against game time: LoadAd only arms a Load, and a later Update settles it. Banner,
 * Interstitial and Video are thin handles that forward to the service, where interstitials and the
 * rewarded video compete for a single full-screen slot. When a rewarded countdown ends, Update
 * passes the showing through Raise into a queue, which EventLoop drains into the subscribed
 * handlers, on its own thread or inline when kThreads is false. Load and screen state has no lock,
 * so loading, showing, Update and Screen belong on one thread; eventsMutex_ guards the queue and
 * its counters, handlersMutex_ the handlers.
 */
#include "platform/HouseAds.h"

#include <algorithm>

#include "platform/Log.h"

namespace evolve {

class HouseAds::Banner : public ads::BannerView {
public:
    Banner(HouseAds& owner, std::string unitId) : owner_(owner) { load.unitId = std::move(unitId); }
    void LoadAd(const ads::AdRequest&) override {
        if (!destroyed) owner_.StartLoad(load);
    }
    // Only sets a flag, which Update and Screen test; the weak entry in banners_ stays until a
    // later CreateBanner sweeps it out.
    void Destroy() override { destroyed = true; }

    Load load;
    bool destroyed = false;
    // Stays 0 until the first fill; Update gives a fresh number whenever a load fills, so a reload
    // changes the ad.
    uint64_t creative = 0;

private:
    HouseAds& owner_;
};

class HouseAds::Interstitial : public ads::InterstitialAd {
public:
    Interstitial(HouseAds& owner, std::string unitId) : owner_(owner) {
        load.unitId = std::move(unitId);
    }
    void LoadAd(const ads::AdRequest&) override {
        if (!destroyed) owner_.StartLoad(load);
    }
    bool IsLoaded() const override { return !destroyed && load.loaded; }
    bool Show() override { return !destroyed && owner_.ShowInterstitial(load); }
    void Destroy() override {
        destroyed = true;
        load.pending = load.loaded = false;
    }

    Load load;
    bool destroyed = false;

private:
    HouseAds& owner_;
};

class HouseAds::Video : public ads::RewardBasedVideoAd {
public:
    explicit Video(HouseAds& owner) : owner_(owner) {}
    // The service has one Video, so a new request replaces the unit id, drops a video already
    // loaded and restarts the delay.
    void LoadAd(const ads::AdRequest&, const std::string& unitId) override {
        load.unitId = unitId;
        owner_.StartLoad(load);
    }
    bool IsLoaded() const override { return load.loaded; }
    ads::ShowingId Show() override { return owner_.ShowVideo(); }
    int SubscribeRewarded(RewardHandler handler) override {
        return owner_.Subscribe(std::move(handler));
    }
    void Unsubscribe(int subscription) override { owner_.Unsubscribe(subscription); }

    Load load;

private:
    HouseAds& owner_;
};

HouseAds::HouseAds(HouseAdsOptions options)
    : options_(options), random_(options.seed), video_(std::make_unique<Video>(*this)) {
    options_.loadDelay = std::max(0.0, options_.loadDelay);
    options_.rewardedSeconds = std::max(0.0, options_.rewardedSeconds);
    // Started last, when every member EventLoop touches has been built.
    if (kThreads) thread_ = std::thread([this] { EventLoop(); });
}

HouseAds::~HouseAds() {
    {
        // Set under the mutex so the thread cannot miss it between testing its wait condition and
        // going to sleep. Events still queued are handed on before the thread ends.
        std::lock_guard lock(eventsMutex_);
        stopping_ = true;
    }
    eventsChanged_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void HouseAds::Initialize(const std::string& appId) {
    initialized_ = true;
    Log::Info("ads: house ads ready for app " + Log::Sanitize(appId, 64));
}

std::shared_ptr<ads::BannerView> HouseAds::CreateBanner(const std::string& unitId, ads::AdSize,
                                                        ads::AdPosition) {
    auto banner = std::make_shared<Banner>(*this, unitId);
    // Drops handles the game has let go of. The rest keep their creation order, which Screen
    // relies on.
    std::erase_if(banners_, [](const auto& b) { return b.expired(); });
    banners_.push_back(banner);
    return banner;
}

std::shared_ptr<ads::InterstitialAd> HouseAds::CreateInterstitial(const std::string& unitId) {
    auto ad = std::make_shared<Interstitial>(*this, unitId);
    std::erase_if(interstitials_, [](const auto& i) { return i.expired(); });
    interstitials_.push_back(ad);
    return ad;
}

ads::RewardBasedVideoAd& HouseAds::RewardBasedVideo() {
    return *video_;
}

void HouseAds::StartLoad(Load& load) {
    load.pending = true;
    load.loaded = false;
    // Counted from the last Update: with now_ at 12 and a delay of 1, the load is due at 13.
    load.readyAt = now_ + options_.loadDelay;
    // The roll happens at the request, so the same requests in the same order fill the same.
    if (options_.fillRate >= 1)
        load.fills = true;
    else if (options_.fillRate <= 0)
        load.fills = false;
    else
        load.fills = std::uniform_real_distribution<double>(0, 1)(random_) < options_.fillRate;
}

// Settles a load once: one due at 13 is left alone at 12.9 and takes its rolled outcome at 13.
// After a miss both flags are false until LoadAd is called again.
void HouseAds::Finish(Load& load, double gameTime) {
    if (!load.pending || gameTime < load.readyAt) return;
    load.pending = false;
    load.loaded = load.fills;
    if (!load.fills) Log::Info("ads: no fill for " + Log::Sanitize(load.unitId, 64));
}

void HouseAds::Update(double gameTime) {
    now_ = gameTime;
    for (const auto& weak : banners_) {
        if (auto b = weak.lock(); b && !b->destroyed) {
            bool was = b->load.loaded;
            Finish(b->load, gameTime);
            if (!was && b->load.loaded) b->creative = nextCreative_++;
        }
    }
    for (const auto& weak : interstitials_) {
        if (auto i = weak.lock(); i && !i->destroyed) Finish(i->load, gameTime);
    }
    Finish(video_->load, gameTime);
    if (full_ == HouseAdsScreen::Full::Rewarded && gameTime >= countdownEnd_) {
        // The slot is freed before Raise, which may run handlers or wait for them; the id is
        // copied first because showing_ is reset.
        ads::ShowingId finished = showing_;
        full_ = HouseAdsScreen::Full::None;
        showing_ = 0;
        Raise(finished);
    }
}

HouseAdsScreen HouseAds::Screen() const {
    HouseAdsScreen s;
    // The newest live banner is the one on screen.
    for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
        // A newer banner that is destroyed or still loading is passed over, so an older loaded one
        // can show.
        if (auto b = it->lock(); b && !b->destroyed && b->load.loaded) {
            s.banner = true;
            s.bannerCreative = b->creative;
            break;
        }
    }
    s.full = full_;
    s.fullCreative = fullCreative_;
    if (full_ == HouseAdsScreen::Full::Rewarded) s.secondsLeft = std::max(0.0, countdownEnd_ - now_);
    return s;
}

// A refusal leaves the ad loaded, so it can be shown once the slot is free.
bool HouseAds::ShowInterstitial(Load& load) {
    if (!load.loaded || full_ != HouseAdsScreen::Full::None) return false;
    load.loaded = false;  // an interstitial shows once
    full_ = HouseAdsScreen::Full::Interstitial;
    fullCreative_ = nextCreative_++;
    return true;
}

// Returns 0 when refused; real showings count from 1. Shown at 20 with a 5 second countdown, the
// video ends at the first Update at 25 or later.
ads::ShowingId HouseAds::ShowVideo() {
    if (!video_->load.loaded) {
        Log::Warn("ads: a rewarded video was asked for while none is loaded");
        return 0;
    }
    if (full_ != HouseAdsScreen::Full::None) {
        Log::Warn("ads: a rewarded video was asked for while another ad is on screen");
        return 0;
    }
    video_->load.loaded = false;
    full_ = HouseAdsScreen::Full::Rewarded;
    fullCreative_ = nextCreative_++;
    showing_ = nextShowing_++;
    countdownEnd_ = now_ + options_.rewardedSeconds;
    return showing_;
}

void HouseAds::CloseFullScreen() {
    if (full_ == HouseAdsScreen::Full::Rewarded)
        Log::Info("ads: rewarded video closed before its end; no reward");
    // With the slot empty, Update no longer sees a countdown to finish, so no reward is raised.
    full_ = HouseAdsScreen::Full::None;
    showing_ = 0;
}

int HouseAds::Subscribe(ads::RewardBasedVideoAd::RewardHandler handler) {
    std::lock_guard lock(handlersMutex_);
    int id = nextHandler_++;
    handlers_[id] = std::move(handler);
    return id;
}

void HouseAds::Unsubscribe(int id) {
    // Taken while a handler runs, so once this returns that handler is done for good.
    std::lock_guard lock(handlersMutex_);
    handlers_.erase(id);
}

void HouseAds::Raise(ads::ShowingId showing) {
    std::unique_lock lock(eventsMutex_);
    events_.push_back(showing);
    // This event's place in the count: if it is the third raised, the wait below lasts until
    // delivered_ reaches 3.
    uint64_t mine = ++raised_;
    eventsChanged_.notify_all();
    if (!kThreads) {
        // Without threads the handlers run here, on the main thread; they still only post to
        // the main-thread queue, so the game sees the reward in the same frame.
        lock.unlock();
        EventLoop();
        return;
    }
    // Handlers only post to the main-thread queue, so this wait is short; it pins the frame
    // in which the game sees the reward.
    eventsChanged_.wait(lock, [&] { return delivered_ >= mine || stopping_; });
}

void HouseAds::EventLoop() {
    std::unique_lock lock(eventsMutex_);
    for (;;) {
        if (kThreads) eventsChanged_.wait(lock, [&] { return stopping_ || !events_.empty(); });
        if (events_.empty()) return;  // stopping (or, without threads, all handed on)
        ads::ShowingId showing = events_.front();
        events_.pop_front();
        lock.unlock();
        {
            // Held while handlers run, so a handler must not call Subscribe or Unsubscribe: the
            // mutex is not recursive.
            std::lock_guard handlersLock(handlersMutex_);
            const ads::Reward reward{"reward", 1};
            for (auto& [id, handler] : handlers_)
                if (handler) handler(video_.get(), reward, showing);
        }
        lock.lock();
        // Counted only after the handlers return, so a waiting Raise resumes once they have
        // finished.
        ++delivered_;
        eventsChanged_.notify_all();
    }
}

}  // namespace evolve
