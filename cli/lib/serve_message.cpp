/*
 * Turns one JSON text into an Input or refuses it with a reason. ParseInput checks the length, the
 * syntax and the type, then hands the object to the reader for that type, which checks its fields
 * with Number, Text and Phase and sets out.what only after all of them pass. The first failed
 * check writes error and returns false. After a refusal `out` may be untouched or reset, so
 * callers must not use it. Fields no reader asks for are ignored.
 */
#include "cli/lib/serve_message.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/lib/serve_log.h"

namespace tq::serve {

namespace {

using nlohmann::json;

constexpr int kMaxScreen = 16384;     // pixels a side: larger than any screen
constexpr double kMaxCoordinate = 1e6;  // CSS pixels: a pointer far off the page is still refused
// The keys the page sends (web/js/input.js): the driving keys, Escape and P. Only these are held,
// so what a page can make the server keep is this short list.
constexpr std::string_view kKeyCodes[] = {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "KeyW", "KeyA",
                                          "KeyS",    "KeyD",      "Space",     "Escape",     "KeyP"};

// Reads a number field; absent fields keep `out` when `required` is false.
bool Number(const json& m, const char* name, bool required, double& out, std::string& error) {
    // An absent optional field succeeds without touching `out`, so the caller's starting value is
    // the default. A field that is present but null is refused as not a number.
    const auto it = m.find(name);
    if (it == m.end()) {
        if (required) error = std::string("missing number \"") + name + "\"";
        return !required;
    }
    if (!it->is_number()) {
        error = std::string("\"") + name + "\" is not a number";
        return false;
    }
    const double v = it->get<double>();
    if (!std::isfinite(v)) {
        error = std::string("\"") + name + "\" is not finite";
        return false;
    }
    out = v;
    return true;
}

bool Text(const json& m, const char* name, std::string& out, std::string& error) {
    const auto it = m.find(name);
    if (it == m.end() || !it->is_string()) {
        error = std::string("missing text \"") + name + "\"";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// On success `phase` is one of `allowed`, so callers can treat the last remaining value as an else
// case.
bool Phase(const json& m, std::string& phase, std::string& error, std::initializer_list<const char*> allowed) {
    if (!Text(m, "phase", phase, error)) return false;
    for (const char* a : allowed)
        if (phase == a) return true;
    error = "unknown phase " + Quoted(phase, 16);
    return false;
}

bool ReadSize(const json& m, Input& out, std::string& error) {
    double w = 0, h = 0;
    if (!Number(m, "w", true, w, error) || !Number(m, "h", true, h, error)) return false;
    // Checked before rounding: 0.6 is refused although it would round to 1, and 800.5 becomes 801.
    // The range also makes the conversion to int fit.
    if (w < 1 || h < 1 || w > kMaxScreen || h > kMaxScreen) {
        error = "size out of range (1 to " + std::to_string(kMaxScreen) + " pixels a side)";
        return false;
    }
    out.what = SizeInput{static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
    return true;
}

bool ReadPointer(const json& m, Input& out, std::string& error) {
    std::string phase;
    if (!Phase(m, phase, error, {"down", "move", "up"})) return false;
    PointerInput p;
    p.phase = phase == "down" ? PointerPhase::Down : phase == "move" ? PointerPhase::Move : PointerPhase::Up;
    double id = 0;
    if (!Number(m, "x", true, p.x, error) || !Number(m, "y", true, p.y, error) || !Number(m, "id", false, id, error))
        return false;
    if (std::abs(p.x) > kMaxCoordinate || std::abs(p.y) > kMaxCoordinate) {
        error = "pointer position out of range";
        return false;
    }
    // An absent id is 0, so a page with a single pointer may omit it. 3.0 passes and 3.5 does not.
    // ServeInput keeps presses by this id, so the range also bounds how many it can hold.
    if (id < 0 || id > 1000 || id != std::floor(id)) {
        error = "\"id\" is not a pointer number (0 to 1000)";
        return false;
    }
    p.id = static_cast<int>(id);
    out.what = p;
    return true;
}

bool ReadKey(const json& m, Input& out, std::string& error) {
    std::string phase;
    if (!Phase(m, phase, error, {"down", "up"})) return false;
    KeyInput k;
    k.down = phase == "down";
    if (!Text(m, "code", k.code, error)) return false;
    // Releases are checked like presses, and the match is exact, case included.
    if (std::find(std::begin(kKeyCodes), std::end(kKeyCodes), k.code) == std::end(kKeyCodes)) {
        error = "key code " + Quoted(k.code, 32) + " is not one the game takes";
        return false;
    }
    out.what = std::move(k);
    return true;
}

// Axes are pulled into range where sizes and positions would be refused: a steer of -1.7 becomes
// -1. NaN would pass through both comparisons, but Number has already turned it away.
float Clamp(double v, double lo, double hi) { return static_cast<float>(v < lo ? lo : v > hi ? hi : v); }

bool ReadDrive(const json& m, Input& out, std::string& error) {
    double steer = 0, throttle = 0, brake = 0;
    // All three are optional and start at 0, so a message describes the full state rather than a
    // change to the last one.
    if (!Number(m, "steer", false, steer, error) || !Number(m, "throttle", false, throttle, error) ||
        !Number(m, "brake", false, brake, error))
        return false;
    DriveInput d;
    d.steer = Clamp(steer, -1, 1);
    d.throttle = Clamp(throttle, 0, 1);
    d.brake = Clamp(brake, 0, 1);
    if (const auto it = m.find("handbrake"); it != m.end()) {
        // Only a JSON boolean will do; 1 or "true" is refused.
        if (!it->is_boolean()) {
            error = "\"handbrake\" is not true or false";
            return false;
        }
        d.handbrake = it->get<bool>();
    }
    out.what = d;
    return true;
}

bool ReadAd(const json& m, Input& out, std::string& error) {
    std::string action;
    if (!Text(m, "action", action, error)) return false;
    if (action != "close") {
        error = "unknown ad action " + Quoted(action, 16);
        return false;
    }
    out.what = AdCloseInput{};
    return true;
}

}  // namespace

bool ParseInput(std::string_view text, Input& out, std::string& error) {
    error.clear();
    // Comes before parsing, so the work spent on a message is bounded.
    if (text.size() > kMaxInputBytes) {
        error = "message of " + std::to_string(text.size()) + " bytes is over the " + std::to_string(kMaxInputBytes) +
                "-byte limit";
        return false;
    }
    // The last two arguments mean no callback and no exceptions: malformed text comes back as a
    // discarded value, tested next.
    const json m = json::parse(text.begin(), text.end(), nullptr, false);
    if (m.is_discarded()) {
        error = "not JSON";
        return false;
    }
    if (!m.is_object()) {
        error = "not a JSON object";
        return false;
    }
    std::string type;
    if (!Text(m, "type", type, error)) return false;
    // Clears a reused `out`, or a message without a seq would keep the number of an earlier one.
    out = Input{};
    if (const auto it = m.find("seq"); it != m.end()) {
        // Negative numbers and those written with a fraction, even 5.0, are refused.
        if (!it->is_number_unsigned()) {
            error = "\"seq\" is not a whole number";
            return false;
        }
        out.seq = it->get<std::uint64_t>();
    }
    // The seq is already stored by now, so the readers set only `what` and must not replace the
    // whole Input.
    if (type == "size") return ReadSize(m, out, error);
    if (type == "pointer") return ReadPointer(m, out, error);
    if (type == "key") return ReadKey(m, out, error);
    if (type == "drive") return ReadDrive(m, out, error);
    if (type == "ad") return ReadAd(m, out, error);
    error = "unknown message type " + Quoted(type, 16);
    return false;
}

}  // namespace tq::serve
