// The view model of a small scene: the shown widgets with their screen rectangles and draw order,
// the world objects with their shapes, the cameras and the sounds of the frame; and the wire form:
// a delta holds exactly what changed, and patching the last snapshot with it gives the next one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics3d.h"
#include "engine/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/view_model.h"

using namespace tq;
using nlohmann::json;

namespace {

struct ViewModelTest : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("Level");
    SceneObject* canvas = nullptr;
    SceneObject* panel = nullptr;
    SceneObject* label = nullptr;
    SceneObject* play = nullptr;
    SceneObject* popup = nullptr;
    SceneObject* crate = nullptr;
    SceneObject* ball = nullptr;
    SceneObject* cam = nullptr;

    void SetUp() override {
        ClearViewProviders();
        engine.device().screenWidth = 1920;
        engine.device().screenHeight = 1080;
        canvas = engine.CreateObject("Canvas");
        canvas->CreateComponent<Canvas>()->designSize = Vec2(1280, 720);  // 1.5 pixels a unit
        panel = Widget(canvas, "Panel", {400, 200}, {100, 50});
        panel->CreateComponent<Image>()->sprite = "frame";
        SceneObject* box = Widget(panel, "Box", {200, 100});  // a plain layout box: not in the view
        label = Widget(box, "Label", {200, 40}, {0, 30});
        auto* t = label->CreateComponent<Text>();
        t->text = "Coins 120";
        t->fontSize = 20;
        play = Widget(panel, "Play", {100, 40}, {0, -50});
        play->CreateComponent<Image>();
        play->CreateComponent<Button>()->interactable = false;
        // A second canvas with a lower sorting order, made later: drawn under the first.
        popup = engine.CreateObject("Popup");
        popup->CreateComponent<Canvas>()->drawOrder = -1;
        popup->CreateComponent<Image>()->color = Color{0, 0, 0, 0.5f};

        crate = engine.CreateObject("Crate");
        crate->glyph = "#";
        crate->tag = "Crate";
        crate->transform().SetPosition(Vec3(1, 2, 3));
        crate->transform().SetLocalScale(Vec3(2, 1, 1));
        auto* shape = crate->CreateComponent<BoxShape>();
        shape->size = Vec3(1, 2, 3);
        shape->center = Vec3(0, 1, 0);
        shape->touchOnly = true;
        ball = engine.CreateObject("Ball");
        auto mat = std::make_shared<Material>();
        mat->SetColor("_Color", Color{1, 0, 0, 1});
        ball->CreateComponent<MeshVisual>()->SetCommonMaterial(mat);
        cam = engine.CreateObject("Camera");
        cam->CreateComponent<Camera>()->viewAngle = 50;
        cam->transform().SetPosition(Vec3(0, 5, -10));
    }
    void TearDown() override { ClearViewProviders(); }

    SceneObject* Widget(SceneObject* parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        SceneObject* g = engine.CreateObject(name, &parent->transform());
        auto* r = g->CreateComponent<LayoutRect>();
        r->size = size;
        r->anchorOffset = pos;
        return g;
    }
    static std::string Key(const SceneObject* g) { return std::to_string(g->InstanceId()); }
};

