#include "engine/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tq {

namespace {
// How often a lock taken on a file that was removed meanwhile is taken again on the new one.
constexpr int kAttempts = 8;
}  // namespace

std::unique_ptr<SaveLock> SaveLock::Take(const std::string& savePath, Outcome& outcome, std::string& error) {
    const std::string path = savePath + ".lock";
    outcome = Outcome::Failed;
    error.clear();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        const int openErrno = errno;
        // On a read-only file system an existing lock file still locks when opened for reading.
        if (fd < 0 && (openErrno == EROFS || openErrno == EACCES)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot make its lock file \"" + path + "\": " + std::strerror(openErrno);
            return nullptr;
        }
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int lockErrno = errno;
            ::close(fd);
            if (lockErrno == EWOULDBLOCK) {
                outcome = Outcome::InUse;
                error = "it is in use by another running copy of the game (its lock \"" + path + "\" is held)";
            } else {
                error = "cannot lock \"" + path + "\": " + std::strerror(lockErrno);
            }
            return nullptr;
        }
        // The lock holds the file this descriptor opened: it counts only while that file is still
        // the one at the path.
        struct stat held {};
        struct stat now {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino) {
            outcome = Outcome::Taken;
            return std::unique_ptr<SaveLock>(new SaveLock(fd, path));
        }
        ::close(fd);
    }
    error = "cannot lock \"" + path + "\": it keeps being removed";
    return nullptr;
}

SaveLock::~SaveLock() {
    if (fd_ >= 0) ::close(fd_);
}

void SaveLock::RemoveAndRelease() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tq
