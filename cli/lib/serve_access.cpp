/*
 * Decides from a request's target, Host, Cookie and Origin whether it may have a page or open the
 * WebSocket, and makes the token those checks compare against. The socket check runs the page
 * check first, which tests the Host name and then the token in the URL or cookie. KeptToken reuses
 * the token on disk if its file passes, else writes a new one. RateLimit stands apart and counts
 * messages against a limit per second.
 */
#include "cli/lib/serve_access.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/lib/serve_files.h"

namespace tq::serve {

namespace {

// The port is part of the match: on port 8080 "localhost:8080" passes and "localhost" alone does
// not.
bool LoopbackHost(const AccessRules& rules, std::string_view host) {
    const std::string port = ":" + std::to_string(rules.port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
        if (host == std::string(name) + port) return true;
    return false;
}

// Either place is enough: a stale token in the URL does not refuse a request whose cookie matches.
bool TokenGiven(const AccessRules& rules, const RequestFacts& r) {
    if (const auto t = QueryParameter(r.target, "token"); t && SameToken(*t, rules.token)) return true;
    if (const auto c = CookieValue(r.cookie, kTokenCookie); c && SameToken(*c, rules.token)) return true;
    return false;
}

}  // namespace

std::string NewToken() {
    std::array<unsigned char, 16> bytes{};
    std::size_t got = 0;
    // getrandom may fill less than asked, so the loop goes on from what it has.
    while (got < bytes.size()) {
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

namespace {

constexpr const char* kTokenFile = "serve_token";

bool IsToken(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The kept token, when its file is this user's alone and holds one.
std::string ReadKeptToken(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat st {};
    char text[64];
    ssize_t n = -1;
    // Checked on the open descriptor, so the file judged is the file read; any group or other
    // permission bit, as in 0640, rejects it.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0)
        n = read(fd, text, sizeof text);
    close(fd);
    if (n <= 0) return "";
    std::string_view t(text, static_cast<std::size_t>(n));
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
    return IsToken(t) ? std::string(t) : "";
}

}  // namespace

std::string KeptToken(const std::string& dataDir, std::string& error) {
    const std::string path = (std::filesystem::path(dataDir) / kTokenFile).string();
    if (std::string kept = ReadKeptToken(path); !kept.empty()) return kept;
    std::string token = NewToken();
    if (token.empty()) {
        error = "cannot make a session token (no random source)";
        return "";
    }
    // Written beside and renamed over, so the file is never seen half written or readable by others.
    const std::string fresh = path + ".new";
    // A leftover from an interrupted start would make O_EXCL fail.
    unlink(fresh.c_str());
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const std::string line = token + "\n";
    bool ok = fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close stands first in the expression so that it runs even after a failed write.
    if (fd >= 0) ok = close(fd) == 0 && ok;
    if (ok) ok = rename(fresh.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = "cannot keep the session token in " + path + ": " + std::strerror(errno);
        unlink(fresh.c_str());
        return "";
    }
    return token;
}

bool SameToken(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool PageAllowed(const AccessRules& rules, const RequestFacts& r) {
    // Without a token the Host check is all that is left, so it applies whatever rules.loopback
    // says.
    if (rules.token.empty() || rules.loopback)
        if (!LoopbackHost(rules, r.host)) return false;
    if (rules.token.empty()) return true;
    return !r.host.empty() && TokenGiven(rules, r);
}

bool SocketAllowed(const AccessRules& rules, const RequestFacts& r) {
    if (!PageAllowed(rules, r)) return false;
    return r.origin == "http://" + std::string(r.host);
}

bool TokenInUrl(const AccessRules& rules, const RequestFacts& r) {
    // SameToken finds two empty texts equal, so an unset token must be ruled out first.
    if (rules.token.empty()) return false;
    const auto t = QueryParameter(r.target, "token");
    return t && SameToken(*t, rules.token);
}

// count_ stops at perSecond_ + 1, which marks the drop as reported: with 200, message 201 sets
// firstDrop and raises count_ to 201, so message 202 does not.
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
    firstDrop = count_ == perSecond_;
    if (firstDrop) ++count_;
    return false;
}

}  // namespace tq::serve
