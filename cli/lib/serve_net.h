#pragma once
// The network side of `torquelle serve`: HTTP for the page's files and the WebSocket at /ws, on a
// thread of its own. It never touches the game: what the pages send goes into the inbox, which
// the game's thread drains once a frame, and what the game sends is handed over with Send, which
// any thread may call. The access rules (serve_access.h) and the size and rate limits on the
// pages' messages are kept here, before anything reaches the game.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tq::serve {

// A page opened its WebSocket, sent a text message on it, or went away.
struct NetEvent {
    enum class Kind { Open, Text, Close };
    Kind kind = Kind::Text;
    int connection = 0;
    std::string text;
};

// The hand-over from the network thread to the game's thread.
class Inbox {
public:
    void Push(NetEvent e) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(e));
        }
        arrived_.notify_one();
    }
    // Everything that arrived since the last call, in order.
    std::vector<NetEvent> Drain() {
        std::vector<NetEvent> out;
        std::lock_guard<std::mutex> lock(mutex_);
        out.swap(events_);
        return out;
    }
    // Waits until something has arrived or the deadline has come; true when something has.
    template <typename TimePoint>
    bool WaitUntil(TimePoint deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_until(lock, deadline, [&] { return !events_.empty(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<NetEvent> events_;
};

struct NetOptions {
    std::string address = "127.0.0.1";  // an IP address to listen on
    std::uint16_t port = 8080;           // 0: a free one
    std::string webDir;                  // the page folder
    std::string token;                   // empty: loopback only, no token
    int messagesPerSecond = 200;         // per connection; the rest are dropped
    // One line about what the server refused or dropped; called on the network thread.
    std::function<void(const std::string&)> log;
};

class NetServer {
public:
    explicit NetServer(NetOptions options);
    ~NetServer();  // stops
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    // Listens and starts the network thread. False with the reason in `error`.
    bool Start(std::string& error);
    // The port listened on (after Start).
    std::uint16_t port() const;
    Inbox& inbox();
    // Sends a text message on a connection, after those sent before; nothing when it has gone.
    // Any thread.
    void Send(int connection, std::shared_ptr<const std::string> text);
    // Closes every connection and stops the thread.
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tq::serve
