#pragma once
// The key reports of terminals that speak the progressive-enhancement keyboard protocol: every key
// as an escape sequence (CSI code[:shifted] ; modifiers[:event] u, or CSI 1 ; modifiers:event A-D
// for the arrows, CSI n ~ for the page keys) that says whether the key went down, repeats or went
// up. The terminal layer asks for them (kKeyReportFlags), reads them here, and hands presses and
// repeats to PlayController::Key and releases to PlayController::KeyUp.
#include <string>
#include <string_view>
#include <vector>

namespace tq::play {

// What `CSI > flags u` asks for: keys told apart from their legacy bytes (1), press, repeat and
// release (2), the shifted key beside the base key (4), and every key as an escape sequence (8), so
// that letters, space and Enter report their releases too.
inline constexpr int kKeyReportFlags = 1 | 2 | 4 | 8;
inline constexpr std::string_view kKeyReportQuery = "\033[?u\033[c";  // the protocol's query, then the device attributes
inline constexpr std::string_view kKeyReportPop = "\033[<u";          // back to the terminal's earlier mode

enum class KeyAction { Press, Repeat, Release };

struct KeyEvent {
    int key = 0;  // a printable character or one of play_input.h's Key values
    KeyAction action = KeyAction::Press;
    bool operator==(const KeyEvent&) const = default;
};

class KeyReportParser {
public:
    // The whole key events in what the terminal sent, in order; a sequence cut at the end waits for
    // the rest with the next call. Keys the game has no use for (function keys, a modifier alone,
    // Ctrl or Alt with a letter other than Ctrl-C) and replies to queries are dropped.
    std::vector<KeyEvent> Feed(std::string_view bytes);

private:
    std::string pending_;
};

// The terminal's replies to kKeyReportQuery: whether the device attributes' reply has come (every
// terminal answers that one), and whether the key report query was answered before it.
bool RepliedToAttributes(std::string_view reply);
bool ReportsKeys(std::string_view reply);

}  // namespace tq::play
