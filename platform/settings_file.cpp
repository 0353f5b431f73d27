/*
 * Reads a small settings file into a string after checking the opened descriptor for its kind and
 * size. A refusal or a read error ends in one shared close, with the reason in error.
 */
#include "platform/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tq {

namespace {

// 1,048,576 bytes; a file of exactly this size is still read.
constexpr off_t kLargestSettingsFile = 1 << 20;

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

}  // namespace

bool ReadSettingsFile(const std::string& path, std::string& text, std::string& error) {
    // Opened without waiting, so that a FIFO cannot hold the open; then the opened thing is
    // looked at, so that nothing swapped in between the look and the open is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        error = path + ": " + KindOf(st.st_mode) + ", not a file";
        ok = false;
    } else if (st.st_size > kLargestSettingsFile) {
        error = path + ": larger than 1 MB (" + std::to_string(st.st_size) + " bytes), too large for a settings file";
        ok = false;
    }
    // Cleared even when the file was refused above, but not when the open failed.
    text.clear();
    char buf[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is tried again.
            if (errno == EINTR) continue;
            error = path + ": cannot be read (" + std::strerror(errno) + ")";
            ok = false;
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
        // Checked again while reading, because a file can grow after fstat. The text may then hold
        // a partial file, so callers must use it only on success.
        if (text.size() > static_cast<std::size_t>(kLargestSettingsFile)) {
            error = path + ": larger than 1 MB, too large for a settings file";
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace tq
