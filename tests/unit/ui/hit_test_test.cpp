// Where widgets land on the screen and what a finger at a point reaches: a canvas scaled to fit,
// anchors, pivots and scales up the tree, sorting order over hierarchy over sibling order, images
// that block what lies below, and taps that go to the control under the finger.
#include <gtest/gtest.h>

#include <iterator>

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

using namespace tq;

namespace {

class Clicks : public Component, public PointerHandler {
public:
    TQ_TYPE_NAME("HitTest.Clicks")
    int clicks = 0, downs = 0, ups = 0, pointerClicks = 0;
    void Click() { ++clicks; }
    void OnPress(PointerEvent&) override { ++downs; }
    void OnRelease(PointerEvent&) override { ++ups; }
    void OnTap(PointerEvent&) override { ++pointerClicks; }
    static void Bind(ClassBinder<Clicks>& b) { b.Operation("Click", &Clicks::Click); }
};
TQ_REGISTER(Clicks);

struct HitTestTest : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("UI");
    SceneObject* counterObject = engine.CreateObject("Counter");
    Clicks* counter = counterObject->CreateComponent<Clicks>();

    SceneObject* RootCanvas(const std::string& name, int order) {
        SceneObject* g = engine.CreateObject(name);
        auto* c = g->CreateComponent<Canvas>();
        c->drawOrder = order;
        c->designSize = Vec2(1280, 720);
        return g;
    }
    SceneObject* Widget(SceneObject* parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        SceneObject* g = engine.CreateObject(name, &parent->transform());
        auto* r = g->CreateComponent<LayoutRect>();
        r->size = size;
        r->anchorOffset = pos;
        return g;
    }
    Image* Picture(SceneObject* parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        return Widget(parent, name, size, pos)->CreateComponent<Image>();
    }
    Button* ButtonAt(SceneObject* parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        SceneObject* g = Widget(parent, name, size, pos);
        g->CreateComponent<Image>();
        auto* b = g->CreateComponent<Button>();
        b->onClick.bindings.push_back({Ref<SceneObject>(counterObject), "", "Click", std::nullopt});
        return b;
    }
    static ScreenRect RectOf(const SceneObject* g) {
        ScreenRect r;
        EXPECT_TRUE(WidgetScreenRect(*g, r)) << g->Path();
        return r;
    }
};

// The expected values are worked out by hand and the results are floats, so a thousandth of a
// pixel is allowed.
void ExpectRect(const ScreenRect& r, Vec2 min, Vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3) << what;
}

TEST_F(HitTestTest, RectanglesFollowAnchorsPivotSizePositionAndScaleUpTheTree) {
    // 1920 x 1080 pixels for a 1280 x 720 canvas: 1.5 pixels a unit.
    SceneObject* canvas = RootCanvas("Canvas", 0);
    SceneObject* panel = Widget(canvas, "Panel", {400, 200}, {100, 50});
    SceneObject* inset = Widget(panel, "Inset", {-20, -20});
    inset->ComponentOn<LayoutRect>()->anchorLow = {0, 0};
    inset->ComponentOn<LayoutRect>()->anchorHigh = {1, 1};
    SceneObject* corner = Widget(panel, "Corner", {50, 20}, {10, 10});
    corner->ComponentOn<LayoutRect>()->anchorLow = corner->ComponentOn<LayoutRect>()->anchorHigh = {0, 0};
    corner->ComponentOn<LayoutRect>()->pivot = {0, 0};
    SceneObject* group = engine.CreateObject("Group", &panel->transform());  // no rectangle: covers its parent
    SceneObject* inGroup = Widget(group, "InGroup", {40, 40}, {-100, 0});

    ExpectRect(RectOf(canvas), {0, 0}, {1920, 1080}, "the canvas covers the screen");
    ExpectRect(RectOf(panel), {810, 465}, {1410, 765}, "centred, moved by (100, 50) units");
    ExpectRect(RectOf(inset), {825, 480}, {1395, 750}, "stretched, 10 units in from each side");
    ExpectRect(RectOf(corner), {825, 480}, {900, 510}, "from the bottom-left corner, pivot at its own corner");
    ExpectRect(RectOf(inGroup), {930, 585}, {990, 645}, "a group without a rectangle passes its parent's on");

    // Half the size about the panel's pivot (its centre), children included.
    panel->transform().SetLocalScale(Vec3(0.5f, 0.5f, 1));
    ExpectRect(RectOf(panel), {960, 540}, {1260, 690}, "scaled about its pivot");
    ExpectRect(RectOf(corner), {967.5f, 547.5f}, {1005, 562.5f}, "a child of a scaled panel");

    // A square screen: 1280 x 720 fits at 0.78125 pixels a unit, the canvas is 1280 units tall.
    engine.device().screenWidth = 1000;
    engine.device().screenHeight = 1000;
    panel->transform().SetLocalScale(Vec3(1, 1, 1));
    ExpectRect(RectOf(canvas), {0, 0}, {1000, 1000}, "still the whole screen");
    ExpectRect(RectOf(panel), {421.875f, 460.9375f}, {734.375f, 617.1875f}, "centred on the square screen");

    ScreenRect none;
    EXPECT_FALSE(WidgetScreenRect(*counterObject, none)) << "an object on no canvas has no place on the screen";
}

