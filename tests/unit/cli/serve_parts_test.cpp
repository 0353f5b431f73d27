// The pure parts of `torquelle serve`: the page's messages as read, the page files a request may
// name, who may connect, the rate limit and who plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "cli/lib/serve_access.h"
#include "cli/lib/serve_addresses.h"
#include "cli/lib/serve_files.h"
#include "cli/lib/serve_head.h"
#include "cli/lib/serve_message.h"
#include "cli/lib/serve_pacing.h"
#include "cli/lib/serve_players.h"
#include "tests/fuzz/kept_inputs.h"

namespace {

using namespace tq::serve;
namespace fs = std::filesystem;

// Parses every message into the same Input, so a successful parse has to replace both the variant
// and the sequence number left by the message before it.
TEST(ServeMessage, ReadsEveryKindOfMessage) {
    Input in;
    std::string error;
    // A page can report a fractional size; 1280.4 comes out as the whole number 1280.
    ASSERT_TRUE(ParseInput(R"({"type":"size","w":1280.4,"h":720})", in, error)) << error;
    ASSERT_TRUE(std::holds_alternative<SizeInput>(in.what));
    EXPECT_EQ(std::get<SizeInput>(in.what).w, 1280);
    EXPECT_EQ(std::get<SizeInput>(in.what).h, 720);

    // Positions keep their fractions and may be negative, since a pointer can leave the page while
    // held. Only absurd values such as 1e300 are refused, in the next test.
    ASSERT_TRUE(ParseInput(R"({"type":"pointer","phase":"move","x":10.5,"y":-3,"id":2,"seq":7})", in, error)) << error;
    const auto& p = std::get<PointerInput>(in.what);
    EXPECT_EQ(p.phase, PointerPhase::Move);
    EXPECT_DOUBLE_EQ(p.x, 10.5);
    EXPECT_DOUBLE_EQ(p.y, -3);
    EXPECT_EQ(p.id, 2);
    EXPECT_EQ(in.seq, 7u);

    // The unknown member "extra" is ignored rather than refused, so a page may send more than the
    // parser reads.
    ASSERT_TRUE(ParseInput(R"({"type":"key","phase":"up","code":"ArrowLeft","extra":[1,2]})", in, error)) << error;
    EXPECT_FALSE(std::get<KeyInput>(in.what).down);
    EXPECT_EQ(std::get<KeyInput>(in.what).code, "ArrowLeft");
    // The pointer message before this one carried seq 7; a message without a number must clear it,
    // or the old number would be acknowledged again.
    EXPECT_FALSE(in.seq.has_value());

    // A gamepad's values beyond their ranges are clamped, not refused.
    ASSERT_TRUE(ParseInput(R"({"type":"drive","steer":-1.5,"throttle":0.5,"brake":2,"handbrake":true})", in, error));
    // Steer is held to -1..1 and the pedals have 1 as their top, so -1.5 becomes -1 and a brake of
    // 2 becomes 1, while 0.5 passes unchanged.
    const auto& d = std::get<DriveInput>(in.what);
    EXPECT_FLOAT_EQ(d.steer, -1);
    EXPECT_FLOAT_EQ(d.throttle, 0.5f);
    EXPECT_FLOAT_EQ(d.brake, 1);
    EXPECT_TRUE(d.handbrake);

    ASSERT_TRUE(ParseInput(R"({"type":"ad","action":"close"})", in, error)) << error;
    EXPECT_TRUE(std::holds_alternative<AdCloseInput>(in.what));
}

TEST(ServeMessage, RefusesBadMessagesWithTheReason) {
    // Apart from its length this message is well formed: the raw string opens "pad", 4100 x's fill
    // it and the last piece closes the quote and the object. Size is therefore the one reason left
    // to refuse it.
    const std::string big = R"({"type":"key","phase":"down","code":"KeyW","pad":")" + std::string(4100, 'x') + "\"}";
    // Each row pairs a message with the exact reason expected. For quoted page text the limit is
    // 16 bytes before escaping: "x", a line break and "serve: forged " make 16, so the rest of
    // that type becomes "...". Escaping works by byte, which is why one accented letter shows as
    // two escapes.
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
        {R"({"type":"key","phase":"down","code":""})", "key code \"\" is not one the game takes"},
        {R"({"type":"key","phase":"down","code":"KeyQ"})", "key code \"KeyQ\" is not one the game takes"},
        {R"({"type":"key","phase":"down","code":"KeyF"})", "key code \"KeyF\" is not one the game takes"},
        // What a page wrote reaches the log quoted and cut short: no line breaks, no escapes.
        {R"({"type":"key","phase":"down","code":"\u001b[2J\"\\"})", "key code \"\\x1b[2J\\x22\\x5c\" is not one the game takes"},
        {R"({"type":"x\nserve: forged line"})", "unknown message type \"x\\x0aserve: forged \"..."},
        {R"({"type":"pointer","phase":"\u00e9","x":1,"y":1})", "unknown phase \"\\xc3\\xa9\""},
        {R"({"type":"key","phase":"down"})", "missing text \"code\""},
        {R"({"type":"drive","steer":null})", "\"steer\" is not a number"},
        {R"({"type":"drive","handbrake":1})", "\"handbrake\" is not true or false"},
        {R"({"type":"ad","action":"open"})", "unknown ad action \"open\""},
        {R"({"type":"ad","action":"close","seq":-1})", "\"seq\" is not a whole number"},
        {big, "message of " + std::to_string(big.size()) + " bytes is over the 4096-byte limit"},
    };
    for (const auto& c : cases) {
        Input in;
        std::string error;
        // The failure text is cut to 60 characters so that the row of over 4096 bytes does not
        // flood the output.
        EXPECT_FALSE(ParseInput(c.text, in, error)) << c.text.substr(0, 60);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 60);
    }
}

