// Widget rules the game relies on: slider notifications only on a change, a press selecting its
// button, tweens completing on time, a canvas's enabled flag apart from its object's active flag.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/tween.h"

using namespace tq;

namespace {

// Runs UI components in a real Engine and checks what they do to other objects. Each WidgetTest
// case gets a fresh Engine and one Target object, whose Counter records the calls that bindings
// make by operation name, so an effect is read from clicks and values instead of from the widget.
// Game time moves only in the tween case, through RunFrames. The closing cases cover bindings
// inside a copied object tree, and component types whose references form a cycle.
class Counter : public Component {
public:
    TQ_TYPE_NAME("WidgetTest.Counter")
    int clicks = 0;
    std::vector<float> values;
    void Click() { ++clicks; }
    void Changed(float v) { values.push_back(v); }
    static void Bind(ClassBinder<Counter>& b) {
        b.Operation("Click", &Counter::Click);
        b.Operation("Changed", &Counter::Changed);
    }
};
TQ_REGISTER(Counter);

struct WidgetTest : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("UI");
    SceneObject* target = engine.CreateObject("Target");
    Counter* counter = target->CreateComponent<Counter>();
};

TEST_F(WidgetTest, SliderNotifiesOnlyOnAChange) {
    auto* slider = engine.CreateObject("Slider")->CreateComponent<Slider>();
    // With nullopt as the last member, Changed receives the value the slider itself passes, which
    // is how the list below can show it.
    slider->valueChanged.bindings.push_back({Ref<SceneObject>(target), "", "Changed", std::nullopt});
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    slider->SetValue(3.0f);  // clamped to 1
    slider->SetValue(1.0f);
    slider->SetValueQuietly(0.2f);
    // Five calls leave two entries: 0.5 is recorded, its repeat is dropped, 3.0 is stored and sent
    // as 1.0, the following 1.0 then equals the stored value, and the quiet set changes the value
    // without a call.
    EXPECT_EQ(counter->values, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.2f);
}

TEST_F(WidgetTest, PressSelectsTheButtonAndIsRefusedWhenItCannotBePressed) {
    SceneObject* go = engine.CreateObject("Play");
    auto* button = go->CreateComponent<Button>();
    button->onClick.bindings.push_back({Ref<SceneObject>(target), "", "Click", std::nullopt});
    EXPECT_TRUE(button->Press());
    EXPECT_EQ(PointerRouter::selectedObject(), go);
    button->interactable = false;
    EXPECT_FALSE(button->Press());
    // Restored first, so that the inactive object is the sole reason left for the next refusal.
    button->interactable = true;
    go->SetActiveFlag(false);
    EXPECT_FALSE(button->Press());
    // The two refused presses must not fire onClick either, so the count stays at the first press.
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(WidgetTest, BindingToAnUnknownOperationLogsAndCarriesOn) {
    Binding b{Ref<SceneObject>(target), "", "Missing", std::nullopt};
    EXPECT_FALSE(b.Invoke(engine));
    ASSERT_FALSE(engine.log().Lines().empty());
    // The text carries the operation name and the object's path, so a change to either wording
    // shows up here.
    EXPECT_EQ(engine.log().Lines().back().text, "No operation \"Missing\" on /Target");
}

TEST_F(WidgetTest, FillTweenCompletesOnTimeInGameTime) {
    auto* image = engine.CreateObject("Bar")->CreateComponent<Image>();
    image->fillFraction = 0;
    bool done = false;
    TweenOptions o;
    o.onComplete = [&] { done = true; };
    TweenFillFraction(*image, 1, 3, o);
    // 90 frames of 1/60 s make 1.5 s, half of the 3 s tween, where a linear fill would stand at
    // exactly 0.5.
    engine.RunFrames(90, 1.0 / 60);
    EXPECT_FALSE(done);
    EXPECT_GT(image->fillFraction, 0.5f) << "ease-out runs ahead of linear";
    EXPECT_LT(image->fillFraction, 1.0f);
    engine.RunFrames(90, 1.0 / 60);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(image->fillFraction, 1.0f);
}

TEST_F(WidgetTest, CanvasEnabledFlagIsApartFromActiveFlag) {
    SceneObject* go = engine.CreateObject("Panel");
    auto* canvas = go->CreateComponent<Canvas>();
    HidePanel(canvas);
    EXPECT_FALSE(go->activeOwn());
    EXPECT_FALSE(canvas->enabled());
    // Only the object's flag comes back; the canvas stays disabled until ShowPanel.
    go->SetActiveFlag(true);
    EXPECT_FALSE(IsPanelShown(canvas)) << "an active object with a disabled canvas is not shown";
    ShowPanel(canvas);
    EXPECT_TRUE(IsPanelShown(canvas));
}

}  // namespace

