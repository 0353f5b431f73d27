#pragma once
// The page's files as `torquelle serve` hands them out: only regular files inside the page folder,
// of a few known kinds. A request path is decoded once, any ".." step is refused outright, and the
// file it names is resolved through every symlink and must still lie inside the folder.
#include <optional>
#include <string>
#include <string_view>

namespace tq::serve {

// The page folder: ../share/torquelle/web next to the running binary, else builtInDir. Empty when
// neither is a folder.
std::string DefaultWebDir(const std::string& builtInDir);

struct PageFile {
    std::string path;         // the file, resolved
    std::string contentType;  // from the short table of kinds served
};

// The file a request target ("/", "/app.js?v=2", "/vendor/three.min.js") names inside `root` (a
// folder); "/" and any path ending in "/" name its index.html. None when the target is not a
// clean path (bad percent encoding, a NUL, a backslash, a ".." step), names nothing, leaves the
// folder through a symlink, or is of a kind not served.
std::optional<PageFile> ResolvePageFile(const std::string& root, std::string_view target);

// The content type of a file name's kind, or empty when the kind is not served.
std::string ContentTypeOf(std::string_view name);

// The value of a query parameter of a request target ("/ws?token=ab" -> "ab"); none when absent.
std::optional<std::string> QueryParameter(std::string_view target, std::string_view name);

// A cookie's value from a Cookie header; none when absent.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

}  // namespace tq::serve
