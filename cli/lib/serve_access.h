#pragma once
// Who may use a running `torquelle serve`. Every request must carry the session token, in its URL
// (?token=) or in the cookie the page gets with its first load: on loopback too, since any user of
// the machine can reach a loopback port. On loopback (the default) a request must also name the
// server by a loopback name in its Host header, so a web site whose name is made to resolve to
// 127.0.0.1 is still not this server. A WebSocket must also come from a page of this very server: its Origin must be
// http:// followed by the request's Host, so no page of another site can drive the game. Both
// checks are pure functions of the request's fields.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::serve {

constexpr std::string_view kTokenCookie = "torquelle_token";

struct AccessRules {
    std::uint16_t port = 0;
    std::string token;      // empty: no token asked for (loopback only)
    bool loopback = false;  // listening on a loopback address: the Host must name it so
};

struct RequestFacts {
    std::string_view target;  // "/ws?token=..."
    std::string_view host;    // the Host header
    std::string_view cookie;  // the Cookie header
    std::string_view origin;  // the Origin header (WebSocket requests)
};

// A fresh session token: 32 hex digits from the kernel's random source. Empty when that source
// fails (the server then refuses to open to a network).
std::string NewToken();

// The token of a loopback server on the save in `dataDir`: kept in its file there (readable by
// its owner only), so a page left open reconnects after the server restarts; made afresh when the
// file is missing, unreadable, not the owner's alone or not a token. Empty with the reason in
// `error` when it can be neither read nor written.
std::string KeptToken(const std::string& dataDir, std::string& error);

// Equal texts, compared in a time that depends only on their lengths.
bool SameToken(std::string_view a, std::string_view b);

// Whether the request may have a page file; false means 403.
bool PageAllowed(const AccessRules& rules, const RequestFacts& request);
// Whether the request may open the WebSocket; false means 403.
bool SocketAllowed(const AccessRules& rules, const RequestFacts& request);
// Whether the request carried the token in its URL (the page then gets it as a cookie).
bool TokenInUrl(const AccessRules& rules, const RequestFacts& request);

// At most `perSecond` messages in each second of a connection; the rest are dropped.
class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    explicit RateLimit(int perSecond = 200) : perSecond_(perSecond) {}
    // Whether a message arriving at `now` is let through. `firstDrop` is set on the first one
    // dropped in its second, so a flood makes one log line a second, not one a message.
    bool Allow(Clock::time_point now, bool& firstDrop);

private:
    int perSecond_;
    Clock::time_point windowStart_{};
    int count_ = 0;
};

}  // namespace tq::serve
