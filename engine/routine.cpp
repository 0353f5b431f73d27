/*
 * Constructors fill in what a routine waits for, with timed waits fixing their deadline at
 * construction; co_await then copies that state into the routine's promise.
 */
#include "engine/routine.h"

#include "engine/engine.h"

namespace tq {

void WaitBase::await_suspend(Routine::Handle h) noexcept {
    h.promise().wait = state;
    // Set after the copy, which would otherwise overwrite it with the wait object's own frame, 0.
    h.promise().wait.frame = Engine::Current().time().frameCount;
}

NextFrame::NextFrame() { state.kind = WaitKind::NextFrame; }
WaitForSeconds::WaitForSeconds(double s) {
    state.kind = WaitKind::GameSeconds;
    // Game clock: built at time 10, a wait of 2 ends at 12.
    state.until = Engine::Current().time().time + s;
}
WaitForRealSeconds::WaitForRealSeconds(double s) {
    state.kind = WaitKind::RealSeconds;
    state.until = Engine::Current().time().realTime + s;
}
WaitForEndOfFrame::WaitForEndOfFrame() { state.kind = WaitKind::EndOfFrame; }
WaitForPhysicsStep::WaitForPhysicsStep() { state.kind = WaitKind::PhysicsStep; }
WaitUntil::WaitUntil(std::function<bool()> c) {
    state.kind = WaitKind::Until;
    state.condition = std::move(c);
}

}  // namespace tq
