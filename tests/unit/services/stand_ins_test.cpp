// The simulated outside services: answers on the main thread after their latency on real time,
// full-screen ads pausing the app for their display time, the remote configuration's outcomes and
// conversions, the notification schedule in the save, and the settings files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/engine.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/video_network.h"
#include "platform/notifications/notifications.h"
#include "platform/remote_config/remote_config.h"
#include "platform/service_thread.h"

using namespace tq;
namespace ads = tq::ads;

namespace {

constexpr double kFrame = 1.0 / 60;

// Keeps the pause calls in the order they came, so a test can tell one pause and one resume from
// repeated or missing calls.
class PauseProbe : public Component {
public:
    TQ_TYPE_NAME("Test.PauseProbe")
    std::vector<bool> pauses;
    void OnAppPause(bool paused) override { pauses.push_back(paused); }
    static void Bind(ClassBinder<PauseProbe>&) {}
};
TQ_REGISTER(PauseProbe);

// One engine and scene for each test, with the ad network reached through its shared instance.
// Answers arrive only while a test runs frames, so each one asks, runs the engine past the
// latency, and then looks at what came.
class StandIn : public ::testing::Test {
protected:
    Engine engine;
    // Members are built in the order they are declared, so the engine must stay above the scene
    // made from it.
    Scene& scene = engine.CreateScene("Test", 0);
    ads::AdNetwork& network = ads::AdNetwork::Get();
    // The run's seed and the test's name are both in the path, which keeps the folders of
    // different tests apart.
    std::string dir = (std::filesystem::temp_directory_path() /
                       ("tq_standins_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                          .string();
    void SetUp() override {
        std::filesystem::create_directories(dir);
        // Half a second is well inside the one second that most tests here run after a load; a
        // longer latency would need longer runs.
        network.control().SetLatency(0.5);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Returns the full path, ready to be given to a loader; the temporary stream has closed the
    // file by then.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(StandIn, LoadAnswersOnTheMainThreadAtTheFirstFrameAfterItsLatency) {
    // What the callback should receive for one fill setting; `code` is compared only where an
    // error is expected.
    struct Case {
        ads::Fill fill;
        bool ad;
        bool error;
        int code;
    };
    // The last case gives neither an ad nor an error, so a caller cannot take a missing error to
    // mean that it has an ad.
    const Case cases[] = {{ads::Fill::Fill, true, false, 0},
                          {ads::Fill::NoFill, false, true, 3},
                          {ads::Fill::Error, false, true, 0},
                          {ads::Fill::Empty, false, false, 0}};
    network.control().SetLatency(0.5);
    for (const Case& c : cases) {
        network.control().SetFill(ads::Format::Interstitial, c.fill);
        int answers = 0;
        bool gotAd = false, gotError = false;
        // -1 marks an answer without an error, because 0 is itself a code that an error can carry.
        int code = -1;
        std::thread::id thread;
        // The callback writes to locals of this loop pass, so its answer must come before the pass
        // ends; the frames below see to that.
        ads::InterstitialAd::Load("unit/1", {}, [&](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> e) {
            ++answers;
            gotAd = ad != nullptr;
            gotError = e.has_value();
            code = e ? e->code : -1;
            thread = std::this_thread::get_id();
        });
        // Stops one frame short, after about 29 frames or 0.483 seconds. The two frames that
        // follow reach about 0.517 and so cross the latency.
        engine.RunFor(0.5 - kFrame, kFrame);
        EXPECT_EQ(answers, 0) << ads::FillName(c.fill) << ": not before the latency has passed";
        engine.RunFrames(2, kFrame);
        EXPECT_EQ(answers, 1) << ads::FillName(c.fill);
        EXPECT_EQ(gotAd, c.ad) << ads::FillName(c.fill);
        EXPECT_EQ(gotError, c.error) << ads::FillName(c.fill);
        if (c.error) {
            EXPECT_EQ(code, c.code) << ads::FillName(c.fill);
        }
        EXPECT_EQ(thread, std::this_thread::get_id()) << "delivered on the main thread";
    }
    // An empty unit id and a device without a network are load errors whatever the behaviour says.
    network.control().SetFill(ads::Format::Rewarded, ads::Fill::Fill);
    // The fill is set to give an ad, so both errors come from the request itself: the empty id
    // gives code 1, and the good id on an offline device gives code 2.
    std::vector<int> codes;
    auto record = [&](std::shared_ptr<ads::RewardedAd>, std::optional<ads::LoadAdError> e) { codes.push_back(e ? e->code : -1); };
    ads::RewardedAd::Load("", {}, record);
    engine.device().internetReachable = false;
    ads::RewardedAd::Load("unit/2", {}, record);
    engine.RunFor(1, kFrame);
    EXPECT_EQ(codes, (std::vector<int>{1, 2}));
}

// Tasks waiting for a real time stay queued, in order, and each runs once, at the first frame
// whose real time has reached it.
TEST_F(StandIn, WaitingMainThreadTasksRunOnceAtTheirTime) {
    // Each entry is a task's name and the number of the frame it ran in, so both the order and the
    // moment are checked.
    std::vector<std::pair<std::string, long long>> ran;
    // Builds a task that notes its name when it runs. It keeps the bare pointer to the name, which
    // is fine for string literals, as they last for the whole program.
    auto note = [&](const char* what) { return [&ran, what, this] { ran.emplace_back(what, engine.time().frameNumber); }; };
    const double now = engine.time().realTime;
    // The latest task is posted first, which shows that a task still waiting does not hold up
    // those queued behind it.
    PostAtRealTime(engine, now + 0.1, note("late"));
    PostAtRealTime(engine, now + 0.05, note("early"));
    PostAtRealTime(engine, now + 0.05, note("early too"));
    engine.mainThread().Post(note("plain"));
    // Putting the running task back has a meaning only while the queue is being worked through;
    // here no task is running, so it reports false.
    EXPECT_FALSE(engine.mainThread().RequeueRunningTask()) << "outside a drain";
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(engine.mainThread().Pending(), 3u) << "the waiting tasks stay queued";
    engine.RunFrames(10, kFrame);
    // At 60 frames a second 0.05 seconds is reached at frame 3 and 0.1 at frame 6, while the plain
    // task goes at frame 1. The two tasks due at the same time keep the order they were posted in.
    const std::vector<std::pair<std::string, long long>> expected{{"plain", 1}, {"early", 3}, {"early too", 3}, {"late", 6}};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(engine.mainThread().Pending(), 0u);
}

TEST_F(StandIn, ShownAdPausesTheAppForItsDisplayTimeAndReportsInOrder) {
    auto* probe = engine.CreateObject("Probe")->CreateComponent<PauseProbe>();
    network.control().SetDisplay(5);
    std::shared_ptr<ads::RewardedAd> ad;
    // The callback hands the ad to a variable of the test, which keeps it alive for the show that
    // follows.
    ads::RewardedAd::Load("unit/r", {}, [&](std::shared_ptr<ads::RewardedAd> a, std::optional<ads::LoadAdError>) { ad = a; });
    engine.RunFor(1, kFrame);
    ASSERT_TRUE(ad && ad->CanShowAd());
    std::vector<std::string> order;
    // The handlers note the pause state at the moment they are called, not just the order, as the
    // two together are what a game sees.
    ad->OnAdFullScreenContentOpened.Add([&] { order.push_back(engine.IsPaused() ? "opened(paused)" : "opened"); });
    ad->OnAdFullScreenContentClosed.Add([&] { order.push_back(engine.IsPaused() ? "closed(paused)" : "closed"); });
    ad->Show([&](ads::Reward r) { order.push_back(engine.IsPaused() ? "reward(paused)" : "reward"); EXPECT_GT(r.Amount, 0); });
    EXPECT_FALSE(ad->CanShowAd()) << "an ad shows once";
    // Both counters are read after the show call, so the differences below cover just the time the
    // ad is up.
    const long long frames = engine.time().frameNumber;
    const double gameTime = engine.time().time;
    // 4.9 of the 5 seconds leave the ad on screen; the further 0.2 below carry it to 5.1, past its
    // end.
    engine.RunFor(4.9, kFrame);
    EXPECT_TRUE(network.ScreenUp());
    EXPECT_TRUE(engine.IsPaused());
    EXPECT_LE(engine.time().frameNumber - frames, 1) << "no frame runs while the ad is up";
    engine.RunFor(0.2, kFrame);
    EXPECT_FALSE(network.ScreenUp());
    EXPECT_FALSE(engine.IsPaused());
    // The reward comes while the app is still paused, and the close comes after it has resumed.
    EXPECT_EQ(order, (std::vector<std::string>{"opened(paused)", "reward(paused)", "closed"}));
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    // About 5.1 seconds of real time have passed, yet game time may have grown by less than half a
    // second.
    EXPECT_LT(engine.time().time - gameTime, 0.5) << "game time stood still while the app was away";
    EXPECT_EQ(network.control().ShownCount(ads::Format::Rewarded), 1);
}

TEST_F(StandIn, PlayerClosingEarlyOrMediatedLateRewardsChangeWhatArrives) {
    // Loads and shows one rewarded ad and returns the order of its events. The handlers write to
    // the local `order`, so the run after the show has to be long enough for the last of them to
    // arrive before the function returns.
    auto showOnce = [&](bool closeNow, bool rewardAfterClose) {
        network.control().SetRewardAfterClose(rewardAfterClose);
        std::shared_ptr<ads::RewardedAd> ad;
        ads::RewardedAd::Load("unit/r", {}, [&](std::shared_ptr<ads::RewardedAd> a, std::optional<ads::LoadAdError>) { ad = a; });
        engine.RunFor(1, kFrame);
        std::vector<std::string> order;
        ad->OnAdFullScreenContentClosed.Add([&] { order.push_back("closed"); });
        ad->Show([&](ads::Reward) { order.push_back("reward"); });
        engine.RunFor(1, kFrame);
        // Closes the ad as a player would, about a second after it was shown and before the reward
        // is due.
        if (closeNow) {
            EXPECT_TRUE(network.CloseScreen());
        }
        engine.RunFor(6, kFrame);
        return order;
    };
    // Closed early there is no reward. Left to its end with late rewards on, the reward follows
    // the close. The close-early setting then gives the first result again without a call to close
    // the screen.
    EXPECT_EQ(showOnce(true, false), (std::vector<std::string>{"closed"}));
    EXPECT_EQ(showOnce(false, true), (std::vector<std::string>{"closed", "reward"}));
    network.control().SetOnShow(ads::Format::Rewarded, ads::ShowOutcome::CloseEarly);
    EXPECT_EQ(showOnce(false, false), (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(network.CloseScreen()) << "nothing left on screen";
}

TEST_F(StandIn, BannerViewKnowsItsSlotAndVisibility) {
    // The format follows from size and position: a standard banner at the top left or top right
    // gives the left or right slot, and the medium rectangle gives the medium one.
    auto left = std::make_shared<ads::BannerView>("unit/l", ads::AdSize::Banner(), ads::AdPosition::TopLeft);
    auto right = std::make_shared<ads::BannerView>("unit/r", ads::AdSize::Banner(), ads::AdPosition::TopRight);
    auto medium = std::make_shared<ads::BannerView>("unit/m", ads::AdSize::MediumRectangle(), ads::AdPosition::BottomLeft);
    EXPECT_EQ(left->format(), ads::Format::BannerLeft);
    EXPECT_EQ(right->format(), ads::Format::BannerRight);
    EXPECT_EQ(medium->format(), ads::Format::BannerMedium);
    // Only the right slot is refused an ad, which shows that fills are set for each format on its
    // own.
    network.control().SetFill(ads::Format::BannerRight, ads::Fill::NoFill);
    int failed = 0;
    right->OnBannerAdLoadFailed.Add([&](const ads::LoadAdError&) { ++failed; });
    for (auto& v : {left, right, medium}) v->LoadAd({});
    // Hidden before its load has been answered; the banner must remember this and not appear when
    // the ad arrives.
    medium->Hide();
    engine.RunFor(1, kFrame);
    EXPECT_TRUE(network.BannerVisible(ads::Format::BannerLeft));
    EXPECT_FALSE(network.BannerVisible(ads::Format::BannerRight));
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(network.BannerVisible(ads::Format::BannerMedium));
    // The ad was loaded while hidden, so showing the view makes it visible at once, with no new
    // load and no frame in between.
    medium->Show();
    EXPECT_TRUE(network.BannerVisible(ads::Format::BannerMedium));
}

TEST_F(StandIn, VideoPlacementsNeedInitialisationAndALoadBeforeAShow) {
    // One object listens to initialisation, loads and shows and writes them into a single list, so
    // the order across the three kinds of answer can be compared.
    struct Listener : ads::IVideoInitializationListener, ads::IVideoLoadListener, ads::IVideoShowListener {
        std::vector<std::string> seen;
        void OnVideoInitializationComplete() override { seen.push_back("init"); }
        void OnVideoInitializationFailed(const std::string& e, const std::string&) override { seen.push_back("init-failed " + e); }
        void OnVideoAdLoaded(const std::string& p) override { seen.push_back("loaded " + p); }
        void OnVideoFailedToLoad(const std::string& p, const std::string& e, const std::string&) override {
            seen.push_back("load-failed " + p + " " + e);
        }
        void OnVideoShowFailure(const std::string& p, const std::string& e, const std::string&) override {
            seen.push_back("show-failed " + p + " " + e);
        }
        void OnVideoShowStart(const std::string& p) override { seen.push_back("start " + p); }
        void OnVideoShowClick(const std::string& p) override { seen.push_back("click " + p); }
        void OnVideoShowComplete(const std::string& p, ads::VideoCompletionState s) override {
            seen.push_back(std::string("complete ") + p + " " + ads::VideoCompletionStateName(s));
        }
    } l;
    auto& video = ads::VideoNetwork::Get();
    // Asked for before the network is initialised, so the answer is a failed load and not a load
    // that waits.
    video.Load("video", &l);
    engine.RunFor(1, kFrame);
    video.Initialize("1234567", true, &l);
    engine.RunFor(1, kFrame);
    // Initialised, but nothing has been loaded for this placement yet, so the show is answered
    // with NOT_READY.
    video.Show("rewardedVideo", &l);
    // A skipped video still reports its start and its completion; only the completion state tells
    // that it was not watched to the end.
    network.control().SetOnShow(ads::Format::RewardedVideo, ads::ShowOutcome::Skipped);
    video.Load("rewardedVideo", &l);
    engine.RunFor(1, kFrame);
    video.Show("rewardedVideo", &l);
    engine.RunFor(6, kFrame);
    // The one load was used up by the show before, so a second show needs a new load and fails
    // with NOT_READY.
    video.Show("rewardedVideo", &l);
    engine.RunFor(0.1, kFrame);
    EXPECT_EQ(l.seen, (std::vector<std::string>{"load-failed video INITIALIZE_FAILED", "init",
                                                "show-failed rewardedVideo NOT_READY", "loaded rewardedVideo",
                                                "start rewardedVideo", "complete rewardedVideo SKIPPED",
                                                "show-failed rewardedVideo NOT_READY"}));
}

TEST_F(StandIn, DestroyedComponentListenerGetsNothing) {
    // A listener that is also a component and can therefore be destroyed while an answer is on its
    // way. It counts through a pointer into the test, because its own fields cannot be read once
    // it is gone.
    struct Owner : Component, ads::IVideoInitializationListener {
        TQ_TYPE_NAME("Test.VideoOwner")
        int* calls = nullptr;
        void OnVideoInitializationComplete() override { ++*calls; }
        void OnVideoInitializationFailed(const std::string&, const std::string&) override { ++*calls; }
        static void Bind(ClassBinder<Owner>&) {}
    };
    int calls = 0;
    SceneObject* g = engine.CreateObject("Owner");
    auto* owner = g->CreateComponent<Owner>();
    owner->calls = &calls;
    ads::VideoNetwork::Get().Initialize("1234567", false, owner);
    // Destroyed after asking and before the latency has passed, so the answer comes due with its
    // listener gone.
    engine.Destroy(g);
    engine.RunFor(1, kFrame);
    EXPECT_EQ(calls, 0);
    // Only the callback is dropped; the initialisation itself completes.
    EXPECT_TRUE(ads::VideoNetwork::Get().isInitialized());
}

TEST_F(StandIn, SettingsFileAppliesWhollyOrNotAtAll) {
    ads::AdControl control;
    std::string error;
    // A complete file first, so that the control holds values other than its defaults and a later
    // change by a bad file would show.
    ASSERT_TRUE(control.LoadSettings(Write("ok.json", R"({"latency": 2, "display": 1, "adapters": 3, "notReadyAdapters": 1,
        "formats": {"rewarded": {"fill": "no-fill", "onShow": "close-early"}, "video": {"onShow": "skipped"}}})"),
                                     error))
        << error;
    EXPECT_EQ(control.Latency(), 2);
    EXPECT_EQ(control.Adapters(), 3);
    EXPECT_EQ(control.GetFill(ads::Format::Rewarded), ads::Fill::NoFill);
    EXPECT_EQ(control.GetOnShow(ads::Format::Video), ads::ShowOutcome::Skipped);
    // Each text comes with the words its error must contain. In the first, the latency of 9 is
    // good and the fill after it is not, so the check at the end, that the latency is still 2,
    // proves that nothing is applied before the whole file is accepted. In the fourth, 2 adapters
    // not ready are more than the 1 there is.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"latency": 9, "formats": {"rewarded": {"fill": "maybe"}}})", "formats.rewarded.fill"},
        {R"({"formats": {"video": {"onShow": "reward"}}})", "formats.video.onShow"},
        {R"({"latncy": 1})", "latncy"},
        {R"({"adapters": 1, "notReadyAdapters": 2})", "notReadyAdapters"},
        {R"({"latency": )", "not valid JSON"},
    };
    for (const auto& [text, field] : bad) {
        // Cleared for each text, so a message left from the one before cannot satisfy the searches
        // below.
        error.clear();
        EXPECT_FALSE(control.LoadSettings(Write("bad.json", text), error)) << text;
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
        EXPECT_NE(error.find(field), std::string::npos) << error;
    }
    EXPECT_EQ(control.Latency(), 2) << "a rejected file changes nothing";
}

TEST_F(StandIn, RemoteFetchOutcomesAndValueConversions) {
    auto& rc = remote::RemoteConfig::Get();
    // The server's value is the opposite of the default set next, so reading the switch tells
    // which of the two is in force.
    rc.control().SetServerValue("switch", "false");
    rc.SetDefaultsAsync({{"switch", "true"}, {"other", "yes"}}, nullptr);
    std::optional<remote::FetchTask> task;
    // Fetches and runs half a second for the answer. The task is cleared first, so the result of
    // an earlier fetch cannot pass for this one.
    auto fetch = [&] {
        task.reset();
        rc.FetchAsync(0, [&](const remote::FetchTask& t) { task = t; });
        engine.RunFor(0.5, kFrame);
        ASSERT_TRUE(task.has_value());
    };
    // With no network the fetch faults, the info records a failure with its reason, and the
    // default is left in force.
    engine.device().internetReachable = false;
    fetch();
    EXPECT_EQ(task->state, remote::TaskState::Faulted);
    EXPECT_EQ(rc.Info().lastFetchStatus, remote::LastFetchStatus::Failure);
    EXPECT_EQ(rc.Info().lastFetchFailureReason, remote::FetchFailureReason::Error);
    EXPECT_TRUE(rc.GetValue("switch").BooleanValue()) << "the default stands";
    engine.device().internetReachable = true;
    // The task's state and the recorded status are forced separately, since a caller sees the one
    // in its callback and the other in the info.
    rc.control().ForceFetchTask(remote::TaskState::Faulted);
    rc.control().ForceFetchStatus(remote::LastFetchStatus::Failure, remote::FetchFailureReason::Throttled);
    fetch();
    // A throttled fetch sets the end of the wait one hour ahead on the device's clock.
    EXPECT_NEAR(rc.Info().throttledEndTime - engine.device().localClockSeconds, 3600, 1);
    // The forced outcome is taken away so that the next fetch can complete with the server's
    // value.
    rc.control().ClearForcedFetch();
    fetch();
    EXPECT_EQ(task->state, remote::TaskState::Completed);
    // Fetching only stores the value; reads go on giving the default until it is activated.
    EXPECT_TRUE(rc.GetValue("switch").BooleanValue()) << "fetched but not yet active";
    bool activated = false;
    // The callback's flag tells whether activating changed anything, and here the fetched value is
    // new.
    rc.ActivateAsync([&](bool changed) { activated = changed; });
    engine.RunFor(0.5, kFrame);
    EXPECT_TRUE(activated);
    EXPECT_FALSE(rc.GetValue("switch").BooleanValue());
    EXPECT_EQ(rc.GetValue("switch").source, remote::ValueSource::Remote);
    // This key has neither a server value nor a default, which is told apart by its source.
    EXPECT_EQ(rc.GetValue("missing").source, remote::ValueSource::Static);
    // Letter case does not count, and the number is not read as a quantity: 1 is true but 2 is
    // false, as are the empty text and unknown words.
    const std::pair<const char*, bool> texts[] = {{"1", true},  {"TRUE", true}, {"on", true}, {"y", true},  {"0", false},
                                                  {"false", false}, {"", false},  {"2", false}, {"abc", false}};
    for (const auto& [text, want] : texts) EXPECT_EQ((remote::ConfigValue{text, remote::ValueSource::Remote}.BooleanValue()), want) << text;
}

TEST_F(StandIn, NotificationsLiveInTheSaveAndAnUnreadableListIsKeptAside) {
    auto center = notifications::Center(engine);
    notifications::Notification n;
    n.Title = "Torquelle";
    n.Text = "Come back!";
    // One day after the start of 1970, which the listing below must print as 1/2/1970 12:00:00 AM.
    n.FireTime = 86400;
    // Ids count up from 1. The channel is registered only afterwards, so sending does not depend
    // on it.
    EXPECT_EQ(center.SendNotification(n, "Notif1"), 1);
    EXPECT_EQ(center.SendNotification(n, "Notif1"), 2);
    center.RegisterNotificationChannel({"Notif1", "playreminder", "Reminds.", 4});
    center.RegisterNotificationChannel({"Notif1", "playreminder", "Reminds again.", 4});
    ASSERT_EQ(center.Scheduled().size(), 2u);
    EXPECT_EQ(center.Scheduled()[1].ChannelId, "Notif1");
    ASSERT_EQ(center.Channels().size(), 1u) << "a channel registered again is updated";
    EXPECT_EQ(center.Channels()[0].Description, "Reminds again.");
    std::ostringstream out;
    notifications::WriteNotifications(engine.store(), 0, out);
    EXPECT_NE(out.str().find("\"Torquelle\": \"Come back!\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("1/2/1970 12:00:00 AM"), std::string::npos) << out.str();

    // Damages the stored list in place. It then reads as empty, so the next notification gets id 1
    // again, and the old text is moved to a key of its own where the new list does not overwrite
    // it.
    engine.store().SetString(notifications::NotificationCenter::kScheduledKey, "{broken");
    EXPECT_TRUE(center.Scheduled().empty());
    EXPECT_EQ(center.SendNotification(n, "Notif1"), 1);
    EXPECT_EQ(engine.store().GetString(std::string(notifications::NotificationCenter::kScheduledKey) + ".unreadable"), "{broken");
    ASSERT_FALSE(engine.log().Lines().empty());
    // The last log line is the one checked, so the complaint must be the most recent thing logged.
    EXPECT_NE(engine.log().Lines().back().text.find("does not read"), std::string::npos);

    std::ostringstream empty;
    // A folder that does not exist counts as a save with nothing scheduled: the command succeeds,
    // prints zero and leaves the disk as it was.
    EXPECT_EQ(notifications::ListNotifications(dir + "/nothing", empty), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/nothing")) << "listing creates no save";
    EXPECT_NE(empty.str().find("Scheduled notifications: 0"), std::string::npos);
}

}  // namespace
