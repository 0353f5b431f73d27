#pragma once
// The head of an HTTP request (request line and header lines, up to the empty line) as it arrives,
// checked by its bytes before any parser sees it: the server holds at most kMaxHeadBytes of a
// request it has not yet answered, however the header lines are made (many empty ones included).
#include <cstddef>
#include <string_view>

namespace tq::serve {

constexpr std::size_t kMaxHeadBytes = 8 * 1024;  // request line, header lines and the empty line
constexpr std::size_t kMaxHeadLines = 100;       // header lines, the request line not counted
constexpr std::size_t kMaxRequestLine = 4 * 1024;

enum class HeadCheck {
    Incomplete,     // no end yet, and within the limits: read on
    Complete,       // `length` bytes make the head, its empty line included
    TargetTooLong,  // the request line is over kMaxRequestLine (414)
    TooLarge,       // over kMaxHeadBytes or kMaxHeadLines (431)
};

struct HeadScan {
    HeadCheck check = HeadCheck::Incomplete;
    std::size_t length = 0;
};

// Checks the bytes received so far of a request's head.
HeadScan ScanHead(std::string_view bytes);

}  // namespace tq::serve
