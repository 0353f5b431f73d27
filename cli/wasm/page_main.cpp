// The game in the page: the module a Web Worker runs (web/js/game_worker.js). It plays one game on
// an in-memory save and speaks the page protocol (web/PROTOCOL.md) as `torquelle serve` does, with
// the same view stream and input code; the worker carries the texts over postMessage and calls
// tq_page_frame once a frame, returning to its event loop in between so the page's messages arrive.
// Every function returns a text that stays valid until the next call: a message to send, an error,
// or empty.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "cli/lib/game_session.h"
#include "cli/lib/game_view.h"
#include "cli/lib/serve_input.h"
#include "cli/lib/serve_message.h"
#include "cli/lib/serve_view.h"

namespace {

struct PageGame {
    std::unique_ptr<tq::GameSession> session;
    tq::serve::ServeInput input;
    tq::serve::ViewStream view;
    std::int64_t frame = 0;
    std::uint64_t ack = 0;
    bool ackChanged = false;
};

PageGame* gGame = nullptr;
std::string gOut;

const char* Say(std::string text) {
    gOut = std::move(text);
    return gOut.c_str();
}

}  // namespace

extern "C" {

// Boots the game on the content folder of the module's file system, with `seed` (0: the engine's
// default). Empty when it runs.
EMSCRIPTEN_KEEPALIVE const char* tq_page_start(const char* contentDir, std::uint32_t seed) {
    if (gGame) return Say("the game is already running");
    tq::SessionOptions options;
    options.contentDir = contentDir;
    if (seed != 0) options.seed = seed;  // 0: the engine's own default seed
    auto game = std::make_unique<PageGame>();
    game->session = std::make_unique<tq::GameSession>(options, std::make_shared<tq::MemoryStore>());
    std::string error;
    try {
        if (!game->session->Boot(error)) return Say(error.empty() ? "the game did not start" : error);
    } catch (const std::exception& e) {
        return Say(std::string("the game did not start: ") + e.what());
    }
    tq::RegisterGameViewFacts();
    game->view.Update(game->session->engine());
    gGame = game.release();
    return Say("");
}

// The hello the page gets first: this page is the player.
EMSCRIPTEN_KEEPALIVE const char* tq_page_hello() { return Say(R"({"type":"hello","role":"player","version":1})"); }

EMSCRIPTEN_KEEPALIVE const char* tq_page_snapshot() {
    return Say(gGame ? gGame->view.Snapshot(gGame->session->engine(), gGame->frame) : "");
}

// One input message from the page, applied at once (as the server applies a message at the start
// of the next frame). Empty, or why it was dropped.
EMSCRIPTEN_KEEPALIVE const char* tq_page_input(const char* text) {
    if (!gGame) return Say("the game is not running");
    tq::serve::Input in;
    std::string error;
    if (!tq::serve::ParseInput(text, in, error)) return Say("message dropped: " + error);
    gGame->input.Apply(in, gGame->session->engine());
    if (in.seq) {
        gGame->ack = *in.seq;
        gGame->ackChanged = true;
    }
    return Say("");
}

// One frame of `seconds` of real time; the view's delta to send, or empty when nothing changed
// (or the game has quit, which tq_page_quit says).
EMSCRIPTEN_KEEPALIVE const char* tq_page_frame(double seconds) {
    if (!gGame || gGame->session->HasQuit()) return Say("");
    // A page held upright stands the game still: no frame runs meanwhile.
    if (gGame->input.Standing()) return Say("");
    tq::GameSession& session = *gGame->session;
    gGame->input.Drive(session.engine());
    session.options().frameLength = seconds;
    session.Frame();
    if (session.HasQuit()) return Say("");
    ++gGame->frame;
    gGame->view.Update(session.engine());
    std::string delta = gGame->view.Delta(gGame->frame, gGame->ack, gGame->ackChanged);
    gGame->ackChanged = false;
    return Say(std::move(delta));
}

EMSCRIPTEN_KEEPALIVE int tq_page_quit() { return gGame && gGame->session->HasQuit() ? 1 : 0; }

}  // extern "C"