// The kept inputs of the message fuzzer (its corpus and any crasher it found) are read or refused
// with a reason, never more.
TEST(ServeMessage, KeptFuzzInputsAreReadOrRefusedWithAReason) {
    // Either outcome is fine for a kept input; what must not happen is a refusal with an empty
    // reason, or a crash, which would end the test program.
    const int inputs = tqfuzz::ForEachKeptInput("serve_message_corpus", [](const auto& path, const std::string& text) {
        Input in;
        std::string error;
        if (!ParseInput(text, in, error)) {
            EXPECT_FALSE(error.empty()) << path;
        }
    });
    // Without this check a missing or empty corpus folder would let the test pass having parsed
    // nothing.
    EXPECT_GT(inputs, 0);
}

// Builds a page folder "web" with neighbours that must stay out of reach. Each refusal has a real
// file behind it where that matters, so a target is refused by rule and not merely because nothing
// is there.
class ServeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("tq_serve_files_" + std::to_string(getpid()));
        // A run that was killed may have left this folder behind, and create_symlink throws if the
        // link already exists.
        fs::remove_all(root_);
        fs::create_directories(root_ / "web" / "js");
        std::ofstream(root_ / "web" / "index.html") << "<p>page</p>";
        std::ofstream(root_ / "web" / "js" / "a b.js") << "1";
        std::ofstream(root_ / "web" / "notes.txt") << "no";
        std::ofstream(root_ / "secret.json") << "{}";
        // "webby" starts with the same letters as "web", so a check that only compared the
        // beginning of the path strings would take its files for ones inside the page folder.
        fs::create_directories(root_ / "webby");
        std::ofstream(root_ / "webby" / "x.js") << "next door";
        // Three links: one to a file outside the folder, one that stays inside, and one to a whole
        // directory next door.
        fs::create_symlink(root_ / "secret.json", root_ / "web" / "out.json");
        fs::create_symlink(root_ / "web" / "index.html", root_ / "web" / "in.html");
        fs::create_symlink(root_ / "webby", root_ / "web" / "sub");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(ServeFiles, ServesOnlyKnownKindsInsideTheFolder) {
    const std::string web = (root_ / "web").string();
    // The query is no part of the file name, and "/" stands for index.html.
    const auto index = ResolvePageFile(web, "/?token=abc");
    ASSERT_TRUE(index);
    // Compared in canonical form because the temporary directory may itself be reached through a
    // symlink.
    EXPECT_EQ(index->path, fs::canonical(root_ / "web" / "index.html").string());
    EXPECT_EQ(index->contentType, "text/html; charset=utf-8");
    // "%20" is decoded to the space in the file's name and "#top" is dropped.
    const auto script = ResolvePageFile(web, "/js/a%20b.js#top");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->contentType, "text/javascript; charset=utf-8");
    EXPECT_TRUE(ResolvePageFile(web, "/in.html")) << "a symlink that stays inside is served";

    // Dot segments are refused even where they would land inside the folder, as
    // "/js/../index.html" does. "/out.json" and "/sub/x.js" have served extensions and exist, so
    // only resolving their links shows that they lie outside; "/notes.txt" is inside but of a kind
    // not served.
    for (const char* target : {"/../secret.json", "/%2e%2e/secret.json", "/%2E%2E%2fsecret.json", "/js/../index.html",
                               "/./index.html", "//index.html", "/js\\..\\index.html", "/index.html%00.js", "/%zz",
                               "/%2", "/out.json", "/sub/x.js", "/notes.txt", "/js", "/missing.js", "index.html", ""})
        EXPECT_FALSE(ResolvePageFile(web, target)) << target;
}

