/*
 * Hands tasks from service threads to the main thread and converts the local clock between seconds
 * and calendar fields. Post fills a list under the lock; Drain takes the whole list and runs it
 * unlocked, so tasks may post more. The date functions count days from 1970-01-01 and add the time
 * of day, with no time zone involved, and the text functions build on them.
 */
#include "engine/device.h"

#include <cmath>
#include <cstdio>

namespace tq {

void MainThreadQueue::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    // Set inside the lock, so that Drain, which clears the flag under the same lock, cannot wipe
    // out the mark of a task it did not take.
    posted_.store(true, std::memory_order_release);
}

void MainThreadQueue::Drain() {
    // A post that lands after this check runs at the next drain, as one landing after the swap
    // below always did.
    if (!posted_.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> run;
    run.swap(running_);  // empty, with the storage of the last drain (a drain inside a task gets none)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        run.swap(tasks_);  // the posts made while these run go into the spare storage
        posted_.store(false, std::memory_order_relaxed);
    }
    struct Restore {  // a drain inside a task hands the flag back to the outer one
        bool*& slot;
        bool* outer;
        ~Restore() { slot = outer; }
    } restore{requeueRunning_, requeueRunning_};
    for (auto& t : run) {
        bool again = false;
        requeueRunning_ = &again;
        t();
        // The function object itself moves back into the queue, behind whatever was posted while
        // it ran.
        if (again) {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(t));
            posted_.store(true, std::memory_order_release);
        }
    }
    run.clear();
    // The larger storage is kept, so a small drain nested inside a task does not replace a bigger
    // spare list.
    if (run.capacity() > running_.capacity()) running_.swap(run);
}

bool MainThreadQueue::RequeueRunningTask() {
    if (requeueRunning_ == nullptr) return false;
    *requeueRunning_ = true;
    return true;
}

std::size_t MainThreadQueue::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

// Days from civil date (proleptic Gregorian), after Howard Hinnant's algorithm.
static long long DaysFromCivil(int y, unsigned m, unsigned d) {
    // January and February count as the end of the year before, which puts the leap day last.
    // 1970-01-01 becomes year 1969: era 4, year 369 of the era, day 306 from 1 March, and the sum
    // less 719468 is 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

static void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

LocalDateTime ToLocalDateTime(double s) {
    const long long total = static_cast<long long>(std::floor(s));
    long long days = total / 86400, rem = total % 86400;
    // Division rounds towards zero, so times before 1970 need a day borrowed: -1 gives day -1 and
    // second 86399, which is 1969-12-31 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    LocalDateTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem % 3600 / 60);
    t.second = static_cast<int>(rem % 60);
    return t;
}

double FromLocalDateTime(const LocalDateTime& t) {
    return static_cast<double>(DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
                               t.hour * 3600 + t.minute * 60 + t.second);
}

std::string FormatDeviceDateTime(double s) {
    const LocalDateTime t = ToLocalDateTime(s);
    // Hours 0 and 12 both show as 12.
    const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", t.month, t.day, t.year, h12, t.minute, t.second,
                  t.hour < 12 ? "AM" : "PM");
    return buf;
}

static bool Valid(const LocalDateTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour >= 0 &&
           t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

bool ParseDeviceDateTime(const std::string& text, double& out) {
    LocalDateTime t;
    char ampm[3] = {0, 0, 0};
    int n = 0;
    // The closing count is not among the 7 results. It stays 0 when the M is missing and falls
    // short of the size when text follows, so both are refused.
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d %2[AaPp]%*[Mm]%n", &t.month, &t.day, &t.year, &t.hour, &t.minute,
                    &t.second, ampm, &n) == 7 &&
        static_cast<std::size_t>(n) == text.size()) {
        if (t.hour < 1 || t.hour > 12) return false;
        const bool pm = ampm[0] == 'P' || ampm[0] == 'p';
        // 12 AM becomes hour 0 and 12 PM hour 12.
        t.hour = t.hour % 12 + (pm ? 12 : 0);
    } else {
        // The failed first scan may have filled some fields, so the second starts clean.
        t = {};
        char sep = 0;
        n = 0;
        if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d%n", &t.year, &t.month, &t.day, &sep, &t.hour, &t.minute, &t.second,
                        &n) != 7 ||
            (sep != 'T' && sep != ' ') || static_cast<std::size_t>(n) != text.size())
            return false;
    }
    if (!Valid(t)) return false;
    out = FromLocalDateTime(t);
    return true;
}

}  // namespace tq
