#include "cli/lib/serve_net.h"

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <thread>

#include "cli/lib/serve_access.h"
#include "cli/lib/serve_files.h"
#include "cli/lib/serve_head.h"
#include "cli/lib/serve_log.h"
#include "cli/lib/serve_message.h"

namespace tq::serve {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// A message over this closes its connection (it cannot be read without holding it whole); one
// over kMaxInputBytes but under this is dropped and the connection goes on.
constexpr std::size_t kReadCap = 64 * 1024;
// What may wait to go out to one page: a page whose oldest waiting message has waited longer, or
// whose waiting messages hold more, has stopped reading and is cut off rather than let the
// server's memory grow. The kernel's send buffer is kept small so that it hides little of that.
constexpr auto kMaxQueueWait = std::chrono::seconds(3);
constexpr std::size_t kMaxQueuedBytes = 1024 * 1024;
constexpr int kSocketSendBuffer = 32 * 1024;
// An HTTP connection waits this long for a request; once a request's first byte has come, the
// rest of its head (and any body) must come within kHeadTimeout.
constexpr auto kIdleTimeout = std::chrono::seconds(30);
constexpr auto kHeadTimeout = std::chrono::seconds(5);
constexpr std::size_t kDrainBytes = 256 * 1024;  // read and dropped after a refusal, at most
// HTTP connections open at once; at the cap a new one closes the one idle the longest (or, with
// none idle, the oldest), so a flood of idle connections never keeps a page load out.
constexpr std::size_t kMaxHttpConnections = 64;
// Pages connected at once: one player and its watchers. More are turned away (503) rather than
// let a network's clients use up the process's sockets.
constexpr std::size_t kMaxPages = 16;

// The result points into the same memory, so the message it came from must outlive it.
std::string_view Std(beast::string_view s) { return {s.data(), s.size()}; }

// A process may open as many descriptors as its hard limit allows; the common soft default (1,024)
// is lower than the connections a network's clients can open.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

class HttpSession;

struct NetServer::Impl {
    NetOptions options;
    AccessRules rules;
    // Network thread only. Declared before the io_context: sessions still held by its handlers
    // leave these when it is destroyed.
    struct HttpEntry {
        std::weak_ptr<HttpSession> session;
        bool idle = true;
        std::uint64_t idleSince = 0;  // the order in which connections went idle
    };
    std::map<std::uint64_t, HttpEntry> http;
    std::uint64_t nextHttp = 1, idleOrder = 0;
    std::size_t pageSlots = 0;  // WebSockets open or in their handshake
    // Declared before acceptor and retry, which are built on it, so that it is destroyed after
    // them.
    net::io_context ioc{1};
    std::optional<tcp::acceptor> acceptor;
    net::steady_timer retry{ioc};
    std::thread thread;
    Inbox inbox;
    // Network thread only, from here on.
    std::map<int, std::weak_ptr<class WebSocketSession>> sockets;
    // Starts at 1 because a session's id_ of 0 means its handshake has not completed.
    int nextConnection = 1;

    void Log(const std::string& line) {
        if (options.log) options.log(line);
    }
    void Accept();
    void MakeRoom();
};

// A page's WebSocket. It holds one of the kMaxPages slots from the moment its upgrade is let
// through until it is gone, so upgrades sent together cannot pass the limit.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
public:
    WebSocketSession(NetServer::Impl& server, tcp::socket&& socket)
        : server_(server), ws_(std::move(socket)), rate_(server.options.messagesPerSecond) {
        ++server_.pageSlots;
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().set_option(net::socket_base::send_buffer_size(kSocketSendBuffer), ec);
    }
    ~WebSocketSession() { --server_.pageSlots; }
    WebSocketSession(const WebSocketSession&) = delete;
    WebSocketSession& operator=(const WebSocketSession&) = delete;