TEST(ServeAccess, LoopbackNamesOrTheTokenAndTheServersOwnOrigin) {
    // An empty token means that the Host header alone decides: a loopback name with the server's
    // own port.
    const AccessRules loop{8080, ""};
    EXPECT_TRUE(PageAllowed(loop, {"/", "127.0.0.1:8080", "", ""}));
    EXPECT_TRUE(PageAllowed(loop, {"/", "localhost:8080", "", ""}));
    EXPECT_FALSE(PageAllowed(loop, {"/", "evil.example:8080", "", ""})) << "a name rebound to loopback";
    EXPECT_FALSE(PageAllowed(loop, {"/", "127.0.0.1:9090", "", ""}));
    EXPECT_TRUE(SocketAllowed(loop, {"/ws", "127.0.0.1:8080", "", "http://127.0.0.1:8080"}));
    // The origin must match in scheme, host and port, and a missing one is refused too; the last
    // two differ from the accepted one only in port and in scheme.
    for (const char* origin : {"", "null", "http://evil.example", "http://127.0.0.1:8081", "https://127.0.0.1:8080"})
        EXPECT_FALSE(SocketAllowed(loop, {"/ws", "127.0.0.1:8080", "", origin})) << origin;

    const std::string token = NewToken();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(token, NewToken());
    // With a token and no third value, hosts other than loopback names are accepted, and the token
    // decides.
    const AccessRules open{8080, token};
    const std::string host = "192.168.1.20:8080", origin = "http://192.168.1.20:8080";
    EXPECT_TRUE(SocketAllowed(open, {"/ws?token=" + token, host, "", origin}));
    // The token may come from the cookie instead of the URL, here behind another cookie that has
    // to be skipped.
    EXPECT_TRUE(SocketAllowed(open, {"/ws", host, "a=1; torquelle_token=" + token, origin}));
    EXPECT_TRUE(TokenInUrl(open, {"/?x=1&token=" + token, host, "", ""}));
    EXPECT_FALSE(SocketAllowed(open, {"/ws", host, "", origin}));
    // One character short: the last 31 characters of the token must not pass for the whole.
    EXPECT_FALSE(SocketAllowed(open, {"/ws?token=" + token.substr(1), host, "", origin}));
    // The right token does not excuse a foreign origin; a socket needs both.
    EXPECT_FALSE(SocketAllowed(open, {"/ws?token=" + token, host, "", "http://evil.example"}));
    EXPECT_FALSE(PageAllowed(open, {"/", host, "", ""}));
    EXPECT_FALSE(PageAllowed(open, {"/", "127.0.0.1:8080", "", ""})) << "with a token, loopback needs it too";

    // On loopback with a token: the token and a loopback name, both.
    const AccessRules local{8080, token, true};
    EXPECT_TRUE(PageAllowed(local, {"/?token=" + token, "127.0.0.1:8080", "", ""}));
    EXPECT_TRUE(SocketAllowed(local, {"/ws", "localhost:8080", "torquelle_token=" + token, "http://localhost:8080"}));
    EXPECT_FALSE(PageAllowed(local, {"/", "127.0.0.1:8080", "", ""})) << "another user of the machine";
    EXPECT_FALSE(PageAllowed(local, {"/?token=" + token, "evil.example:8080", "", ""})) << "a rebound name";
}

