// The view a server sends while its pages come and go: with no page connected it is left stale,
// and the page that connects gets the game as it is now, then only what changes after that.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/lib/game_session.h"
#include "cli/lib/game_view.h"
#include "cli/lib/serve_view.h"

namespace {

using namespace tq;
using nlohmann::json;

TEST(ServeView, APageThatConnectsGetsTheGameAsItIsNow) {
    SessionOptions options;
    options.contentDir = std::string(TQ_SOURCE_DIR) + "/tests/fixtures/serve/content";
    GameSession session{options, nullptr};
    std::string error;
    ASSERT_TRUE(session.Boot(error)) << error;
    RegisterGameViewFacts();
    Engine& engine = session.engine();
    serve::ViewStream view;

    engine.device().screenWidth = 640;
    engine.device().screenHeight = 480;
    EXPECT_EQ(json::parse(view.Snapshot(engine, 1))["view"]["screen"], json::parse(R"({"w":640,"h":480})"));
    session.Frame();
    view.Update(engine);
    EXPECT_EQ(view.Delta(2, 0, false), "") << "nothing changed";

    view.Forget();  // the last page left; the game goes on
    engine.device().screenWidth = 1000;
    session.Frame();
    const json snapshot = json::parse(view.Snapshot(engine, 3));
    EXPECT_EQ(snapshot["view"]["screen"], json::parse(R"({"w":1000,"h":480})"));
    session.Frame();
    view.Update(engine);
    EXPECT_EQ(view.Delta(4, 0, false), "") << "the delta after a fresh snapshot is from that snapshot";
    engine.device().screenHeight = 700;
    session.Frame();
    view.Update(engine);
    EXPECT_EQ(json::parse(view.Delta(5, 0, false))["patch"]["screen"], json::parse(R"({"h":700})"));
}

}  // namespace
