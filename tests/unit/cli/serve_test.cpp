// `torquelle serve` as a page meets it: the binary runs as a process of its own on a fresh data
// directory, with a small fixture page and content; the test talks to it over real sockets on
// loopback (HTTP and WebSocket) and ends it with a real signal. Every wait polls with a generous
// timeout, so a slow machine only makes the test slower.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/serve/serve_client.h"
#include "tests/serve/serve_fixture.h"
#include "tests/unit/shell.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tqserve::HttpGet;
using tqserve::ServeProcess;
using tqserve::WsClient;

constexpr double kTimeout = 30;

class Serve : public tqserve::ServeFixture {
protected:
    Serve() : ServeFixture("tq_serve_") {}
    void SetUp() override {
        ServeFixture::SetUp();
        // The fixture page, with a symlink that leads out of it.
        fs::copy(fs::path(TQ_SOURCE_DIR) / "tests/fixtures/serve/web", root_ / "web", fs::copy_options::recursive);
        std::ofstream(root_ / "outside.json") << R"({"secret":true})";
        fs::create_symlink(root_ / "outside.json", root_ / "web" / "leak.json");
    }
    std::string WebFolder() const override { return (root_ / "web").string(); }
    std::string Saved(const std::string& key) {
        const std::string cmd = std::string("'") + TQ_TORQUELLE_BIN + "' prefs get " + key + " --data-dir '" +
                                (root_ / "data").string() + "' 2>&1";
        return tq_test::Shell(cmd).output;
    }
};

json Parse(const std::optional<std::string>& m) { return m ? json::parse(*m, nullptr, false) : json(); }

// Sends a message with a number and waits for the frame that applied it.
bool SendApplied(WsClient& ws, json message, std::uint64_t seq) {
    message["seq"] = seq;
    if (!ws.Send(message.dump())) return false;
    const std::string ack = "\"ack\":" + std::to_string(seq) + ",";
    return ws.ReadUntil(ack, kTimeout).has_value();
}

TEST_F(Serve, ServesThePageFolderAndNothingElse) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    ASSERT_EQ(server->token().size(), 32u) << "a token on loopback too: " << server->line();
    EXPECT_EQ(server->line(), "serving http://127.0.0.1:" + std::to_string(server->port()) + "/?token=" + server->token());
    EXPECT_EQ(HttpGet(server->port(), "/").status, 403) << "another user of the machine has no token";
    const auto page = HttpGet(server->port(), server->With("/"));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("serve fixture"), std::string::npos);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(HttpGet(server->port(), "/js/page.js", {{"Cookie", "torquelle_token=" + server->token()}}).contentType, "text/javascript; charset=utf-8");
    for (const char* target : {"/../outside.json", "/%2e%2e/outside.json", "/js/%2E%2E/%2e%2e/outside.json",
                               "/leak.json", "/notes.txt", "/missing.html", "/ws"})
        EXPECT_EQ(HttpGet(server->port(), server->With(target)).status, 404) << target;
    // A name that only resolves to this machine (a rebinding site) is not this server's.
    EXPECT_EQ(HttpGet(server->port(), server->With("/"), {{"Host", "rebound.example:" + std::to_string(server->port())}}).status, 403);
}

TEST_F(Serve, OnlyItsOwnPagesOpenTheSocket) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    const unsigned short port = server->port();
    EXPECT_EQ(WsClient(port, "http://evil.example", server->Ws()).status(), 403);
    EXPECT_EQ(WsClient(port, "", server->Ws()).status(), 403);
    EXPECT_EQ(WsClient(port, "http://127.0.0.1:" + std::to_string(port + 1), server->Ws()).status(), 403);
    EXPECT_EQ(WsClient(port, server->Origin()).status(), 403) << "no token";
    EXPECT_EQ(WsClient(port, server->Origin(), server->With("/socket")).status(), 404);
    WsClient ok(port, server->Origin(), server->Ws());
    EXPECT_EQ(ok.status(), 101);
    EXPECT_TRUE(ErrSays("WebSocket refused: origin \"http://evil.example\""));
    // At most 16 pages at once.
    std::vector<std::unique_ptr<WsClient>> more;
    for (int i = 0; i < 15; ++i) {
        more.push_back(std::make_unique<WsClient>(port, server->Origin(), server->Ws()));
        ASSERT_EQ(more.back()->status(), 101) << i;
        ASSERT_TRUE(more.back()->ReadUntil("snapshot", kTimeout)) << i;  // it has joined
    }
    EXPECT_EQ(WsClient(port, server->Origin(), server->Ws()).status(), 503);
}