    void Run(http::request<http::string_body> request) {
        // The WebSocket stream has timeouts of its own, set on the next line, and the TCP stream's
        // timer must not run alongside them.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(kReadCap);
        // HttpSession has already read the upgrade request off the socket, so it is passed in here
        // rather than read again.
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    void Send(std::shared_ptr<const std::string> text) {
        if (closed_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!queue_.empty() &&
            (now - queue_.front().queued > kMaxQueueWait || queuedBytes_ + text->size() > kMaxQueuedBytes)) {
            const double waited = std::chrono::duration<double>(now - queue_.front().queued).count();
            server_.Log("connection " + std::to_string(id_) + " reads too slowly (" + std::to_string(queue_.size()) +
                        " messages, " + std::to_string(queuedBytes_) + " bytes waiting, the oldest for " +
                        std::to_string(static_cast<int>(waited * 1000)) + " ms): closed");
            Shut();
            return;
        }
        queuedBytes_ += text->size();
        queue_.push_back({std::move(text), now});
        if (queue_.size() == 1) Write();
    }

    // Ends the connection without the WebSocket closing handshake, which would have to wait for
    // the page. Operations still pending then finish with an error, and their handlers find
    // closed_ already set.
    void Shut() {
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).close();
        Closed();
    }

private:
    struct Outgoing {
        std::shared_ptr<const std::string> text;
        std::chrono::steady_clock::time_point queued;
    };

    // Only a completed handshake gets an id and an Open event. After a failed one no handler holds
    // the session, so it is destroyed and the inbox never hears of it.
    void OnAccept(beast::error_code ec) {
        if (ec) return;
        id_ = server_.nextConnection++;
        server_.sockets[id_] = weak_from_this();
        server_.inbox.Push({NetEvent::Kind::Open, id_, {}});
        Read();
    }

    void Read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            if (ec == websocket::error::message_too_big)
                server_.Log("connection " + std::to_string(id_) + " sent a message over " + std::to_string(kReadCap) +
                            " bytes: closed");
            Closed();
            return;
        }
        std::string text = beast::buffers_to_string(buffer_.data());
        // The next read appends to this buffer, so without this the next message would arrive
        // behind the old one.
        buffer_.consume(buffer_.size());
        bool firstDrop = false;
        // A text of 5,000 bytes is lost here but its connection goes on; one of 70,000 has already
        // failed the read above.
        if (!ws_.got_text()) {
            server_.Log("connection " + std::to_string(id_) + ": binary message dropped");
        } else if (text.size() > kMaxInputBytes) {
            server_.Log("connection " + std::to_string(id_) + ": message of " + std::to_string(text.size()) +
                        " bytes dropped (limit " + std::to_string(kMaxInputBytes) + ")");
        } else if (!rate_.Allow(RateLimit::Clock::now(), firstDrop)) {
            // The log and the page are told only when Allow reports a first drop; other refused
            // messages go silently, so a flood does not cause a flood of replies.
            if (firstDrop) {
                server_.Log("connection " + std::to_string(id_) + ": over " +
                            std::to_string(server_.options.messagesPerSecond) + " messages a second, the rest dropped");
                Send(std::make_shared<const std::string>(
                    R"({"type":"error","message":"too many messages: some were dropped"})"));
            }
        } else {
            server_.inbox.Push({NetEvent::Kind::Text, id_, std::move(text)});
        }
        // The Send above can find the queue full and shut the connection, so closed_ is tested
        // before another read starts.
        if (!closed_) Read();
    }

    void Write() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(net::buffer(*queue_.front().text),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        writing_ = false;
        if (ec || closed_) {
            queue_.clear();
            queuedBytes_ = 0;
            Closed();
            return;
        }
        queuedBytes_ -= queue_.front().text->size();
        queue_.pop_front();
        if (!queue_.empty()) Write();
    }

    void Closed() {
        if (closed_) return;
        closed_ = true;
        // The message being written stays until its write completes: the socket still reads it.
        if (!writing_) {
            queue_.clear();
            queuedBytes_ = 0;
        }
        if (id_ == 0) return;
        server_.sockets.erase(id_);
        server_.inbox.Push({NetEvent::Kind::Close, id_, {}});
    }

    NetServer::Impl& server_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    RateLimit rate_;
    std::deque<Outgoing> queue_;
    std::size_t queuedBytes_ = 0;
    int id_ = 0;
    bool closed_ = false;
    bool writing_ = false;
};

