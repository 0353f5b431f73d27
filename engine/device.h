#pragma once
// The device and the app around the game: memory, quality level, network, identity, links, quit,
// the local wall clock, and the queue through which service threads hand results to the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tq {

class MainThreadQueue {
public:
    void Post(std::function<void()> task);  // any thread
    void Drain();                           // main thread, at the start of a frame
    std::size_t Pending() const;
    // Called by a task while a drain runs it: when it returns it is queued again, last, as if it
    // had posted itself (a task that waits, checking each frame, makes no new task). False, and
    // nothing done, outside a drain.
    bool RequeueRunningTask();

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    // The tasks of the drain under way; between drains it keeps its storage for the next posts,
    // so a task that posts itself again each frame (a wait for a real time) allocates no list.
    std::vector<std::function<void()>> running_;
    std::atomic<bool> posted_{false};  // tasks_ may hold something: an empty drain takes no lock
    bool* requeueRunning_ = nullptr;   // set while a drain runs a task: its "queue me again" flag
};

struct Device {
    int memoryMB = 4096;
    int qualityLevel = 0;  // 0 to 2
    bool internetReachable = true;
    std::string packageId = "com.torquelle.game";
    std::vector<std::string> openedUrls;  // recorded, never opened by tests
    bool quitRequested = false;
    float listenerVolume = 1;  // the master audio listener volume
    // The screen the canvases are drawn on, in pixels: a phone held sideways unless set.
    int screenWidth = 1920, screenHeight = 1080;
    // Local wall clock, as seconds since 1970-01-01 00:00:00 local time. Runs with real time.
    double localClockSeconds = 0;
    int utcOffsetMinutes = 0;

    void OpenLink(const std::string& url) { openedUrls.push_back(url); }
};

// Calendar helpers for the local clock.
struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
LocalDateTime ToLocalDateTime(double localSeconds);
double FromLocalDateTime(const LocalDateTime& t);
// The device culture (US English): "3/1/2026 10:00:00 AM".
std::string FormatDeviceDateTime(double localSeconds);
// Parses the device format, or ISO 8601 ("2026-03-01T10:00:00" or "2026-03-01 10:00:00"). False when it does not parse.
bool ParseDeviceDateTime(const std::string& text, double& localSeconds);

}  // namespace tq
