// The seven-day calendar over simulated days on the device's wall clock, and the reminder
// scheduled at every start.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/notifications/notifications.h"
#include "services/notification_manager.h"
#include "menu/reward_timer.h"

using namespace tq;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kHour = 3600;

// Each start replaces the engine but keeps `store`, so what a later start knows of earlier claims
// comes from the save and the clock alone. The tests drive `timer` directly and read the buttons'
// flags back.
class Calendar : public ::testing::Test {
protected:
    std::shared_ptr<KeyValueStore> store = std::make_shared<MemoryStore>();
    std::unique_ptr<Engine> engine;
    RewardTimer* timer = nullptr;
    // These point at objects of the current engine and hold nothing once it is replaced; index d
    // is day d in each list.
    std::vector<SceneObject*> buttons, highlights, claimed;
    double clock = 0;

    Calendar() { LocalDateTime t{2026, 3, 1, 10, 0, 0}; clock = FromLocalDateTime(t); }

    // One start of the app: a fresh engine on the same save, the menu's calendar built and started.
    void Start() {
        // The pointers into the old engine are dropped before it is destroyed, and it goes before
        // the new one is built, so two engines do not share the save at once.
        timer = nullptr;
        buttons.clear();
        highlights.clear();
        claimed.clear();
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->SetStore(store);
        // The clock is set before the calendar exists, so its first look at the time is already
        // the simulated one.
        engine->device().localClockSeconds = clock;
        engine->CreateScene("Menu", 1);
        SceneObject* root = engine->CreateObject("DailyReward");
        // The root stays inactive until the lists and the text are filled in, so the timer does
        // not start on empty fields. It is switched on just before the first frames run.
        root->SetActiveFlag(false);
        timer = root->CreateComponent<RewardTimer>();
        // Makes seven inactive children and puts each into both the test's list and the
        // component's field, so a flag read through the test's list is the one the timer sets.
        auto make = [&](const std::string& name, std::vector<SceneObject*>& list, std::vector<Ref<SceneObject>>& field) {
            for (int d = 0; d < 7; ++d) {
                SceneObject* g = engine->CreateObject(name + std::to_string(d), &root->transform());
                g->SetActiveFlag(false);
                list.push_back(g);
                field.emplace_back(g);
            }
        };
        make("Claim", buttons, timer->ClaimBtns);
        make("Highlight", highlights, timer->aCTIVATEDrEWARDiMG);
        make("Claimed", claimed, timer->Claimed);
        timer->timeText = engine->CreateObject("Time", &root->transform())->CreateComponent<Text>();
        root->SetActiveFlag(true);
        engine->RunFrames(2, kFrame);
    }
    // Counts from the running engine's clock rather than from the last start, so waits add up: 23
    // hours and then 7 make 30. The clock has to be read before `Start` destroys that engine.
    void Away(double hours) {
        clock = engine->device().localClockSeconds + hours * kHour;
        Start();
    }
    // The days whose claim button is switched on, in rising order. It reads the button's own flag,
    // so the state of the parent does not matter.
    std::vector<int> Open() const {
        std::vector<int> out;
        for (int d = 0; d < 7; ++d)
            if (buttons[static_cast<std::size_t>(d)]->activeOwn()) out.push_back(d);
        return out;
    }
};

TEST_F(Calendar, FirstClaimPaysAndStartsTheCountdown) {
    Start();
    EXPECT_EQ(Open(), std::vector<int>{0});
    EXPECT_TRUE(highlights[0]->activeOwn());
    timer->ClaimReward(0);
    EXPECT_EQ(store->GetInt("Coins"), 200);
    EXPECT_TRUE(claimed[0]->activeOwn());
    // The button closes within the claim itself; no frame has run since.
    EXPECT_TRUE(Open().empty());
    engine->RunFrames(2, kFrame);
    // Two frames take about 0.03 seconds off the 24 hours, and the rest, about 86399.97 seconds,
    // is cut to whole seconds and not rounded up.
    EXPECT_EQ(timer->timeText->text, "23:59:59");
    double parsed = 0;
    EXPECT_TRUE(ParseDeviceDateTime(store->GetString("LastClaimed"), parsed));
    // The text ends in AM or PM, so its last letter is M in either half of the day.
    EXPECT_EQ(store->GetString("LastClaimed").back(), 'M') << "the device's own text: " << store->GetString("LastClaimed");
}

