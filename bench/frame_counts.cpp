// Counts every allocation of the benchmark binary (operator new replaced) and brackets the timed
// loops for callgrind.
#include "bench/frame_counts.h"

#include <valgrind/callgrind.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

namespace {
// Constant-initialized, so allocations made by static constructors before main are counted too.
// Relaxed order is enough because only the total matters.
std::atomic<std::uint64_t> allocations{0};

void* Allocate(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(a);
    // aligned_alloc wants a size that is a multiple of the alignment, so 40 bytes at alignment 32
    // become 64.
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// Reports failure as null, so it cannot go through Allocate, whose throw would end the program in
// a noexcept function.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
// Memory from malloc and aligned_alloc alike goes back through free, so the size and alignment
// overloads ignore their extra arguments.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace tqbench {

std::uint64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

FrameCounts::FrameCounts(benchmark::State& state, std::string name)
    : state_(state), name_(std::move(name)), since_(AllocationCount()) {
    CALLGRIND_TOGGLE_COLLECT;
}

void FrameCounts::Pause() {
    // The toggle flips the collection state, so a second Pause without this guard would switch
    // collection back on and add the same span twice.
    if (!running_) return;
    running_ = false;
    CALLGRIND_TOGGLE_COLLECT;
    allocations_ += AllocationCount() - since_;
}

void FrameCounts::Resume() {
    if (running_) return;
    running_ = true;
    // A new baseline leaves out what was allocated during the pause.
    since_ = AllocationCount();
    CALLGRIND_TOGGLE_COLLECT;
}

FrameCounts::~FrameCounts() {
    // Closes the last span before the counter entry and the dump name below can allocate; does
    // nothing if already paused.
    Pause();
    const auto n = static_cast<double>(state_.iterations());
    state_.counters["allocs_per_iteration"] = n > 0 ? static_cast<double>(allocations_) / n : 0.0;
    if (RUNNING_ON_VALGRIND) {
        const std::string name = name_ + " iterations " + std::to_string(state_.iterations());
        CALLGRIND_DUMP_STATS_AT(name.c_str());
    }
}

}  // namespace tqbench