TEST_F(Serve, PlayerGetsHelloSnapshotAndDeltasAndAWatcherOnlyWatches) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    auto player = std::make_unique<WsClient>(server->port(), server->Origin(), server->Ws());
    ASSERT_TRUE(player->open());
    const json hello = Parse(player->Read(kTimeout));
    EXPECT_EQ(hello, json::parse(R"({"type":"hello","role":"player","version":1})"));
    const json snapshot = Parse(player->Read(kTimeout));
    EXPECT_EQ(snapshot["type"], "snapshot");
    EXPECT_EQ(snapshot["view"]["scene"], "Pad");

    WsClient watcher(server->port(), server->Origin(), server->Ws());
    EXPECT_EQ(Parse(watcher.Read(kTimeout))["role"], "watcher");
    json view = Parse(watcher.Read(kTimeout))["view"];
    ASSERT_TRUE(view.is_object());
    // The watcher's input does nothing; the player's sets the screen, and both see it.
    ASSERT_TRUE(watcher.Send(R"({"type":"size","w":640,"h":480})"));
    ASSERT_TRUE(SendApplied(*player, {{"type", "size"}, {"w", 1000}, {"h", 700}}, 1));
    const auto delta = watcher.ReadUntil("\"ack\":1,", kTimeout);
    ASSERT_TRUE(delta);
    const json d = Parse(delta);
    EXPECT_EQ(d["type"], "delta");
    EXPECT_EQ(d["patch"]["screen"], json::parse(R"({"w":1000,"h":700})")) << *delta;

    // The player leaves: the watcher is told it now plays, and its input counts.
    player.reset();
    const auto promoted = watcher.ReadUntil("\"type\":\"hello\"", kTimeout);
    ASSERT_TRUE(promoted);
    EXPECT_EQ(Parse(promoted)["role"], "player");
    EXPECT_TRUE(SendApplied(watcher, {{"type", "size"}, {"w", 800}, {"h", 600}}, 2));
}

TEST_F(Serve, TheGameWaitsBeforeItsFirstFrameForTheFirstPageUnlessToldToStartNow) {
    for (const bool startNow : {false, true}) {
        SCOPED_TRACE(startNow ? "--start-now" : "waiting for a page");
        auto server = Start(startNow ? std::vector<std::string>{"--start-now"} : std::vector<std::string>{});
        ASSERT_TRUE(server->ok());
        usleep(500000);  // a page that comes late: dozens of frames, had the game not waited
        WsClient page(server->port(), server->Origin(), server->Ws());
        const json snapshot = Parse(page.ReadUntil("snapshot", kTimeout));
        ASSERT_TRUE(snapshot["frame"].is_number_integer()) << snapshot;
        if (startNow)
            EXPECT_GT(snapshot["frame"].get<int>(), 0);
        else
            EXPECT_EQ(snapshot["frame"].get<int>(), 0);
        EXPECT_TRUE(SendApplied(page, {{"type", "size"}, {"w", 800}, {"h", 600}}, 1));  // and then the game runs
    }
}

TEST_F(Serve, BadMessagesAreDroppedAndTheServerLivesOn) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    {
        WsClient player(server->port(), server->Origin(), server->Ws());
        ASSERT_TRUE(player.ReadUntil("snapshot", kTimeout));
        ASSERT_TRUE(player.Send("{not json"));
        ASSERT_TRUE(player.Send(R"({"type":"key","phase":"down","code":"KeyW","pad":")" + std::string(5000, 'x') + "\"}"));
        ASSERT_TRUE(player.Send(R"({"type":"teleport"})"));
        EXPECT_TRUE(SendApplied(player, {{"type", "size"}, {"w", 900}, {"h", 600}}, 3)) << "the connection goes on";
        EXPECT_TRUE(ErrSays("message dropped: not JSON"));
        EXPECT_TRUE(ErrSays("bytes dropped (limit 4096)"));
        EXPECT_TRUE(ErrSays("message dropped: unknown message type \"teleport\""));
        // A flood: the rest of the second is dropped, with one line and one notice to the page.
        for (int i = 0; i < 400; ++i) player.Send(R"({"type":"key","phase":"up","code":"KeyQ"})");
        EXPECT_TRUE(player.ReadUntil("\"type\":\"error\"", kTimeout));
        EXPECT_TRUE(ErrSays("over 200 messages a second"));
        // Too big to hold: that connection is closed.
        player.Send(std::string(70000, ' '));
        EXPECT_FALSE(player.ReadUntil("never", kTimeout));
    }
    EXPECT_TRUE(ErrSays("sent a message over 65536 bytes: closed"));
    const std::string err = Err();
    std::size_t floods = 0;
    for (std::size_t at = 0; (at = err.find("messages a second", at)) != std::string::npos; ++at) ++floods;
    EXPECT_EQ(floods, 1u) << err;
    WsClient next(server->port(), server->Origin(), server->Ws());
    EXPECT_EQ(Parse(next.Read(kTimeout))["role"], "player");
    EXPECT_TRUE(server->Running());
}

