// The ad manager over the simulated networks: the start-up chain, gating by removed ads and the
// ads switch, the rewarded entry point, the interstitial step behind the loading screen, the
// app-open rules on pause and resume, and the one-shot timer.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/data_manager.h"
#include "engine/engine.h"
#include "platform/ads/ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/remote_config/remote_config.h"
#include "services/ads_manager.h"
#include "services/app_open_ad_controller.h"
#include "services/custom_timer.h"
#include "services/loading_ads.h"

using namespace tq;
namespace ads = tq::ads;

namespace {

// The step for each simulated frame. The 0.05 s tolerances used below come to three of these
// frames.
constexpr double kFrame = 1.0 / 60;

// Gives every format its own id. The app-open id is not among them, because Boot sets it on the
// controller itself.
ADUnits Units() {
    ADUnits u;
    u.GAME_ID = "1234567";
    u.AD_SmallBannerLeft_IDs = "unit.banner.left";
    u.AD_SmallBannerRight_IDs = "unit.banner.right";
    u.AD_MediumBanner_IDs = "unit.banner.medium";
    u.AD_IAD_ID = "unit.interstitial";
    u.AD_IRAD_ID = "unit.rewarded-interstitial";
    u.AD_RAD_ID = "unit.rewarded";
    return u;
}

// Fixture for the ad manager tests. A test first sets up the simulated network, remote config or
// store, then calls Boot, then runs frames until the start-up chain is through. The pointers stay
// null until Boot, and engine must be declared before scene, which is initialised from it.
class Ads : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.CreateScene("Test", 0);
    ads::AdNetwork& network = ads::AdNetwork::Get();
    remote::RemoteConfig& rc = remote::RemoteConfig::Get();
    AdsManager* manager = nullptr;
    AppOpenAdController* appOpen = nullptr;
    SceneObject* loading = nullptr;
    SceneObject* toast = nullptr;
    SceneObject* panel = nullptr;

    // Set before any test body, so it applies to the start-up loads too. Tests therefore let time
    // run between a request and the check of its result.
    Ads() { network.control().SetLatency(0.5); }

    // Builds the first scene's services as the splash scene holds them.
    void Boot() {
        SceneObject* root = engine.CreateObject("AdsManager");
        // The root stays inactive while components are added and fields filled in, so that the
        // manager does not start with its ids, switch key or timer still unset.
        root->SetActiveFlag(false);
        manager = root->CreateComponent<AdsManager>();
        auto* timer = root->CreateComponent<CustomTimer>();
        appOpen = root->CreateComponent<AppOpenAdController>();
        appOpen->_adUnitId = "unit.app-open";
        loading = engine.CreateObject("Loading", &root->transform());
        // The loading screen, toast and panel all begin with their own flag off, so a later
        // activeOwn() of true means that something switched them on during the test.
        loading->SetActiveFlag(false);
        loading->CreateComponent<LoadingAds>();
        toast = engine.CreateObject("Toast", &root->transform());
        toast->SetActiveFlag(false);
        panel = engine.CreateObject("Panel", &root->transform());
        panel->SetActiveFlag(false);
        manager->AD_ACTUAL_IDS = Units();
        // Must be the same key that the tests pass to SetServerValue and Push, or their values
        // would not reach the switch.
        manager->AdsSwitch = "ads_enabled";
        manager->LoggingEnabled = true;
        manager->timer = timer;
        manager->loading = loading;
        manager->rAdNotAvailableToast = toast;
        manager->LoadingPanel = panel;
        // Activation comes last, once every reference is in place. The tests then run about three
        // seconds before they expect ads to be ready.
        root->SetActiveFlag(true);
    }
    // These seconds go on passing when the time scale is 0, which the notice and timer tests
    // depend on.
    void Run(double seconds) { engine.RunFor(seconds, kFrame); }
    // Compares the whole line, so "Enter" does not match a longer line that begins with it. The
    // count covers the log so far; to see one more line, take a count beforehand and compare.
    int Count(const std::string& line) {
        const auto& lines = engine.log().Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }));
    }
    // rfind with position 0 can match only at the start, which makes this a prefix test. It suits
    // lines that end in a varying part, such as an error text.
    bool Has(const std::string& prefix) {
        for (const auto& l : engine.log().Lines())
            if (l.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& l : engine.log().Lines()) out.push_back(l.text);
        return out;
    }
};

