// 3D colliders, bodies and trigger reports: which shapes overlap, which pairs report, and that
// every contact ends cleanly whatever happens to its objects.
#include "engine/physics3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

using namespace tq;

namespace {

// Writes each report it receives as "Enter:Other" into a shared trace.
class TriggerLog : public Component {
public:
    // Tests match on the collider's object, not the component: each entry names the object that
    // owns the other shape, so two colliders on one object give identical entries.
    TQ_TYPE_NAME("Physics3DTest.TriggerLog")
    std::vector<std::string>* trace = nullptr;
    // Prefixes only the entries in the shared trace, as in "car.Enter:Gate"; the entries in `own`
    // carry no label.
    std::string label;
    void OnTouchBegin(Shape& other) override { Add("Enter", other); }
    void OnTouchStay(Shape& other) override { Add("Stay", other); }
    void OnTouchEnd(Shape& other) override { Add("Exit", other); }
    // Compares whole entries, so "Enter:Gate" does not count "Enter:Gate2" or "Enter:Gate3". The
    // cast to int lets the expectations compare with plain int literals.
    int Count(const std::string& what) const { return static_cast<int>(std::count(own.begin(), own.end(), what)); }
    std::vector<std::string> own;
    static void Bind(ClassBinder<TriggerLog>&) {}

private:
    // Copies the name into the string during the report, so the entry stays readable after the
    // other object is destroyed. The shared trace is optional: with no trace set, only `own` is
    // written.
    void Add(const char* kind, Shape& other) {
        std::string s = std::string(kind) + ":" + other.object().name;
        own.push_back(s);
        if (trace != nullptr) trace->push_back(label + "." + s);
    }
};
TQ_REGISTER(TriggerLog);

// Reacts to its first enter by changing the world under the physics step.
class Meddler : public Component {
public:
    // The act is chosen after the component is created and before the first step; it then runs
    // inside the enter report, while the physics step is still handing out contacts.
    TQ_TYPE_NAME("Physics3DTest.Meddler")
    enum class Act { DeactivateSelf, DisableOther, AddCollider, DestroyOther } act = Act::DeactivateSelf;
    // Counts every enter, though only the first one acts.
    int enters = 0;
    void OnTouchBegin(Shape& other) override {
        // Without this guard AddCollider would feed itself: the new sphere on the same object
        // makes a second pair with the car, whose enter would add another sphere, and so on.
        if (enters++ > 0) return;
        switch (act) {
            case Act::DeactivateSelf:
                object().SetActiveFlag(false);
                break;
            case Act::DisableOther:
                other.SetEnabled(false);
                break;
            case Act::AddCollider:
                // The sphere is made a trigger at once, so it pairs with the car's solid collider
                // just as the zone's own box does.
                object().CreateComponent<SphereShape>()->touchOnly = true;
                break;
            case Act::DestroyOther:
                // Destroys the object whose contact is being reported, so the step must survive
                // losing one side of the pair it is working on.
                engine().Destroy(&other.object());
                break;
        }
    }
    static void Bind(ClassBinder<Meddler>&) {}
};
TQ_REGISTER(Meddler);

// Each test gets a fresh engine with one scene. The helpers return raw pointers that the engine's
// objects own, so a test must not use one after its object has been destroyed.
class Physics3DTest : public ::testing::Test {
protected:
    Engine engine;
    // Declared after `engine` because members are initialised in order of declaration and this one
    // calls into it.
    Scene& scene = engine.CreateScene("Test", 0);
    std::vector<std::string> trace;

