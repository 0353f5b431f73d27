// The frame loop's order and timing rules, which the game's behaviours depend on to the frame.
#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace tq;

namespace {

// Where Trace writes. It is null except while a Fixture test runs, so a Recorder made by the plain
// tests below leaves no trace and needs no vector.
std::vector<std::string>* gTrace = nullptr;
void Trace(const std::string& s) {
    if (gTrace != nullptr) gTrace->push_back(s);
}

// Logs the engine calls it overrides as label, dot, hook name, so a test can compare the exact
// sequence; updates counts Update apart from the trace.
class Recorder : public Component {
public:
    TQ_TYPE_NAME("Test.Recorder")
    std::string label = "r";
    int updates = 0;
    void OnCreate() override { Trace(label + ".OnCreate"); }
    void OnEnabled() override { Trace(label + ".OnEnabled"); }
    void OnFirstFrame() override { Trace(label + ".OnFirstFrame"); }
    void Update() override {
        ++updates;
        Trace(label + ".Update");
    }
    void AfterUpdates() override { Trace(label + ".AfterUpdates"); }
    void OnPhysicsStep() override { Trace(label + ".OnPhysicsStep"); }
    void OnDisabled() override { Trace(label + ".OnDisabled"); }
    void OnDestroyed() override { Trace(label + ".OnDestroyed"); }
    void Ping() { Trace(label + ".Ping"); }
    static void Bind(ClassBinder<Recorder>& b) {
        b.Field("label", &Recorder::label);
        // Bound by name because CallLater, CallRepeatedly and CancelCall take the operation as a
        // string.
        b.Operation("Ping", &Recorder::Ping);
    }
};
TQ_REGISTER(Recorder);

class Waiter : public Component {
public:
    TQ_TYPE_NAME("Test.Waiter")
    int stage = 0;
    Routine GameWait() {
        stage = 1;
        co_await WaitForSeconds(1.0);
        stage = 2;
    }
    Routine RealWait() {
        stage = 1;
        co_await WaitForRealSeconds(1.0);
        stage = 2;
    }
    // Does not finish by itself: stage counts the passes through the loop, including the immediate
    // one at StartRoutine.
    Routine Frames() {
        for (;;) {
            ++stage;
            co_await NextFrame();
        }
    }
    static void Bind(ClassBinder<Waiter>&) {}
};
TQ_REGISTER(Waiter);

// Member order matters. trace comes before engine and so outlives it, and scene comes after
// because its initialiser uses engine. The destructor body clears gTrace before the members are
// destroyed, so calls made while the engine shuts down are dropped, not added to trace.
class Fixture : public ::testing::Test {
protected:
    Fixture() { gTrace = &trace; }
    ~Fixture() override { gTrace = nullptr; }
    std::vector<std::string> trace;
    Engine engine;
    Scene& scene = engine.CreateScene("Test", 0);
};

TEST_F(Fixture, LifecycleOrderAcrossTheFirstFrames) {
    SceneObject* g = engine.CreateObject("A");
    g->CreateComponent<Recorder>();
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnCreate", "r.OnEnabled"}));
    trace.clear();
    // 0.02 s is one physics step, so this frame is long enough to hold one; it is missing from the
    // first trace because the component has not started yet.
    engine.Frame(0.02);
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnFirstFrame", "r.Update", "r.AfterUpdates"}))
        << "no physics step reaches a component before its first-frame call";
    trace.clear();
    engine.Frame(0.02);
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnPhysicsStep", "r.Update", "r.AfterUpdates"}));
    trace.clear();
    g->SetActiveFlag(false);
    engine.Frame(0.02);
    g->SetActiveFlag(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnDisabled", "r.OnEnabled"}));
    trace.clear();
    engine.Destroy(g);
    EXPECT_TRUE(g->IsAlive()) << "destruction waits for the end of the frame";
    Ref<SceneObject> ref(g);
    engine.Frame(0.02);
    EXPECT_FALSE(ref) << "a handle reads empty once its target is destroyed";
    EXPECT_EQ(trace.back(), "r.OnDestroyed");
}

TEST_F(Fixture, DisabledComponentIsCreatedButNotStarted) {
    SceneObject* g = engine.CreateObject("A");
    g->SetActiveFlag(false);
    auto* r = g->CreateComponent<Recorder>();
    EXPECT_TRUE(trace.empty()) << "nothing runs on an inactive object";
    // Disabled while the object is still hidden, so that showing it tests the two switches apart:
    // OnCreate needs just an active object, while OnEnabled and Update also need the component
    // enabled.
    r->SetEnabled(false);
    g->SetActiveFlag(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"r.OnCreate"}));
    engine.Frame(0.02);
    EXPECT_EQ(r->updates, 0);
    r->SetEnabled(true);
    engine.Frame(0.02);
    EXPECT_EQ(r->updates, 1);
    EXPECT_TRUE(r->started());
}

