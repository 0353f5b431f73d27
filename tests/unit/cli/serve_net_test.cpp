// The web server's network side in this process, with the test in the game's place: the options
// of the sockets it accepts, read back with getsockopt, and what it does with a page that stops
// reading while the game goes on sending. Real sockets on loopback.
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "cli/lib/serve_net.h"
#include "tests/serve/serve_client.h"

namespace {

namespace fs = std::filesystem;
using namespace tq::serve;

class ServeNet : public ::testing::Test {
protected:
    void SetUp() override {
        web_ = fs::temp_directory_path() / ("tq_serve_net_" + std::to_string(getpid()));
        fs::create_directories(web_);
        std::ofstream(web_ / "index.html") << "<p>page</p>";
        NetOptions options;
        options.port = 0;
        options.webDir = web_.string();
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            log_ += line + "\n";
        };
        server_ = std::make_unique<NetServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(error)) << error;
        origin_ = "http://127.0.0.1:" + std::to_string(server_->port());
    }
    void TearDown() override {
        server_.reset();
        fs::remove_all(web_);
    }
    std::string Log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    bool LogSays(const std::string& text, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return false;
    }
    // The connection number of the next page to open.
    int Opened() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            for (const NetEvent& e : server_->inbox().Drain())
                if (e.kind == NetEvent::Kind::Open) return e.connection;
            usleep(10000);
        }
        return 0;
    }

    fs::path web_;
    std::unique_ptr<NetServer> server_;
    std::string origin_;
    std::mutex mutex_;
    std::string log_;
};

// The server's end of every connection it accepted: sockets of this process bound to its port
// with a peer.
std::vector<int> AcceptedSockets(unsigned short port) {
    std::vector<int> out;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in self{}, peer{};
        socklen_t a = sizeof self, b = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &a) != 0 || self.sin_family != AF_INET) continue;
        if (ntohs(self.sin_port) != port || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &b) != 0) continue;
        out.push_back(fd);
    }
    return out;
}

TEST_F(ServeNet, EveryAcceptedSocketSendsWithoutDelay) {
    tqserve::WsClient page(server_->port(), origin_);
    ASSERT_TRUE(page.open());
    const int http = tqserve::RawConnect(server_->port());
    ASSERT_GE(http, 0);
    std::vector<int> accepted;
    for (int i = 0; i < 500 && accepted.size() < 2; ++i) {
        usleep(10000);
        accepted = AcceptedSockets(server_->port());
    }
    ASSERT_EQ(accepted.size(), 2u) << "the page's WebSocket and the plain HTTP connection";
    for (int fd : accepted) {
        int on = 0;
        socklen_t size = sizeof on;
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
        EXPECT_EQ(on, 1) << "a small message would wait for the page's delayed acknowledgement";
    }
    close(http);
}

// A page that stops reading is cut off once what waits for it is too big or too old, long before
// the kernel's buffers and a count of messages would notice.
TEST_F(ServeNet, APageThatStopsReadingIsCutOffByBytesAndByAge) {
    tqserve::WsClient big(server_->port(), origin_);  // never reads
    ASSERT_TRUE(big.open());
    const int bigId = Opened();
    ASSERT_NE(bigId, 0);
    const auto chunk = std::make_shared<const std::string>(64 * 1024, 'x');
    for (int i = 0; i < 40; ++i) server_->Send(bigId, chunk);
    EXPECT_TRUE(LogSays("connection " + std::to_string(bigId) + " reads too slowly", 10)) << Log();

    tqserve::WsClient slow(server_->port(), origin_);  // never reads either
    ASSERT_TRUE(slow.open());
    const int slowId = Opened();
    ASSERT_NE(slowId, 0);
    // The kernel's buffers filled once; after that a message a frame, far under the byte bound.
    const auto fill = std::make_shared<const std::string>(100 * 1024, 'y');
    for (int i = 0; i < 4; ++i) server_->Send(slowId, fill);
    const auto small = std::make_shared<const std::string>(100, 'z');
    const std::string cut = "connection " + std::to_string(slowId) + " reads too slowly";
    for (int i = 0; i < 60 * 10 && Log().find(cut) == std::string::npos; ++i) {
        server_->Send(slowId, small);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_NE(Log().find(cut), std::string::npos) << Log();
}

}  // namespace