// The order of the steps is checked by comparing the positions of their first log lines, and the
// number of loads by counting whole lines.
TEST_F(Ads, StartUpChainRunsEachStepAndLoadsOncePerReadyAdapter) {
    // Three adapters, one of them not ready: the third is logged as not ready, and the other two
    // each trigger a round of loading, hence the counts of 2 below.
    network.control().SetAdapters(3, 1);
    Boot();
    Run(3);
    const auto lines = Lines();
    auto at = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
        ADD_FAILURE() << "no line " << prefix;
        // The value -1 would pass as the left side of EXPECT_LT, so it is the ADD_FAILURE above
        // that makes a missing line fail the test. The L suffix keeps both return types of the
        // lambda long, as type deduction requires.
        return -1L;
    };
    EXPECT_LT(at("Fetching data..."), at("Fetch completed successfully!"));
    EXPECT_LT(at("Fetch completed successfully!"), at("Remote data loaded and ready (last fetch time "));
    EXPECT_LT(at("Remote data loaded and ready"), at("Adapter: MediationAdapter1 is initialized."));
    EXPECT_EQ(Count("RemoteConfig configured and ready!"), 1);
    EXPECT_EQ(Count("Adapter: MediationAdapter3 not ready."), 1);
    EXPECT_EQ(Count("Enter"), 2) << "LoadAd runs once per ready adapter";
    EXPECT_EQ(Count("Loading the interstitial ad."), 2);
    EXPECT_EQ(Count("GG>> Loading rewarded ad."), 2);
    EXPECT_EQ(Count("Init Success"), 1);
    EXPECT_TRUE(network.RaisesAdEventsOnMainThread());
    EXPECT_TRUE(manager->isAdsManagerInitialized);
    EXPECT_TRUE(manager->IsRewardedAdReady());
    EXPECT_TRUE(manager->IsRewardedInterstitialAdReady());
    EXPECT_TRUE(appOpen->IsAdAvailable());
    EXPECT_TRUE(manager->object().scene() == &engine.PersistentScene()) << "survives scene loads";
}

TEST_F(Ads, FetchOutcomesSetTheSwitchAndStartTheNetwork) {
    struct Case {
        const char* name;
        remote::TaskState task;
        remote::LastFetchStatus status;
        remote::FetchFailureReason reason;
        const char* line;
        bool networkStarts;
    };
    using S = remote::LastFetchStatus;
    using R = remote::FetchFailureReason;
    // Each row forces a task state and a fetch status, then names the start of the expected log
    // line and whether the ad network is initialised afterwards. Only the cancelled row leaves it
    // uninitialised.
    const Case cases[] = {
        {"failed", remote::TaskState::Faulted, S::Failure, R::Error, "Fetch failed for unknown reason", true},
        {"throttled", remote::TaskState::Faulted, S::Failure, R::Throttled, "Fetch throttled until ", true},
        {"pending", remote::TaskState::Completed, S::Pending, R::Unknown, "Latest Fetch call still pending.", true},
        {"cancelled, other", remote::TaskState::Cancelled, S::Other, R::Unknown, "Fetch canceled.", false},
    };
    for (const Case& c : cases) {
        // An engine for each case gives it a log of its own, so a line from an earlier row cannot
        // satisfy the search below.
        Engine e;
        e.CreateScene("Test", 0);
        auto& control = remote::RemoteConfig::Get().control();
        // The server says false in every case. AdsController staying true therefore shows that the
        // value was not applied, rather than that there was nothing to apply.
        control.SetServerValue("ads_enabled", "false");
        control.ForceFetchTask(c.task);
        control.ForceFetchStatus(c.status, c.reason);
        SceneObject* root = e.CreateObject("AdsManager");
        root->SetActiveFlag(false);
        auto* m = root->CreateComponent<AdsManager>();
        m->AD_ACTUAL_IDS = Units();
        m->AdsSwitch = "ads_enabled";
        root->SetActiveFlag(true);
        e.RunFor(3, kFrame);
        bool found = false;
        for (const auto& l : e.log().Lines()) found = found || l.text.rfind(c.line, 0) == 0;
        EXPECT_TRUE(found) << c.name;
        EXPECT_TRUE(m->AdsController) << c.name << ": only a successful fetch can switch ads off";
        EXPECT_EQ(m->isAdsManagerInitialized, c.networkStarts) << c.name;
    }
}

