/*
 * Each constructor fills in a wait's kind and details, and co_await copies them into the routine's
 * promise.
 */
#include "engine/routine.h"

namespace tq {

// Replaces the whole previous wait, so until and frame go back to 0 and an old condition is
// dropped.
void WaitBase::await_suspend(Routine::Handle h) noexcept { h.promise().wait = state; }

NextFrame::NextFrame() { state.kind = WaitKind::NextFrame; }
WaitForSeconds::WaitForSeconds(double s) {
    state.kind = WaitKind::GameSeconds;
    state.seconds = s;
}
WaitForRealSeconds::WaitForRealSeconds(double s) {
    state.kind = WaitKind::RealSeconds;
    state.seconds = s;
}
WaitForEndOfFrame::WaitForEndOfFrame() { state.kind = WaitKind::EndOfFrame; }
WaitForPhysicsStep::WaitForPhysicsStep() { state.kind = WaitKind::PhysicsStep; }
WaitUntil::WaitUntil(std::function<bool()> c) {
    state.kind = WaitKind::Until;
    state.condition = std::move(c);
}

}  // namespace tq
