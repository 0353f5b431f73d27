/*
 * Looks for the end of an HTTP request head in the bytes gathered so far, and tells whether it is
 * whole, needs more bytes or passes a limit.
 */
#include "cli/lib/serve_head.h"

namespace tq::serve {

HeadScan ScanHead(std::string_view bytes) {
    const std::size_t requestEnd = bytes.find('\n');
    if (requestEnd == std::string_view::npos)
        return {bytes.size() > kMaxRequestLine ? HeadCheck::TargetTooLong : HeadCheck::Incomplete, 0};
    if (requestEnd + 1 > kMaxRequestLine + 2) return {HeadCheck::TargetTooLong, 0};
    std::size_t lines = 0;
    for (std::size_t at = requestEnd + 1; at < bytes.size() && at < kMaxHeadBytes;) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos || end >= kMaxHeadBytes) break;
        const std::string_view line = bytes.substr(at, end - at);
        // The second value is the head's length with its blank line: "GET / HTTP/1.1\r\n\r\n"
        // gives 18.
        if (line.empty() || line == "\r") return {HeadCheck::Complete, end + 1};
        if (++lines > kMaxHeadLines) return {HeadCheck::TooLarge, 0};
        at = end + 1;
    }
    return {bytes.size() >= kMaxHeadBytes ? HeadCheck::TooLarge : HeadCheck::Incomplete, 0};
}

}  // namespace tq::serve