TEST_F(Ads, SwitchOffStopsBannersAndInterstitialsButNotRewardedOrAppOpen) {
    // Set before Boot, so that the first fetch already brings the value.
    rc.control().SetServerValue("ads_enabled", "false");
    Boot();
    Run(3);
    EXPECT_FALSE(manager->AdsController);
    manager->LoadAd_BannerLeft();
    manager->LoadInterstitialAd();
    Run(1);
    EXPECT_FALSE(manager->_BannerLeftView);
    EXPECT_FALSE(manager->_BannerMediumView);
    EXPECT_FALSE(manager->_interstitialAd);
    manager->ShowInterstitialAd();
    // ShowInterstitialAd raises this flag when it does show an ad, so false here means the call
    // stopped before that.
    EXPECT_FALSE(appOpen->AdShowing) << "ShowInterstitialAd does nothing";
    EXPECT_TRUE(appOpen->IsAdAvailable()) << "the app-open ad ignores the switch";
    int paid = 0;
    manager->ShowBothRADs([&] { ++paid; });
    Run(7);
    EXPECT_EQ(paid, 1);
}

TEST_F(Ads, PushedConfigurationIsActivatedButTheSwitchWaitsForTheNextStart) {
    Boot();
    Run(3);
    manager->EnableAutoFetch();
    // The second call logs its line again but must not subscribe again: one push then gives one
    // update line, where a double subscription would give two.
    manager->EnableAutoFetch();
    rc.Push("ads_enabled", "false");
    Run(2);
    EXPECT_EQ(Count("Enabling auto-fetch:"), 2);
    EXPECT_EQ(Count("Auto-fetch has received a new config. Updated keys: ads_enabled"), 1) << "one subscription";
    // The two checks belong together: remote config already returns the new value, while the
    // running manager keeps the switch it read at start-up.
    EXPECT_FALSE(rc.GetValue("ads_enabled").BooleanValue()) << "the pushed value is active";
    EXPECT_TRUE(manager->AdsController);
    rc.PushError(7);
    Run(1);
    EXPECT_EQ(Count("Error occurred while listening: 7"), 1);
}

TEST_F(Ads, RemovedAdsKeepTheContinuationAndRewardsButNoBannerOrInterstitial) {
    // Stored before Boot, so the manager and the app-open controller find it from their start and
    // no banner, interstitial or app-open ad is loaded.
    engine.store().SetInt("RemoveAds", 1);
    Boot();
    Run(3);
    manager->LoadAd_BannerLeft();
    manager->LoadAd_BannerRight();
    EXPECT_FALSE(manager->_BannerLeftView || manager->_BannerRightView || manager->_BannerMediumView);
    EXPECT_FALSE(manager->_interstitialAd);
    EXPECT_FALSE(appOpen->appOpenAd);
    // Stands for "not run yet", as game time is not negative. If the continuation never ran, the
    // difference below would be far from 4.
    double ranAt = -1;
    const double start = engine.time().time;
    manager->ShowInt([&] { ranAt = engine.time().time; }, true);
    Run(5);
    // The wait of 4 seconds is kept even though no ad fills it, so callers see the same timing
    // with ads removed.
    EXPECT_NEAR(ranAt - start, 4.0, 0.05);
    EXPECT_FALSE(network.ScreenUp());
    int paid = 0;
    manager->ShowBothRADs([&] { ++paid; });
    Run(7);
    EXPECT_EQ(paid, 1);
}

