#pragma once
// The lock that makes one process the owner of a save: an exclusive flock on a file beside it
// (PATH.lock), taken before the save is looked at, and held for as long as the store is open. A
// second copy of the game (or the prefs command) that finds it held touches nothing. The kernel
// lets go of the lock when the process ends, however it ends, so a killed game never leaves the
// save locked. The lock file itself stays, empty, beside the save.
#include <memory>
#include <string>

namespace tq {

class SaveLock {
public:
    enum class Outcome { Taken, InUse, Failed };

    // Takes the lock of the save at savePath without waiting. Null unless Taken; `error` then says
    // why it could not be taken (the lock file cannot be made, say).
    static std::unique_ptr<SaveLock> Take(const std::string& savePath, Outcome& outcome, std::string& error);

    ~SaveLock();  // lets go
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    const std::string& path() const { return path_; }
    // Removes the lock file while the lock is still held, then lets go: for a save that was not
    // kept, so that nothing is left behind. Whoever opened the file before it went away finds, once
    // it holds the lock, that the file is gone, and tries again on a new one.
    void RemoveAndRelease();

private:
    SaveLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace tq
