#pragma once
// A `torquelle serve` process and the clients that talk to it, for the tests and the benchmark:
// the binary started with its arguments (its address read from the line it prints), plain HTTP
// requests, and a WebSocket client that waits for messages with a timeout. Everything is real:
// a process, sockets on loopback, the server's own bytes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace tqserve {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class ServeProcess {
public:
    // Starts `binary serve ARGS...` with its standard error in `errFile`; waits (up to `timeout`
    // seconds) for its "serving" line. ok() says whether it came.
    ServeProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& errFile,
                 double timeout = 30) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(binary.c_str()));
            argv.push_back(const_cast<char*>("serve"));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        outFd_ = out[0];
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        std::string text;
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{outFd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(outFd_, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        line_ = text.substr(0, text.find('\n'));
        std::smatch m;
        static const std::regex re(R"(^serving http://([^/]+):(\d+)/(\?token=([0-9a-f]+))?$)");
        if (std::regex_match(line_, m, re)) {
            host_ = m[1].str();
            port_ = static_cast<unsigned short>(std::stoi(m[2].str()));
            token_ = m[4].str();
        }
    }
    ~ServeProcess() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (outFd_ >= 0) close(outFd_);
    }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    bool ok() const { return port_ != 0; }
    const std::string& line() const { return line_; }
    unsigned short port() const { return port_; }
    const std::string& token() const { return token_; }
    pid_t pid() const { return pid_; }
    // `path` with the session token the server printed: what its page's own requests carry.
    std::string With(const std::string& path) const {
        return token_.empty() ? path : path + (path.find('?') == std::string::npos ? "?" : "&") + "token=" + token_;
    }
    std::string Ws() const { return With("/ws"); }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool Running() {
        if (status_ >= 0) return false;
        int s = 0;
        if (waitpid(pid_, &s, WNOHANG) == pid_) {
            status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            return false;
        }
        return true;
    }
    // Sends a signal and waits (up to `timeout` seconds) for the exit; its status (128 + the signal
    // when it died of one), or -1 when it did not end.
    int Stop(int signal, double timeout = 30) {
        if (!Running()) return status_;
        kill(pid_, signal);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        while (std::chrono::steady_clock::now() < end) {
            if (!Running()) return status_;
            usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int status_ = -1;
    std::string line_, host_, token_;
    unsigned short port_ = 0;
};

struct HttpReply {
    int status = 0;
    std::string body;
    std::string contentType;
    std::string setCookie;
};

// One GET on loopback; `target` goes out exactly as given (no normalising of "..").
inline HttpReply HttpGet(unsigned short port, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    HttpReply r;
    try {
        net::io_context ioc;
        beast::tcp_stream stream(ioc);
        stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        http::request<http::empty_body> req{http::verb::get, target, 11};
        req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
        for (const auto& [k, v] : headers)
            if (!v.empty()) req.set(k, v);
        http::write(stream, req);
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(stream, buffer, res);
        r.status = static_cast<int>(res.result_int());
        r.body = res.body();
        r.contentType = std::string(res[http::field::content_type]);
        r.setCookie = std::string(res[http::field::set_cookie]);
    } catch (const std::exception&) {
    }
    return r;
}

// Raw connections that send bytes exactly as given, however malformed, and read the head of the
// answer. `status` 0: the server closed or reset the connection without answering; `seconds` is
// how long the answer (or the close) took.
struct RawReply {
    int status = 0;
    std::string head;
    double seconds = 0;
};

// A connected socket on loopback, or -1.
inline int RawConnect(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends all it can; stops quietly when the server stops reading.
inline void RawSend(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

inline RawReply RawReadHead(int fd, double timeout, std::chrono::steady_clock::time_point start) {
    RawReply r;
    const auto end = start + std::chrono::duration<double>(timeout);
    std::string got;
    while (got.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    r.head = got.substr(0, got.find("\r\n\r\n"));
    std::smatch m;
    static const std::regex status(R"(^HTTP/1\.[01] (\d{3}) )");
    if (std::regex_search(r.head, m, status)) r.status = std::stoi(m[1].str());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

// One request on a connection of its own.
inline RawReply RawRequest(unsigned short port, const std::string& bytes, double timeout = 30) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = RawConnect(port);
    if (fd < 0) return {};
    RawSend(fd, bytes);
    RawReply r = RawReadHead(fd, timeout, start);
    close(fd);
    return r;
}

class WsClient {
public:
    // Opens /ws (or `target`) with the given Origin and Host; status() is 101 when it opened, else
    // the HTTP status the server refused it with (0: no answer).
    WsClient(unsigned short port, const std::string& origin, const std::string& target = "/ws",
             std::string host = "") : ws_(ioc_) {
        if (host.empty()) host = "127.0.0.1:" + std::to_string(port);
        try {
            beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
            ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
                if (!origin.empty()) req.set(http::field::origin, origin);
            }));
            beast::error_code ec;
            ws_.handshake(host, target, ec);
            open_ = !ec;
        } catch (const std::exception&) {
        }
        // A refused handshake's status, asked again with a plain request (the client's handshake
        // does not hand it back).
        status_ = open_ ? 101
                        : HttpGet(port, target,
                                  {{"Host", host}, {"Connection", "Upgrade"}, {"Upgrade", "websocket"},
                                   {"Sec-WebSocket-Version", "13"}, {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                                   {"Origin", origin}})
                              .status;
    }
    int status() const { return status_; }
    bool open() const { return open_; }

    bool Send(const std::string& text) {
        beast::error_code ec;
        ws_.text(true);
        ws_.write(net::buffer(text), ec);
        return !ec;
    }

    // The next message, waiting up to `timeout` seconds; none on a timeout or a closed socket.
    std::optional<std::string> Read(double timeout) {
        if (!open_) return std::nullopt;
        if (!pending_) {
            pending_ = true;
            done_ = false;
            ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
                done_ = true;
                pending_ = false;
                error_ = ec;
            });
        }
        ioc_.restart();
        ioc_.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(timeout)));
        if (!done_) return std::nullopt;
        done_ = false;
        if (error_) {
            open_ = false;
            return std::nullopt;
        }
        std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        return text;
    }

    // Reads until a message containing `needle` arrives (up to `timeout` seconds in all).
    std::optional<std::string> ReadUntil(const std::string& needle, double timeout) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        while (std::chrono::steady_clock::now() < end) {
            const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
            auto m = Read(left);
            if (!m) {
                if (!open_) return std::nullopt;
                continue;
            }
            if (m->find(needle) != std::string::npos) return m;
        }
        return std::nullopt;
    }

private:
    net::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    int status_ = 0;
    bool open_ = false;
    bool pending_ = false, done_ = false;
    beast::error_code error_;
};

}  // namespace tqserve