TEST_F(Ads, RewardedEntryPointRules) {
    Boot();
    int a = 0, b = 0;
    // Asked before any frame has run. The counter a is checked only later, where its value of 0
    // also shows that this request was not kept and paid after start-up.
    manager->ShowBothRADs([&] { ++a; });
    EXPECT_FALSE(toast->activeOwn()) << "before initialisation nothing is shown at all";
    Run(3);
    // Two requests: only the last callback is pending.
    manager->ShowBothRADs([&] { ++a; });
    // Replaces the callback of the request just before it, so the one reward goes to b and a stays
    // 0.
    manager->ShowBothRADs([&] { ++b; });
    Run(7);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // A late duplicate of the same ad's reward pays nothing more.
    EXPECT_TRUE(network.RepeatLastReward());
    EXPECT_EQ(b, 1);
    // Closed early: no reward; the format reloads.
    Run(2);
    network.control().SetOnShow(ads::Format::Rewarded, ads::ShowOutcome::CloseEarly);
    // Taken before the ad is shown, so the one extra line found afterwards is the reload that
    // follows the close.
    const int loads = Count("GG>> Loading rewarded ad.");
    manager->ShowBothRADs([&] { ++a; });
    Run(7);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(Count("GG>> Loading rewarded ad."), loads + 1);
    // A reward reported after the close still pays, once.
    network.control().SetOnShow(ads::Format::Rewarded, ads::ShowOutcome::Reward);
    // The reward now arrives after the close, so the close must not discard the pending callback.
    network.control().SetRewardAfterClose(true);
    Run(2);
    manager->ShowBothRADs([&] { ++a; });
    Run(7);
    // This is the first time a is paid: the request before initialisation, the replaced one and
    // the one closed early all left it at 0.
    EXPECT_EQ(a, 1);
}

TEST_F(Ads, NothingReadyShowsTheNoticeForOneSecondOfRealTime) {
    network.control().SetFill(ads::Format::Rewarded, ads::Fill::NoFill);
    // Both rewarded formats must fail, or ShowBothRADs would have one to show. One gets no fill
    // and the other an error, which covers both kinds of failure.
    network.control().SetFill(ads::Format::RewardedInterstitial, ads::Fill::Error);
    Boot();
    Run(3);
    EXPECT_TRUE(Has("GG>> Rewarded ad failed to load an ad with error : "));
    EXPECT_TRUE(Has("Rewarded interstitial ad failed to load an ad with error : "));
    int paid = 0;
    // Game time stands still from here, so the notice can only go away if it is timed in real
    // time.
    engine.time().SetScale(0);
    manager->ShowBothRADs([&] { ++paid; });
    EXPECT_TRUE(toast->activeOwn());
    // The two runs bracket the second: the notice is still up at 0.95 s and gone at 1.05 s.
    Run(0.95);
    EXPECT_TRUE(toast->activeOwn());
    Run(0.1);
    EXPECT_FALSE(toast->activeOwn());
    EXPECT_EQ(paid, 0);
}

TEST_F(Ads, RewardOfAGoneSceneIsDroppedAndLogged) {
    Boot();
    Run(3);
    int paid = 0;
    manager->ShowBothRADs([&] { ++paid; });
    // Called directly, without loading a scene, while the reward is still outstanding. The
    // callback must then be dropped, since it may refer to objects of the old scene.
    manager->CallOnSceneChange(nullptr, nullptr);
    Run(7);
    EXPECT_EQ(paid, 0);
    EXPECT_TRUE(Has("A reward dropped: the scene that asked for it has gone."));
}