TEST_F(HitTestTest, TheTopmostTargetWinsBySortingOrderThenHierarchyThenSiblings) {
    SceneObject* back = RootCanvas("Back", 0);
    Button* play = ButtonAt(back, "Play", {200, 80});
    SceneObject* front = RootCanvas("Front", 5);
    Image* cover = Picture(front, "Cover", {1280, 720});
    const Vec2 centre(960, 540);

    EXPECT_EQ(HitTest(centre), &cover->object()) << "the higher sorting order is on top, though earlier in the hierarchy";
    front->ComponentOn<Canvas>()->drawOrder = 0;
    EXPECT_EQ(HitTest(centre), &cover->object()) << "on equal orders the later canvas is on top";
    front->ComponentOn<Canvas>()->drawOrder = -1;
    EXPECT_EQ(HitTest(centre), &play->object());

    front->ComponentOn<Canvas>()->drawOrder = 5;
    cover->catchesTouches = false;
    EXPECT_EQ(HitTest(centre), &play->object()) << "an image that catches no touches lets them through";
    cover->catchesTouches = true;
    front->ComponentOn<Canvas>()->SetEnabled(false);
    EXPECT_EQ(HitTest(centre), &play->object()) << "a disabled canvas shows nothing";
    front->ComponentOn<Canvas>()->SetEnabled(true);
    cover->object().SetActiveFlag(false);
    EXPECT_EQ(HitTest(centre), &play->object()) << "an inactive widget is not there";
    cover->object().SetActiveFlag(true);

    // Within a canvas: a later sibling over an earlier one, a child over its parent.
    SceneObject* list = RootCanvas("List", 9);
    Image* first = Picture(list, "First", {300, 300});
    Image* second = Picture(list, "Second", {300, 300}, {100, 0});
    Image* badge = Picture(&first->object(), "Badge", {40, 40});
    EXPECT_EQ(HitTest(Vec2(960 - 150 * 1.5f + 10, 540)), &first->object()) << "left of Second";
    EXPECT_EQ(HitTest(centre), &second->object()) << "Second comes after First and its badge";
    second->object().SetActiveFlag(false);
    EXPECT_EQ(HitTest(centre), &badge->object());
    EXPECT_EQ(HitTest(Vec2(5, 5)), &cover->object()) << "outside the list, the cover";

    // Many points in one walk: each gets what a test of it alone gets, whatever comes before it.
    const Vec2 points[] = {Vec2(5, 5), centre, Vec2(960 - 150 * 1.5f + 10, 540), centre, Vec2(5, 5)};
    SceneObject* hits[std::size(points)] = {};
    HitTestAll(points, hits);
    for (std::size_t i = 0; i < std::size(points); ++i) EXPECT_EQ(hits[i], HitTest(points[i])) << "point " << i;
    EXPECT_EQ(hits[1], &badge->object());

    front->SetActiveFlag(false);
    EXPECT_EQ(HitTest(Vec2(5, 5)), nullptr) << "nothing under the point";
}

TEST_F(HitTestTest, ATapReachesTheControlUnderTheFingerOrNothing) {
    SceneObject* menu = RootCanvas("Menu", 0);
    Button* play = ButtonAt(menu, "Play", {200, 80});
    engine.CreateObject("Label", &play->transform())->CreateComponent<Image>();  // covers its button
    const Vec2 centre(960, 540);

    EXPECT_EQ(Tap(centre), &play->object()) << "the label's touch goes up to its button";
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_EQ(PointerRouter::selectedObject(), &play->object());

    play->interactable = false;
    EXPECT_EQ(Tap(centre), &play->object()) << "a locked button takes the touch";
    EXPECT_EQ(counter->clicks, 1) << "and does nothing";
    play->interactable = true;

    // An open panel's backdrop covers the button: the tap reaches nothing that takes touches.
    SceneObject* panel = RootCanvas("Panel", 10);
    panel->CreateComponent<Image>();
    EXPECT_EQ(Tap(centre), nullptr);
    EXPECT_EQ(counter->clicks, 1);

    // A control without an image catches touches on its own rectangle; pointer handlers get the
    // press, the release and the click.
    SceneObject* pad = Widget(panel, "Pad", {100, 100});
    Clicks* handler = pad->CreateComponent<Clicks>();
    EXPECT_EQ(Tap(centre), pad);
    EXPECT_EQ(handler->downs, 1);
    EXPECT_EQ(handler->ups, 1);
    EXPECT_EQ(handler->pointerClicks, 1);
    handler->SetEnabled(false);
    EXPECT_EQ(HitTest(centre), panel) << "a disabled handler catches nothing";
}

}  // namespace