TEST_F(ViewModelTest, SnapshotHoldsTheShownWidgetsWithTheirRectanglesAndTheWorld) {
    const json v = json::parse(EncodeSnapshot(BuildViewModel(engine)));
    EXPECT_EQ(v["scene"], "Level");
    EXPECT_EQ(v["screen"], json({{"w", 1920}, {"h", 1080}}));

    const json& widgets = v["widgets"];
    // The canvases (as panels), the panel, the label and the button; the layout box draws nothing.
    ASSERT_EQ(widgets.size(), 5u) << widgets.dump(1);
    const json& p = widgets[Key(panel)];
    // A 400 x 200 panel 100, 50 right of and above the centre of 1280 x 720 (540..940, 310..510
    // in canvas units), at 1.5 pixels a unit.
    EXPECT_EQ(p["rect"], json({810, 465, 1410, 765}));
    EXPECT_EQ(p["kind"], "image");
    EXPECT_EQ(p["sprite"], "frame");
    EXPECT_EQ(p["parent"], Key(canvas));
    const json& l = widgets[Key(label)];
    EXPECT_EQ(l["kind"], "text");
    EXPECT_EQ(l["text"], "Coins 120");
    EXPECT_EQ(l["size"], 30) << "font size in screen pixels";
    EXPECT_EQ(l["parent"], Key(panel)) << "the nearest widget above, past the layout box";
    EXPECT_EQ(l["canvas"], Key(canvas));
    const json& b = widgets[Key(play)];
    EXPECT_EQ(b["kind"], "button");
    EXPECT_EQ(b["interactable"], false);
    EXPECT_EQ(b["raycast"], true);
    EXPECT_EQ(l["raycast"], false);
    // The flag is the hit test's own rule, a disabled image and one that lets touches through included.
    popup->ComponentOn<Image>()->catchesTouches = false;
    play->ComponentOn<Image>()->SetEnabled(false);
    const ViewModel again = BuildViewModel(engine);
    for (const SceneObject* g : {canvas, panel, label, play, popup})
        EXPECT_EQ(again.FindWidget(g->InstanceId())->raycast, IsRaycastTarget(*g)) << g->name;
    // Draw order: the popup's canvas (order -1) under everything of the first canvas, whose
    // children draw over their parents.
    EXPECT_LT(widgets[Key(popup)]["order"], widgets[Key(canvas)]["order"]);
    EXPECT_LT(widgets[Key(canvas)]["order"], p["order"]);
    EXPECT_LT(p["order"], l["order"]);
    EXPECT_EQ(v["canvases"][Key(popup)], json({{"name", "Popup"}, {"order", -1}, {"shown", true}}));

    const json& objects = v["objects"];
    ASSERT_EQ(objects.size(), 2u) << objects.dump(1);
    const json& c = objects[Key(crate)];
    EXPECT_EQ(c["shape"], "box");
    EXPECT_EQ(c["pos"], json({1, 2, 3}));
    EXPECT_EQ(c["size"], json({2, 2, 3})) << "the collider's size, scaled";
    EXPECT_EQ(c["center"], json({1, 3, 3}));
    EXPECT_EQ(c["solid"], false);
    EXPECT_EQ(c["glyph"], "#");
    EXPECT_EQ(c["tag"], "Crate");
    EXPECT_EQ(objects[Key(ball)]["shape"], "mesh");
    EXPECT_EQ(objects[Key(ball)]["color"], json({1, 0, 0, 1}));
    ASSERT_EQ(v["cameras"].size(), 1u);
    EXPECT_EQ(v["cameras"][Key(cam)]["fov"], 50);
    EXPECT_EQ(v["cameras"][Key(cam)]["pos"], json({0, 5, -10}));
}

TEST_F(ViewModelTest, HiddenPanelsAndInactiveObjectsAreLeftOut) {
    panel->SetActiveFlag(false);
    crate->SetActiveFlag(false);
    popup->ComponentOn<Canvas>()->SetEnabled(false);
    const ViewModel v = BuildViewModel(engine);
    ASSERT_EQ(v.widgets.size(), 1u);
    EXPECT_EQ(v.widgets[0].id, canvas->InstanceId());
    EXPECT_EQ(v.FindObject(crate->InstanceId()), nullptr);
    EXPECT_NE(v.FindObject(ball->InstanceId()), nullptr);
}

TEST_F(ViewModelTest, DeltasHoldOnlyWhatChangedAndPatchTheSnapshotIntoTheNext) {
    ViewModel before = BuildViewModel(engine);
    EXPECT_EQ(EncodeDelta(before, BuildViewModel(engine)), "") << "nothing changed";

    // Noise below the rounding is no change.
    crate->transform().SetPosition(Vec3(1.0001f, 2, 3));
    EXPECT_EQ(EncodeDelta(before, BuildViewModel(engine)), "");

    crate->transform().SetPosition(Vec3(4, 2, 3));
    ViewModel after = BuildViewModel(engine);
    json patch = json::parse(EncodeDelta(before, after));
    EXPECT_EQ(patch, json({{"objects", {{Key(crate), {{"pos", {4, 2, 3}}, {"center", {4, 3, 3}}}}}}}));
    json state = json::parse(EncodeSnapshot(before));
    state.merge_patch(patch);
    EXPECT_EQ(state, json::parse(EncodeSnapshot(after)));

    // A removed object and a hidden widget are nulls; a changed text is only the text.
    before = after;
    const std::string ballKey = Key(ball);
    engine.Destroy(ball);
    play->SetActiveFlag(false);
    label->ComponentOn<Text>()->text = "Coins 140";
    engine.Frame(1.0 / 60);
    after = BuildViewModel(engine);
    patch = json::parse(EncodeDelta(before, after));
    EXPECT_EQ(patch["objects"], json({{ballKey, nullptr}}));
    EXPECT_EQ(patch["widgets"][Key(play)], nullptr);
    EXPECT_EQ(patch["widgets"][Key(label)], json({{"text", "Coins 140"}}));
    state.merge_patch(patch);
    EXPECT_EQ(state, json::parse(EncodeSnapshot(after)));
}

