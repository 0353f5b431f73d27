/*
 * Runs a job for a waiting caller and posts the task it returns to the main-thread queue, either
 * from a worker thread or, in the single-thread build, directly on the caller's. In the threaded
 * build Call queues a pointer to its own job, and Loop runs it, posts the result and marks it
 * done. Deferred is the posted task that holds a result back until its real time comes.
 */
#include "platform/service_thread.h"

#include <memory>
#include <utility>

#include "engine/engine.h"

namespace tq {

#ifdef TQ_SINGLE_THREAD
ServiceThread::ServiceThread(std::string name) : name_(std::move(name)) {}

ServiceThread::~ServiceThread() = default;

void ServiceThread::Call(MainThreadQueue& queue, std::function<std::function<void()>()> work) {
    std::function<void()> result = work ? work() : nullptr;
    if (result) queue.Post(std::move(result));
}

void ServiceThread::Loop() {}
#else
ServiceThread::ServiceThread(std::string name) : name_(std::move(name)), thread_([this] { Loop(); }) {}

ServiceThread::~ServiceThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ServiceThread::Call(MainThreadQueue& queue, std::function<std::function<void()>()> work) {
    Job job{&queue, std::move(work)};
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.push_back(&job);
    wake_.notify_one();
    // The job lives on this stack frame, so Call must not return while Loop can still use the
    // pointer.
    finished_.wait(lock, [&] { return job.done; });
}

void ServiceThread::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping with nothing left to do
        Job* job = jobs_.front();
        jobs_.pop_front();
        // Unlocked while the job runs, so other callers can queue theirs.
        lock.unlock();
        std::function<void()> result = job->work ? job->work() : nullptr;
        if (result) job->queue->Post(std::move(result));
        lock.lock();
        job->done = true;
        finished_.notify_all();
    }
}
#endif

namespace {
struct Deferred {
    Engine* engine;
    double due;
    std::function<void()> task;

    void operator()() {
        // The 1e-9 absorbs rounding, so a task is not held for another frame by a sum a hair
        // short.
        if (engine->time().realTime + 1e-9 >= due) {
            auto t = std::move(task);
            if (t) t();
            return;
        }
        // Not yet: wait for the next drain (the queue was taken out before this task ran). The
        // task itself goes back on the queue, so the wait allocates nothing.
        if (!engine->mainThread().RequeueRunningTask()) engine->mainThread().Post(Deferred{engine, due, std::move(task)});
    }
};
}  // namespace

std::function<void()> DeliverAt(Engine& engine, double dueRealTime, std::function<void()> task) {
    return Deferred{&engine, dueRealTime, std::move(task)};
}

void PostAtRealTime(Engine& engine, double dueRealTime, std::function<void()> task) {
    engine.mainThread().Post(DeliverAt(engine, dueRealTime, std::move(task)));
}

}  // namespace tq