TEST_F(Serve, PointersAndKeysReachWhatAFingerWouldAndSigtermKeepsTheSave) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    WsClient player(server->port(), server->Origin(), server->Ws());
    ASSERT_TRUE(player.ReadUntil("snapshot", kTimeout));
    std::uint64_t seq = 0;
    auto pointer = [&](const char* phase, double x, double y) {
        return SendApplied(player, {{"type", "pointer"}, {"phase", phase}, {"x", x}, {"y", y}, {"id", 0}}, ++seq);
    };
    // The page is the canvas's own size: "Plus" is 200 x 80 about (340, 560) from the page's top
    // left, "Locked" (which cannot be pressed) beside it about (640, 560).
    ASSERT_TRUE(SendApplied(player, {{"type", "size"}, {"w", 1280}, {"h", 720}}, ++seq));
    ASSERT_TRUE(pointer("down", 340, 560));
    ASSERT_TRUE(pointer("up", 345, 565));  // a tap: counts
    ASSERT_TRUE(pointer("down", 640, 560));
    ASSERT_TRUE(pointer("up", 640, 560));  // on the locked button: nothing
    ASSERT_TRUE(pointer("down", 340, 560));
    ASSERT_TRUE(pointer("move", 340, 300));
    ASSERT_TRUE(pointer("up", 340, 300));  // slid off the button before letting go: nothing
    ASSERT_TRUE(pointer("down", 300, 540));
    ASSERT_TRUE(pointer("up", 300, 540));  // counts
    // Escape reaches the top panel's own close button (it adds 10).
    ASSERT_TRUE(SendApplied(player, {{"type", "key"}, {"phase", "down"}, {"code", "Escape"}}, ++seq));
    ASSERT_TRUE(SendApplied(player, {{"type", "key"}, {"phase", "up"}, {"code", "Escape"}}, ++seq));
    // A finger on the slider's track (400 wide about x 640, y 660 on the page) drags its value
    // (0 to 10) along: to three quarters of the way.
    ASSERT_TRUE(pointer("down", 440, 660));
    player.Send(json{{"type", "pointer"}, {"phase", "move"}, {"x", 740}, {"y", 662}, {"seq", ++seq}}.dump());
    const auto moved = player.ReadUntil("\"ack\":" + std::to_string(seq) + ",", kTimeout);  // the frame that moved it
    ASSERT_TRUE(moved);
    EXPECT_NE(moved->find("\"value\":7.5"), std::string::npos) << "the slider did not follow the finger: " << *moved;
    ASSERT_TRUE(pointer("up", 740, 662));
    EXPECT_EQ(server->Stop(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(Saved("Taps"), "12\n");
}

// The car's position as the page sees it: the snapshot's, then each delta's change of it.
class CarWatch {
public:
    explicit CarWatch(WsClient& ws) : ws_(ws) {
        const json snapshot = Parse(ws.ReadUntil("\"snapshot\"", kTimeout));
        for (const auto& [id, o] : snapshot["view"]["objects"].items())
            if (o.value("name", "") == "Car") {
                id_ = id;
                pos_ = o["pos"];
            }
    }
    bool found() const { return !id_.empty(); }
    // Reads deltas until `test` holds for the car's position [x, y, z].
    bool Until(const std::function<bool(const json&)>& test) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTimeout);
        while (std::chrono::steady_clock::now() < end) {
            if (test(pos_)) return true;
            const json m = Parse(ws_.Read(1));
            if (m.value("type", "") != "delta") continue;
            const json& p = m["patch"];
            if (p.contains("objects") && p["objects"].contains(id_) && p["objects"][id_].contains("pos"))
                pos_ = p["objects"][id_]["pos"];
        }
        return false;
    }
    const json& pos() const { return pos_; }

private:
    WsClient& ws_;
    std::string id_;
    json pos_ = json::array({0, 0, 0});
};