TEST_F(Ads, MediumBannerStaysHiddenUntilShown) {
    Boot();
    Run(3);
    ASSERT_TRUE(manager->_BannerMediumView);
    EXPECT_TRUE(manager->_BannerMediumView->loaded());
    // Loaded and visible are separate states for this banner. The left banner further down becomes
    // visible on loading, with no show call.
    EXPECT_FALSE(network.BannerVisible(ads::Format::BannerMedium));
    manager->ShowAd_BannerMediumView();
    manager->ShowAd_BannerMediumView();
    EXPECT_TRUE(network.BannerVisible(ads::Format::BannerMedium));
    EXPECT_EQ(manager->_BannerMediumView->position(), ads::AdPosition::BottomLeft);
    manager->LoadAd_BannerLeft();
    Run(1);
    EXPECT_TRUE(network.BannerVisible(ads::Format::BannerLeft));
    EXPECT_EQ(Analytics::Get().Count("BannerLeft_view_loaded_an_ad_with_response"), 1);
    EXPECT_EQ(Analytics::Get().Count("BannerMedium_view_loaded_an_ad_with_response"), 1);
}

TEST_F(Ads, LoadingScreenClosesBeforeOrAfterTheContinuation) {
    Boot();
    Run(3);
    bool activeWhenRun = false;
    double ranAt = -1;
    // The first pass uses the interstitial loaded at start-up. By the second there is none left,
    // so the video takes its place, and the last counts are one of each.
    for (bool scaled : {true, false}) {
        ranAt = -1;
        const double start = engine.time().time;
        manager->ShowInt(
            [&] {
                ranAt = engine.time().time;
                // Read inside the continuation, because the order of closing and continuing can be
                // seen only at that moment.
                activeWhenRun = loading->activeOwn();
            },
            scaled);
        EXPECT_TRUE(loading->activeOwn());
        // The interstitial's reload at its close gets nothing: the second step shows the video.
        network.control().SetFill(ads::Format::Interstitial, ads::Fill::NoFill);
        // Runs up to 20 s in half-second steps, as the time an ad is up does not count towards the
        // 4 s of game time. The extra half second afterwards covers the delayed close.
        for (int i = 0; i < 40 && ranAt < 0; ++i) Run(0.5);
        Run(0.5);
        EXPECT_NEAR(ranAt - start, 4.0, 0.05) << "game time, which stood still while the ad was up";
        EXPECT_EQ(activeWhenRun, !scaled) << (scaled ? "closed at once" : "closed 0.1 s later");
        EXPECT_FALSE(loading->activeOwn());
    }
    EXPECT_EQ(network.control().ShownCount(ads::Format::Interstitial), 1);
    EXPECT_EQ(network.control().ShownCount(ads::Format::Video), 1) << "the video placement stands in for a missing interstitial";
    EXPECT_TRUE(Has("interstitial ad failed to load an ad with error : No fill."));
}

// With the unscaled form the screen closes 0.1 s after the continuation, so the inner request
// arrives while that close is still due. The late close must not cancel the new step.
TEST_F(Ads, AStepAskedForWhileTheScreenIsClosingStillRunsItsContinuation) {
    Boot();
    Run(3);
    network.control().SetFill(ads::Format::Interstitial, ads::Fill::NoFill);
    int second = 0;
    manager->ShowInt(
        [&] {
            // The menu asks for the next step as soon as the first continuation runs.
            manager->ShowInt([&] { ++second; }, false);
        },
        false);
    // The limit of 40 steps turns a lost continuation into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 40 && second == 0; ++i) Run(0.5);
    EXPECT_EQ(second, 1);
    Run(1);
    EXPECT_FALSE(loading->activeOwn());
}

