/*
 * Turns request text into something the server can use: a target into a file within the page
 * folder and its content type, or a query or cookie header into one value. A target passes through
 * in a fixed order: cut at the query, decoded once, checked step by step, resolved on disk, then
 * compared with the folder and the table of types. The functions share no state, and a refusal at
 * any stage is an empty result with no reason given.
 */
#include "cli/lib/serve_files.h"

#include <array>
#include <filesystem>
#include <utility>

namespace tq::serve {

namespace fs = std::filesystem;

namespace {

bool IsDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes a path; none on a bad escape or a NUL.
std::optional<std::string> Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // Two digits must follow the sign: "%4" at the end of the text is refused, "%41" gives
            // "A".
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            // The decoded character is not looked at again, so "%252e" becomes the text "%2e" and
            // not a dot.
            i += 2;
        }
        // Catches a raw NUL as well as "%00"; a system call would take the path to end there.
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

}  // namespace

std::string DefaultWebDir(const std::string& builtInDir) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For a binary at /opt/t/bin/torquelle this names /opt/t/share/torquelle/web.
        const auto shipped = exe.parent_path() / ".." / "share" / "torquelle" / "web";
        if (IsDir(shipped)) return fs::weakly_canonical(shipped, ec).string();
    }
    if (!builtInDir.empty() && IsDir(builtInDir)) return builtInDir;
    return "";
}

std::string ContentTypeOf(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
    }};
    // The name must be longer than the ending, so a file called just ".js" has no type. The
    // comparison is case-sensitive.
    for (const auto& [ext, type] : kTypes)
        if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return std::string(type);
    return "";
}

std::optional<PageFile> ResolvePageFile(const std::string& root, std::string_view target) {
    // The cut comes before decoding, so an encoded "%3F" stays part of the file name.
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (path.empty() || path.front() != '/') return std::nullopt;
    auto decoded = Decode(path);
    if (!decoded || decoded->find('\\') != std::string::npos) return std::nullopt;
    // The leading slash has to go: joining an absolute path to the base below would replace the
    // base.
    std::string rel = decoded->substr(1);
    // Every step must be a plain name: no "..", no "." and no empty step in the middle.
    for (std::size_t start = 0; start <= rel.size();) {
        const std::size_t end = std::min(rel.find('/', start), rel.size());
        const std::string_view step = std::string_view(rel).substr(start, end - start);
        const bool last = end == rel.size();
        // Checked on the decoded text, so "%2e%2e" is caught too. "a//b" is refused for its empty
        // middle step, while "a/" passes because its empty step is the last.
        if (step == ".." || step == "." || (step.empty() && !last)) return std::nullopt;
        start = end + 1;
    }
    if (rel.empty() || rel.back() == '/') rel += "index.html";

    std::error_code ec;
    const fs::path base = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    // Resolving needs the file to exist, so a missing one ends as an error here.
    const fs::path file = fs::canonical(base / rel, ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    // Inside the folder once every symlink is followed.
    const std::string b = base.string(), f = file.string();
    // The slash after the prefix matters: with the folder /srv/web, the file /srv/web2/a.js shares
    // the prefix but has "2" in that place.
    if (f.size() <= b.size() || f.compare(0, b.size(), b) != 0 || f[b.size()] != '/') return std::nullopt;
    // The type comes from the resolved name, so a link a.js that leads to notes.txt is refused.
    std::string type = ContentTypeOf(file.filename().string());
    if (type.empty()) return std::nullopt;
    return PageFile{f, std::move(type)};
}

std::optional<std::string> QueryParameter(std::string_view target, std::string_view name) {
    const std::size_t q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view rest = target.substr(q + 1);
    rest = rest.substr(0, rest.find('#'));
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // The first match wins and its value is returned as written, without percent-decoding. A
        // bare name with no "=" counts as present with an empty value.
        if (pair.substr(0, eq) == name) return std::string(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return std::nullopt;
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t semi = header.find(';');
        std::string_view pair = header.substr(0, semi);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        const std::size_t eq = pair.find('=');
        // Only the first "=" splits, so "a=b=c" gives "b=c" for "a"; a piece without one is
        // skipped.
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
        if (semi == std::string_view::npos) break;
        header = header.substr(semi + 1);
    }
    return std::nullopt;
}

}  // namespace tq::serve
