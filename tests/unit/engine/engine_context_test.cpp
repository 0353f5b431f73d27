// Game code reaches the engine its object lives in, not whichever engine was made last: two engines
// side by side (a session's old and new app, a test beside a tool) each keep their own time, log,
// random source, store and routines.
#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace tq;

namespace {

class Ticker : public Component {
public:
    TQ_TYPE_NAME("Test.Ticker")
    int stage = 0;
    void Update() override {
        engine().log().Info("tick " + std::to_string(engine().time().frameNumber));
        engine().saves().SetInt("ticks", engine().saves().GetInt("ticks") + 1);
    }
    Routine WaitOneSecond() {
        stage = 1;
        co_await WaitForSeconds(1.0);
        stage = 2;
    }
    static void Bind(ClassBinder<Ticker>&) {}
};
TQ_REGISTER(Ticker);

int Lines(Engine& e, const std::string& text) {
    int n = 0;
    for (const auto& l : e.log().Lines()) n += l.text == text ? 1 : 0;
    return n;
}

TEST(EngineContext, AComponentUsesItsOwnEngineWhileAnotherIsTheLastMade) {
    Engine first;
    auto* ticker = first.CreateObject("T")->CreateComponent<Ticker>();
    Engine second;  // made last: the one a process-wide lookup would find
    second.RunFor(5, 0.1);

    ticker->StartRoutine(ticker->WaitOneSecond());
    first.RunFrames(3, 0.1);
    EXPECT_EQ(Lines(first, "tick 3"), 1);
    EXPECT_EQ(Lines(second, "tick 3"), 0);
    EXPECT_EQ(first.store().GetInt("ticks"), 3);
    EXPECT_FALSE(second.store().HasKey("ticks"));
    // The wait counts on the first engine's clock (0.3 s so far), not the second's 5 s.
    EXPECT_EQ(ticker->stage, 1);
    first.RunFor(0.75, 0.1);
    EXPECT_EQ(ticker->stage, 2);
    EXPECT_EQ(first.FindComponent<Ticker>(), ticker);
    EXPECT_EQ(second.FindComponent<Ticker>(), nullptr);
}

TEST(EngineContext, ObjectsBeingBuiltAndTemplatesKnowTheirEngine) {
    Engine e;
    Engine other;
    SceneObject* built = nullptr;
    e.RegisterScene(0, "Built", [&](Scene& s, std::string&) {
        built = e.CreateObject("Root");
        EXPECT_EQ(&s.engine(), &e);
        return true;
    });
    std::string error;
    ASSERT_TRUE(e.LoadSceneNow(0, false, error)) << error;
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(&built->engine(), &e);
    EXPECT_EQ(&e.CreateObject("Template", nullptr, &e.TemplateScene())->engine(), &e);
    EXPECT_EQ(&e.PersistentScene().engine(), &e);
}

TEST(EngineContext, TheStoreWarnsIntoTheLogOfTheEngineHoldingItAndNowhereOnceItIsGone) {
    auto store = std::make_shared<MemoryStore>();
    store->SetString("name", "text");
    auto first = std::make_unique<Engine>();
    first->SetStore(store);
    Engine second;
    second.SetStore(store);  // the store moves on: its warnings follow it
    EXPECT_EQ(store->GetInt("name", 7), 7);
    EXPECT_TRUE(first->log().Lines().empty());
    ASSERT_EQ(second.log().Lines().size(), 1u);
    EXPECT_EQ(second.log().Lines()[0].level, LogLevel::Warning);

    auto last = std::make_unique<Engine>();
    last->SetStore(store);
    last.reset();  // the store outlives the engine: a later failure is dropped, not written to a freed log
    EXPECT_EQ(store->log(), nullptr);
    store->FailWrites("disk full");
    store->Report(store->SetInt("n", 1));
    EXPECT_EQ(second.log().Lines().size(), 1u);
}

TEST(EngineContext, TheTimeScaleStopsAtZeroAndTheStepIsTheFixedOneInsideAPhysicsStep) {
    Engine e;
    e.time().SetScale(-2);
    EXPECT_EQ(e.time().gameTimeScale, 0);
    e.time().SetScale(1);
    e.Frame(0.05);
    EXPECT_FLOAT_EQ(e.time().FrameTime(), 0.05f);
    EXPECT_FLOAT_EQ(e.time().Now(), 0.05f);
    e.time().inFixedStep = true;  // as the frame loop sets it while it steps
    EXPECT_FLOAT_EQ(e.time().FrameTime(), e.time().stepTime);
    EXPECT_FLOAT_EQ(e.time().Now(), static_cast<float>(e.time().stepClock));
}

}  // namespace
