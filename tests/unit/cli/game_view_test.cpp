// The whole view model of the shipped game: the game's providers add their facts (the HUD, the
// objects' roles, the car's paint, the ads, the reward categories), and over a level driven by the
// autopilot each frame's delta patches the last snapshot into exactly the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "cli/lib/game_view.h"
#include "engine/engine.h"
#include "engine/scene_file.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/view_model.h"
#include "gameplay/game_play_manager.h"
#include "gameplay/level_autopilot.h"
#include "menu/color_codec.h"
#include "minigames/common/view_facts.h"
#include "platform/ads/ad_network.h"

using namespace tq;
using nlohmann::json;

namespace {

// Checks the view model that describes a running game: a full snapshot is taken once, and after
// that every frame's delta is merged into it and the result compared with a fresh snapshot of the
// same frame. This is done over a level played by the autopilot and over idle menu and 2D scenes.
// Other tests look at single facts, such as the garage car's paint and the ad on screen. The
// game's fact providers must be registered before any view model is built.
constexpr double kFrame = 1.0 / 60;

struct GameViewTest : ::testing::Test {
    void SetUp() override { RegisterGameViewFacts(); }
    // The providers are registered outside any engine, so they would stay for later tests if they
    // were not cleared.
    void TearDown() override { ClearViewProviders(); }
};

// The roles of the view's objects, counted.
std::map<std::string, int> Roles(const ViewModel& v) {
    std::map<std::string, int> out;
    for (const ViewObject& o : v.objects)
        if (!o.role.empty()) ++out[o.role];
    return out;
}

TEST_F(GameViewTest, ALevelOnAutopilotPatchesFrameByFrameIntoEachNextSnapshot) {
    Engine engine;
    const auto errors = RegisterContent(engine, TQ_SOURCE_DIR "/content");
    ASSERT_TRUE(errors.empty()) << errors.front().ToString();
    KeyValueStore& store = engine.store();
    // The progress values and the paint are stored before the first scene loads, so the scenes
    // find them in place.
    store.SetInt("FirstTime", 1);
    store.SetInt("selectedMode", 0);
    store.SetInt("Mode0Level", 0);
    store.SetString("CarColor", EncodeColor(Color{0.2f, 0.4f, 0.6f, 1}));
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow(0, false, error)) << error;
    // The autopilot is engaged before the gameplay scene loads, so it is on from that scene's
    // first frame.
    LevelAutopilot::Engage(true);
    ASSERT_TRUE(engine.LoadSceneNow(2, false, error)) << error;
    const GamePlayManager* flow = GamePlayManager::GetInstance();
    // Panel 1 is the one whose showing ends the loop below, so the list must be long enough before
    // it is indexed.
    ASSERT_TRUE(flow != nullptr && flow->gamePanels.size() > 1);
    const Canvas* complete = flow->gamePanels[1].get();

    ViewModel before = BuildViewModel(engine);
    // From here on, state is changed only by merging deltas, as a receiver would do it. It is
    // never replaced by a later snapshot, so an error in one delta can't be hidden by the next.
    json state = json::parse(EncodeSnapshot(before));
    EXPECT_EQ(state["scene"], "Gameplay");
    EXPECT_EQ(state["car"]["paint"], json({0.2, 0.4, 0.6, 1})) << "the stored paint off the paint screen";
    EXPECT_EQ(std::count_if(before.cameras.begin(), before.cameras.end(), [](const ViewCamera& c) { return c.main; }), 1)
        << "the follow camera is the player's view, the reflection camera is not";
    int frames = 0, gatesSeen = 0, emptyDeltas = 0;
    std::uint64_t nextGate = 0;
    bool hud = false;
    // The limit is 7200 frames, 120 s of game time, so a stuck autopilot fails the test and does
    // not hang it.
    while (!IsPanelShown(complete) && frames < 60 * 120) {
        engine.Frame(kFrame);
        ++frames;
        const ViewModel after = BuildViewModel(engine);
        const std::string delta = EncodeDelta(before, after);
        // An empty text means that nothing changed. It is not valid JSON, so it must be kept away
        // from the parser.
        if (delta.empty()) {
            ++emptyDeltas;
        } else {
            // In a JSON merge patch, null removes a key, objects merge key by key and arrays are
            // replaced whole.
            state.merge_patch(json::parse(delta));
        }
        // Checking every frame against a fresh snapshot is the point; a failure stops at once.
        ASSERT_EQ(state, json::parse(EncodeSnapshot(after))) << "frame " << frames << ", delta " << delta;

        const auto roles = Roles(after);
        // Not every frame has to have a car, so the check applies only where one is present; when
        // it is, there must be exactly one.
        if (roles.contains("car")) {
            EXPECT_EQ(roles.at("car"), 1);
            EXPECT_TRUE(roles.contains("fail-water")) << "the first level's water";
        }
        if (roles.contains("gate-next")) {
            EXPECT_EQ(roles.at("gate-next"), 1);
            // A gate stays the next one for many frames, so it is counted only when its id differs
            // from the last one seen.
            for (const ViewObject& o : after.objects)
                if (o.role == "gate-next" && o.id != nextGate) {
                    nextGate = o.id;
                    ++gatesSeen;
                }
        }
        if (after.facts.contains("hud") && after.facts.at("hud").contains("gate")) hud = true;
        // The next delta must start from this frame, the one that state now matches.
        before = after;
    }
    ASSERT_TRUE(IsPanelShown(complete)) << "the autopilot did not finish the level";
    EXPECT_EQ(gatesSeen, 3) << "each of the level's gates in turn is the next one";
    EXPECT_TRUE(hud) << "the HUD's next gate";
    EXPECT_GT(emptyDeltas, 0) << "standing frames (the countdown, the banner) change nothing";
}