TEST_F(Fixture, DelayedCallsStandStillAtTimeScaleZero) {
    auto* r = engine.CreateObject("A")->CreateComponent<Recorder>();
    r->CallLater("Ping", 1.0f);
    engine.time().SetScale(0);
    // Five seconds of frame time go by at scale 0 and use up none of the one-second delay. The 59
    // frames after the scale returns to 1 reach 59/60 s, about 0.983, and the 60th makes the call
    // due.
    engine.RunFrames(300, 1.0 / 60);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.Ping"), 0);
    engine.time().SetScale(1);
    engine.RunFrames(59, 1.0 / 60);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.Ping"), 0);
    engine.RunFrames(1, 1.0 / 60);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.Ping"), 1) << "due after exactly one second of game time";
    r->CallRepeatedly("Ping", 0, 0.5f);
    // The calls fall due at 0, 0.5 and 1.0 s, and 61 frames cover about 1.017 s, so three come on
    // top of the earlier one.
    engine.RunFrames(61, 1.0 / 60);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.Ping"), 1 + 3);
    r->CancelCall("Ping");
    engine.RunFrames(120, 1.0 / 60);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.Ping"), 4);
}

TEST_F(Fixture, GameWaitsFreezeWhileRealWaitsRun) {
    auto* game = engine.CreateObject("G")->CreateComponent<Waiter>();
    auto* real = engine.CreateObject("R")->CreateComponent<Waiter>();
    game->StartRoutine(game->GameWait());
    real->StartRoutine(real->RealWait());
    EXPECT_EQ(game->stage, 1) << "a routine runs at once up to its first wait";
    engine.time().SetScale(0);
    // Two seconds of unscaled frame time finish the one-second real wait but do not advance the
    // game clock, so the game wait still needs its full second: the 60 frames run after the scale
    // is restored.
    engine.RunFrames(120, 1.0 / 60);
    EXPECT_EQ(game->stage, 1);
    EXPECT_EQ(real->stage, 2);
    engine.time().SetScale(1);
    engine.RunFrames(60, 1.0 / 60);
    EXPECT_EQ(game->stage, 2);
}

TEST_F(Fixture, RoutineStopsWhenItsObjectIsDeactivated) {
    SceneObject* g = engine.CreateObject("A");
    auto* w = g->CreateComponent<Waiter>();
    w->StartRoutine(w->Frames());
    engine.RunFrames(3, 1.0 / 60);
    // One pass at StartRoutine plus one for each of the three frames gives 4. Hiding the object
    // ends the routine for good; showing it again does not resume it, so the count stays.
    EXPECT_EQ(w->stage, 4);
    g->SetActiveFlag(false);
    g->SetActiveFlag(true);
    engine.RunFrames(3, 1.0 / 60);
    EXPECT_EQ(w->stage, 4);
}

TEST_F(Fixture, PhysicsStepsFollowScaledTime) {
    auto* r = engine.CreateObject("A")->CreateComponent<Recorder>();
    (void)r;
    engine.RunFrames(60, 1.0 / 60);
    // Sixty frames of 1/60 s make one second, which holds 50 steps of 0.02 s. A frame is shorter
    // than a step, so some frames run none.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.OnPhysicsStep"), 50);
    engine.time().SetScale(0);
    trace.clear();
    engine.RunFrames(60, 1.0 / 60);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.OnPhysicsStep"), 0);
}

TEST(SceneLoad, ReplacesAllButPersistentObjectsAndNotifies) {
    Engine engine;
    engine.RegisterScene(0, "Splash", [&](Scene&, std::string&) {
        SceneObject* keep = engine.CreateObject("Keep");
        engine.CreateObject("Gone");
        engine.KeepAcrossLoads(keep);
        return true;
    });
    engine.RegisterScene(1, "Menu", [&](Scene&, std::string&) {
        engine.CreateObject("MenuRoot")->CreateComponent<Recorder>();
        return true;
    });
    std::string err;
    ASSERT_TRUE(engine.LoadSceneNow(0, false, err)) << err;
    std::vector<std::string> changes;
    // Added after the first load, so that load is not recorded. The handler reads the old scene's
    // name, so the old scene must still exist when the event is raised.
    engine.activeSceneChanged.Add([&](Scene* from, Scene* to) { changes.push_back(from->name() + ">" + to->name()); });
    Ref<SceneObject> gone(engine.FindPath("/Gone"));
    ASSERT_TRUE(gone);
    engine.LoadScene(1);
    EXPECT_EQ(engine.ActiveScene()->name(), "Splash") << "a load waits for the end of the frame";
    engine.Frame(0.02);
    EXPECT_EQ(engine.ActiveScene()->name(), "Menu");
    EXPECT_FALSE(gone);
    EXPECT_NE(engine.FindPath("/Keep"), nullptr);
    EXPECT_NE(engine.FindPath("Menu:/MenuRoot"), nullptr);
    EXPECT_EQ(changes, (std::vector<std::string>{"Splash>Menu"}));
    EXPECT_NE(engine.FindComponent<Recorder>(), nullptr);
}

