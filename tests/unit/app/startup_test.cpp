// Start-up in the splash scene: the graphics level and post-processing flag each memory size earns,
// the stored level applied first, the memory event at the first frame, and the menu loaded when the
// bar is full. The loading panel's hints.
#include <gtest/gtest.h>

#include "app/data_manager.h"
#include "app/loading_screen.h"
#include "app/splash_loading.h"
#include "engine/engine.h"
#include "engine/ui/text.h"
#include "platform/analytics/analytics.h"

using namespace tq;

namespace {

// Boots the splash scene with a chosen memory size and follows what comes of it: the stored
// graphics level goes to the device, the level earned by memory goes to the store, an analytics
// event is sent and the menu loads when the bar's time is up. Time moves only through Frame and
// RunFor, so the moments are exact to a frame. A second fixture sets up the loading panel and
// watches how its hints change.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The menu is registered at build index 1 with a loader that builds nothing and reports
        // success, which is enough for the splash to move on to it.
        engine.RegisterScene(1, "Menu", [](Scene&, std::string&) { return true; });
        engine.CreateScene("Splash", 0);
    }
    void TearDown() override { DataManager::instance.Reset(); }

    // The splash scene as shipped: the data store, the loader and its bar.
    SplashLoading* Boot(int memoryMB) {
        // The memory size is set before the loader exists, so it is in place whenever the loader
        // reads it.
        engine.device().memoryMB = memoryMB;
        data = engine.CreateObject("DataManager")->CreateComponent<DataManager>();
        bar = engine.CreateObject("Bar")->CreateComponent<Image>();
        auto* splash = engine.CreateObject("SplashLoading")->CreateComponent<SplashLoading>();
        splash->loading = bar;
        splash->loadingTimeDelay = 3;
        return splash;
    }

    Engine engine;
    DataManager* data = nullptr;
    Image* bar = nullptr;
};

// The number is the megabytes divided by 1024, without trailing zeros: 5632 / 1024 gives 5.5, and
// 3820 / 1024 = 3.73046875 is rounded to 3.730469.
TEST(SplashLoadingTest, MemoryEventName) {
    EXPECT_EQ(SplashLoading::MemoryEventName(3820), "AboveRAM_3.730469");
    EXPECT_EQ(SplashLoading::MemoryEventName(5632), "AboveRAM_5.5");
    EXPECT_EQ(SplashLoading::MemoryEventName(6144), "AboveRAM_6");
    EXPECT_EQ(SplashLoading::MemoryEventName(1001), "AboveRAM_0.9775391") << "7 significant digits at most";
}

// The cases sit on both sides of each limit: 6144 MB earns level 2 and the flag, 6143 only level
// 1; 4096 still earns level 1, 4095 level 0. The earned level replaces the player's stored choice.
TEST(SplashLoadingTest, GraphicsLevelAndFlagByMemory) {
    struct Case {
        int memoryMB;
        int level;
        bool beautify;
    } cases[] = {{8192, 2, true}, {6144, 2, true}, {6143, 1, false}, {4096, 1, false}, {4095, 0, false}, {1024, 0, false}};
    for (const auto& c : cases) {
        Engine e;
        e.RegisterScene(1, "Menu", [](Scene&, std::string&) { return true; });
        e.CreateScene("Splash", 0);
        e.device().memoryMB = c.memoryMB;
        e.store().SetInt("SelectedGraphics", 0);  // the player chose low in the settings
        auto* d = e.CreateObject("DataManager")->CreateComponent<DataManager>();
        e.CreateObject("SplashLoading")->CreateComponent<SplashLoading>();
        e.Frame(1.0 / 60);
        EXPECT_EQ(d->SelectedGraphics(), c.level) << c.memoryMB;
        EXPECT_EQ(d->BeautifyCheck, c.beautify) << c.memoryMB;
        EXPECT_EQ(e.device().qualityLevel, 0) << "the stored level is applied; the new one waits for the next scene";
        // This test has no fixture to clear the static instance, so each round does it before its
        // engine goes away.
        DataManager::instance.Reset();
    }
}

TEST_F(SplashTest, AppliesThePreviousRunsLevelFirst) {
    // The stored level 1 differs from both the device's 2 and the 2 that 8192 MB earns, so a
    // device at 1 can only have come from the store.
    engine.store().SetInt("SelectedGraphics", 1);
    engine.device().qualityLevel = 2;
    Boot(8192);
    engine.Frame(1.0 / 60);
    EXPECT_EQ(engine.device().qualityLevel, 1);
    EXPECT_EQ(data->SelectedGraphics(), 2);
}