// One HTTP connection: requests one after another, each head checked by its bytes (serve_head.h)
// before the parser reads it, until it upgrades to a WebSocket or closes.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(NetServer::Impl& server, tcp::socket&& socket, std::uint64_t id)
        : server_(server), stream_(std::move(socket)), id_(id) {}
    ~HttpSession() { server_.http.erase(id_); }
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void Run() { WaitForRequest(); }

    // Makes room for a newer connection.
    void Close() {
        server_.http.erase(id_);
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
    }

private:
    void SetIdle(bool idle) {
        const auto it = server_.http.find(id_);
        if (it == server_.http.end()) return;
        it->second.idle = idle;
        if (idle) it->second.idleSince = ++server_.idleOrder;
    }

    void WaitForRequest() {
        const bool idle = buffer_.size() == 0;
        SetIdle(idle);
        stream_.expires_after(idle ? kIdleTimeout : kHeadTimeout);
        ReadHead();
    }

    void ReadHead() {
        const auto data = buffer_.data();
        const HeadScan scan = ScanHead({static_cast<const char*>(data.data()), data.size()});
        switch (scan.check) {
            case HeadCheck::Complete:
                return ReadRequest();
            case HeadCheck::TargetTooLong:
                return Refuse(http::status::uri_too_long, "request target too long\n");
            case HeadCheck::TooLarge:
                return Refuse(http::status::request_header_fields_too_large, "request header too large\n");
            case HeadCheck::Incomplete:
                break;
        }
        const std::size_t room = std::min<std::size_t>(kMaxHeadBytes + 1 - buffer_.size(), 4096);
        stream_.async_read_some(buffer_.prepare(room), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->OnHeadBytes(ec, n);
        });
    }

    void OnHeadBytes(beast::error_code ec, std::size_t n) {
        if (ec) return;  // gone, timed out or closed for a newer connection
        if (buffer_.size() == 0) {  // a request's first bytes: the rest of its head within kHeadTimeout
            SetIdle(false);
            stream_.expires_after(kHeadTimeout);
        }
        buffer_.commit(n);
        ReadHead();
    }

    void ReadRequest() {
        parser_.emplace();
        parser_->header_limit(kMaxHeadBytes);
        parser_->body_limit(8 * 1024);
        stream_.expires_after(kHeadTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec == http::error::body_limit) return Refuse(http::status::payload_too_large, "request body too large\n");
        if (ec && ec.category() == http::make_error_code(http::error::bad_method).category())
            return Refuse(http::status::bad_request, "bad request\n");
        if (ec) return;
        http::request<http::string_body> req = parser_->release();
        // One Host header, as HTTP/1.1 wants: with two, each check could read another one.
        const auto hosts = req.equal_range(http::field::host);
        const auto hostCount = std::distance(hosts.first, hosts.second);
        if (hostCount > 1 || (hostCount == 0 && req.version() >= 11))
            return Refuse(http::status::bad_request, "one Host header needed\n");
        const RequestFacts facts{Std(req.target()), Std(req[http::field::host]), Std(req[http::field::cookie]),
                                 Std(req[http::field::origin])};
        if (websocket::is_upgrade(req)) {
            const std::string_view path = facts.target.substr(0, facts.target.find('?'));
            if (path != "/ws") return Reply(Plain(req, http::status::not_found, "not found\n"));
            if (!SocketAllowed(server_.rules, facts)) {
                server_.Log("WebSocket refused: origin " + Quoted(facts.origin) + ", host " + Quoted(facts.host) +
                            (server_.rules.token.empty() ? "" : " (or no token)"));
                return Reply(Plain(req, http::status::forbidden, "forbidden\n"));
            }
            if (server_.pageSlots >= kMaxPages) {
                server_.Log("WebSocket refused: already " + std::to_string(kMaxPages) + " pages connected");
                return Reply(Plain(req, http::status::service_unavailable, "too many pages\n"));
            }
            server_.http.erase(id_);
            std::make_shared<WebSocketSession>(server_, stream_.release_socket())->Run(std::move(req));
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            auto res = Plain(req, http::status::method_not_allowed, "method not allowed\n");
            res.set(http::field::allow, "GET, HEAD");
            return Reply(std::move(res));
        }
        if (!PageAllowed(server_.rules, facts)) return Reply(Plain(req, http::status::forbidden, "forbidden\n"));
        const auto file = ResolvePageFile(server_.options.webDir, facts.target);
        if (!file) return Reply(Plain(req, http::status::not_found, "not found\n"));
        http::file_body::value_type body;
        body.open(file->path.c_str(), beast::file_mode::scan, ec);
        if (ec) return Reply(Plain(req, http::status::not_found, "not found\n"));
        const auto size = body.size();
        http::response<http::file_body> res{std::piecewise_construct, std::make_tuple(std::move(body)),
                                            std::make_tuple(http::status::ok, req.version())};
        Headers(res, file->contentType);
        if (TokenInUrl(server_.rules, facts))
            res.set(http::field::set_cookie,
                    std::string(kTokenCookie) + "=" + server_.rules.token + "; Path=/; HttpOnly; SameSite=Strict");
        res.content_length(size);
        res.keep_alive(req.keep_alive());
        if (req.method() == http::verb::head) {
            http::response<http::empty_body> head{http::status::ok, req.version()};
            for (const auto& f : res) head.set(f.name_string(), f.value());
            head.keep_alive(req.keep_alive());
            return Reply(std::move(head));
        }
        Reply(std::move(res));
    }

    template <typename Message>
    static void Headers(Message& m, std::string_view contentType) {
        m.set(http::field::server, "torquelle");
        m.set(http::field::content_type, beast::string_view(contentType.data(), contentType.size()));
        // With no-store the browser keeps no copy, so a changed file shows on the next load;
        // nosniff on the next line holds it to the declared content type.
        m.set(http::field::cache_control, "no-store");
        m.set("X-Content-Type-Options", "nosniff");
    }

    static http::response<http::string_body> Plain(const http::request<http::string_body>& req, http::status status,
                                                   std::string text) {
        http::response<http::string_body> res{status, req.version()};
        Headers(res, "text/plain; charset=utf-8");
        res.keep_alive(req.keep_alive());
        res.body() = std::move(text);
        // Works out Content-Length from the body, so it must come after the body is set.
        res.prepare_payload();
        return res;
    }

    // A request refused before it could be read whole: the answer, then the connection closes
    // (what is left of the request is not read).
    void Refuse(http::status status, std::string text) {
        http::response<http::string_body> res{status, 11};
        Headers(res, "text/plain; charset=utf-8");
        res.keep_alive(false);
        res.body() = std::move(text);
        res.prepare_payload();
        SetIdle(false);
        refused_ = true;
        Reply(std::move(res));
    }

    template <typename Body>
    void Reply(http::response<Body>&& msg) {
        auto sp = std::make_shared<http::response<Body>>(std::move(msg));
        reply_ = sp;
        stream_.expires_after(kIdleTimeout);
        http::async_write(stream_, *sp, [self = shared_from_this(), close = sp->need_eof()](beast::error_code ec, std::size_t) {
            self->OnWrite(close, ec);
        });
    }

    void OnWrite(bool close, beast::error_code ec) {
        reply_.reset();
        if (ec) return;
        if (close) {
            stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
            if (refused_) {
                stream_.expires_after(std::chrono::seconds(1));
                Drain(kDrainBytes);
            }
            return;
        }
        WaitForRequest();
    }

    // After a refusal the rest of the request is read and thrown away for a moment before the
    // socket closes: closed with bytes unread, it would be reset, and the client could lose the
    // answer that says why.
    void Drain(std::size_t left) {
        stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this(), left](beast::error_code ec, std::size_t n) {
            if (!ec && n < left) self->Drain(left - n);
        });
    }

    NetServer::Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<void> reply_;
    std::uint64_t id_;
    bool refused_ = false;
    std::array<char, 4096> scratch_{};
};

