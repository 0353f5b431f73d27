/*
 * Decodes the bytes a terminal sends into key events and inspects its replies to the key report
 * query. Feed appends each chunk to pending_, consumes whole sequences from the front and leaves a
 * cut one for the next call, so one parser must see the stream in order. A CSI sequence is split
 * at ';' by Fields and at ':' by Numbers; then the final byte or CodeKey gives the key and
 * ActionOf the action. The two reply functions share no state with the parser.
 */
#include "cli/lib/play_key_reports.h"

#include <cctype>
#include <cstdlib>

#include "cli/lib/play_input.h"

namespace tq::play {

namespace {

constexpr char kEsc = '\033';

// A field of a sequence: numbers separated by ':'; an empty one reads as `fallback`.
std::vector<long> Numbers(std::string_view field, long fallback) {
    // Yields at least one number, so callers may read element 0 unchecked: "97:65" gives 97 and
    // 65, an empty field gives the fallback.
    std::vector<long> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = field.find(':', start);
        const std::string_view part = field.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // strtol needs a terminated string, which a view into the buffer is not, hence the copy.
        out.push_back(part.empty() ? fallback : std::strtol(std::string(part).c_str(), nullptr, 10));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view params) {
    // Holds at least one field, even for empty parameters. The views point into the caller's
    // buffer and must not outlive it.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t semi = params.find(';', start);
        out.push_back(params.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return out;
}

// Bits of the modifier parameter after 1 is taken off, as the protocol sends 1 plus the bits.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// The key of a "CSI ... u" report: its code (and the shifted code, when the terminal gives it)
// under the modifiers; -1 for a key the game does not use.
int CodeKey(const std::vector<long>& codes, int mods) {
    const long code = codes.empty() ? 0 : codes[0];
    // Ctrl is judged before Alt, so Ctrl-Alt-C also counts as Ctrl-C.
    if ((mods & kCtrl) != 0) return code == 'c' || code == 'C' ? kKeyCtrlC : -1;
    if ((mods & kAlt) != 0) return -1;
    switch (code) {
        case 13: return kKeyEnter;
        case 9: return (mods & kShift) != 0 ? kKeyBackTab : kKeyTab;
        case 27: return kKeyEscape;
        default: break;
    }
    if ((mods & kShift) != 0) {
        // The terminal's own shifted code is preferred because it follows the keyboard layout.
        // Without one only letters can be raised; other keys fall through to their base code.
        if (codes.size() > 1 && codes[1] >= ' ' && codes[1] < 127) return static_cast<int>(codes[1]);
        if (code >= 'a' && code <= 'z') return std::toupper(static_cast<int>(code));
    }
    return code >= ' ' && code < 127 ? static_cast<int>(code) : -1;
}

// A number other than 2 or 3 reads as a press, which also covers reports without an event part.
KeyAction ActionOf(long event) { return event == 2 ? KeyAction::Repeat : event == 3 ? KeyAction::Release : KeyAction::Press; }

}  // namespace

std::vector<KeyEvent> KeyReportParser::Feed(std::string_view bytes) {
    pending_.append(bytes);
    std::vector<KeyEvent> out;
    std::size_t i = 0;
    // An alias of pending_, which stays unmodified until the erase after the loop; the views taken
    // below depend on that.
    const std::string& s = pending_;
    while (i < s.size()) {
        const char c = s[i];
        if (c != kEsc) {
            // Plain bytes still come for what the terminal sends outside the protocol (a paste).
            const auto b = static_cast<unsigned char>(c);
            if (b == '\r' || b == '\n') out.push_back({kKeyEnter});
            else if (b == '\t') out.push_back({kKeyTab});
            else if (b == 3) out.push_back({kKeyCtrlC});
            else if (b >= ' ' && b < 127) out.push_back({b});
            ++i;
            continue;
        }
        // An Esc at the very end cannot yet be told from the start of a sequence, so it stays
        // pending.
        if (i + 1 >= s.size()) break;  // the rest is still to come
        const char kind = s[i + 1];
        if (kind == 'O') {  // SS3: the arrows in the cursor keys' application mode
            if (i + 2 >= s.size()) break;
            const char f = s[i + 2];
            if (f == 'A') out.push_back({kKeyUp});
            else if (f == 'B') out.push_back({kKeyDown});
            else if (f == 'C') out.push_back({kKeyRight});
            else if (f == 'D') out.push_back({kKeyLeft});
            // All three bytes are consumed, also when the letter is not an arrow and gives no
            // event.
            i += 3;
            continue;
        }
        if (kind != '[') {  // an Esc on its own, then whatever came after it
            out.push_back({kKeyEscape});
            // Only the Esc is consumed; the next byte is read afresh, so Esc followed by 'w' gives
            // two events.
            ++i;
            continue;
        }
        // CSI: parameter bytes, then one final byte.
        std::size_t j = i + 2;
        while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3F) ++j;
        // No final byte yet: i still points at the Esc, so the whole sequence is kept and parsed
        // again with the next chunk.
        if (j >= s.size()) break;
        const char final = s[j];
        const std::string_view params(s.data() + i + 2, j - i - 2);
        // Moves past the sequence before it is judged, so that dropped ones are consumed as well.
        i = j + 1;
        if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '<' || params[0] == '=')) continue;  // a reply
        const std::vector<std::string_view> fields = Fields(params);
        // A missing second field reads as 1, which means no modifiers and a press. "97;2:3" with
        // final 'u' gives Shift and event 3: the release of 'A'.
        const std::vector<long> modEvent = Numbers(fields.size() > 1 ? fields[1] : std::string_view(), 1);
        // The mask discards other modifier bits, so that Caps Lock or Num Lock does not disturb
        // the key.
        const int mods = static_cast<int>(modEvent[0] - 1) & (kShift | kAlt | kCtrl);
        const KeyAction action = ActionOf(modEvent.size() > 1 ? modEvent[1] : 1);
        int key = -1;
        switch (final) {
            case 'u': key = CodeKey(Numbers(fields[0], 0), mods); break;
            case 'A': key = kKeyUp; break;
            case 'B': key = kKeyDown; break;
            case 'C': key = kKeyRight; break;
            case 'D': key = kKeyLeft; break;
            case 'Z': key = kKeyBackTab; break;
            case '~': {
                const long n = Numbers(fields[0], 0)[0];
                key = n == 5 ? kKeyPageUp : n == 6 ? kKeyPageDown : -1;
                break;
            }
            default: break;
        }
        // CodeKey has already weighed the modifiers of a 'u' report; here Ctrl or Alt with an
        // arrow or page key is dropped.
        if (final != 'u' && (mods & (kCtrl | kAlt)) != 0) key = -1;
        if (key >= 0) out.push_back({key, action});
    }
    // What is left is empty or the start of a cut sequence.
    pending_.erase(0, i);
    return out;
}

bool RepliedToAttributes(std::string_view reply) {
    // Looks at every "ESC [ ?" in turn, so other replies may come first: "?1u" is passed over and
    // "?62;4c" matches. A reply cut before its 'c' gives false.
    for (std::size_t at = reply.find("\033[?"); at != std::string_view::npos; at = reply.find("\033[?", at + 1)) {
        std::size_t j = at + 3;
        while (j < reply.size() && (std::isdigit(static_cast<unsigned char>(reply[j])) != 0 || reply[j] == ';')) ++j;
        if (j < reply.size() && reply[j] == 'c') return true;
    }
    return false;
}

bool ReportsKeys(std::string_view reply) {
    for (std::size_t at = reply.find("\033[?"); at != std::string_view::npos; at = reply.find("\033[?", at + 1)) {
        std::size_t j = at + 3;
        while (j < reply.size() && std::isdigit(static_cast<unsigned char>(reply[j])) != 0) ++j;
        // Accepts digits alone before the 'u', as in "?0u"; the number itself is not looked at.
        if (j < reply.size() && reply[j] == 'u') return true;
        if (j < reply.size() && reply[j] == 'c') return false;  // the attributes came first: no answer
    }
    return false;
}

}  // namespace tq::play
