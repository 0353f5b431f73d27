// The web server's hand-over between its network thread and the game's thread: pages' messages go
// into the inbox that the game's thread drains, and the game's messages go out through Send, from
// the game's thread and from another at once. Built and run under the thread sanitizer: any
// unsynchronised access between the threads fails the run. Real sockets on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "cli/lib/serve_net.h"
#include "tests/serve/serve_client.h"

namespace {

namespace fs = std::filesystem;
using namespace tq::serve;

TEST(ServeHandOver, MessagesCrossBothWaysInOrder) {
    const fs::path web = fs::temp_directory_path() / ("tq_serve_tsan_" + std::to_string(getpid()));
    fs::create_directories(web);
    std::ofstream(web / "index.html") << "<p>page</p>";
    std::atomic<int> logged{0};
    NetOptions options;
    options.port = 0;
    options.webDir = web.string();
    options.messagesPerSecond = 100000;
    options.log = [&](const std::string&) { logged.fetch_add(1); };
    NetServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const unsigned short port = server.port();
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);

    constexpr int kPages = 4, kUp = 200, kDown = 100;  // 200 messages to a page: under its backlog limit
    std::atomic<int> pagesDone{0};
    std::vector<int> received(kPages, 0);
    std::vector<bool> inOrder(kPages, true);
    std::vector<std::thread> pages;
    for (int i = 0; i < kPages; ++i)
        pages.emplace_back([&, i] {
            tqserve::WsClient ws(port, origin);
            if (!ws.open()) return;
            for (int n = 0; n < kUp; ++n) ws.Send("page " + std::to_string(i) + " " + std::to_string(n));
            // Every message sent to every page, from either sender, each sender's in its order.
            std::map<std::string, int> next;
            while (received[i] < 2 * kDown) {
                const auto m = ws.Read(10);
                if (!m) break;
                const std::string sender = m->substr(0, m->find(' '));
                const int n = std::stoi(m->substr(m->find(' ') + 1));
                if (n != next[sender]) inOrder[i] = false;
                next[sender] = n + 1;
                ++received[i];
            }
            pagesDone.fetch_add(1);
        });

    // The game's thread: drains the inbox, and answers every page once a "frame" while another
    // thread sends as well.
    std::vector<int> connections;
    std::map<int, int> nextFromPage;
    int texts = 0;
    bool textsInOrder = true;
    std::atomic<bool> stopOther{false};
    std::vector<int> shared;  // connections the other sender may use, handed over under a lock
    std::mutex sharedMutex;
    std::thread other([&] {
        int n = 0;
        while (!stopOther.load() && n < kDown) {
            std::vector<int> to;
            {
                std::lock_guard<std::mutex> lock(sharedMutex);
                to = shared;
            }
            if (to.size() < kPages) {
                std::this_thread::yield();
                continue;
            }
            auto text = std::make_shared<const std::string>("other " + std::to_string(n++));
            for (int c : to) server.Send(c, text);
        }
    });
    int sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Until every page is done and every text it sent has come through (the last ones may still be
    // on their way from the network thread when a page is done).
    while ((pagesDone.load() < kPages || texts < kPages * kUp) && std::chrono::steady_clock::now() < end) {
        for (NetEvent& e : server.inbox().Drain()) {
            if (e.kind == NetEvent::Kind::Open) {
                connections.push_back(e.connection);
                std::lock_guard<std::mutex> lock(sharedMutex);
                shared = connections;
            } else if (e.kind == NetEvent::Kind::Text) {
                const int n = std::stoi(e.text.substr(e.text.rfind(' ') + 1));
                if (n != nextFromPage[e.connection]) textsInOrder = false;
                nextFromPage[e.connection] = n + 1;
                ++texts;
            }
        }
        if (connections.size() == kPages && sent < kDown) {
            auto text = std::make_shared<const std::string>("game " + std::to_string(sent++));
            for (int c : connections) server.Send(c, text);
        }
        server.inbox().WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
    }
    stopOther = true;
    other.join();
    for (auto& t : pages) t.join();
    server.Stop();
    fs::remove_all(web);

    EXPECT_EQ(texts, kPages * kUp);
    EXPECT_TRUE(textsInOrder);
    for (int i = 0; i < kPages; ++i) {
        EXPECT_EQ(received[i], 2 * kDown) << "page " << i;
        EXPECT_TRUE(inOrder[i]) << "page " << i;
    }
    EXPECT_EQ(logged.load(), 0);
}

}  // namespace
