// The page's input on the shipped menu, applied as `torquelle serve` applies it: a drag along the
// level list moves the list (the engine has no scroll view of its own) and starts no level; Escape
// takes only the top panel's own way back.
#include <gtest/gtest.h>

#include "cli/lib/game_session.h"
#include "cli/lib/serve_input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"
#include "menu/list_manager.h"

namespace {

using namespace tq;
using namespace tq::serve;

Button* ButtonAt(Engine& engine, const std::string& path) {
    for (Button* b : engine.FindComponents<Button>())
        if (b->object().Path() == path) return b;
    (void)engine;
    return nullptr;
}

bool RunUntil(GameSession& s, const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        if (done()) return true;
        s.Frame();
    }
    return done();
}

Input Pointer(PointerPhase phase, Vec2 page) {
    return Input{PointerInput{phase, page.x, page.y, 0}, std::nullopt};
}

// The shipped game booted to its menu on a 1280x720 page, with the server's input applied to it.
class ServeOnTheMenu : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(session.Boot(error)) << error;
        input.Apply(Input{SizeInput{1280, 720}, std::nullopt}, engine());
        ASSERT_TRUE(RunUntil(session, [&] { return engine().ActiveScene() && engine().ActiveScene()->name() == "Menu"; }, 20));
        session.RunFrames(2);
    }
    Engine& engine() { return session.engine(); }
    static SessionOptions Options() {
        SessionOptions o;
        o.contentDir = std::string(TQ_SOURCE_DIR) + "/content";
        return o;
    }

    GameSession session{Options(), nullptr};
    ServeInput input;
};

TEST_F(ServeOnTheMenu, ADragAlongTheLevelListScrollsItAndStartsNoLevel) {
    Engine& engine = this->engine();
    auto press = [&](const std::string& path) {
        Button* b = ButtonAt(engine, path);
        ASSERT_NE(b, nullptr) << path;
        b->Press();
        session.RunFrames(2);
    };
    press("/Canvas/MainPanel/Modes");
    press("/Canvas/ModePanel/Mode0");
    ASSERT_TRUE(RunUntil(session, [&] { return ButtonAt(engine, "/Canvas/GaragePanel/Go") != nullptr; }, 20));
    press("/Canvas/GaragePanel/Go");
    ListManager* list = nullptr;
    ASSERT_TRUE(RunUntil(
        session, [&] { return (list = engine.FindComponent<ListManager>()) != nullptr; }, 20));
    session.RunFrames(5);
    ASSERT_GT(list->Num, list->numVisible) << "the list must be longer than its window to scroll";

    // The middle of the list's window, in page coordinates (y down).
    ScreenRect window;
    ASSERT_TRUE(WidgetScreenRect(list->Mask->object(), window));
    const Vec2 centre = window.Centre();
    const Vec2 page(centre.x, 720 - centre.y);
    const float before = list->scrollbar->GetValue();
    const std::string scene = engine.ActiveScene()->name();
    input.Apply(Pointer(PointerPhase::Down, page), engine);
    for (int i = 1; i <= 10; ++i) input.Apply(Pointer(PointerPhase::Move, page - Vec2(20.0f * i, 0)), engine);
    input.Apply(Pointer(PointerPhase::Up, page - Vec2(200, 0)), engine);
    session.RunFrames(2);
    EXPECT_GT(list->scrollbar->GetValue(), before + 0.01f) << "dragging left shows the later levels";
    EXPECT_EQ(engine.ActiveScene()->name(), scene) << "a drag starts no level";
    const float scrolled = list->scrollbar->GetValue();
    input.Apply(Pointer(PointerPhase::Down, page), engine);
    for (int i = 1; i <= 10; ++i) input.Apply(Pointer(PointerPhase::Move, page + Vec2(20.0f * i, 0)), engine);
    input.Apply(Pointer(PointerPhase::Up, page + Vec2(200, 0)), engine);
    EXPECT_NEAR(list->scrollbar->GetValue(), before, 0.01f) << "and back; from " << scrolled;
}

// Escape takes only the top panel's own way back: on the main menu, which has none, it does
// nothing, rather than stepping back to the panel the player came from.
TEST_F(ServeOnTheMenu, EscapeOnAPanelWithoutAWayBackDoesNothing) {
    Engine& engine = this->engine();
    auto shown = [&](const std::string& path) {
        Button* b = ButtonAt(engine, path);
        return b != nullptr && b->object().activeInTree();
    };
    auto escape = [&] {
        input.Apply(Input{KeyInput{true, "Escape"}, std::nullopt}, engine);
        input.Apply(Input{KeyInput{false, "Escape"}, std::nullopt}, engine);
        session.RunFrames(3);
    };
    ButtonAt(engine, "/Canvas/MainPanel/Modes")->Press();
    session.RunFrames(3);
    ASSERT_TRUE(shown("/Canvas/ModePanel/Back"));
    escape();  // the mode panel's own Back
    ASSERT_TRUE(shown("/Canvas/MainPanel/Modes"));
    EXPECT_FALSE(shown("/Canvas/ModePanel/Back"));
    escape();
    EXPECT_TRUE(shown("/Canvas/MainPanel/Modes"));
    EXPECT_FALSE(shown("/Canvas/ModePanel/Back")) << "Escape stepped back to the panel the player came from";
}

}  // namespace