TEST_F(SplashTest, EventAtTheFirstFrameThenTheMenuAfterTheBar) {
    Boot(5632);
    // A bar left partly full shows that the loader itself sets it back at the start.
    bar->fillFraction = 0.7f;
    engine.Frame(1.0 / 60);
    ASSERT_EQ(Analytics::Get().Events().size(), 1u) << "sent as the bar starts, not when it is full";
    EXPECT_EQ(Analytics::Get().Events()[0].name, "AboveRAM_5.5");
    EXPECT_TRUE(Analytics::Get().Events()[0].parameters.empty());
    EXPECT_LT(bar->fillFraction, 0.1f) << "the bar starts from empty";

    // With the 3 s delay, 2.9 s after the first frame is still the splash, and 0.2 s more passes
    // the end. The bar belongs to the splash scene, so its fill is read before the menu loads.
    engine.RunFor(2.9, 1.0 / 60);
    EXPECT_EQ(engine.ActiveScene()->buildIndex(), 0);
    EXPECT_GT(bar->fillFraction, 0.9f) << "eased out: most of the bar is full well before the end";
    engine.RunFor(0.2, 1.0 / 60);
    EXPECT_EQ(engine.ActiveScene()->buildIndex(), 1) << "the menu loads 3 s after the first frame";
    EXPECT_EQ(Analytics::Get().Count("AboveRAM_5.5"), 1);
}

TEST_F(SplashTest, WithoutABarTheMenuStillLoads) {
    // The bar is taken away before the first frame, so the loader never has one; the load must
    // depend on time and not on the fill.
    Boot(4096)->loading = nullptr;
    engine.RunFor(3.1, 1.0 / 60);
    EXPECT_EQ(engine.ActiveScene()->buildIndex(), 1);
}

class HintTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.CreateScene("Gameplay", 2);
    Text* text = engine.CreateObject("Hint")->CreateComponent<Text>();
    LoadingScreen* Add(std::vector<std::string> hints, bool on = true) {
        SceneObject* o = engine.CreateObject("Loading");
        // The object stays inactive while its fields are filled and is switched on last, so the
        // component does not come alive with no text or hints.
        o->SetActiveFlag(false);
        auto* l = o->CreateComponent<LoadingScreen>();
        l->InstructiosText = text;
        l->LoadingInstrucitons = std::move(hints);
        l->isInstructionsOn = on;
        o->SetActiveFlag(true);
        return l;
    }
};

TEST_F(HintTest, AHintAtOnceThenEveryOneAndAHalfSeconds) {
    Add({"a", "b", "c", "d", "e", "f", "g", "h"});
    std::vector<std::string> shown;
    // Notes a hint only when it differs from the last one noted, so the same hint picked twice in
    // a row counts once.
    auto record = [&] {
        if (shown.empty() || shown.back() != text->text) shown.push_back(text->text);
    };
    engine.Frame(0.01);
    EXPECT_FALSE(text->text.empty()) << "the first hint shows at the first frame";
    const std::string first = text->text;
    int changesBefore = 0;
    // 149 frames of 0.01 s end 1.49 s after the first hint, one frame short of the next pick.
    for (int i = 0; i < 149; ++i) {
        engine.Frame(0.01);
        if (text->text != first) ++changesBefore;
    }
    EXPECT_EQ(changesBefore, 0) << "no new pick before 1.5 s";
    // Over 15 s there are 10 more picks; with 8 hints at least some differ from the one before.
    for (int i = 0; i < 1500; ++i) {
        engine.Frame(0.01);
        record();
    }
    // Repeated picks merge in the record, so the bound is kept far below the number of picks.
    EXPECT_GE(shown.size(), 3u);
}

TEST_F(HintTest, OffOrEmptyShowsNothing) {
    text->text = "scene text";
    Add({"a"}, false);
    engine.RunFor(3, 0.1);
    EXPECT_EQ(text->text, "scene text");
    // This second panel is switched on but has no hints. It runs for two hint periods, so an error
    // logged at each pick would be counted twice; the first panel, being off, adds none.
    Add({});
    engine.RunFor(3, 0.1);
    EXPECT_EQ(text->text, "scene text");
    int errors = 0;
    for (const auto& l : engine.log().Lines()) errors += l.level == LogLevel::Error ? 1 : 0;
    EXPECT_EQ(errors, 1) << "an empty hint list is reported once";
}

}  // namespace
