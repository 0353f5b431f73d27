// The keys of `torquelle play` below the terminal: the key reports of terminals that say when a
// key goes up, and the driving keys held from them (or, elsewhere, timed from each press).
#include <gtest/gtest.h>

#include "cli/lib/play_driving.h"
#include "cli/lib/play_input.h"
#include "cli/lib/play_key_reports.h"

namespace {

using namespace tq::play;

constexpr KeyAction P = KeyAction::Press, R = KeyAction::Repeat, U = KeyAction::Release;

TEST(KeyReports, SequencesReadAsPressRepeatAndRelease) {
    struct Case {
        const char* bytes;
        std::vector<KeyEvent> events;
    };
    const std::vector<Case> cases = {
        {"\033[119u", {{'w', P}}},
        {"\033[119;1:2u\033[119;1:3u", {{'w', R}, {'w', U}}},
        {"\033[97;1:1u\033[100;1:1u", {{'a', P}, {'d', P}}},  // two keys down at once
        {"\033[32;1:3u", {{' ', U}}},
        {"\033[A\033[1;1:2A\033[1;1:3A", {{kKeyUp, P}, {kKeyUp, R}, {kKeyUp, U}}},
        {"\033[1;1:3D\033[1;1:1C", {{kKeyLeft, U}, {kKeyRight, P}}},
        {"\033[47:63;2u", {{'?', P}}},              // shift: the shifted key the terminal names
        {"\033[61:43;2:3u", {{'+', U}}},
        {"\033[113;2u", {{'Q', P}}},                // shift with no alternate: the capital
        {"\033[99;5u", {{kKeyCtrlC, P}}},           // Ctrl-C quits; other Ctrl keys do nothing
        {"\033[120;5u\033[120;3u", {}},
        {"\033[27u\033[13u\033[9u\033[9;2u", {{kKeyEscape, P}, {kKeyEnter, P}, {kKeyTab, P}, {kKeyBackTab, P}}},
        {"\033[5~\033[6;1:3~\033[3~", {{kKeyPageUp, P}, {kKeyPageDown, U}}},
        {"\033[119;65u", {{'w', P}}},               // caps lock on changes nothing
        {"\033[57441u\033[15~", {}},                // a modifier alone, a function key
        {"\033[?15u\033[?62;22c", {}},              // replies to the queries
        {"x\r", {{'x', P}, {kKeyEnter, P}}},        // plain bytes outside the protocol
        {"\033OA", {{kKeyUp, P}}},
    };
    for (const Case& c : cases) {
        KeyReportParser parser;
        EXPECT_EQ(parser.Feed(c.bytes), c.events) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyReports, ASequenceCutBetweenReadsWaitsForItsRest) {
    KeyReportParser parser;
    EXPECT_TRUE(parser.Feed("\033").empty());
    EXPECT_TRUE(parser.Feed("[11").empty());
    EXPECT_TRUE(parser.Feed("9;1:").empty());
    EXPECT_EQ(parser.Feed("3u\033[97u"), (std::vector<KeyEvent>{{'w', U}, {'a', P}}));
    // An Esc followed by no sequence is the key itself.
    EXPECT_EQ(parser.Feed("\033x"), (std::vector<KeyEvent>{{kKeyEscape, P}, {'x', P}}));
}

TEST(KeyReports, TheQueryIsAnsweredBeforeTheAttributesOrNotAtAll) {
    EXPECT_TRUE(ReportsKeys("\033[?0u\033[?62;22c"));
    EXPECT_TRUE(RepliedToAttributes("\033[?0u\033[?62;22c"));
    EXPECT_FALSE(ReportsKeys("\033[?1;2c"));  // only the attributes: an older terminal
    EXPECT_TRUE(RepliedToAttributes("\033[?1;2c"));
    EXPECT_FALSE(RepliedToAttributes("\033[?0u"));  // still waiting
    EXPECT_FALSE(ReportsKeys(""));
}

TEST(DrivingKeys, WithReleasesKeysAreHeldUntilLetGoAndManyAtOnce) {
    DrivingKeys keys;
    keys.SetReleasesReported(true);
    EXPECT_TRUE(keys.Press('w', 0));
    EXPECT_TRUE(keys.Press(kKeyRight, 0.1));
    EXPECT_TRUE(keys.Press(' ', 0.2));
    // Long after the presses, with no repeats, all three still hold.
    DrivingInputs in = keys.At(30);
    EXPECT_EQ(in.throttle, 1);
    EXPECT_EQ(in.steer, 1);
    EXPECT_TRUE(in.handbrake);
    // Brake pressed over the throttle wins while held; let go, the throttle is back.
    keys.Press('s', 31);
    EXPECT_EQ(keys.At(31).throttle, -1);
    keys.Release('s');
    EXPECT_EQ(keys.At(31).throttle, 1);
    keys.Release(kKeyRight);
    keys.Release(' ');
    in = keys.At(32);
    EXPECT_EQ(in.steer, 0);
    EXPECT_FALSE(in.handbrake);
    // A repeat keeps the key's first place: the later of two opposite keys still counts.
    keys.Press('a', 33);
    keys.Press('d', 34);
    keys.Press('a', 35);  // the terminal's repeat of the held a
    EXPECT_EQ(keys.At(35).steer, 1);
    EXPECT_FALSE(keys.Press('q', 36));
    EXPECT_FALSE(keys.Release('t'));
}

TEST(DrivingKeys, WithoutReleasesEachPressHoldsForAMoment) {
    DrivingKeys keys;
    keys.Press('w', 0);
    EXPECT_EQ(keys.At(DrivingKeys::kFirstHold - 0.01).throttle, 1);
    EXPECT_EQ(keys.At(DrivingKeys::kFirstHold + 0.01).throttle, 0);
    // The keyboard's repeats keep it held; the opposite key lets go of it at once.
    keys.Press('w', 1);
    keys.Press('w', 1.5);
    EXPECT_EQ(keys.At(1.5 + DrivingKeys::kRepeatHold - 0.01).throttle, 1);
    keys.Press(kKeyDown, 1.6);
    EXPECT_EQ(keys.At(1.61).throttle, -1);
    EXPECT_EQ(keys.At(1.6 + DrivingKeys::kFirstHold + 0.01).throttle, 0);
}

TEST(DrivingKeys, TheStickyThrottleHoldsUntilToggledAndTheBrakeStillBrakes) {
    for (const bool releases : {false, true}) {
        SCOPED_TRACE(releases ? "releases reported" : "presses only");
        DrivingKeys keys;
        keys.SetReleasesReported(releases);
        keys.ToggleStickyThrottle();
        EXPECT_EQ(keys.At(100).throttle, 1);
        keys.Press('s', 100);
        EXPECT_EQ(keys.At(100.1).throttle, -1);
        keys.Release('s');
        EXPECT_EQ(keys.At(101).throttle, 1);
        keys.ToggleStickyThrottle();
        EXPECT_EQ(keys.At(102).throttle, 0);
        keys.ToggleStickyThrottle();
        keys.Clear();  // the car stopped taking the keys
        EXPECT_EQ(keys.At(103).throttle, 0);
    }
}

}  // namespace
