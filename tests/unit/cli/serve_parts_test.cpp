// The pure parts of `torquelle serve`: the page's messages as read, the page files a request may
// name, who may connect, the rate limit and who plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/lib/serve_access.h"
#include "cli/lib/serve_files.h"
#include "cli/lib/serve_message.h"
#include "cli/lib/serve_players.h"
#include "tests/fuzz/kept_inputs.h"

namespace {

using namespace tq::serve;
namespace fs = std::filesystem;

TEST(ServeMessage, ReadsEveryKindOfMessage) {
    Input in;
    std::string error;
    ASSERT_TRUE(ParseInput(R"({"type":"size","w":1280.4,"h":720})", in, error)) << error;
    ASSERT_TRUE(std::holds_alternative<SizeInput>(in.what));
    EXPECT_EQ(std::get<SizeInput>(in.what).w, 1280);
    EXPECT_EQ(std::get<SizeInput>(in.what).h, 720);

    ASSERT_TRUE(ParseInput(R"({"type":"pointer","phase":"move","x":10.5,"y":-3,"id":2,"seq":7})", in, error)) << error;
    const auto& p = std::get<PointerInput>(in.what);
    EXPECT_EQ(p.phase, PointerPhase::Move);
    EXPECT_DOUBLE_EQ(p.x, 10.5);
    EXPECT_DOUBLE_EQ(p.y, -3);
    EXPECT_EQ(p.id, 2);
    EXPECT_EQ(in.seq, 7u);

    ASSERT_TRUE(ParseInput(R"({"type":"key","phase":"up","code":"ArrowLeft","extra":[1,2]})", in, error)) << error;
    EXPECT_FALSE(std::get<KeyInput>(in.what).down);
    EXPECT_EQ(std::get<KeyInput>(in.what).code, "ArrowLeft");
    EXPECT_FALSE(in.seq.has_value());

    // A gamepad's values beyond their ranges are clamped, not refused.
    ASSERT_TRUE(ParseInput(R"({"type":"drive","steer":-1.5,"throttle":0.5,"brake":2,"handbrake":true})", in, error));
    const auto& d = std::get<DriveInput>(in.what);
    EXPECT_FLOAT_EQ(d.steer, -1);
    EXPECT_FLOAT_EQ(d.throttle, 0.5f);
    EXPECT_FLOAT_EQ(d.brake, 1);
    EXPECT_TRUE(d.handbrake);

    ASSERT_TRUE(ParseInput(R"({"type":"ad","action":"close"})", in, error)) << error;
    EXPECT_TRUE(std::holds_alternative<AdCloseInput>(in.what));

    ASSERT_TRUE(ParseInput(R"({"type":"upright","on":true})", in, error)) << error;
    ASSERT_TRUE(std::holds_alternative<UprightInput>(in.what));
    EXPECT_TRUE(std::get<UprightInput>(in.what).upright);
}

TEST(ServeMessage, RefusesBadMessagesWithTheReason) {
    const std::string big = R"({"type":"key","phase":"down","code":"KeyW","pad":")" + std::string(4100, 'x') + "\"}";
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "not JSON"},
        {"{\"type\":", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {"{}", "missing text \"type\""},
        {R"({"type":7})", "missing text \"type\""},
        {R"({"type":"fly"})", "unknown message type \"fly\""},
        {R"({"type":"size","w":0,"h":720})", "size out of range (1 to 16384 pixels a side)"},
        {R"({"type":"size","w":"wide","h":720})", "\"w\" is not a number"},
        {R"({"type":"size","w":1280})", "missing number \"h\""},
        {R"({"type":"pointer","phase":"hover","x":1,"y":1})", "unknown phase \"hover\""},
        {R"({"type":"pointer","phase":"down","x":1e300,"y":1})", "pointer position out of range"},
        {R"({"type":"pointer","phase":"down","x":1,"y":1,"id":1.5})", "\"id\" is not a pointer number (0 to 1000)"},
        {R"({"type":"pointer","phase":"down","x":1,"y":1,"id":-1})", "\"id\" is not a pointer number (0 to 1000)"},
        {R"({"type":"key","phase":"down","code":""})", "\"code\" is not a key code"},
        {R"({"type":"key","phase":"down"})", "missing text \"code\""},
        {R"({"type":"drive","steer":null})", "\"steer\" is not a number"},
        {R"({"type":"drive","handbrake":1})", "\"handbrake\" is not true or false"},
        {R"({"type":"ad","action":"open"})", "unknown ad action \"open\""},
        {R"({"type":"ad","action":"close","seq":-1})", "\"seq\" is not a whole number"},
        {R"({"type":"upright"})", "\"on\" is not true or false"},
        {R"({"type":"upright","on":"yes"})", "\"on\" is not true or false"},
        {big, "message of " + std::to_string(big.size()) + " bytes is over the 4096-byte limit"},
    };
    for (const auto& c : cases) {
        Input in;
        std::string error;
        EXPECT_FALSE(ParseInput(c.text, in, error)) << c.text.substr(0, 60);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 60);
    }
}

// The kept inputs of the message fuzzer (its corpus and any crasher it found) are read or refused
// with a reason, never more.
TEST(ServeMessage, KeptFuzzInputsAreReadOrRefusedWithAReason) {
    const int inputs = tqfuzz::ForEachKeptInput("serve_message_corpus", [](const auto& path, const std::string& text) {
        Input in;
        std::string error;
        if (!ParseInput(text, in, error)) {
            EXPECT_FALSE(error.empty()) << path;
        }
    });
    EXPECT_GT(inputs, 0);
}

class ServeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tq_serve_files_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "web" / "js");
        std::ofstream(root_ / "web" / "index.html") << "<p>page</p>";
        std::ofstream(root_ / "web" / "js" / "a b.js") << "1";
        std::ofstream(root_ / "web" / "notes.txt") << "no";
        std::ofstream(root_ / "secret.json") << "{}";
        fs::create_directories(root_ / "webby");
        std::ofstream(root_ / "webby" / "x.js") << "next door";
        fs::create_symlink(root_ / "secret.json", root_ / "web" / "out.json");
        fs::create_symlink(root_ / "web" / "index.html", root_ / "web" / "in.html");
        fs::create_symlink(root_ / "webby", root_ / "web" / "sub");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(ServeFiles, ServesOnlyKnownKindsInsideTheFolder) {
    const std::string web = (root_ / "web").string();
    const auto index = ResolvePageFile(web, "/?token=abc");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->path, fs::canonical(root_ / "web" / "index.html").string());
    EXPECT_EQ(index->contentType, "text/html; charset=utf-8");
    const auto script = ResolvePageFile(web, "/js/a%20b.js#top");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->contentType, "text/javascript; charset=utf-8");
    EXPECT_TRUE(ResolvePageFile(web, "/in.html")) << "a symlink that stays inside is served";

    for (const char* target : {"/../secret.json", "/%2e%2e/secret.json", "/%2E%2E%2fsecret.json", "/js/../index.html",
                               "/./index.html", "//index.html", "/js\\..\\index.html", "/index.html%00.js", "/%zz",
                               "/%2", "/out.json", "/sub/x.js", "/notes.txt", "/js", "/missing.js", "index.html", ""})
        EXPECT_FALSE(ResolvePageFile(web, target)) << target;
}

TEST(ServeAccess, LoopbackNamesOrTheTokenAndTheServersOwnOrigin) {
    const AccessRules loop{8080, ""};
    EXPECT_TRUE(PageAllowed(loop, {"/", "127.0.0.1:8080", "", ""}));
    EXPECT_TRUE(PageAllowed(loop, {"/", "localhost:8080", "", ""}));
    EXPECT_FALSE(PageAllowed(loop, {"/", "evil.example:8080", "", ""})) << "a name rebound to loopback";
    EXPECT_FALSE(PageAllowed(loop, {"/", "127.0.0.1:9090", "", ""}));
    EXPECT_TRUE(SocketAllowed(loop, {"/ws", "127.0.0.1:8080", "", "http://127.0.0.1:8080"}));
    for (const char* origin : {"", "null", "http://evil.example", "http://127.0.0.1:8081", "https://127.0.0.1:8080"})
        EXPECT_FALSE(SocketAllowed(loop, {"/ws", "127.0.0.1:8080", "", origin})) << origin;

    const std::string token = NewToken();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(token, NewToken());
    const AccessRules open{8080, token};
    const std::string host = "192.168.1.20:8080", origin = "http://192.168.1.20:8080";
    EXPECT_TRUE(SocketAllowed(open, {"/ws?token=" + token, host, "", origin}));
    EXPECT_TRUE(SocketAllowed(open, {"/ws", host, "a=1; torquelle_token=" + token, origin}));
    EXPECT_TRUE(TokenInUrl(open, {"/?x=1&token=" + token, host, "", ""}));
    EXPECT_FALSE(SocketAllowed(open, {"/ws", host, "", origin}));
    EXPECT_FALSE(SocketAllowed(open, {"/ws?token=" + token.substr(1), host, "", origin}));
    EXPECT_FALSE(SocketAllowed(open, {"/ws?token=" + token, host, "", "http://evil.example"}));
    EXPECT_FALSE(PageAllowed(open, {"/", host, "", ""}));
    EXPECT_FALSE(PageAllowed(open, {"/", "127.0.0.1:8080", "", ""})) << "with a token, loopback needs it too";
}

TEST(ServeAccess, RateLimitDropsTheRestOfEachSecondAndSaysSoOnce) {
    RateLimit limit(3);
    const auto t0 = RateLimit::Clock::now();
    bool firstDrop = false;
    int allowed = 0, firstDrops = 0;
    for (int i = 0; i < 10; ++i) {
        allowed += limit.Allow(t0 + std::chrono::milliseconds(i), firstDrop) ? 1 : 0;
        firstDrops += firstDrop ? 1 : 0;
    }
    EXPECT_EQ(allowed, 3);
    EXPECT_EQ(firstDrops, 1);
    EXPECT_TRUE(limit.Allow(t0 + std::chrono::milliseconds(1001), firstDrop)) << "a new second";
}

TEST(ServePlayers, TheOldestWatcherTakesOverWhenThePlayerLeaves) {
    Players p;
    EXPECT_TRUE(p.Join(1));
    EXPECT_FALSE(p.Join(2));
    EXPECT_FALSE(p.Join(3));
    EXPECT_EQ(p.Leave(3), std::nullopt) << "a watcher leaving changes nothing";
    EXPECT_EQ(p.Leave(1), 2);
    EXPECT_TRUE(p.IsPlayer(2));
    EXPECT_EQ(p.Leave(2), std::nullopt);
    EXPECT_EQ(p.player(), 0);
    EXPECT_TRUE(p.Join(4)) << "with nobody left, the next page plays";
}

}  // namespace
