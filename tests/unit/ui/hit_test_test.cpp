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
    void OnPointerDown(PointerEventData&) override { ++downs; }
    void OnPointerUp(PointerEventData&) override { ++ups; }
    void OnPointerClick(PointerEventData&) override { ++pointerClicks; }
    static void Bind(ClassBinder<Clicks>& b) { b.Operation("Click", &Clicks::Click); }
};
TQ_REGISTER(Clicks);

struct HitTestTest : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("UI");
    GameObject* counterObject = engine.CreateObject("Counter");
    Clicks* counter = counterObject->AddComponent<Clicks>();

    GameObject* RootCanvas(const std::string& name, int order) {
        GameObject* g = engine.CreateObject(name);
        auto* c = g->AddComponent<Canvas>();
        c->drawOrder = order;
        c->referenceResolution = Vec2(1280, 720);
        return g;
    }
    GameObject* Widget(GameObject* parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        GameObject* g = engine.CreateObject(name, &parent->transform());
        auto* r = g->AddComponent<LayoutRect>();
        r->size = size;
        r->anchoredPosition = pos;
        return g;
    }
    Image* Picture(GameObject* parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        return Widget(parent, name, size, pos)->AddComponent<Image>();
    }
    Button* ButtonAt(GameObject* parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        GameObject* g = Widget(parent, name, size, pos);
        g->AddComponent<Image>();
        auto* b = g->AddComponent<Button>();
        b->onClick.bindings.push_back({Ref<GameObject>(counterObject), "", "Click", std::nullopt});
        return b;
    }
    static ScreenRect RectOf(const GameObject* g) {
        ScreenRect r;
        EXPECT_TRUE(WidgetScreenRect(*g, r)) << g->Path();
        return r;
    }
};

void ExpectRect(const ScreenRect& r, Vec2 min, Vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
    EXPECT_NEAR(r.max.x, max.x, 1e-3) << what;
    EXPECT_NEAR(r.max.y, max.y, 1e-3) << what;
}

TEST_F(HitTestTest, RectanglesFollowAnchorsPivotSizePositionAndScaleUpTheTree) {
    // 1920 x 1080 pixels for a 1280 x 720 canvas: 1.5 pixels a unit.
    GameObject* canvas = RootCanvas("Canvas", 0);
    GameObject* panel = Widget(canvas, "Panel", {400, 200}, {100, 50});
    GameObject* inset = Widget(panel, "Inset", {-20, -20});
    inset->ComponentOn<LayoutRect>()->anchorMin = {0, 0};
    inset->ComponentOn<LayoutRect>()->anchorMax = {1, 1};
    GameObject* corner = Widget(panel, "Corner", {50, 20}, {10, 10});
    corner->ComponentOn<LayoutRect>()->anchorMin = corner->ComponentOn<LayoutRect>()->anchorMax = {0, 0};
    corner->ComponentOn<LayoutRect>()->pivot = {0, 0};
    GameObject* group = engine.CreateObject("Group", &panel->transform());  // no rectangle: covers its parent
    GameObject* inGroup = Widget(group, "InGroup", {40, 40}, {-100, 0});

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
    GameObject* back = RootCanvas("Back", 0);
    Button* play = ButtonAt(back, "Play", {200, 80});
    GameObject* front = RootCanvas("Front", 5);
    Image* cover = Picture(front, "Cover", {1280, 720});
    const Vec2 centre(960, 540);

    EXPECT_EQ(HitTest(centre), &cover->gameObject()) << "the higher sorting order is on top, though earlier in the hierarchy";
    front->ComponentOn<Canvas>()->drawOrder = 0;
    EXPECT_EQ(HitTest(centre), &cover->gameObject()) << "on equal orders the later canvas is on top";
    front->ComponentOn<Canvas>()->drawOrder = -1;
    EXPECT_EQ(HitTest(centre), &play->gameObject());

    front->ComponentOn<Canvas>()->drawOrder = 5;
    cover->catchesTouches = false;
    EXPECT_EQ(HitTest(centre), &play->gameObject()) << "an image that catches no touches lets them through";
    cover->catchesTouches = true;
    front->ComponentOn<Canvas>()->SetEnabled(false);
    EXPECT_EQ(HitTest(centre), &play->gameObject()) << "a disabled canvas shows nothing";
    front->ComponentOn<Canvas>()->SetEnabled(true);
    cover->gameObject().SetActive(false);
    EXPECT_EQ(HitTest(centre), &play->gameObject()) << "an inactive widget is not there";
    cover->gameObject().SetActive(true);

    // Within a canvas: a later sibling over an earlier one, a child over its parent.
    GameObject* list = RootCanvas("List", 9);
    Image* first = Picture(list, "First", {300, 300});
    Image* second = Picture(list, "Second", {300, 300}, {100, 0});
    Image* badge = Picture(&first->gameObject(), "Badge", {40, 40});
    EXPECT_EQ(HitTest(Vec2(960 - 150 * 1.5f + 10, 540)), &first->gameObject()) << "left of Second";
    EXPECT_EQ(HitTest(centre), &second->gameObject()) << "Second comes after First and its badge";
    second->gameObject().SetActive(false);
    EXPECT_EQ(HitTest(centre), &badge->gameObject());
    EXPECT_EQ(HitTest(Vec2(5, 5)), &cover->gameObject()) << "outside the list, the cover";

    // Many points in one walk: each gets what a test of it alone gets, whatever comes before it.
    const Vec2 points[] = {Vec2(5, 5), centre, Vec2(960 - 150 * 1.5f + 10, 540), centre, Vec2(5, 5)};
    GameObject* hits[std::size(points)] = {};
    HitTestAll(points, hits);
    for (std::size_t i = 0; i < std::size(points); ++i) EXPECT_EQ(hits[i], HitTest(points[i])) << "point " << i;
    EXPECT_EQ(hits[1], &badge->gameObject());

    front->SetActive(false);
    EXPECT_EQ(HitTest(Vec2(5, 5)), nullptr) << "nothing under the point";
}

TEST_F(HitTestTest, ATapReachesTheControlUnderTheFingerOrNothing) {
    GameObject* menu = RootCanvas("Menu", 0);
    Button* play = ButtonAt(menu, "Play", {200, 80});
    engine.CreateObject("Label", &play->transform())->AddComponent<Image>();  // covers its button
    const Vec2 centre(960, 540);

    EXPECT_EQ(Tap(centre), &play->gameObject()) << "the label's touch goes up to its button";
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), &play->gameObject());

    play->interactable = false;
    EXPECT_EQ(Tap(centre), &play->gameObject()) << "a locked button takes the touch";
    EXPECT_EQ(counter->clicks, 1) << "and does nothing";
    play->interactable = true;

    // An open panel's backdrop covers the button: the tap reaches nothing that takes touches.
    GameObject* panel = RootCanvas("Panel", 10);
    panel->AddComponent<Image>();
    EXPECT_EQ(Tap(centre), nullptr);
    EXPECT_EQ(counter->clicks, 1);

    // A control without an image catches touches on its own rectangle; pointer handlers get the
    // press, the release and the click.
    GameObject* pad = Widget(panel, "Pad", {100, 100});
    Clicks* handler = pad->AddComponent<Clicks>();
    EXPECT_EQ(Tap(centre), pad);
    EXPECT_EQ(handler->downs, 1);
    EXPECT_EQ(handler->ups, 1);
    EXPECT_EQ(handler->pointerClicks, 1);
    handler->SetEnabled(false);
    EXPECT_EQ(HitTest(centre), panel) << "a disabled handler catches nothing";
}

}  // namespace