TEST_F(Ads, AppOpenAdOnReturnButNotAfterTheGamesOwnAds) {
    Boot();
    Run(3);
    // Loaded so that the test can see a banner hide under the app-open ad and return after it.
    manager->LoadAd_BannerLeft();
    Run(1);
    // The game's interstitial sets the flag; its return clears it and shows nothing.
    manager->ShowInterstitialAd();
    EXPECT_TRUE(appOpen->AdShowing);
    Run(6);
    EXPECT_FALSE(appOpen->AdShowing);
    EXPECT_EQ(network.control().ShownCount(ads::Format::AppOpen), 0);
    // The player leaves and returns: the app-open ad shows, banners hide, then come back.
    engine.Pause(true);
    engine.Pause(false);
    Run(0.1);
    EXPECT_TRUE(network.ScreenUp());
    EXPECT_FALSE(network.BannerVisible(ads::Format::BannerLeft));
    Run(6);
    EXPECT_EQ(network.control().ShownCount(ads::Format::AppOpen), 1);
    EXPECT_TRUE(network.BannerVisible(ads::Format::BannerLeft));
    EXPECT_FALSE(appOpen->AdShowing) << "the return from the app-open ad shows nothing";
    Run(1);
    EXPECT_TRUE(appOpen->IsAdAvailable()) << "a new app-open ad is loaded after the close";
    // Older than 4 hours: not shown; the flag stays set, so the next return shows nothing either.
    engine.device().localClockSeconds += AppOpenAdController::kExpirySeconds;
    engine.Pause(true);
    engine.Pause(false);
    EXPECT_TRUE(appOpen->AdShowing);
    // With the clock put back the ad is fresh again, so the next return shows nothing because of
    // the flag alone. That return clears the flag, and the one after it shows the ad.
    engine.device().localClockSeconds -= AppOpenAdController::kExpirySeconds;
    engine.Pause(true);
    engine.Pause(false);
    EXPECT_FALSE(appOpen->AdShowing);
    Run(0.1);
    EXPECT_FALSE(network.ScreenUp());
    engine.Pause(true);
    engine.Pause(false);
    Run(0.1);
    EXPECT_TRUE(network.ScreenUp()) << "the return after that can show an ad again";
}

TEST_F(Ads, RewardedVideoStandingInPaysAndBringsNoAppOpenAdAfterIt) {
    network.control().SetFill(ads::Format::Rewarded, ads::Fill::NoFill);
    network.control().SetOnShow(ads::Format::RewardedVideo, ads::ShowOutcome::Skipped);
    Boot();
    Run(3);
    // An app-open ad must be ready here; otherwise the count of 0 at the end would prove nothing.
    ASSERT_TRUE(appOpen->IsAdAvailable());
    int paid = 0;
    manager->ShowRAD([&] { ++paid; });
    Run(0.1);
    EXPECT_TRUE(network.ScreenUp());
    EXPECT_TRUE(panel->activeOwn());
    Run(6);
    EXPECT_EQ(paid, 1) << "a skipped video pays too";
    EXPECT_EQ(network.control().ShownCount(ads::Format::RewardedVideo), 1);
    EXPECT_EQ(network.control().ShownCount(ads::Format::AppOpen), 0);
    EXPECT_FALSE(panel->activeOwn());
}

TEST_F(Ads, StandInCallbackForADestroyedComponentFindsItGone) {
    Boot();
    Run(3);
    appOpen->LoadAppOpenAd();
    // Destroyed before any frame runs, so the half-second latency leaves the load unanswered at
    // this point.
    engine.Destroy(appOpen);
    Run(1);  // the load answer arrives for a controller that is gone: nothing happens
    EXPECT_FALSE(AppOpenAdController::Instance);
}

TEST(CustomTimerTest, RestartReplacesTheActionAndCountsRealTime) {
    Engine engine;
    engine.CreateScene("Test", 0);
    auto* timer = engine.CreateObject("Timer")->CreateComponent<CustomTimer>();
    std::vector<std::pair<int, double>> runs;
    // Scale 0 holds game time still, so an action that runs at all was timed in real time.
    engine.time().SetScale(0);
    timer->StartTimer([&] { runs.emplace_back(1, engine.time().realTime); });
    engine.RunFor(0.5, kFrame);
    const double second = engine.time().realTime;
    // Restarted at 0.5 s, before the first action is due at 1 s. The run goes on to 2.5 s, long
    // enough for both to show up if the first had not been replaced.
    timer->StartTimer([&] { runs.emplace_back(2, engine.time().realTime); });
    engine.RunFor(2, kFrame);
    // An ASSERT, since the lines below read runs[0] and must not be reached when the list is
    // empty.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 2);
    // The second is counted from the restart and not from the first start. Two frames of
    // tolerance, about 0.033 s, allow for the timer being checked once a frame.
    EXPECT_NEAR(runs[0].second - second, 1.0, 2 * kFrame);
}

}  // namespace