TEST_F(ViewModelTest, SoundsOfTheFrameEachOnceWithTheirVolume) {
    auto click = std::make_shared<SoundClip>();
    click->name = "click";
    SceneObject* speaker = engine.CreateObject("Speaker");
    auto* src = speaker->CreateComponent<SoundSource>();
    src->SetVolume(0.5f);
    engine.Frame(1.0 / 60);
    src->PlayOnce(click, 0.5f);  // between frames: it belongs to the next frame
    EXPECT_TRUE(BuildViewModel(engine).sounds.empty());
    engine.Frame(1.0 / 60);
    ViewModel first = BuildViewModel(engine);
    ASSERT_EQ(first.sounds.size(), 1u);
    EXPECT_EQ(first.sounds[0].clip, "click");
    EXPECT_DOUBLE_EQ(first.sounds[0].volume, 0.25);
    src->PlayOnce(click);
    engine.Frame(1.0 / 60);
    ViewModel second = BuildViewModel(engine);
    ASSERT_EQ(second.sounds.size(), 1u);
    EXPECT_NE(first.sounds[0].id, second.sounds[0].id) << "the same clip again is a new sound";
    EXPECT_NE(EncodeDelta(first, second), "");
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(BuildViewModel(engine).sounds.empty());
}

TEST_F(ViewModelTest, ProvidersAddFactsSectionsAndRefineTheEnginesPart) {
    int calls = 0;
    AddViewFacts("score", [&](Engine&) { return json{{"points", ++calls}}; });
    AddViewFacts("none", [](Engine&) { return json(); });
    EXPECT_TRUE(AddViewSection("car", [](Engine&) { return json{{"paint", {1, 0, 0, 1}}}; }));
    EXPECT_FALSE(AddViewSection("objects", [](Engine&) { return json(1); }));  // the engine's own: refused
    AddViewPass("roles", [this](Engine&, ViewModel& v) {
        if (ViewObject* o = v.FindObject(crate->InstanceId())) o->role = "crate";
    });
    const ViewModel first = BuildViewModel(engine);
    const json v = ViewToJson(first);
    EXPECT_EQ(v["facts"], json({{"score", {{"points", 1}}}}));
    EXPECT_EQ(v["car"]["paint"], json({1, 0, 0, 1}));
    EXPECT_TRUE(v["objects"].is_object());
    EXPECT_EQ(v["objects"][Key(crate)]["role"], "crate");
    EXPECT_EQ(json::parse(EncodeDelta(first, BuildViewModel(engine))), json({{"facts", {{"score", {{"points", 2}}}}}}));
}

TEST_F(ViewModelTest, TextsAndNumbersThatJsonCannotHoldAreMendedNotRefused) {
    // Cut in the middle of a character, with a quote, a backslash and a control character.
    label->ComponentOn<Text>()->text = std::string("caf\xc3") + " \"q\" \\ \x01";
    crate->transform().SetPosition(Vec3(std::nanf(""), -0.0001f, 1e-9f));
    const std::string text = EncodeSnapshot(BuildViewModel(engine));
    json v;
    ASSERT_NO_THROW(v = json::parse(text)) << text;
    EXPECT_EQ(v["widgets"][Key(label)]["text"], "caf\xef\xbf\xbd \"q\" \\ \x01");
    EXPECT_EQ(v["objects"][Key(crate)]["pos"], json({0, 0, 0}));
    EXPECT_EQ(text.find("-0"), std::string::npos) << "no negative zero";
}

}  // namespace