namespace {

TEST_F(WidgetTest, TemplateCopyRepointsItsButtonsAtTheCopy) {
    SceneObject* tmpl = engine.CreateObject("Item");
    tmpl->SetActiveFlag(false);
    auto* own = tmpl->CreateComponent<Counter>();
    auto* button = engine.CreateObject("Button", &tmpl->transform())->CreateComponent<Button>();
    // This binding points at the object being copied and the next one outside it, so one Press on
    // the copy shows how both kinds are treated.
    button->onClick.bindings.push_back({Ref<SceneObject>(tmpl), "", "Click", std::nullopt});
    button->onClick.bindings.push_back({Ref<SceneObject>(target), "", "Click", std::nullopt});
    SceneObject* copy = engine.CopyObject(*tmpl);
    // Needed before Press, which refuses on an inactive object, and a copy of an inactive template
    // starts inactive.
    copy->SetActiveFlag(true);
    auto* copiedButton = copy->transform().GetChild(0).object().ComponentOn<Button>();
    ASSERT_TRUE(copiedButton->Press());
    EXPECT_EQ(copy->ComponentOn<Counter>()->clicks, 1) << "the binding into the template points at the copy";
    EXPECT_EQ(own->clicks, 0);
    EXPECT_EQ(counter->clicks, 1) << "a binding outside the template stays";
}

// Three component types referring to each other in a cycle register without recursion.
struct CycleA;
struct CycleB;
struct CycleC;
struct CycleA : Component {
    TQ_TYPE_NAME("WidgetTest.CycleA")
    Ref<CycleB> b;
    static void Bind(ClassBinder<CycleA>& x);
};
struct CycleB : Component {
    TQ_TYPE_NAME("WidgetTest.CycleB")
    Ref<CycleC> c;
    static void Bind(ClassBinder<CycleB>& x);
};
struct CycleC : Component {
    TQ_TYPE_NAME("WidgetTest.CycleC")
    Ref<CycleB> b;
    Ref<CycleA> a;
    static void Bind(ClassBinder<CycleC>& x);
};
// The Bind bodies stand after all three structs, so each Ref names a complete type by the time its
// field is bound.
void CycleA::Bind(ClassBinder<CycleA>& x) { x.Field("b", &CycleA::b); }
void CycleB::Bind(ClassBinder<CycleB>& x) { x.Field("c", &CycleB::c); }
void CycleC::Bind(ClassBinder<CycleC>& x) {
    x.Field("b", &CycleC::b);
    x.Field("a", &CycleC::a);
}

TEST(RegistryCycles, ComponentsReferringToEachOtherRegister) {
    const TypeInfo& a = Registry::Of<CycleA>();
    const FieldInfo* f = a.FindField("b");
    ASSERT_NE(f, nullptr);
    // Compares addresses, not names: the field must lead to the very TypeInfo that Of returns,
    // even though B was first reached while A was being bound.
    EXPECT_EQ(f->type->record, &Registry::Of<CycleB>());
    EXPECT_EQ(Registry::Of<CycleC>().FindField("b")->type->record, &Registry::Of<CycleB>());
}

}  // namespace
