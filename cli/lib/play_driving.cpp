/*
 * Records a hold for each driving direction and turns the holds into car inputs on request. Press
 * and Release write the holds, while At only reads them, so a timed hold runs out simply because a
 * later time is passed in. Press and At therefore need times from the same clock. The release mode
 * decides whether the timer or the down flag counts.
 */
#include "cli/lib/play_driving.h"

#include <cctype>

#include "cli/lib/play_input.h"

namespace tq::play {

int DrivingKeys::WayOf(int key) {
    const int k = key > 0 && key < 128 ? std::tolower(key) : key;
    switch (k) {
        case kKeyUp:
        case 'w': return kUp;
        case kKeyDown:
        case 's': return kDown;
        case kKeyLeft:
        case 'a': return kLeft;
        case kKeyRight:
        case 'd': return kRight;
        case ' ': return kHandbrake;
        default: return -1;
    }
}

void DrivingKeys::SetReleasesReported(bool reported) {
    // A hold from one mode cannot end properly in the other, so a change of mode drops them all.
    if (reported != releases_) holds_ = {};
    releases_ = reported;
}

bool DrivingKeys::Press(int key, double now) {
    const int way = WayOf(key);
    if (way < 0) return false;
    Hold& h = holds_[static_cast<std::size_t>(way)];
    if (releases_) {
        if (!h.down) h.order = ++presses_;  // a repeat keeps the first press's place
        h.down = true;
        return true;
    }
    // A press at 10.0 holds until 10.55. A repeat at 10.5 finds it held and sets 10.65, while one
    // at 11.0 counts as a first press again and lasts until 11.55.
    h.until = now + (now < h.until ? kRepeatHold : kFirstHold);
    h.order = ++presses_;
    // Without releases a held key would outlast the opposite press: it lets go at once.
    static constexpr int kOpposite[kWays] = {kDown, kUp, kRight, kLeft, -1};
    if (const int other = kOpposite[way]; other >= 0) holds_[static_cast<std::size_t>(other)].until = -1;
    return true;
}

bool DrivingKeys::Release(int key) {
    const int way = WayOf(key);
    if (way < 0) return false;
    holds_[static_cast<std::size_t>(way)].down = false;
    return true;
}

DrivingInputs DrivingKeys::At(double now) const {
    // Of two opposite keys held, the one pressed later counts.
    auto axis = [&](int plus, int minus) {
        const Hold& p = holds_[static_cast<std::size_t>(plus)];
        const Hold& m = holds_[static_cast<std::size_t>(minus)];
        const bool on = On(p, now), off = On(m, now);
        if (on && off) return p.order > m.order ? 1.0f : -1.0f;
        return on ? 1.0f : off ? -1.0f : 0.0f;
    };
    DrivingInputs in;
    in.throttle = axis(kUp, kDown);
    // While the brake key is held, the axis result above stands.
    if (sticky_ && !On(holds_[kDown], now)) in.throttle = 1;
    in.steer = axis(kRight, kLeft);
    in.handbrake = On(holds_[kHandbrake], now);
    return in;
}

void DrivingKeys::Clear() {
    holds_ = {};
    sticky_ = false;
}

}  // namespace tq::play
