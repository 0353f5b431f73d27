// The terminal view's map without a terminal: the driving HUD's lines, the reward wheels as the
// view reads and draws them, and the zoom kept to the scene it was set in.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "cli/lib/game_session.h"
#include "cli/lib/play_hud.h"
#include "cli/lib/play_input.h"
#include "cli/lib/play_view.h"
#include "cli/lib/play_wheels.h"
#include "minigames/knife_hit/knife_hit.h"

namespace {

using namespace tq;
using namespace tq::play;

TEST(PlayHud, LinesSaySpeedGateAndDrift) {
    HudFacts none;
    EXPECT_TRUE(HudLines(none, 80).empty());

    HudFacts f;
    f.car = true;
    f.topSpeedKmh = 200;
    f.speedKmh = 100;
    std::vector<std::string> lines = HudLines(f, 80);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "speed  100 km/h [>>>>>>>>>>----------]");

    // Backwards: the bar fills the other way and the reverse mark and the brake lights show.
    f.speedKmh = -20;
    f.reversing = true;
    f.braking = true;
    EXPECT_EQ(HudLines(f, 80)[0], "speed  -20 km/h [<<------------------] R reverse (brake lights)");
    EXPECT_EQ(HudLines(f, 100, true)[0], "speed  -20 km/h [<<------------------] R reverse (brake lights) throttle held (t)");

    f.reversing = f.braking = false;
    f.speedKmh = 0;
    GateFacts g;
    g.passed = 1;
    g.total = 3;
    g.distance = 42.4f;
    g.bearing = -95;
    f.gate = g;
    DriftFacts d;
    d.points = 1250;
    d.multiplier = 3;
    d.total = 2000;
    d.target = 3000;
    d.drifting = true;
    f.drift = d;
    lines = HudLines(f, 80);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "gate 2/3 [<] 42 m left (95 deg)");
    EXPECT_EQ(lines[2], "drift 1,250 x3 in hand, banked 2,000 of 3,000 DRIFTING");
    // A drift scorer on a level that scores no drift, before any drift: no line.
    f.drift = DriftFacts{};
    EXPECT_EQ(HudLines(f, 80).size(), 2u);
    // A lost level says why, from the view's facts as the terminal reads them.
    ViewModel model;
    model.facts["hud"] = {{"speed", 0}, {"failReason", "pit"}};
    const HudFacts lost = HudFactsOf(model);
    EXPECT_EQ(HudLines(lost, 80).back(), "lost: fell into the pit");
    // Lines keep to the width.
    for (const std::string& l : HudLines(f, 12)) EXPECT_LE(l.size(), 12u) << l;
}

TEST(PlayHud, TheArrowPointsTheWayOfTheBearing) {
    struct Case {
        float bearing;
        char arrow;
        const char* side;
    };
    for (const Case& c : {Case{0, '^', "ahead"}, Case{22, '^', "ahead"}, Case{23, '/', "ahead-right"}, Case{90, '>', "right"},
                          Case{135, '\\', "behind-right"}, Case{180, 'v', "behind"}, Case{-180, 'v', "behind"},
                          Case{-135, '/', "behind-left"}, Case{-90, '<', "left"}, Case{-40, '\\', "ahead-left"}, Case{400, '/', "ahead-right"}}) {
        EXPECT_EQ(GateArrow(c.bearing), c.arrow) << c.bearing;
        EXPECT_EQ(GateSide(c.bearing), c.side) << c.bearing;
    }
}

// Four pieces a quarter apart (up, right, down, left), the pointer at the right.
WheelScene FourPieces() {
    WheelScene w;
    w.centre = Vec2(0, 0);
    w.radius = 100;
    w.slices = {{Vec2(0, 60), "gold 10"}, {Vec2(60, 0), "gem1 2"}, {Vec2(0, -60), "life 1"}, {Vec2(-60, 0), "money 100"}};
    w.pointer = Vec2(90, 0);
    w.marked = SliceToward(w, *w.pointer);
    w.caption = "pointer at 2: gem1 2";
    return w;
}

