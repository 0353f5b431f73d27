/*
 * Runs an HTTP and WebSocket server on a single network thread. Each accepted socket starts in an
 * HttpSession, which answers file requests one after another; an upgrade to /ws that passes the
 * checks moves the socket into a WebSocketSession. That session pushes its events into the inbox,
 * while outgoing texts are posted onto the network thread by NetServer::Send. While that thread
 * runs, the sessions and the socket map are used on it alone, so they need no lock. A session
 * lives as long as a pending handler holds its shared pointer.
 */
#include "cli/lib/serve_net.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <map>
#include <optional>
#include <thread>

#include "cli/lib/serve_access.h"
#include "cli/lib/serve_files.h"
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
// Messages waiting to go out to one page: at 60 a second, a few seconds' worth. A page that
// reads no more than that is cut off rather than let the server's memory grow.
constexpr std::size_t kMaxBacklog = 240;
// Set afresh before each request is read, so it also limits how long a kept-alive connection may
// sit idle.
constexpr auto kHttpTimeout = std::chrono::seconds(30);
// Pages connected at once: one player and its watchers. More are turned away (503) rather than
// let a network's clients use up the process's sockets.
constexpr std::size_t kMaxPages = 16;

// The result points into the same memory, so the message it came from must outlive it.
std::string_view Std(beast::string_view s) { return {s.data(), s.size()}; }

// Makes header text from a client fit for one log line: at most 80 bytes are kept, and control or
// non-ASCII bytes, line breaks among them, become '?'.
std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 80)) out += (c >= ' ' && c < 127) ? c : '?';
    return out;
}

}  // namespace

struct NetServer::Impl {
    NetOptions options;
    AccessRules rules;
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
};

// One page's connection after the upgrade. The server's map holds it only weakly; the self
// captured by a pending read or write keeps it alive. At most one read and one write are under way
// at a time, because OnRead starts the next read and OnWrite the next write.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
public:
    WebSocketSession(NetServer::Impl& server, tcp::socket&& socket)
        : server_(server), ws_(std::move(socket)), rate_(server.options.messagesPerSecond) {}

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
        // The count includes the message being written. With 240 queued, one more closes the
        // connection.
        if (queue_.size() >= kMaxBacklog) {
            server_.Log("connection " + std::to_string(id_) + " reads too slowly: closed");
            Shut();
            return;
        }
        queue_.push_back(std::move(text));
        // A queue of one means no write was under way, so it must be started here; with more,
        // OnWrite gets to this text in its turn.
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

    // The write reads the string in place, so it stays at the front of the queue until OnWrite
    // removes it.
    void Write() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(net::buffer(*queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        writing_ = false;
        // If the connection was closed during the write, Closed left the queue alone; the write is
        // over now, so it can be freed here.
        if (ec || closed_) {
            queue_.clear();
            Closed();
            return;
        }
        queue_.pop_front();
        if (!queue_.empty()) Write();
    }

    // A read error, a write error and Shut can all lead here for one connection. The flag lets
    // only the first through, so an Open is matched by a single Close.
    void Closed() {
        if (closed_) return;
        closed_ = true;
        // The message being written stays until its write completes: the socket still reads it.
        if (!writing_) queue_.clear();
        if (id_ == 0) return;
        server_.sockets.erase(id_);
        server_.inbox.Push({NetEvent::Kind::Close, id_, {}});
    }

    NetServer::Impl& server_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    RateLimit rate_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    int id_ = 0;
    bool closed_ = false;
    bool writing_ = false;
};

namespace {

// One HTTP connection, served in a loop: Read, OnRead, Reply, OnWrite, then Read again while it is
// kept alive. A handler that returns without starting another operation drops the last reference,
// which destroys the session and closes its socket.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(NetServer::Impl& server, tcp::socket&& socket) : server_(server), stream_(std::move(socket)) {}

