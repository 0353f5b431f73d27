#pragma once
// The thread of a simulated outside service, and the hand-over of its results to the main thread.
//
// A service stand-in does its work (deciding what the network answers) on its own thread and hands
// the result to the engine's main-thread queue, which the frame loop drains at the start of every
// frame, also while the app is paused. Call() returns once the result is queued, so a headless run
// (whose frames take no wall time) sees every result at the same frame on every run.
//
// Delays are measured on the engine's real-time clock: DeliverAt wraps a main-thread task so that
// it runs at the first frame whose real time has reached its due time (re-queueing itself until
// then), which is also how a phone's SDK callbacks wait while the game is in the background.
//
// Built with TQ_SINGLE_THREAD (the WebAssembly build, where a static page gets no threads), the
// work runs at once on the calling thread and its result goes on the same queue: what a frame sees
// is the same, since Call() returns only once the result is queued either way.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tq {

class Engine;
class MainThreadQueue;

class ServiceThread {
public:
    explicit ServiceThread(std::string name);
    ~ServiceThread();  // finishes the queued work, then joins
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    // Runs `work` on the service thread and posts the task it returns (if any) to `queue`.
    // Returns once the task is posted.
    void Call(MainThreadQueue& queue, std::function<std::function<void()>()> work);

    const std::string& name() const { return name_; }
#ifdef TQ_SINGLE_THREAD
    std::thread::id id() const { return owner_; }
#else
    std::thread::id id() const { return thread_.get_id(); }
#endif

private:
    struct Job {
        MainThreadQueue* queue;
        std::function<std::function<void()>()> work;
        bool done = false;
    };
    void Loop();

    std::string name_;
#ifdef TQ_SINGLE_THREAD
    std::thread::id owner_ = std::this_thread::get_id();
#endif
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Job*> jobs_;
    bool stop_ = false;
#ifndef TQ_SINGLE_THREAD
    std::thread thread_;
#endif
};

// A main-thread task that runs `task` at the first drain of `engine`'s queue at which its real time
// has reached `dueRealTime`. Safe to build on any thread; it touches the engine only when it runs.
std::function<void()> DeliverAt(Engine& engine, double dueRealTime, std::function<void()> task);

// Queues `task` (main thread) to run once real time reaches `dueRealTime`.
void PostAtRealTime(Engine& engine, double dueRealTime, std::function<void()> task);

}  // namespace tq