TEST_F(Serve, HeldKeysDriveTheCarSeveralAtOnceAndAGamepadOverridesThem) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    WsClient player(server->port(), server->Origin(), server->Ws());
    CarWatch car(player);
    ASSERT_TRUE(car.found());
    auto key = [&](const char* phase, const char* code) {
        return player.Send(json{{"type", "key"}, {"phase", phase}, {"code", code}}.dump());
    };
    ASSERT_TRUE(key("down", "ArrowUp"));
    EXPECT_TRUE(car.Until([](const json& p) { return p[2].get<double>() > 2; })) << car.pos();
    EXPECT_NEAR(car.pos()[0].get<double>(), 0, 0.01) << "straight ahead";
    ASSERT_TRUE(key("down", "KeyD"));  // throttle held, steering right as well
    EXPECT_TRUE(car.Until([](const json& p) { return p[0].get<double>() > 1; })) << car.pos();
    ASSERT_TRUE(key("up", "ArrowUp"));
    ASSERT_TRUE(key("up", "KeyD"));
    ASSERT_TRUE(key("down", "ArrowDown"));  // brakes, then reverses
    double last = 1e9;
    EXPECT_TRUE(car.Until([&](const json& p) {
        const double z = p[2].get<double>();
        const bool back = z < last - 0.01 && last < 1e9;
        last = z;
        return back;
    })) << car.pos();
    // A gamepad's throttle overrides the key still held, until it lets go.
    ASSERT_TRUE(player.Send(R"({"type":"drive","steer":0,"throttle":1,"brake":0,"handbrake":false})"));
    last = -1e9;
    EXPECT_TRUE(car.Until([&](const json& p) {
        const double z = p[2].get<double>();
        const bool ahead = z > last + 0.01 && last > -1e9;
        last = z;
        return ahead;
    })) << car.pos();
    ASSERT_TRUE(player.Send(R"({"type":"drive","steer":0,"throttle":0,"brake":0})"));
    last = 1e9;
    EXPECT_TRUE(car.Until([&](const json& p) {
        const double z = p[2].get<double>();
        const bool back = z < last - 0.01 && last < 1e9;
        last = z;
        return back;
    })) << "the held key drives again: " << car.pos();
}

TEST_F(Serve, OpenToANetworkOnlyWithTheToken) {
    auto server = Start({"--host", "127.0.0.1"});
    ASSERT_TRUE(server->ok());
    const std::string token = server->token();
    ASSERT_EQ(token.size(), 32u) << server->line();
    EXPECT_TRUE(ErrSays("warning: open to the network on 127.0.0.1"));
    const unsigned short port = server->port();
    EXPECT_EQ(HttpGet(port, "/").status, 403);
    EXPECT_EQ(HttpGet(port, "/?token=" + std::string(32, '0')).status, 403);
    const auto page = HttpGet(port, "/?token=" + token);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.setCookie.find("torquelle_token=" + token), std::string::npos);
    EXPECT_EQ(HttpGet(port, "/js/page.js", {{"Cookie", "torquelle_token=" + token}}).status, 200);
    EXPECT_EQ(WsClient(port, server->Origin()).status(), 403);
    EXPECT_EQ(WsClient(port, server->Origin(), "/ws?token=" + token.substr(0, 31) + "x").status(), 403);
    EXPECT_EQ(WsClient(port, "http://evil.example", "/ws?token=" + token).status(), 403);
    WsClient ok(port, server->Origin(), "/ws?token=" + token);
    EXPECT_EQ(ok.status(), 101);
    EXPECT_EQ(Parse(ok.Read(kTimeout))["role"], "player");
}

}  // namespace

namespace {

// A write to the save that fails (here the first change of the save's files, failed with an I/O
// error by the store's test layer) is sent to the page as a notice, again to a page that connects
// later, and said on standard error; the game plays on.
TEST_F(Serve, AFailedWriteIsSentToEveryPage) {
    ASSERT_EQ(tq_test::Shell("'" + std::string(TQ_TORQUELLE_BIN) + "' prefs set Coins int 5 --data-dir '" + (root_ / "data").string() + "'")
                  .status,
              0);
    setenv("TQ_KILL_AT_WRITE", "1:error", 1);
    ServeProcess server(TQ_TORQUELLE_BIN,
                        {"--port", "0", "--data-dir", (root_ / "data").string(), "--content", std::string(TQ_SOURCE_DIR) + "/content",
                         "--web", (root_ / "web").string()},
                        (root_ / "err.txt").string());
    unsetenv("TQ_KILL_AT_WRITE");
    ASSERT_TRUE(server.ok()) << Err();
    WsClient page(server.port(), server.Origin(), server.Ws());
    const auto notice = page.ReadUntil("\"type\":\"notice\"", kTimeout);
    ASSERT_TRUE(notice) << Err();
    EXPECT_EQ(Parse(notice), json::parse(R"({"type":"notice","text":"could not save: disk I/O error"})"));
    EXPECT_TRUE(ErrSays("could not save: Cannot store")) << Err();
    WsClient later(server.port(), server.Origin(), server.Ws());
    EXPECT_TRUE(later.ReadUntil("could not save: disk I/O error", kTimeout)) << Err();
    EXPECT_TRUE(SendApplied(page, {{"type", "size"}, {"w", 800}, {"h", 600}}, 1)) << "the game stopped";
}

}  // namespace
