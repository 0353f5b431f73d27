#pragma once
// Resumable routines: C++20 coroutines owned by a component. A routine runs at once up to its
// first wait; the frame loop resumes it when the wait is over.
//
//   Routine LoadLater() { co_await WaitForSeconds(2); engine().LoadScene(1); }
//   StartRoutine(LoadLater());
#include <exception>
#include <functional>
#include <utility>

#include "engine/coroutine.h"

namespace tq {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, PhysicsStep, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double seconds = 0;   // the length of a timed wait, game or real
    double until = 0;     // when a timed wait ends; the engine sets it when the routine suspends
    long long frame = 0;  // the frame in which the wait started; the engine sets it too
    std::function<bool()> condition;
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// Wait objects. Each records what the routine waits for in its promise and suspends.
struct WaitBase {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct NextFrame : WaitBase {
    NextFrame();
};
struct WaitForSeconds : WaitBase {
    explicit WaitForSeconds(double seconds);
};
struct WaitForRealSeconds : WaitBase {
    explicit WaitForRealSeconds(double seconds);
};
struct WaitForEndOfFrame : WaitBase {
    WaitForEndOfFrame();
};
struct WaitForPhysicsStep : WaitBase {
    WaitForPhysicsStep();
};
struct WaitUntil : WaitBase {
    explicit WaitUntil(std::function<bool()> condition);
};

}  // namespace tq