    void Run() { Read(); }

private:
    void Read() {
        // A parser handles a single message, so each request gets a new one. The buffer is kept,
        // since it may already hold the start of the next request.
        parser_.emplace();
        // A header or body over its limit fails the read, and OnRead then drops the connection
        // without a reply.
        parser_->header_limit(8 * 1024);
        parser_->body_limit(8 * 1024);
        stream_.expires_after(kHttpTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream) {
            stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
            return;
        }
        if (ec) return;
        http::request<http::string_body> req = parser_->release();
        // These are views into req, so they hold only until req is moved or destroyed. A header
        // that was not sent gives an empty view.
        const RequestFacts facts{Std(req.target()), Std(req[http::field::host]), Std(req[http::field::cookie]),
                                 Std(req[http::field::origin])};
        // An upgrade is itself a GET, so it has to be picked out before the file handling below.
        // The refusals inside go out through stream_, so they must come before its socket is
        // released.
        if (websocket::is_upgrade(req)) {
            const std::string_view path = facts.target.substr(0, facts.target.find('?'));
            if (path != "/ws") return Reply(Plain(req, http::status::not_found, "not found\n"));
            if (!SocketAllowed(server_.rules, facts)) {
                server_.Log("WebSocket refused: origin \"" + Printable(facts.origin) + "\", host \"" +
                            Printable(facts.host) + "\"" + (server_.rules.token.empty() ? "" : " (or no token)"));
                return Reply(Plain(req, http::status::forbidden, "forbidden\n"));
            }
            if (server_.sockets.size() >= kMaxPages) {
                server_.Log("WebSocket refused: already " + std::to_string(kMaxPages) + " pages connected");
                return Reply(Plain(req, http::status::service_unavailable, "too many pages\n"));
            }
            // The socket leaves stream_ here. This session starts nothing further and ends with
            // the current handler.
            std::make_shared<WebSocketSession>(server_, stream_.release_socket())->Run(std::move(req));
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head)
            return Reply(Plain(req, http::status::method_not_allowed, "method not allowed\n"));
        // Checked before the file is looked up, so a refused client gets 403 whether or not the
        // file exists.
        if (!PageAllowed(server_.rules, facts)) return Reply(Plain(req, http::status::forbidden, "forbidden\n"));
        const auto file = ResolvePageFile(server_.options.webDir, facts.target);
        if (!file) return Reply(Plain(req, http::status::not_found, "not found\n"));
        http::file_body::value_type body;
        body.open(file->path.c_str(), beast::file_mode::scan, ec);
        if (ec) return Reply(Plain(req, http::status::not_found, "not found\n"));
        // Read now, because the body is moved into the response below.
        const auto size = body.size();
        // An open file body can only be moved, so the response is built in place: the first tuple
        // makes the body, the second the status and version.
        http::response<http::file_body> res{std::piecewise_construct, std::make_tuple(std::move(body)),
                                            std::make_tuple(http::status::ok, req.version())};
        Headers(res, file->contentType);
        // The cookie has no expiry and so lasts for the browser session. HttpOnly keeps page
        // scripts from reading it, and SameSite=Strict keeps the browser from sending it with
        // requests that other sites start.
        if (TokenInUrl(server_.rules, facts))
            res.set(http::field::set_cookie,
                    std::string(kTokenCookie) + "=" + server_.rules.token + "; Path=/; HttpOnly; SameSite=Strict");
        res.content_length(size);
        res.keep_alive(req.keep_alive());
        // HEAD gets the same fields as GET, Content-Length included, but no body. They are copied
        // one by one because the two responses are different types.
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

    // The message must stay in place until the write completes, and its type varies with Body. A
    // shared_ptr<void> can hold any of them and still destroys it as the right type.
    template <typename Body>
    void Reply(http::response<Body>&& msg) {
        auto sp = std::make_shared<http::response<Body>>(std::move(msg));
        reply_ = sp;
        http::async_write(stream_, *sp, [self = shared_from_this(), close = sp->need_eof()](beast::error_code ec, std::size_t) {
            self->OnWrite(close, ec);
        });
    }

    // close is true when the end of the reply has to be shown by ending the connection, as when
    // the client did not ask to keep it alive.
    void OnWrite(bool close, beast::error_code ec) {
        reply_.reset();
        if (ec) return;
        if (close) {
            stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
            return;
        }
        Read();
    }

    NetServer::Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<void> reply_;
};

}  // namespace

// Keeps one accept waiting and renews it after each connection, or after a pause of 100 ms when
// accepting fails.
void NetServer::Impl::Accept() {
    acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
        // Stop closes the acceptor, which ends the waiting accept with this error; returning
        // without a new one ends the loop.
        if (ec == net::error::operation_aborted) return;
        if (!ec) {
            std::make_shared<HttpSession>(*this, std::move(socket))->Run();
            Accept();
            return;
        }
        // Out of sockets or the like: try again in a moment rather than spin.
        Log("cannot accept a connection: " + ec.message());
        retry.expires_after(std::chrono::milliseconds(100));
        retry.async_wait([this](beast::error_code wait) {
            // Stop cancels the timer, which arrives here as an error, so no accept is started on a
            // closed acceptor.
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
    // Has to be set before bind to take effect. Each of these steps runs only if those before it
    // succeeded, so ec keeps the first failure.
    if (!ec) s.acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + s.options.address + ":" + std::to_string(s.options.port) + ": " + ec.message();
        s.acceptor.reset();
        return false;
    }
    // With port 0 the system picks a free one, so the real number is read back. It is stored
    // before the thread starts, because port() and the access rules use it.
    s.rules.port = s.acceptor->local_endpoint().port();
    s.rules.token = s.options.token;
    // Must come before run, which returns at once when it has nothing to wait for.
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
