#pragma once
// The messages a page sends to `torquelle serve`, read from their JSON text. Reading is a pure
// function of the text: a message that is not one of these, or carries a field of the wrong type
// or out of its range, is refused with the reason; nothing the page sends can do more than that.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tq::serve {

// The largest message a page may send, bytes.
constexpr std::size_t kMaxInputBytes = 4096;

// The page's size in CSS pixels: the engine's screen becomes this size.
struct SizeInput {
    int w = 0, h = 0;
};

enum class PointerPhase { Down, Move, Up };

// A pointer (mouse or finger) in page coordinates: CSS pixels, origin top-left, y down.
struct PointerInput {
    PointerPhase phase = PointerPhase::Down;
    double x = 0, y = 0;
    int id = 0;
};

// A key pressed or let go, by its KeyboardEvent.code: one of the keys the page sends ("ArrowUp",
// "KeyW", "Space", "Escape", "KeyP"...); any other code is refused.
struct KeyInput {
    bool down = true;
    std::string code;
};

// A gamepad's or the on-screen pedals' state, clamped to its ranges.
struct DriveInput {
    float steer = 0, throttle = 0, brake = 0;
    bool handbrake = false;
    bool Any() const { return steer != 0 || throttle != 0 || brake != 0 || handbrake; }
};

// The player closes the full-screen ad.
struct AdCloseInput {};

struct Input {
    std::variant<SizeInput, PointerInput, KeyInput, DriveInput, AdCloseInput> what;
    // The page's own number for the message, when it sends one: the frame that applies it says so
    // (its delta's "ack"), so the page can tell how long its input took.
    std::optional<std::uint64_t> seq;
};

// Reads one message. False with `error` saying what is wrong (and where) when it is refused.
bool ParseInput(std::string_view text, Input& out, std::string& error);

}  // namespace tq::serve
