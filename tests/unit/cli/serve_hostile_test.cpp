// `torquelle serve` against clients that mean it harm or are merely slow: malformed and oversized
// requests, upgrades raced past the page limit, millions of header lines, a thousand idle
// connections. The binary runs as a process of its own on the small fixture page and content;
// memory and descriptors are read from its /proc entries, and every wait is a generous timeout.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/serve/serve_client.h"
#include "tests/serve/serve_fixture.h"

namespace {

namespace fs = std::filesystem;
using tqserve::RawRequest;
using tqserve::ServeProcess;
using tqserve::WsClient;

constexpr double kTimeout = 30;

class ServeHostile : public tqserve::ServeFixture {
protected:
    ServeHostile() : ServeFixture("tq_serve_hostile_") {}
};

// A line of the server's /proc/PID/status, in kB ("VmRSS", "VmHWM": the peak).
long StatusKb(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

long Descriptors(pid_t pid) {
    long n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
    return n;
}

std::string Get(const ServeProcess& s, const std::string& target, const std::string& more = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) + "\r\n" + more + "\r\n";
}

bool SendApplied(WsClient& ws, const std::string& message, std::uint64_t seq) {
    if (!ws.Send(message.substr(0, message.size() - 1) + ",\"seq\":" + std::to_string(seq) + "}")) return false;
    return ws.ReadUntil("\"ack\":" + std::to_string(seq) + ",", kTimeout).has_value();
}

TEST_F(ServeHostile, EachBadRequestGetsItsOwnAnswer) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    const ServeProcess& s = *server;
    const std::string page = s.With("/");
    std::string lines;
    for (int i = 0; i < 101; ++i) lines += "a:\r\n";
    const struct {
        const char* what;
        std::string request;
        int status;
        const char* header;  // a header the answer must have
    } cases[] = {
        {"the page with the token", Get(s, page), 200, nullptr},
        {"the page without it", Get(s, "/"), 403, nullptr},
        {"101 header lines", Get(s, page, lines), 431, nullptr},
        {"a 9 KB header", Get(s, page, "X-Big: " + std::string(9000, 'b') + "\r\n"), 431, nullptr},
        {"a 5,000-byte path", Get(s, "/" + std::string(5000, 'p') + "?token=" + s.token()), 414, nullptr},
        {"a POST", "POST " + page + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) +
                       "\r\nContent-Length: 0\r\n\r\n", 405, "Allow: GET, HEAD"},
        {"a second Host", Get(s, page, "Host: evil.example\r\n"), 400, nullptr},
        {"no Host", "GET " + page + " HTTP/1.1\r\n\r\n", 400, nullptr},
        {"not HTTP", "HELLO\r\n\r\n", 400, nullptr},
    };
    for (const auto& c : cases) {
        const auto reply = RawRequest(s.port(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.head.substr(0, 200);
        if (c.header) {
            EXPECT_NE(reply.head.find(c.header), std::string::npos) << c.what << ": " << reply.head;
        }
    }
    // A head that never ends is cut off after its few seconds, not kept for the idle timeout.
    const auto slow = RawRequest(s.port(), "GET " + page + " HTTP/1.1\r\nHost: 127.0.0.1", kTimeout);
    EXPECT_EQ(slow.status, 0);
    EXPECT_LT(slow.seconds, 20) << "the unfinished head was kept open";
    EXPECT_TRUE(server->Running());
}

TEST_F(ServeHostile, UpgradesSentTogetherGetNoMorePagesThanTheLimit) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    const std::string upgrade = Get(*server, server->Ws(),
                                    "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: " +
                                        server->Origin() + "\r\n");
    // All sent before any answer is read, each socket kept open until all have answered.
    std::vector<int> sockets, status;
    for (int i = 0; i < 40; ++i) sockets.push_back(tqserve::RawConnect(server->port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // every one accepted and waiting
    for (int fd : sockets) tqserve::RawSend(fd, upgrade);
    for (int fd : sockets) status.push_back(tqserve::RawReadHead(fd, kTimeout, std::chrono::steady_clock::now()).status);
    for (int fd : sockets) close(fd);
    const auto opened = std::count(status.begin(), status.end(), 101);
    EXPECT_GT(opened, 0);
    EXPECT_LE(opened, 16) << "pages past the limit";
    EXPECT_EQ(opened + std::count(status.begin(), status.end(), 503), 40);
}

// Millions of empty header lines: held nowhere, the server stays small.
TEST_F(ServeHostile, HeaderFloodsLeaveMemoryAlone) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    const long before = StatusKb(server->pid(), "VmRSS");
    std::string flood = "GET " + server->With("/") + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    while (flood.size() < 25u * 1024 * 1024) flood += "a:\r\n";
    std::vector<std::thread> attackers;
    std::vector<int> status(4, -1);
    for (int i = 0; i < 4; ++i)
        attackers.emplace_back([&, i] { status[static_cast<std::size_t>(i)] = RawRequest(server->port(), flood).status; });
    for (auto& t : attackers) t.join();
    for (int st : status) EXPECT_TRUE(st == 431 || st == 0) << st;
    const long peak = StatusKb(server->pid(), "VmHWM");
    RecordProperty("rss_before_kb", std::to_string(before));
    RecordProperty("rss_peak_kb", std::to_string(peak));
    EXPECT_LT(peak - before, 16 * 1024) << "kB grown under the attack, from " << before;
#ifndef TQ_SANITIZED  // a sanitizer's shadow memory alone takes more
    EXPECT_LE(peak, 32 * 1024) << "kB at the peak";
#endif
    EXPECT_EQ(RawRequest(server->port(), Get(*server, server->With("/"))).status, 200);
}

// A thousand idle connections: the page still loads, the player still plays, and the server holds
// a bounded number of descriptors. It starts with the common soft limit of 1,024 and raises it.
TEST_F(ServeHostile, IdleConnectionsNeitherStarveNewPagesNorThePlayer) {
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
    if (mine.rlim_max < 1400) GTEST_SKIP() << "the descriptor hard limit (" << mine.rlim_max << ") is too low here";
    rlimit low = mine;
    low.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    auto server = Start();  // inherits the low soft limit
    rlimit high = mine;
    high.rlim_cur = mine.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &high), 0);
    ASSERT_TRUE(server->ok());

    WsClient player(server->port(), server->Origin(), server->Ws());
    ASSERT_TRUE(player.ReadUntil("snapshot", kTimeout));
    std::vector<int> idle;
    for (int i = 0; i < 1100; ++i) {
        idle.push_back(tqserve::RawConnect(server->port()));
        ASSERT_GE(idle.back(), 0) << i;
    }
    const auto page = RawRequest(server->port(), Get(*server, server->With("/")), 10);
    EXPECT_EQ(page.status, 200) << "a page load among the idle connections, after " << page.seconds << " s";
    EXPECT_TRUE(SendApplied(player, R"({"type":"size","w":800,"h":600})", 1)) << "the player's socket went unserved";
    EXPECT_LT(Descriptors(server->pid()), 200) << "descriptors held for idle connections";
    std::ifstream limits("/proc/" + std::to_string(server->pid()) + "/limits");
    std::string text((std::istreambuf_iterator<char>(limits)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Max open files            1024 "), std::string::npos) << "the soft limit stayed at 1024:\n"
                                                                              << text;
    for (int fd : idle) close(fd);
    EXPECT_TRUE(server->Running());
}

TEST_F(ServeHostile, PagesKeysAndLogLinesStayInBounds) {
    auto server = Start();
    ASSERT_TRUE(server->ok());
    auto first = std::make_unique<WsClient>(server->port(), server->Origin(), server->Ws());
    ASSERT_TRUE(first->ReadUntil("snapshot", kTimeout));
    WsClient second(server->port(), server->Origin(), server->Ws());
    ASSERT_TRUE(second.ReadUntil("snapshot", kTimeout));
    ASSERT_TRUE(SendApplied(*first, R"({"type":"size","w":900,"h":600})", 41));

    // Key codes the page never sends are refused, with one log line for all of them.
    for (int i = 0; i < 50; ++i)
        first->Send(R"({"type":"key","phase":"down","code":"Key)" + std::to_string(i) + "\"}");
    // Page text reaches the log quoted: no line of its own, no terminal escape.
    first->Send("{\"type\":\"x\\nserve: forged\\u001b[2J\"}");
    ASSERT_TRUE(ErrSays("message dropped: unknown message type"));
    const std::string err = Err();
    std::size_t refusedKeys = 0;
    for (std::size_t at = 0; (at = err.find("is not one the game takes", at)) != std::string::npos; ++at) ++refusedKeys;
    EXPECT_EQ(refusedKeys, 1u) << err;
    EXPECT_EQ(err.find("\nserve: forged"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_NE(err.find(R"("x\x0aserve: forged\x1b"...)"), std::string::npos) << err;

    // The player leaves: the new player's first delta counts none of the last one's inputs.
    first.reset();
    ASSERT_TRUE(second.ReadUntil("\"role\":\"player\"", kTimeout));
    ASSERT_TRUE(second.Send(R"({"type":"size","w":700,"h":500})"));
    const auto delta = second.ReadUntil("\"type\":\"delta\"", kTimeout);
    ASSERT_TRUE(delta);
    EXPECT_NE(delta->find("\"ack\":0,"), std::string::npos) << *delta;
}

TEST_F(ServeHostile, OnEveryAddressItPrintsTheMachinesOwn) {
    auto server = Start({"--host", "0.0.0.0"});
    ASSERT_TRUE(server->ok()) << server->line();
    EXPECT_EQ(server->line().find("0.0.0.0"), std::string::npos) << server->line();
    EXPECT_EQ(server->token().size(), 32u);
    EXPECT_EQ(RawRequest(server->port(), Get(*server, server->With("/"))).status, 200);
}

}  // namespace