    // Places an object with a box collider whose `size` is the full edge length: size 2 reaches 1
    // m each way from `pos`. Without `body` the object is a plain collider, and two such objects
    // never report to each other, even if one is a trigger.
    SceneObject* Box(const std::string& name, Vec3 pos, Vec3 size, bool trigger, bool body = false) {
        SceneObject* g = engine.CreateObject(name);
        g->transform().SetPosition(pos);
        auto* c = g->CreateComponent<BoxShape>();
        c->size = size;
        c->touchOnly = trigger;
        if (body) g->CreateComponent<Body>();
        return g;
    }
    // Attach the log before the step whose reports matter, since it records only what arrives
    // while it is on the object.
    TriggerLog* Log(SceneObject* g, const std::string& label) {
        auto* l = g->CreateComponent<TriggerLog>();
        l->trace = &trace;
        l->label = label;
        return l;
    }
    // Runs n frames of 0.02 s. The tests rely on each one carrying one physics step, so 10 m/s
    // moves a body 0.2 m per call with the default n.
    void Step(int n = 1) { engine.RunFrames(n, 0.02); }
};

// One row of the overlap table: two shapes with world pose and size, and whether they should
// overlap. Angles are in degrees.
struct ShapeCase {
    const char* what;
    bool sphereA;
    Vec3 posA, eulerA, sizeA;  // box size, or radius in x for a sphere
    bool sphereB;
    Vec3 posB, eulerB, sizeB;
    bool overlap;
};

// Most rows come in pairs on either side of a limit. A 2 m box turned 45 degrees reaches 1.414 m
// along x, so with the other's 1 m it overlaps at 2.3 but not at 2.5. The diagonal bars, 0.2 m
// thick, lie 0.707 m apart in one row and 0.141 m in the next. A sphere at (1.3, 1.3) is 0.424 m
// from the corner at (1, 1), within its 0.5 radius; at (1.4, 1.4) it is 0.566 m away.
TEST_F(Physics3DTest, ShapesOverlapTable) {
    const ShapeCase cases[] = {
        {"boxes apart", false, {0, 0, 0}, {}, {2, 2, 2}, false, {2.1f, 0, 0}, {}, {2, 2, 2}, false},
        {"boxes touching", false, {0, 0, 0}, {}, {2, 2, 2}, false, {2, 0, 0}, {}, {2, 2, 2}, true},
        {"box turned 45 reaches with its corner",
         false,
         {0, 0, 0},
         {0, 45, 0},
         {2, 2, 2},
         false,
         {2.3f, 0, 0},
         {},
         {2, 2, 2},
         true},
        {"box turned 45 falls short", false, {0, 0, 0}, {0, 45, 0}, {2, 2, 2}, false, {2.5f, 0, 0}, {}, {2, 2, 2}, false},
        // Parallel diagonal bars side by side: their bounds overlap almost wholly.
        {"diagonal bars side by side",
         false,
         {0, 0, 0},
         {0, 45, 0},
         {10, 0.2f, 0.2f},
         false,
         {0.5f, 0, 0.5f},
         {0, 45, 0},
         {10, 0.2f, 0.2f},
         false},
        {"diagonal bars brushing",
         false,
         {0, 0, 0},
         {0, 45, 0},
         {10, 0.2f, 0.2f},
         false,
         {0.1f, 0, 0.1f},
         {0, 45, 0},
         {10, 0.2f, 0.2f},
         true},
        {"tilted gate beside a car",
         false,
         {0, 0, 0},
         {0, 30, 20},
         {4, 3, 0.5f},
         false,
         {0, 0, 1.4f},
         {0, 0, 0},
         {1.8f, 1.2f, 4},
         true},
        // Only an edge-against-edge axis separates these two (no face axis does).
        {"edge against edge, apart",
         false,
         {0, 0, 0},
         {30, 45, 0},
         {2, 2, 2},
         false,
         {1.3f, -2.2f, -2.3f},
         {60, 75, 75},
         {2, 2, 2},
         false},
        {"edge against edge, closer",
         false,
         {0, 0, 0},
         {30, 45, 0},
         {2, 2, 2},
         false,
         {1.04f, -1.76f, -1.84f},
         {60, 75, 75},
         {2, 2, 2},
         true},
        {"sphere near a box corner", false, {0, 0, 0}, {}, {2, 2, 2}, true, {1.3f, 1.3f, 0}, {}, {0.5f, 0, 0}, true},
        {"sphere just off a box corner", false, {0, 0, 0}, {}, {2, 2, 2}, true, {1.4f, 1.4f, 0}, {}, {0.5f, 0, 0}, false},
        {"sphere at a turned box's corner", false, {0, 0, 0}, {0, 45, 0}, {2, 2, 2}, true, {1.6f, 0, 0}, {}, {0.2f, 0, 0}, true},
        {"sphere beyond a turned box's corner",
         false,
         {0, 0, 0},
         {0, 45, 0},
         {2, 2, 2},
         true,
         {1.7f, 0, 0},
         {},
         {0.2f, 0, 0},
         false},
        {"sphere inside a box", true, {0.2f, 0, 0}, {}, {0.1f, 0, 0}, false, {0, 0, 0}, {}, {2, 2, 2}, true},
        {"spheres apart", true, {0, 0, 0}, {}, {1, 0, 0}, true, {2.01f, 0, 0}, {}, {1, 0, 0}, false},
        {"spheres touching", true, {0, 0, 0}, {}, {1, 0, 0}, true, {0, 2, 0}, {}, {1, 0, 0}, true},
    };
    // The shapes of all rows pile up in one engine around the origin. That is harmless, because no
    // step runs and only the two shapes of the row are handed to Overlap.
    for (const ShapeCase& c : cases) {
        auto make = [&](bool sphere, Vec3 pos, Vec3 euler, Vec3 size) -> Shape* {
            SceneObject* g = engine.CreateObject(c.what);
            g->transform().SetPosition(pos);
            g->transform().SetRotationAngles(euler);
            // A sphere takes its radius from size.x; y and z are ignored.
            if (sphere) {
                auto* s = g->CreateComponent<SphereShape>();
                s->radius = size.x;
                return s;
            }
            auto* b = g->CreateComponent<BoxShape>();
            b->size = size;
            return b;
        };
        Shape* a = make(c.sphereA, c.posA, c.eulerA, c.sizeA);
        Shape* b = make(c.sphereB, c.posB, c.eulerB, c.sizeB);
        EXPECT_EQ(Physics3D::Overlap(a->worldShape(), b->worldShape()), c.overlap) << c.what;
        // Both orders are checked, since box against sphere and sphere against box must agree.
        EXPECT_EQ(Physics3D::Overlap(b->worldShape(), a->worldShape()), c.overlap) << c.what << " (swapped)";
    }
}

// Checks the world shape by hand: the parent stands at x = 10, turned a quarter and scaled by 2.
// The centre 1 m ahead becomes 2 m along world x, giving 12. The size {1, 1, 3} becomes {2, 2, 6},
// and the 6 m side now lies along x, leaving 2 m along z.
TEST_F(Physics3DTest, ShapeFollowsParentPoseScaleAndCenter) {
    SceneObject* parent = engine.CreateObject("Parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetRotationAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    SceneObject* child = engine.CreateObject("Child", &parent->transform());
    auto* box = child->CreateComponent<BoxShape>();
    box->center = {0, 0, 1};  // 1 m ahead of the child, 2 m after the parent's scale
    box->size = {1, 1, 3};
    // Read without any step, so the shape has to reflect the parent's pose, and the centre and
    // size just set, at the moment of the call.
    const WorldShape s = box->worldShape();
    EXPECT_NEAR(s.center.x, 12, 1e-4);  // a quarter turn points local z along world x
    EXPECT_NEAR(s.center.z, 0, 1e-4);
    EXPECT_NEAR(s.max.x - s.min.x, 6, 1e-4);
    EXPECT_NEAR(s.max.z - s.min.z, 2, 1e-4);
}

TEST_F(Physics3DTest, DrivingThroughAGateReportsOneEnterStaysAndOneExitToBothSides) {
    // The car's collider sits on a child; its body and a log on the root.
    SceneObject* car = engine.CreateObject("Car");
    // The body is on the root while the only collider is on the child, so the contact must find
    // its body through the parent.
    auto* body = car->CreateComponent<Body>();
    SceneObject* shell = engine.CreateObject("Shell", &car->transform());
    shell->CreateComponent<BoxShape>()->size = {2, 1, 4};
    TriggerLog* carLog = Log(car, "car");
    TriggerLog* shellLog = Log(shell, "shell");
    SceneObject* gate = Box("Gate", {0, 0, 10}, {6, 3, 1}, true);
    TriggerLog* gateLog = Log(gate, "gate");

    body->velocity = {0, 0, 10};  // 0.2 m a step: 25 steps from the gate's near face to its far one
    // 150 steps carry the car 30 m. Its nose starts at z = 2 and meets the gate's near face at
    // 9.5; its tail leaves the far face at 10.5 once the car's centre passes 12.5, well before the
    // end.
    Step(150);
    EXPECT_EQ(gateLog->Count("Enter:Shell"), 1);
    EXPECT_EQ(gateLog->Count("Exit:Shell"), 1);
    // The overlap lasts about 25 steps, one of which is the enter. The bound of 20 leaves room for
    // rounding at the two faces.
    EXPECT_GT(gateLog->Count("Stay:Shell"), 20);
    EXPECT_EQ(carLog->Count("Enter:Gate"), 1) << "the body's object hears its child's contacts";
    EXPECT_EQ(shellLog->Count("Enter:Gate"), 1);
    EXPECT_EQ(shellLog->Count("Exit:Gate"), 1);
    // Order within the contact: enter first, the stays, exit last; nothing after the exit.
    EXPECT_EQ(gateLog->own.front(), "Enter:Shell");
    // Over a hundred steps' worth of driving surrounds the contact, so a late or repeated report
    // would show up here as a different last entry.
    EXPECT_EQ(gateLog->own.back(), "Exit:Shell");
    EXPECT_EQ(engine.GetModule<Physics3D>()->ContactCount(), 0u);
    EXPECT_GT(car->transform().position().z, 20) << "a trigger does not stop the car";
}

// A pair reports only if one side has a body and at least one side is a trigger. A, B and C
// overlap without a body; Far and S overlap with a body but no trigger. Mover then brings a body
// to the first group.
TEST_F(Physics3DTest, OnlyPairsWithABodyAndATriggerReport) {
    TriggerLog* a = Log(Box("A", {0, 0, 0}, {2, 2, 2}, true), "a");       // trigger, no body
    TriggerLog* b = Log(Box("B", {0.5f, 0, 0}, {2, 2, 2}, true), "b");    // trigger, no body
    TriggerLog* c = Log(Box("C", {0, 0.5f, 0}, {2, 2, 2}, false), "c");   // solid, no body
    SceneObject* far = Box("Far", {50, 0, 0}, {2, 2, 2}, false, true);     // solid with a body
    TriggerLog* s = Log(Box("S", {50.5f, 0, 0}, {2, 2, 2}, false), "s");  // solid: pushed apart, unreported
    // Several steps, so that a stay or a late enter would show as well as an immediate one.
    Step(5);
    EXPECT_TRUE(a->own.empty() && b->own.empty() && c->own.empty() && s->own.empty());
    // A body arriving makes the trigger pairs count.
    SceneObject* mover = Box("Mover", {0, 0, 0}, {1, 1, 1}, false, true);
    Step(1);
    EXPECT_EQ(a->Count("Enter:Mover"), 1);
    EXPECT_EQ(b->Count("Enter:Mover"), 1);
    EXPECT_EQ(c->Count("Enter:Mover"), 0) << "solid against solid never reports";
    (void)far;
    (void)mover;
}

// Ends the same contact in three ways: by disabling the collider, by deactivating the object, and
// by disabling the body. The expected counts are running totals, so each one depends on the stages
// before it.
TEST_F(Physics3DTest, DisablingOrDeactivatingMidContactGivesAnExit) {
    SceneObject* car = Box("Car", {0, 0, 0}, {2, 1, 4}, false, true);
    TriggerLog* carLog = Log(car, "car");
    SceneObject* gate = Box("Gate", {0, 0, 0}, {6, 3, 1}, true);
    TriggerLog* gateLog = Log(gate, "gate");
    Step(2);
    ASSERT_EQ(gateLog->Count("Enter:Car"), 1);

    // Only the collider goes off. The gate object and its log stay active, which is why both sides
    // can hear this exit.
    gate->ComponentOn<BoxShape>()->SetEnabled(false);
    Step(1);
    EXPECT_EQ(gateLog->Count("Exit:Car"), 1) << "the gate's other components still hear the exit";
    EXPECT_EQ(carLog->Count("Exit:Gate"), 1);
    gate->ComponentOn<BoxShape>()->SetEnabled(true);
    Step(1);
    EXPECT_EQ(gateLog->Count("Enter:Car"), 2) << "re-enabled in contact: a new enter";

    // Here the whole gate goes inactive, log included, so only the car's log gains an exit and the
    // gate's total stays at 1.
    gate->SetActiveFlag(false);
    Step(1);
    EXPECT_EQ(carLog->Count("Exit:Gate"), 2);
    EXPECT_EQ(gateLog->Count("Exit:Car"), 1) << "an inactive object's components hear nothing";
    Step(3);
    EXPECT_EQ(carLog->Count("Exit:Gate"), 2) << "one exit only";

    // Removing the car's body ends its trigger pairs too.
    gate->SetActiveFlag(true);
    Step(1);
    // Third enter: at the start, after the collider was re-enabled, and after the gate was
    // reactivated.
    ASSERT_EQ(carLog->Count("Enter:Gate"), 3);
    // The car's collider stays enabled and still overlaps the gate, but with no active body on
    // either side the pair no longer counts.
    car->ComponentOn<Body>()->SetEnabled(false);
    Step(1);
    EXPECT_EQ(carLog->Count("Exit:Gate"), 3);
    EXPECT_EQ(engine.GetModule<Physics3D>()->ContactCount(), 0u);
}

// Destroy leaves the object in place until the end of the frame. Whether the other side hears an
// exit therefore depends on whether a physics step runs before that end. The surviving objects'
// logs, on Gate and Car2, are the only ones read.
TEST_F(Physics3DTest, DestroyedObjectsInContactEndCleanly) {
    // The car is destroyed while inside one gate; a second gate is destroyed around another car.
    SceneObject* car = Box("Car", {0, 0, 0}, {2, 1, 4}, false, true);
    TriggerLog* gateLog = Log(Box("Gate", {0, 0, 0}, {6, 3, 1}, true), "gate");
    SceneObject* car2 = Box("Car2", {100, 0, 0}, {2, 1, 4}, false, true);
    TriggerLog* car2Log = Log(car2, "car2");
    SceneObject* gate2 = Box("Gate2", {100, 0, 0}, {6, 3, 1}, true);
    Step(2);
    ASSERT_EQ(gateLog->Count("Enter:Car"), 1);
    ASSERT_EQ(car2Log->Count("Enter:Gate2"), 1);

    // One side of each pair goes: the body's side in the first, the trigger's side in the second.
    engine.Destroy(car);
    engine.Destroy(gate2);
    engine.Frame(0.01);  // no physics step before the end of the frame: destroyed outright
    Step(3);
    EXPECT_EQ(gateLog->Count("Exit:Car"), 0) << "a destroyed collider ends its contacts silently";
    EXPECT_EQ(car2Log->Count("Exit:Gate2"), 0);
    EXPECT_EQ(engine.GetModule<Physics3D>()->ContactCount(), 0u);

    // Destroyed during a frame that still runs a physics step: the pair ends with an exit first.
    SceneObject* gate3 = Box("Gate3", {100, 0, 0}, {6, 3, 1}, true);
    Step(1);
    ASSERT_EQ(car2Log->Count("Enter:Gate3"), 1);
    engine.Destroy(gate3);
    Step(1);
    EXPECT_EQ(car2Log->Count("Exit:Gate3"), 1);
    // Further steps show that the exit is not repeated once the gate is really gone.
    Step(2);
    EXPECT_EQ(car2Log->Count("Exit:Gate3"), 1);

    // A gate whose holder is destroyed: the mark on the parent ends the pair the same way.
    SceneObject* holder = engine.CreateObject("Holder");
    SceneObject* gate4 = Box("Gate4", {100, 0, 0}, {6, 3, 1}, true);
    // Gate4 itself is never passed to Destroy; only its parent is.
    gate4->transform().SetParent(&holder->transform());
    Step(2);
    ASSERT_EQ(car2Log->Count("Enter:Gate4"), 1);
    engine.Destroy(holder);
    Step(1);
    EXPECT_EQ(car2Log->Count("Exit:Gate4"), 1);
}

// The rows stand 100 m apart along x, so earlier cars and zones, still in the engine, cannot touch
// the current pair.
TEST_F(Physics3DTest, CallbacksMayChangeTheWorldMidStep) {
    // Each meddler changes something from inside its enter report; the pairs must end in order.
    struct Row {
        Meddler::Act act;
        int expectedCarEnters, expectedCarExits;
    };
    // The added sphere is a second trigger on the zone: a second pair, a second enter.
    const Row rows[] = {{Meddler::Act::DeactivateSelf, 1, 1},
                        {Meddler::Act::DisableOther, 1, 1},
                        {Meddler::Act::AddCollider, 2, 0},
                        {Meddler::Act::DestroyOther, 0, 0}};
    float x = 0;
    for (const Row& r : rows) {
        SceneObject* car = Box("Car", {x, 0, 0}, {2, 1, 4}, false, true);
        // A Ref rather than a raw pointer, because in the last row the car dies during the steps
        // and the log must be seen to be gone.
        Ref<TriggerLog> carLog = Log(car, "car");
        SceneObject* zone = Box("Zone", {x, 0, 0}, {6, 3, 6}, true);
        zone->CreateComponent<Meddler>()->act = r.act;
        // Three steps: the meddler acts on the enter in the first, and the later ones let an exit
        // or the added sphere's own enter arrive.
        Step(3);
        if (r.act == Meddler::Act::DestroyOther) {
            EXPECT_FALSE(carLog) << "the car was destroyed by the zone";
        } else {
            ASSERT_TRUE(carLog);
            EXPECT_EQ(carLog->Count("Enter:Zone"), r.expectedCarEnters) << static_cast<int>(r.act);
            EXPECT_EQ(carLog->Count("Exit:Zone"), r.expectedCarExits) << static_cast<int>(r.act);
        }
        x += 100;
    }
    // Left enabled: each row's live colliders, the sphere added during a report among them.
    EXPECT_EQ(engine.GetModule<Physics3D>()->colliders().size(), 1u + 1u + 3u + 1u);
}

// The gate has no body, so nothing but its changed pose, size or parents tells the physics that it
// moved. The steps build on one another, and each enter or exit must show up in the very next
// step.
TEST_F(Physics3DTest, MovingOrResizingAColliderWithoutABodyIsNoticed) {
    // A parked car; a gate under a holder object, moved and resized by game code between steps.
    TriggerLog* car = Log(Box("Car", {0, 0, 0}, {2, 1, 4}, false, true), "car");
    SceneObject* holder = engine.CreateObject("Holder");
    holder->transform().SetPosition({50, 0, 0});
    SceneObject* gate = engine.CreateObject("Gate", &holder->transform());
    auto* box = gate->CreateComponent<BoxShape>();
    box->touchOnly = true;
    box->size = {6, 3, 1};
    // A far holder at the end of a long chain of parents, each of which may move the gate.
    SceneObject* farRoot = engine.CreateObject("FarRoot");
    farRoot->transform().SetPosition({200, 0, 0});
    SceneObject* far = farRoot;
    // `far` ends as the ninth link below FarRoot, so a move of the root has to reach the gate
    // through the whole chain.
    for (int i = 0; i < 9; ++i) far = engine.CreateObject("Link", &far->transform());
    SceneObject* sibling = engine.CreateObject("Sibling", &far->transform());
    Step(3);
    EXPECT_TRUE(car->own.empty());

    struct Change {
        const char* what;
        std::function<void()> apply;
        int enters, exits;  // the car's totals afterwards
    };
    // The car covers x from -1 to 1 and z from -2 to 2. Turned 90 degrees at z = 10, the gate
    // spans z 7 to 13 and misses; stretched by 5 it spans -5 to 25 and hits. Under the far chain
    // it sits at x = 200 until the root moves to z = -10, which cancels its local 10. Turning the
    // link swings it to (10, 0, -10); the local position {-10, 0, 0} then points along world +z
    // and brings it back to the origin.
    const Change changes[] = {
        {"parent moved onto the car",
         [&] {
             holder->transform().SetPosition({0, 0, 0});
         },
         1, 0},
        {"shrunk off the car",
         [&] {
             box->size = {6, 0.2f, 1};
             box->center = {0, 5, 0};
         },
         1, 1},
        {"centre moved back",
         [&] {
             box->center = {0, 0, 0};
         },
         2, 1},
        {"turned out of reach",
         [&] {
             gate->transform().SetLocalPosition({0, 0, 10});
             gate->transform().SetRotationAngles({0, 90, 0});
         },
         2, 2},
        {"stretched back in",
         [&] {
             gate->transform().SetLocalScale({5, 1, 1});
         },
         3, 2},
        {"re-parented under the far holder, its local pose kept",
         [&] {
             gate->transform().SetParent(&far->transform(), false);
         },
         3, 3},
        {"the far chain's root moved so the gate comes onto the car",
         [&] {
             farRoot->transform().SetPosition({0, 0, -10});
         },
         4, 3},
        {"a link of the chain turned: the gate swings away",
         [&] {
             far->transform().parent()->SetLocalRotationAngles({0, 90, 0});
         },
         4, 4},
        {"a sibling of the gate moved: the gate stays where it is",
         [&] {
             sibling->transform().SetLocalPosition({0, 0, 10});
         },
         4, 4},
        {"then the gate moved back onto the car by its own local pose",
         [&] {
             gate->transform().SetLocalPosition({-10, 0, 0});
         },
         5, 4},
    };
    // One step per change, so a change noticed a step late fails its own row.
    for (const Change& c : changes) {
        c.apply();
        Step(1);
        EXPECT_EQ(car->Count("Enter:Gate"), c.enters) << c.what;
        EXPECT_EQ(car->Count("Exit:Gate"), c.exits) << c.what;
    }
}

// The nose starts at z = 2 and moves 0.5 m a step, so it meets the wall's face at 19.5 after about
// 35 of the 100 steps. Sideways the car drifts 6 m, still in front of the wall, which reaches 10 m
// each way.
TEST_F(Physics3DTest, SolidWallStopsABody) {
    SceneObject* car = Box("Car", {0, 0.5f, 0}, {2, 1, 4}, false, true);
    auto* body = car->ComponentOn<Body>();
    Box("Wall", {0, 1, 20}, {20, 3, 1}, false);
    body->velocity = {3, 0, 25};
    Step(100);
    // The 2 is half the car's length, and the small margin allows for float rounding at the face.
    EXPECT_LE(car->transform().position().z + 2, 19.5f + 1e-3f) << "the car's nose rests at the wall's face";
    EXPECT_NEAR(body->velocity.z, 0, 1e-4);
    // Only the velocity component into the wall is removed; the one along it is kept.
    EXPECT_NEAR(body->velocity.x, 3, 1e-4) << "it slides along the wall";
}

// A driven body ignores its velocity, which would otherwise carry it 4 m in the two steps, and
// moves only by MoveTo. The single step after that call must both place it at x = 10 and report
// the zone.
TEST_F(Physics3DTest, KinematicMovePositionEntersTriggers) {
    SceneObject* mover = Box("Mover", {0, 0, 0}, {1, 1, 1}, false, true);
    auto* body = mover->ComponentOn<Body>();
    body->isDriven = true;
    body->velocity = {100, 0, 0};  // ignored by a kinematic body
    TriggerLog* zone = Log(Box("Zone", {10, 0, 0}, {2, 2, 2}, true), "zone");
    Step(2);
    EXPECT_FLOAT_EQ(mover->transform().position().x, 0);
    body->MoveTo({10, 0, 0});
    Step(1);
    EXPECT_EQ(zone->Count("Enter:Mover"), 1);
}

// No step runs here, so the ray must see colliders as they were just placed, even a turn made
// after the collider was added. Near is created before Trigger, so the creation order alone would
// give the wrong first hit.
TEST_F(Physics3DTest, RaycastFindsTheNearestShape) {
    Box("Near", {0, 0, 10}, {2, 2, 2}, false);
    Box("Trigger", {0, 0, 5}, {2, 2, 2}, true);
    SceneObject* far = Box("Turned", {0, 0, 30}, {2, 2, 2}, false);
    far->transform().SetRotationAngles({0, 45, 0});
    SceneObject* ball = engine.CreateObject("Ball");
    ball->transform().SetPosition({5, 0, 0});
    ball->CreateComponent<SphereShape>()->radius = 1;
    Physics3D& physics = Physics3D::Of(engine);

    RayHit hit;
    // The direction has length 2, yet the distance must come out in metres: the trigger's near
    // face is at 5 - 1 = 4, not 2.
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 2}, 100, hit));
    EXPECT_EQ(hit.collider->object().name, "Trigger");
    EXPECT_NEAR(hit.distance, 4, 1e-4);
    // The last argument false leaves triggers out, so the ray passes through the one at z = 5 and
    // stops at Near's face at z = 9.
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit, false));
    EXPECT_EQ(hit.collider->object().name, "Near");
    EXPECT_NEAR(hit.point.z, 9, 1e-4);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4);
    // The face is at 9, just past the 8.9 limit.
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 8.9f, hit, false)) << "beyond maxDistance";
    // Starts beyond Trigger and Near, so only the turned box lies ahead. Its corner is 1.414 m
    // nearer than its centre at z = 30, giving about 8.586.
    ASSERT_TRUE(physics.Raycast({0, 0, 20}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 10 - std::sqrt(2.0f), 1e-3) << "the turned box's corner points at the ray";
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {1, 0, 0}, 100, hit));
    EXPECT_EQ(hit.collider->object().name, "Ball");
    EXPECT_NEAR(hit.distance, 4, 1e-4);
    EXPECT_NEAR(hit.normal.x, -1, 1e-4);
    // Nothing lies above the origin. This call also covers the form that takes no hit result.
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 1, 0}, 100));
}

}  // namespace
