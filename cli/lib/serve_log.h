#pragma once
// Text a page or a client chose, made safe for the server's log: in double quotes, cut at `max`
// bytes, with quotes, backslashes, control characters and any non-ASCII byte written as \xNN, so
// nothing it holds can start a log line of its own or reach the terminal as an escape sequence.
#include <cstdio>
#include <string>
#include <string_view>

namespace tq::serve {

inline std::string Quoted(std::string_view text, std::size_t max = 80) {
    std::string out = "\"";
    for (unsigned char c : text.substr(0, max)) {
        if (c >= ' ' && c < 127 && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    out += '"';
    if (text.size() > max) out += "...";  // cut short
    return out;
}

}  // namespace tq::serve