void NetServer::Impl::MakeRoom() {
    while (http.size() >= kMaxHttpConnections) {
        auto victim = http.begin();  // the oldest, when none is idle
        for (auto it = http.begin(); it != http.end(); ++it)
            if (it->second.idle && (!victim->second.idle || it->second.idleSince < victim->second.idleSince))
                victim = it;
        if (auto session = victim->second.session.lock()) session->Close();
        else http.erase(victim);
    }
}

void NetServer::Impl::Accept() {
    acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted) return;
        if (!ec) {
            // Small messages go out at once, not held back for the page's delayed acknowledgement.
            beast::error_code option;
            socket.set_option(tcp::no_delay(true), option);
            MakeRoom();
            const std::uint64_t id = nextHttp++;
            auto session = std::make_shared<HttpSession>(*this, std::move(socket), id);
            http[id].session = session;
            http[id].idleSince = ++idleOrder;
            session->Run();
            Accept();
            return;
        }
        // Out of sockets or the like: try again in a moment rather than spin.
        Log("cannot accept a connection: " + ec.message());
        retry.expires_after(std::chrono::milliseconds(100));
        retry.async_wait([this](beast::error_code wait) {
            if (!wait) Accept();
        });
    });
}

NetServer::NetServer(NetOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

// The network thread works on *impl_, so it must be joined before impl_ goes; destroying a
// std::thread that is still joinable would also end the process.
NetServer::~NetServer() { Stop(); }

bool NetServer::Start(std::string& error) {
    Impl& s = *impl_;
    beast::error_code ec;
    const auto address = net::ip::make_address(s.options.address, ec);
    if (ec) {
        error = "\"" + s.options.address + "\" is not an IP address to listen on";
        return false;
    }
    s.acceptor.emplace(s.ioc);
    const tcp::endpoint endpoint(address, s.options.port);
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec) s.acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + s.options.address + ":" + std::to_string(s.options.port) + ": " + ec.message();
        s.acceptor.reset();
        return false;
    }
    s.rules.port = s.acceptor->local_endpoint().port();
    s.rules.token = s.options.token;
    s.rules.loopback = address.is_loopback();
    RaiseDescriptorLimit();
    s.Accept();
    s.thread = std::thread([&s] { s.ioc.run(); });
    return true;
}