TEST(ServeAccess, TheLoopbackTokenIsKeptForItsOwnerOnly) {
    const fs::path dir = fs::temp_directory_path() / ("tq_serve_token_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "serve_token";
    std::string error;
    // The first call finds no file, so it makes a token and stores it; later calls read it back.
    const std::string token = KeptToken(dir.string(), error);
    ASSERT_EQ(token.size(), 32u) << error;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(KeptToken(dir.string(), error), token) << "a restart keeps it";
    // Readable by others, or not a token: a new one, readable by its owner only.
    fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
    // The file's mode is now 0604. Others could have read the old token, so tightening the mode
    // would not be enough: the token itself has to change.
    const std::string fresh = KeptToken(dir.string(), error);
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, token);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Rewriting an existing file keeps its 0600 mode, so here the content alone makes the token
    // unusable.
    std::ofstream(file) << "not a token\n";
    EXPECT_EQ(KeptToken(dir.string(), error).size(), 32u);
    // An empty result means failure, with the reason left in error; a caller must check for it,
    // since an empty token in AccessRules turns the token check off.
    EXPECT_TRUE(KeptToken((dir / "missing" / "deeper").string(), error).empty());
    EXPECT_NE(error.find("cannot keep the session token in"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(ServeAddresses, EveryAddressIsPrintedAsTheMachinesOwn) {
    EXPECT_EQ(PageUrls("192.168.1.20", 8080, "ab"), std::vector<std::string>{"http://192.168.1.20:8080/?token=ab"});
    // An IPv6 address goes in brackets, otherwise its colons could not be told from the one before
    // the port.
    EXPECT_EQ(PageUrls("::1", 80, "ab"), std::vector<std::string>{"http://[::1]:80/?token=ab"});
    // These two mean "listen on every address" and are no use in a link, so PageUrls puts the
    // machine's addresses in their place. Which ones depends on the machine, so only their form is
    // checked.
    for (const char* any : {"0.0.0.0", "::"}) {
        const auto urls = PageUrls(any, 8080, "ab");
        ASSERT_FALSE(urls.empty()) << any;
        for (const auto& u : urls) {
            EXPECT_EQ(u.find("0.0.0.0"), std::string::npos) << u;
            EXPECT_EQ(u.find("[::]"), std::string::npos) << u;
            EXPECT_NE(u.find(":8080/?token=ab"), std::string::npos) << u;
        }
    }
}

TEST(ServeHead, HeadsAreCheckedByTheirBytesAndLines) {
    // The expected lengths count bytes up to and including the blank line: "Host: x" with its line
    // end and the blank line is 11, and "next" after it is left for whoever reads on. A hundred
    // "a:" lines of 4 bytes plus the final 2 give 402. Length stays 0 unless the head is complete.
    const std::string line = "GET / HTTP/1.1\r\n";
    std::string lines100, lines101;
    for (int i = 0; i < 100; ++i) lines100 += "a:\r\n";
    lines101 = lines100 + "a:\r\n";
    const struct {
        const char* what;
        std::string bytes;
        HeadCheck check;
        std::size_t length;
    } cases[] = {
        {"nothing yet", "", HeadCheck::Incomplete, 0},
        {"half a request line", "GET /ind", HeadCheck::Incomplete, 0},
        {"a whole head", line + "Host: x\r\n\r\nnext", HeadCheck::Complete, line.size() + 11},
        {"no header lines", line + "\r\n", HeadCheck::Complete, line.size() + 2},
        {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", HeadCheck::Complete, 24},
        {"100 empty-valued lines", line + lines100 + "\r\n", HeadCheck::Complete, line.size() + 402},
        {"101 of them", line + lines101 + "\r\n", HeadCheck::TooLarge, 0},
        {"101 of them, no end yet", line + lines101, HeadCheck::TooLarge, 0},
        {"8 KB without an end", line + "X: " + std::string(kMaxHeadBytes, 'x'), HeadCheck::TooLarge, 0},
        {"an end past 8 KB", line + "X: " + std::string(kMaxHeadBytes, 'x') + "\r\n\r\n", HeadCheck::TooLarge, 0},
        {"a long path, no end yet", "GET /" + std::string(kMaxRequestLine, 'p'), HeadCheck::TargetTooLong, 0},
        {"a long path", "GET /" + std::string(kMaxRequestLine, 'p') + " HTTP/1.1\r\n\r\n", HeadCheck::TargetTooLong, 0},
    };
    for (const auto& c : cases) {
        // The limits hold before the end of a head has arrived; otherwise a client could keep the
        // server collecting bytes by never sending the blank line.
        const HeadScan scan = ScanHead(c.bytes);
        EXPECT_EQ(scan.check, c.check) << c.what;
        EXPECT_EQ(scan.length, c.length) << c.what;
    }
}

TEST(ServePacing, FramesKeepTheirBeatAndSkipOnlyWholeMissedFrames) {
    using namespace std::chrono_literals;
    using Clock = FramePacer::Clock;
    const auto frame = std::chrono::duration_cast<Clock::duration>(16ms);
    FramePacer pacer(frame);
    // Time is passed in, so the test counts from a fixed zero and neither sleeps nor depends on
    // the machine's speed.
    const Clock::time_point t0{};
    EXPECT_NEAR(pacer.Start(t0), 0.016, 1e-9) << "the first frame is one frame long";
    EXPECT_EQ(pacer.Due(), t0 + 16ms);
    // The soonest a further frame may start is half a frame after the last one, 8 of 16 ms.
    EXPECT_EQ(pacer.Soonest(), t0 + 8ms);
    // (wake-up, the frame's length, the next due) one after another.
    const struct {
        Clock::duration at, length, due;
    } steps[] = {
        {21ms, 21ms, 32ms},    // woke 5 ms late: the next is still due on the beat
        {32ms, 11ms, 48ms},
        {42ms, 10ms, 64ms},    // a page's message 6 ms before the frame due: that frame, early
        {50ms, 8ms, 64ms},     // another, half a frame after the last: a frame between, the beat stays
        {64ms, 14ms, 80ms},
        {122ms, 58ms, 128ms},  // 42 ms late: the frames due at 96 and 112 ms, missed whole, are skipped
        {400ms, 250ms, 416ms}, // a long stall runs at most a quarter of a second
    };
    // The steps share one pacer, so their order matters. A length is the time since the previous
    // start: 122 - 64 = 58 ms, while 400 - 122 = 278 ms is cut to 250. Due times stay on multiples
    // of 16 ms whatever the wake-up, so after 122 comes 128.
    for (const auto& s : steps) {
        EXPECT_NEAR(pacer.Start(t0 + s.at), std::chrono::duration<double>(s.length).count(), 1e-9)
            << std::chrono::duration<double, std::milli>(s.at).count() << " ms";
        EXPECT_EQ(pacer.Due(), t0 + s.due) << std::chrono::duration<double, std::milli>(s.at).count() << " ms";
    }
}

TEST(ServeAccess, RateLimitDropsTheRestOfEachSecondAndSaysSoOnce) {
    RateLimit limit(3);
    const auto t0 = RateLimit::Clock::now();
    bool firstDrop = false;
    int allowed = 0, firstDrops = 0;
    for (int i = 0; i < 10; ++i) {
        // The ten calls fall within 10 ms, inside a single second: the first three pass and seven
        // are dropped.
        allowed += limit.Allow(t0 + std::chrono::milliseconds(i), firstDrop) ? 1 : 0;
        // Allow has to write firstDrop on each call. If it stayed true after the fourth call, this
        // would count 7 rather than 1, and a flood would be reported once per message.
        firstDrops += firstDrop ? 1 : 0;
    }
    EXPECT_EQ(allowed, 3);
    EXPECT_EQ(firstDrops, 1);
    EXPECT_TRUE(limit.Allow(t0 + std::chrono::milliseconds(1001), firstDrop)) << "a new second";
}

TEST(ServePlayers, TheOldestWatcherTakesOverWhenThePlayerLeaves) {
    Players p;
    // Join tells whether the page now plays; Leave returns the page promoted by the departure, or
    // nothing if the player is unchanged or nobody is left.
    EXPECT_TRUE(p.Join(1));
    EXPECT_FALSE(p.Join(2));
    EXPECT_FALSE(p.Join(3));
    EXPECT_EQ(p.Leave(3), std::nullopt) << "a watcher leaving changes nothing";
    EXPECT_EQ(p.Leave(1), 2);
    EXPECT_TRUE(p.IsPlayer(2));
    EXPECT_EQ(p.Leave(2), std::nullopt);
    // 0 stands for nobody, so it cannot serve as a connection's number.
    EXPECT_EQ(p.player(), 0);
    EXPECT_TRUE(p.Join(4)) << "with nobody left, the next page plays";
}

}  // namespace