TEST(Template, CopyPointsInnerReferencesAtTheCopy) {
    struct Linker : Component {
        TQ_TYPE_NAME("Test.Linker")
        Ref<SceneObject> child;
        Ref<Recorder> outside;
        static void Bind(ClassBinder<Linker>& b) {
            b.Field("child", &Linker::child);
            b.Field("outside", &Linker::outside);
        }
    };
    Engine engine;
    engine.CreateScene("S");
    SceneObject* tmpl = engine.CreateObject("T");
    tmpl->SetActiveFlag(false);
    SceneObject* inner = engine.CreateObject("Inner", &tmpl->transform());
    auto* rec = engine.CreateObject("Outside")->CreateComponent<Recorder>();
    auto* link = tmpl->CreateComponent<Linker>();
    link->child = inner;
    link->outside = rec;
    SceneObject* copy = engine.CopyObject(*tmpl);
    auto* copied = copy->ComponentOn<Linker>();
    ASSERT_NE(copied, nullptr);
    // child pointed inside the template, so the copy must name its own Inner; outside pointed
    // beyond it and stays the same component.
    EXPECT_EQ(copied->child.get(), &copy->transform().GetChild(0).object());
    EXPECT_EQ(copied->outside.get(), rec);
    EXPECT_EQ(copy->name, "T(Clone)");
}

class LoudRecorder : public Recorder {
public:
    TQ_TYPE_NAME("Test.LoudRecorder")
    static void Bind(ClassBinder<LoudRecorder>& b) { b.Base<Recorder>(); }
};
TQ_REGISTER(LoudRecorder);

// A search by type finds the type's subclasses too, in scene order (each object's components in
// order, then its children), across scenes, and inactive objects only when asked; many objects
// of few classes, as a scene has them.
TEST(Search, FindsComponentsOfATypeAndItsSubclassesInSceneOrder) {
    Engine engine;
    engine.CreateScene("A");
    std::vector<Component*> all, active;
    for (int i = 0; i < 40; ++i) {
        SceneObject* g = engine.CreateObject("G" + std::to_string(i));
        g->CreateComponent<Waiter>();
        Component* c = i % 3 == 0 ? static_cast<Component*>(g->CreateComponent<LoudRecorder>()) : g->CreateComponent<Recorder>();
        SceneObject* child = engine.CreateObject("C", &g->transform());
        Component* inner = child->CreateComponent<LoudRecorder>();
        // Every fifth object is hidden, starting with G0: 8 of 40, leaving 32 shown. Hiding the
        // parent hides the child too, so both components drop out of active.
        const bool shown = i % 5 != 0;
        if (!shown) g->SetActiveFlag(false);
        for (Component* x : {c, inner}) {
            all.push_back(x);
            if (shown) active.push_back(x);
        }
    }
    SceneObject* kept = engine.CreateObject("Kept");
    engine.KeepAcrossLoads(kept);
    // Pushed last because the search is expected to list kept objects after those of the loaded
    // scene.
    all.push_back(kept->CreateComponent<Recorder>());
    active.push_back(all.back());
    auto asComponents = [](const std::vector<Recorder*>& v) { return std::vector<Component*>(v.begin(), v.end()); };
    EXPECT_EQ(asComponents(engine.FindComponents<Recorder>(true)), all);
    EXPECT_EQ(asComponents(engine.FindComponents<Recorder>()), active);
    // i % 3 == 0 holds for 14 values of i from 0 to 39, and each of the 40 children adds one more,
    // hidden ones counted.
    EXPECT_EQ(engine.FindComponents<LoudRecorder>(true).size(), 14u + 40u);
    EXPECT_EQ(engine.FindComponent<Recorder>(), active.front());
    EXPECT_EQ(engine.FindComponents<Waiter>().size(), 32u);
}

TEST(RandomRanges, BoundsAsTheGameExpects) {
    RandomGenerator r(7);
    // Integer ranges leave out the upper bound, so Range(-2, -1) can give just -2; equal bounds
    // return that bound instead of failing. Float ranges may return the upper bound, hence the
    // looser check on f.
    EXPECT_EQ(r.Range(5, 5), 5);
    bool sawLow = false;
    for (int i = 0; i < 10000; ++i) {
        const int x = r.Range(0, 3);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 3);
        sawLow |= x == 0;
        const float f = r.Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(r.Range(-2, -1), -2);
}

}  // namespace