std::uint16_t NetServer::port() const { return impl_->rules.port; }

Inbox& NetServer::inbox() { return impl_->inbox; }

void NetServer::Send(int connection, std::shared_ptr<const std::string> text) {
    Impl& s = *impl_;
    // The lookup happens when the posted work runs, so a connection that closed in the meantime is
    // simply not found and the text is dropped.
    net::post(s.ioc, [&s, connection, text = std::move(text)]() mutable {
        const auto it = s.sockets.find(connection);
        if (it == s.sockets.end()) return;
        if (auto socket = it->second.lock()) socket->Send(std::move(text));
    });
}

// Does nothing if the server never started or has already stopped. It must not be called from the
// network thread, and so not from the log callback, because a thread cannot join itself.
void NetServer::Stop() {
    Impl& s = *impl_;
    if (!s.thread.joinable()) return;
    net::post(s.ioc, [&s] {
        beast::error_code ec;
        if (s.acceptor) s.acceptor->close(ec);
        s.retry.cancel();
        // Shut removes its session from sockets, which would invalidate the loop's iterator, so
        // the loop walks a copy.
        for (auto& [id, weak] : std::map(s.sockets))
            if (auto socket = weak.lock()) socket->Shut();
        // Makes run return without waiting for the handlers of the operations just cut off. Those
        // still queued are destroyed with ioc, which frees the sessions they hold.
        s.ioc.stop();
    });
    s.thread.join();
}

}  // namespace tq::serve
