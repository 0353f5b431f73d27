// Loaded into torquelle by the play test (LD_PRELOAD): once the file named by TQ_FAULT_TRIGGER
// exists, the next screen update of the frame loop meets the fault named by TQ_FAULT, as a fault in
// the game's own code would meet it: "abort" (an assertion), "segv" (a write to a bad address),
// "bus" (a touch of a mapped file past its end) or "fpe" (an integer division by zero).
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Where the division's result goes, so that it is made.
extern "C" volatile int tq_fault_sink;
volatile int tq_fault_sink = 0;

namespace {

void Fault(const char* kind) {
    if (std::strcmp(kind, "abort") == 0) std::abort();
    if (std::strcmp(kind, "segv") == 0) {
        static volatile std::uintptr_t bad = 16;
        *reinterpret_cast<volatile int*>(bad) = 1;
    }
    if (std::strcmp(kind, "fpe") == 0) {
        static volatile int one = 1, zero = 0;
        tq_fault_sink = one / zero;
    }
    if (std::strcmp(kind, "bus") == 0) {
        char path[] = "/tmp/tq_fault_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return;
        unlink(path);
        if (ftruncate(fd, 4096) != 0) return;
        void* map = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED || ftruncate(fd, 0) != 0) return;
        *static_cast<volatile char*>(map) = 1;
    }
}

}  // namespace

extern "C" int doupdate() {
    static const auto real = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "doupdate"));
    const char* trigger = std::getenv("TQ_FAULT_TRIGGER");
    const char* kind = std::getenv("TQ_FAULT");
    if (trigger != nullptr && kind != nullptr && access(trigger, F_OK) == 0) Fault(kind);
    return real != nullptr ? real() : 0;
}
