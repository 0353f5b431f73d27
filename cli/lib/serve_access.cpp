/*
 * Answers from a request's fields alone whether it may have a page or a WebSocket. An empty token
 * in the rules selects the loopback check of the Host header, a non-empty one the token check, and
 * the socket check adds the Origin on top of the page check. Only the message limiter keeps state
 * between calls.
 */
#include "cli/lib/serve_access.h"

#include <sys/random.h>

#include <array>
#include <cstdio>

#include "cli/lib/serve_files.h"

namespace tq::serve {

namespace {

bool LoopbackHost(const AccessRules& rules, std::string_view host) {
    const std::string port = ":" + std::to_string(rules.port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
        if (host == std::string(name) + port) return true;
    return false;
}

bool TokenGiven(const AccessRules& rules, const RequestFacts& r) {
    if (const auto t = QueryParameter(r.target, "token"); t && SameToken(*t, rules.token)) return true;
    if (const auto c = CookieValue(r.cookie, kTokenCookie); c && SameToken(*c, rules.token)) return true;
    return false;
}

}  // namespace

std::string NewToken() {
    std::array<unsigned char, 16> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // The call may give fewer bytes than asked, so each round fills in from where the last one
        // stopped.
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n <= 0) return "";
        got += static_cast<std::size_t>(n);
    }
    std::string out;
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
    }
    return out;
}

bool SameToken(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered without an early exit, so the time taken does not tell where the
    // first wrong character is.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool PageAllowed(const AccessRules& rules, const RequestFacts& r) {
    if (rules.token.empty()) return LoopbackHost(rules, r.host);
    return !r.host.empty() && TokenGiven(rules, r);
}

bool SocketAllowed(const AccessRules& rules, const RequestFacts& r) {
    if (!PageAllowed(rules, r)) return false;
    // PageAllowed has already refused an empty Host, so a request with no Origin cannot match
    // here.
    return r.origin == "http://" + std::string(r.host);
}

bool TokenInUrl(const AccessRules& rules, const RequestFacts& r) {
    if (rules.token.empty()) return false;
    const auto t = QueryParameter(r.target, "token");
    return t && SameToken(*t, rules.token);
}

bool RateLimit::Allow(Clock::time_point now, bool& firstDrop) {
    firstDrop = false;
    if (now - windowStart_ >= std::chrono::seconds(1)) {
        windowStart_ = now;
        count_ = 0;
    }
    if (count_ < perSecond_) {
        ++count_;
        return true;
    }
    // The first drop pushes the count one past the limit: with 200 a second, message 201 reports
    // itself and message 202 finds 201 and stays quiet.
    firstDrop = count_ == perSecond_;
    if (firstDrop) ++count_;
    return false;
}

}  // namespace tq::serve
