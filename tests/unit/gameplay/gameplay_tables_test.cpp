// The gameplay rules best read as tables: the clock text, the level pick for a stored selection,
// the reward draw bounds and the reward paid, and the level event names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/number_text.h"
#include "gameplay/count_down_timer.h"
#include "gameplay/game_play_manager.h"
#include "gameplay/level_controller.h"

namespace {

TEST(GameplayTablesTest, ClockText) {
    struct Case {
        float t;
        const char* text;
    } cases[] = {
        {59.5f, "01:00"}, {0.4f, "00:01"}, {125.2f, "02:06"}, {-0.02f, "00:00"},
        {89.0f, "01:30"}, {89.99f, "01:30"}, {88.99f, "01:29"}, {0.0f, "00:01"}, {5999.0f, "100:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(CountDownTimer::ClockText(c.t), c.text) << c.t;
}

// The clock's own remainder against the float library's, on the floats that matter most: those
// next to whole minutes (where a rounded quotient would go wrong), negative times, and a spread.
TEST(GameplayTablesTest, ClockTextAgreesWithTheFloatRemainder) {
    // Adds the second first, then splits: 125.2 gives 126.2, so 2 minutes and a remainder of 6.2,
    // read as 02:06.
    auto reference = [](float t) {
        const float u = t + 1;
        return NumberText::TwoDigits(std::floor(u / 60)) + ":" + NumberText::TwoDigits(std::floor(std::fmod(u, 60.0f)));
    };
    // The large values lie where adding 1 is rounded or lost: floats near 1e9 are 64 apart. NaN
    // can be compared here because the texts are compared, not the numbers.
    std::vector<float> times{0.0f, -0.0f, -1.0f, -61.0f, -59.5f, 1e7f, 1.6777215e7f, 3e7f, 1e9f, 1e9f + 64,
                             1.0995115e12f, 1.0995117e12f, 1e30f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (int minute = -3; minute <= 2000; ++minute) {
        float t = static_cast<float>(minute) * 60.0f - 1.0f;  // u a whole minute
        // Four floats back, so that the nine pushed below are four before the whole minute, the
        // minute itself and four after it.
        for (int step = 0; step < 4; ++step) t = std::nextafter(t, -1e9f);
        for (int step = 0; step < 9; ++step, t = std::nextafter(t, 1e9f)) times.push_back(t);
    }
    // Steps with nextafter because adding 1 to a float of this size can round back to the same
    // value, and the loop would not end.
    for (float t = 999999000.0f; t < 1000001000.0f; t = std::nextafter(t, 2e9f)) times.push_back(t);  // a clock set far off
    for (float t = -5; t < 7200; t += 0.37f) times.push_back(t);
    // ASSERT stops at the first mismatch instead of reporting thousands.
    for (const float t : times) ASSERT_EQ(CountDownTimer::ClockText(t), reference(t)) << t;
}

TEST(GameplayTablesTest, LevelPickForEachDraw) {
    // Ten records and SelectedLevel 10: the level is 10 modulo the draw R (1 to 9).
    const int expected[10] = {-1, 0, 0, 1, 2, 0, 4, 3, 2, 1};
    // Starts at 1, the lowest draw; entry 0 of the table is only a filler.
    for (int r = 1; r <= 9; ++r) {
        // Neither -1 is an expected bound, so a pick made without a draw fails the two checks
        // below.
        int lo = -1, hi = -1;
        const int level = LevelController::PickLevel(10, 10, [&](int a, int b) {
            lo = a;
            hi = b;
            return r;
        });
        EXPECT_EQ(level, expected[r]) << "R " << r;
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 10) << "the upper bound is excluded";
    }
    // Reports a failure if called at all; the 1 is returned only because the signature needs a
    // value.
    auto noDraw = [](int, int) -> int {
        ADD_FAILURE() << "no draw for a selection inside the list";
        return 1;
    };
    EXPECT_EQ(LevelController::PickLevel(3, 10, noDraw), 3);
    // 9 is the last index of ten records, so it still counts as inside the list.
    EXPECT_EQ(LevelController::PickLevel(9, 10, noDraw), 9);
    EXPECT_EQ(LevelController::PickLevel(7, 1, [](int a, int b) { return a == b ? a : -1; }), 0)
        << "one record: the draw is 1 and the first level plays";
    EXPECT_EQ(LevelController::PickLevel(-4, 5, noDraw), 0) << "a negative stored selection plays level 0";
    EXPECT_EQ(LevelController::PickLevel(0, 0, noDraw), -1) << "no records: no level";
    // The largest int has remainder 1 when divided by 3, so the pick must not overflow on the way.
    EXPECT_EQ(LevelController::PickLevel(std::numeric_limits<int>::max(), 4, [](int, int) { return 3; }), 1);
}

TEST(GameplayTablesTest, RewardBoundsAndPayment) {
    struct Case {
        int coins;
        int low, high;  // bonus drawn from [low, high)
    } bounds[] = {{100, 33, 50}, {1, 0, 0}, {0, 0, 0}, {7, 2, 3}, {150, 50, 75}};
    // The bounds are a third and a half of the coins, rounded down: 7 gives 2 and 3. For 0 or 1
    // coin both are 0, which leaves an empty range.
    for (const auto& c : bounds) {
        EXPECT_EQ(GamePlayManager::BonusLow(c.coins), c.low) << c.coins;
        EXPECT_EQ(GamePlayManager::BonusHigh(c.coins), c.high) << c.coins;
    }

    struct Pay {
        int coins, bonus;
        bool replay;
        int level, shownBonus, total;
    } pays[] = {
        {100, 33, false, 100, 33, 133}, {100, 49, false, 100, 49, 149}, {100, 33, true, 33, 16, 49},
        {100, 49, true, 33, 24, 57},    {1, 0, false, 1, 0, 1},         {1, 0, true, 0, 0, 0},
        {std::numeric_limits<int>::max(), 1073741823, false, std::numeric_limits<int>::max(), 1073741823,
         std::numeric_limits<int>::max()},
    };
    // A replay pays a third of the coins and half the bonus, each rounded down: 100 and 49 give 33
    // + 24 = 57. In the last row the sum would pass the int range, so the total stays at the
    // largest int.
    for (const auto& p : pays) {
        const auto r = GamePlayManager::ComputeReward(p.coins, p.bonus, p.replay);
        EXPECT_EQ(r.level, p.level) << p.coins << " " << p.bonus << " " << p.replay;
        EXPECT_EQ(r.bonus, p.shownBonus) << p.coins << " " << p.bonus << " " << p.replay;
        EXPECT_EQ(r.total, p.total) << p.coins << " " << p.bonus << " " << p.replay;
    }
}

// The mode comes first in the call but second in the name, and is shown counting from 1 while the
// level keeps its index: mode 1, level 12 gives L12_Mode_2. Modes outside 0 to 3 give an empty
// name.
TEST(GameplayTablesTest, LevelEventNames) {
    EXPECT_EQ(GamePlayManager::LevelEventName(0, 0, "Started"), "L0_Mode_1_Started");
    EXPECT_EQ(GamePlayManager::LevelEventName(3, 0, "Started"), "L0_Mode_4_Started");
    EXPECT_EQ(GamePlayManager::LevelEventName(1, 12, "Completed"), "L12_Mode_2_Completed");
    EXPECT_EQ(GamePlayManager::LevelEventName(2, 3, "Failed"), "L3_Mode_3_Failed");
    EXPECT_EQ(GamePlayManager::LevelEventName(4, 0, "Started"), "");
    EXPECT_EQ(GamePlayManager::LevelEventName(-1, 0, "Started"), "");
}

}  // namespace
