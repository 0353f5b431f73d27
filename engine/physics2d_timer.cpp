// The physics library's step timer, defined here in place of the library's own.
//
// Box2D times every phase of every step for its profile (b2World::GetProfile), reading the clock
// some seventy times in a step of a busy world; nothing here reads that profile unless asked. The
// library calls its timer through the dynamic symbol table (b2Timer is exported with default
// visibility and libbox2d is not linked -Bsymbolic), so these definitions, linked into the program,
// take the place of the library's for its own calls too. A test checks that a step of a plain
// b2World reads no clock, so a library built otherwise shows up at once.
//
// Timing comes back with Physics2D::SetStepTiming(true): the profile is then filled from the
// monotonic clock.
#include <box2d/b2_timer.h>

#include <ctime>

#include "engine/physics2d.h"

namespace tq {

namespace {
bool stepTiming = false;
}

void Physics2D::SetStepTiming(bool on) { stepTiming = on; }
bool Physics2D::StepTiming() { return stepTiming; }

}  // namespace tq

// Box2D keeps a clock only on Linux and macOS; elsewhere (WebAssembly) its own timer reads none.
#if defined(__linux__) || defined(__APPLE__)
b2Timer::b2Timer() { Reset(); }

void b2Timer::Reset() {
    if (!tq::stepTiming) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    m_start_sec = static_cast<unsigned long long>(now.tv_sec);
    m_start_usec = static_cast<unsigned long long>(now.tv_nsec) / 1000;
}

float b2Timer::GetMilliseconds() const {
    if (!tq::stepTiming) return 0.0f;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double start = static_cast<double>(m_start_sec) * 1e3 + static_cast<double>(m_start_usec) * 1e-3;
    const double at = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
    return static_cast<float>(at - start);
}
#endif