TEST(PlayWheels, PiecesAreNumberedAndLabelledAndThePieceUnderThePointerStandsOut) {
    WheelScene w = FourPieces();
    EXPECT_EQ(w.marked, 1);
    EXPECT_EQ(SliceToward(w, Vec2(-5, -50)), 2);
    EXPECT_EQ(SliceToward(w, w.centre), -1);

    Grid g(60, 20);
    DrawWheel(w, g, {0, 0, 60, 20});
    const std::string text = g.Text();
    for (const char* label : {"1 gold 10", "2 gem1 2", "3 life 1", "4 money 100", "pointer at 2: gem1 2"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in\n" << text;
    // The labels stand where their pieces are: the first above the hub, the third below, the
    // second right of it, the fourth left.
    auto at = [&](const std::string& s) {
        std::size_t pos = text.find(s), row = 0, start = 0;
        for (std::size_t i = 0; i < pos; ++i)
            if (text[i] == '\n') ++row, start = i + 1;
        return std::pair<int, int>(static_cast<int>(pos - start), static_cast<int>(row));
    };
    const auto hub = at("O");
    EXPECT_LT(at("1 gold").second, hub.second);
    EXPECT_GT(at("3 life").second, hub.second);
    EXPECT_GT(at("2 gem1").first, hub.first);
    EXPECT_LT(at("4 money").first, hub.first);
    // The marked piece is filled with '#', the others not; its label is in reverse.
    int marks = 0;
    for (int row = 0; row < g.height(); ++row)
        for (int col = 0; col < g.width(); ++col) {
            if (g.at(col, row).ch != '#') continue;
            ++marks;
            EXPECT_GT(col, hub.first) << "a '#' left of the hub, at " << col << "," << row;
        }
    EXPECT_GT(marks, 10);
    const auto second = at("2 gem1");
    EXPECT_TRUE(g.at(second.first, second.second).attr & kReverse);
    EXPECT_FALSE(g.at(at("1 gold").first, at("1 gold").second).attr & kReverse);
    EXPECT_EQ(g.at(at("<").first, at("<").second).ch, '<');
}

TEST(PlayWheels, TheKnifeIsDrawnWhereItFliesAndAnXWhereItSticks) {
    WheelScene w = FourPieces();
    w.pointer.reset();
    w.stand = Vec2(0, -200);
    WheelKnife k;
    k.tail = Vec2(0, -160);
    k.tip = Vec2(0, -140);
    k.flying = true;
    w.knife = k;
    Grid flying(60, 24);
    DrawWheel(w, flying, {0, 0, 60, 24});
    // Between the wheel's bottom label and the stand, a '|' with its tip '^'.
    const std::string text = flying.Text();
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\^\n *\|)"))) << text;
    EXPECT_EQ(text.find('X'), std::string::npos);

    w.knife->tail = Vec2(0, -110);
    w.knife->tip = Vec2(0, -90);
    w.knife->stuck = true;
    w.knife->flying = false;
    w.marked = 2;
    Grid stuck(60, 24);
    DrawWheel(w, stuck, {0, 0, 60, 24});
    EXPECT_NE(stuck.Text().find('X'), std::string::npos) << stuck.Text();
}

// The shipped content, seeded.
SessionOptions ShippedOptions() {
    SessionOptions o;
    o.contentDir = std::string(TQ_SOURCE_DIR) + "/content";
    o.seed = 1;
    return o;
}

// The shipped knife hit, read from its scene: one piece for each reward entry, labelled by its
// category and amount, and the knife waiting under the wheel.
TEST(PlayWheels, TheKnifeHitIsReadFromItsScene) {
    GameSession session(ShippedOptions(), nullptr);
    std::string error;
    ASSERT_TRUE(session.Boot(error)) << error;
    ASSERT_TRUE(session.engine().LoadSceneNow("KnifeHit", false, error)) << error;
    session.RunFrames(3);
    const std::optional<WheelScene> w = ReadWheel(session.engine());
    ASSERT_TRUE(w);
    const auto* game = session.engine().FindComponent<HitReward::MiniGameController>();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(w->slices.size(), game->Rewards.size());
    EXPECT_GT(w->radius, 0);
    for (std::size_t i = 0; i < w->slices.size(); ++i)
        EXPECT_NE(w->slices[i].label.find(" " + std::to_string(game->Rewards[i].rewardAmount)), std::string::npos) << w->slices[i].label;
    ASSERT_TRUE(w->knife);
    EXPECT_FALSE(w->knife->stuck);
    EXPECT_FALSE(w->knife->flying);
    EXPECT_TRUE(std::regex_match(w->caption, std::regex(R"(knife ready, aimed at \d: \w+ \d+)"))) << w->caption;
}

// Zoomed out while driving, the map of a scene loaded after it is drawn at its own scale.
TEST(PlayWorld, TheZoomBelongsToTheSceneItWasSetIn) {
    SessionOptions o;
    o.contentDir = std::string(TQ_SOURCE_DIR) + "/tests/fixtures/play";
    o.seed = 1;
    GameSession session(o, nullptr);
    std::string error;
    ASSERT_TRUE(session.Boot(error)) << error;
    ASSERT_TRUE(session.engine().LoadSceneNow("Track", false, error)) << error;
    session.RunFrames(2);
    PlayController controller;
    ViewState& s = controller.state();
    View v = BuildView(session.engine(), s);
    const std::string near = v.grid.Text();
    controller.Key('-', v, session.engine(), 0);
    v = BuildView(session.engine(), s);
    EXPECT_NE(v.grid.Text(), near) << "the zoom changed nothing";

    ASSERT_TRUE(session.engine().LoadSceneNow("Board", true, error)) << error;
    session.RunFrames(2);
    ViewState fresh;
    EXPECT_EQ(BuildView(session.engine(), s).grid.Text(), BuildView(session.engine(), fresh).grid.Text());
}

// On a shipped course the map shows where the road runs: its two edges (":") and the walls
// beside it ("="), with the asphalt between the edges left clear for the car.
TEST(PlayWorld, TheDrivingMapShowsTheRoadsEdgesAndItsWalls) {
    GameSession session(ShippedOptions(), nullptr);
    std::string error;
    ASSERT_TRUE(session.Boot(error)) << error;
    session.engine().store().SetInt("FirstTime", 1);
    session.engine().store().SetInt("selectedMode", 0);
    session.engine().store().SetInt("Mode0Level", 2);
    ASSERT_TRUE(session.engine().LoadSceneNow(2, false, error)) << error;
    session.RunFrames(5);
    PlayController controller;
    const View v = BuildView(session.engine(), controller.state());
    const std::string map = v.grid.Text();
    EXPECT_NE(map.find("::"), std::string::npos) << map;
    EXPECT_GE(std::count(map.begin(), map.end(), '='), 10) << map;
    // The car's row: an edge on either side of it, road between.
    std::istringstream rows(map);
    bool edgesAroundTheCar = false;
    for (std::string row; std::getline(rows, row);) {
        const auto car = row.find('@');
        if (car == std::string::npos) continue;
        const auto left = row.rfind(':', car), right = row.find(':', car);
        edgesAroundTheCar = left != std::string::npos && right != std::string::npos && right - left > 4;
    }
    EXPECT_TRUE(edgesAroundTheCar) << map;
}

}  // namespace