// The menu and the 2D games, idle for a few seconds (their own animations running): the patches
// hold there too, and the 2D colliders come through with their shapes.
TEST_F(GameViewTest, MenuAndTwoDimensionalScenesPatchIntoEachNextSnapshot) {
    // The shapes are those each scene must show at least once; the menu only has to have widgets.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Menu", {}}, {"KnifeHit", {"polygon2d"}}, {"ClawMachine", {"circle2d"}}, {"LuckyWheel", {"circle2d", "polygon2d"}}};
    for (const auto& [scene, shapes] : cases) {
        // Each scene gets a new engine, so nothing stored or loaded for one carries over to the
        // next.
        Engine engine;
        const auto errors = RegisterContent(engine, TQ_SOURCE_DIR "/content");
        ASSERT_TRUE(errors.empty()) << errors.front().ToString();
        engine.store().SetInt("FirstTime", 1);
        std::string error;
        ASSERT_TRUE(engine.LoadSceneNow(0, false, error)) << error;
        ASSERT_TRUE(engine.LoadSceneNow(scene, false, error)) << scene << ": " << error;
        ViewModel before = BuildViewModel(engine);
        json state = json::parse(EncodeSnapshot(before));
        std::set<std::string> seen;
        // 240 frames are 4 s of game time. Shapes are gathered over all of them, so a collider
        // that appears late still counts.
        for (int frame = 1; frame <= 240; ++frame) {
            engine.Frame(kFrame);
            const ViewModel after = BuildViewModel(engine);
            const std::string delta = EncodeDelta(before, after);
            if (!delta.empty()) state.merge_patch(json::parse(delta));
            ASSERT_EQ(state, json::parse(EncodeSnapshot(after))) << scene << " frame " << frame << ", delta " << delta;
            for (const ViewObject& o : after.objects) seen.insert(o.shape);
            before = after;
        }
        EXPECT_FALSE(before.widgets.empty()) << scene;
        for (const std::string& shape : shapes) EXPECT_TRUE(seen.contains(shape)) << scene << " " << shape;
    }
}

TEST_F(GameViewTest, TheGaragesCarOnShowIsTheCarInItsPaint) {
    Engine engine;
    ASSERT_TRUE(RegisterContent(engine, TQ_SOURCE_DIR "/content").empty());
    engine.store().SetInt("FirstTime", 1);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow(0, false, error)) << error;
    ASSERT_TRUE(engine.LoadSceneNow("Menu", false, error)) << error;
    engine.RunFor(8, kFrame);
    // Gives false when the object is missing, has no button or the press is refused, so one
    // assertion covers all three.
    auto press = [&](const char* path) {
        SceneObject* g = engine.FindPath(path);
        return g != nullptr && g->ComponentOn<Button>() != nullptr && g->ComponentOn<Button>()->Press();
    };
    // The second button is pressed only if the first press worked, because && stops at the first
    // false.
    ASSERT_TRUE(press("/Canvas/MainPanel/Modes") && press("/Canvas/ModePanel/Mode0"));
    engine.RunFor(2, kFrame);
    const ViewModel v = BuildViewModel(engine);
    const auto cars = std::count_if(v.objects.begin(), v.objects.end(), [](const ViewObject& o) { return o.role == "car"; });
    // There must be exactly one car before the search below, whose result is used without checking
    // for the end.
    ASSERT_EQ(cars, 1);
    const ViewObject& car = *std::find_if(v.objects.begin(), v.objects.end(), [](const ViewObject& o) { return o.role == "car"; });
    EXPECT_EQ(car.shape, "mesh");
    const json paint = v.sections.at("car").at("paint");
    EXPECT_EQ(json(car.color), paint) << "the car is drawn in the paint on show";
}

TEST_F(GameViewTest, AdsOnScreenWithTheTimeLeft) {
    Engine engine;
    engine.CreateScene("Ads");
    ads::AdNetwork& net = ads::AdNetwork::Of(engine);
    // With no ad open there is an empty banner list and no screen entry at all, which is also the
    // state expected after CloseScreen.
    EXPECT_EQ(BuildViewModel(engine).facts.at("ads"), json({{"banners", json::array()}}));
    // The ad is opened with the Reward outcome, yet rewarded is false below: the flag does not
    // simply repeat the outcome passed in.
    net.OpenScreen(ads::Format::Interstitial, "interstitial (unit-1)", ads::ShowOutcome::Reward, {});
    engine.RunFor(2, kFrame);
    const json screen = BuildViewModel(engine).facts.at("ads").at("screen");
    EXPECT_EQ(screen["kind"], "interstitial");
    EXPECT_EQ(screen["label"], "interstitial (unit-1)");
    EXPECT_EQ(screen["rewarded"], false);
    // Two seconds have been played, so the full display time less 2 remains; 0.05 allows for about
    // three frames.
    EXPECT_NEAR(screen["secondsLeft"].get<double>(), net.control().Display() - 2, 0.05);
    net.CloseScreen();
    EXPECT_FALSE(BuildViewModel(engine).facts.at("ads").contains("screen"));
}

// The whole sprite name counts: "gold" without its prefix gives no category, and neither does an
// icon outside the four. The category is not always the sprite's word, as icon_star gives "stars".
TEST(RewardCategory, IconSpritesNameTheirCategory) {
    const std::pair<const char*, const char*> cases[] = {
        {"icon_gold", "gold"}, {"icon_star", "stars"}, {"icon_diamond", "diamonds"}, {"icon_coin", "coins"},
        {"icon_video", ""},    {"gold", ""},           {"", ""}};
    for (const auto& [sprite, category] : cases) EXPECT_EQ(RewardCategoryOfSprite(sprite), category) << sprite;
}

}  // namespace