TEST_F(Calendar, DaysOpenOneAtATimeAndDaySixStartsOver) {
    Start();
    timer->ClaimReward(0);
    Away(23);
    EXPECT_TRUE(Open().empty()) << "not before 24 hours";
    Away(7);
    EXPECT_EQ(Open(), std::vector<int>{1}) << "30 hours after: exactly day 1";
    timer->ClaimReward(1);
    // Day 1 gives a car: it is unlocked and also becomes the selected one.
    EXPECT_EQ(store->GetInt("UnlockCar9"), 1);
    EXPECT_EQ(store->GetInt("SelectedCar"), 9);
    // Waiting a full 24 hours from the present clock is enough, since the claim lies at or before
    // that moment.
    for (int d = 2; d <= 3; ++d) {
        Away(24);
        ASSERT_EQ(Open(), std::vector<int>{d});
        timer->ClaimReward(d);
    }
    Away(5 * 24);
    EXPECT_EQ(Open(), std::vector<int>{4}) << "a long absence opens only the next day";
    engine->RunFor(2, kFrame);
    EXPECT_EQ(Open(), std::vector<int>{4}) << "once per claim, however long the wait";
    // Day 4 is already open from the long absence, so the wait is skipped for it and made for days
    // 5 and 6.
    for (int d = 4; d <= 6; ++d) {
        if (d > 4) Away(24);
        ASSERT_EQ(Open(), std::vector<int>{d});
        timer->ClaimReward(d);
    }
    // Five amounts make 4700 coins over the seven claims; car 9 came on day 1, and car 8 is
    // unlocked and selected by the end of the week.
    EXPECT_EQ(store->GetInt("Coins"), 200 + 800 + 1000 + 1200 + 1500);
    EXPECT_EQ(store->GetInt("UnlockCar8"), 1);
    EXPECT_EQ(store->GetInt("SelectedCar"), 8);
    // Claiming the last day sets the index back to 0 and clears the seven day flags, which is what
    // lets day 0 open again.
    EXPECT_EQ(store->GetInt("lastClaimedDay"), 0);
    for (int d = 0; d < 7; ++d) EXPECT_EQ(store->GetInt("Day" + std::to_string(d)), 0) << d;
    Away(24);
    EXPECT_EQ(Open(), std::vector<int>{0}) << "day 0 again 24 hours after the cycle ends";
}

TEST_F(Calendar, UnreadableClaimTimeCountsAsNoClaimYet) {
    // The save is written before the start, as an earlier run would have left it. With 2 in
    // lastClaimedDay it is day 2 that opens, so the value works as the index of the day to open
    // next.
    store->SetString("LastClaimed", "2026.03.01 at ten");
    store->SetInt("lastClaimedDay", 2);
    store->SetInt("Day0", 1);
    store->SetInt("clicked", 1);
    Start();
    EXPECT_EQ(Open(), std::vector<int>{2});
    bool logged = false;
    for (const auto& l : engine->log().Lines()) logged = logged || l.text.find("2026.03.01 at ten") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(store->GetString("LastClaimed"), "2026.03.01 at ten") << "the stored text is left as it was";
}

TEST(CountdownText, HoursAreTakenModulo48) {
    // 50 hours and 61 seconds show as 02:01:01, because 50 modulo 48 is 2, while 47 hours stay 47.
    // The half second in 86399.5 is dropped, so it does not become 24:00:00.
    const std::pair<float, const char*> cases[] = {
        {86399.5f, "23:59:59"}, {59.f, "00:00:59"}, {3600.f * 50 + 61, "02:01:01"}, {3600.f * 47, "47:00:00"}};
    for (const auto& [t, text] : cases) EXPECT_EQ(RewardTimer::FormatCountdown(t), text) << t;
}

TEST(Reminder, EveryStartSchedulesOneMoreADayAhead) {
    auto store = std::make_shared<MemoryStore>();
    std::vector<double> starts;
    for (int i = 0; i < 3; ++i) {
        Engine engine;
        engine.SetStore(store);
        // The starts lie an hour apart, at 1000, 4600 and 8200 seconds, so each reminder can be
        // matched to its own start.
        engine.device().localClockSeconds = 1000.0 + i * kHour;
        starts.push_back(engine.device().localClockSeconds);
        engine.CreateScene("Menu", 1);
        auto* n = engine.CreateObject("Notifications")->CreateComponent<NotificationManager>();
        // The messages are set before the first frame, in which the component starts and
        // schedules.
        n->messages = {"Your car misses you!", "Drift time!"};
        engine.RunFrames(1, kFrame);
    }
    notifications::NotificationCenter center(*store);
    const auto scheduled = center.Scheduled();
    ASSERT_EQ(scheduled.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scheduled[i].Title, "Torquelle");
        // The first reminder is due at 1000 + 86400 = 87400 seconds, give or take one second for
        // the frame that ran.
        EXPECT_NEAR(scheduled[i].FireTime - starts[i], 24 * kHour, 1);
        EXPECT_EQ(scheduled[i].SmallIcon, "icon_1");
        EXPECT_EQ(scheduled[i].LargeIcon, "icon_0");
        EXPECT_EQ(scheduled[i].ChannelId, "Notif1");
        // Either message will do, as the test does not fix which one a start picks.
        EXPECT_TRUE(scheduled[i].Text == "Your car misses you!" || scheduled[i].Text == "Drift time!");
    }
    // Three starts leave one channel, unlike the reminders, which add up.
    ASSERT_EQ(center.Channels().size(), 1u);
    EXPECT_EQ(center.Channels()[0].Name, "playreminder");
    EXPECT_EQ(center.Channels()[0].Importance, 4);

    // A fourth start on the same save, this time with no messages given, leaves the three
    // reminders as they were.
    Engine engine;
    engine.SetStore(store);
    engine.CreateScene("Menu", 1);
    engine.CreateObject("Notifications")->CreateComponent<NotificationManager>();
    engine.RunFrames(1, kFrame);
    EXPECT_EQ(center.Scheduled().size(), 3u) << "no messages, no reminder";
}

}  // namespace
