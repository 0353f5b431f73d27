/*
 * Wraps SQLite's default file layer to number the changes made to a database and, at a chosen
 * number, kill the process or fail the change. The settings come from an environment variable,
 * read when the layer is registered; a connection must then open with the returned name, as the
 * layer is not made the default. Each opened file holds the system layer's file behind a small
 * header. Writes, truncates and syncs of counted files, and every delete, pass through one
 * counting function; other calls go straight to the system layer.
 */
#include "engine/kill_point_vfs.h"

#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tq {

namespace {

constexpr const char* kName = "tq-kill-point";

struct Settings {
    long long at = 0;  // the change to kill at; 0 counts only
    // Kill once the system layer's call has returned, rather than before it starts.
    bool after = false;
    bool fail = false;  // the change fails with an I/O error instead, and the process plays on
};

// The error a failed change reports, as the system's layer would for a failing disk.
int FailureOf(const char* call) {
    if (std::strcmp(call, "sync") == 0) return SQLITE_IOERR_FSYNC;
    if (std::strcmp(call, "truncate") == 0) return SQLITE_IOERR_TRUNCATE;
    if (std::strcmp(call, "delete") == 0) return SQLITE_IOERR_DELETE;
    // Covers "write". The names compared here must match those the callers pass to Change.
    return SQLITE_IOERR_WRITE;
}

Settings settings;
// One count for the whole process, across all files and connections, and atomic as these may run
// on several threads. The first change is number 1, so a setting of 0 matches none.
std::atomic<long long> changes{0};
KillPointVfs::Observer observer = nullptr;
void* observerContext = nullptr;
sqlite3_vfs* real = nullptr;
sqlite3_vfs layer;

// Counts one change and runs it, with the kill before or after it when it is the one asked for.
template <typename F>
int Change(const char* call, const char* path, F&& run) {
    const long long n = changes.fetch_add(1) + 1;
    // Told before the kill or failure, so the observer also hears of the change that ends the
    // process.
    if (observer != nullptr) observer(observerContext, n, call, path != nullptr ? path : "");
    const bool here = settings.at == n;
    // The system layer is not called, so the file keeps its old content while SQLite sees an I/O
    // error.
    if (here && settings.fail) return FailureOf(call);
    // SIGKILL cannot be caught: no destructor, exit handler or SQLite rollback runs, and the files
    // stay as the last change left them.
    if (here && !settings.after) raise(SIGKILL);
    const int rc = run();
    if (here && settings.after) raise(SIGKILL);
    return rc;
}

// The base must stay the first member: SQLite passes a pointer to it, which the methods cast back
// to this type.
struct File {
    sqlite3_file base;
    sqlite3_file* inner;  // the system layer's file, allocated right after this one
    const char* path;     // SQLite keeps the name alive while the file is open
    bool counted;         // the database, its log or its journal
};

sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }
const sqlite3_io_methods* M(sqlite3_file* f) { return Inner(f)->pMethods; }

int Close(sqlite3_file* f) { return M(f)->xClose(Inner(f)); }
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return M(f)->xRead(Inner(f), buf, n, off); }
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    auto* file = reinterpret_cast<File*>(f);
    // Files outside the count, such as temporary ones, are written without moving the change
    // number.
    if (!file->counted) return M(f)->xWrite(Inner(f), buf, n, off);
    return Change("write", file->path, [&] { return M(f)->xWrite(Inner(f), buf, n, off); });
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    auto* file = reinterpret_cast<File*>(f);
    if (!file->counted) return M(f)->xTruncate(Inner(f), size);
    return Change("truncate", file->path, [&] { return M(f)->xTruncate(Inner(f), size); });
}
int Sync(sqlite3_file* f, int flags) {
    auto* file = reinterpret_cast<File*>(f);
    if (!file->counted) return M(f)->xSync(Inner(f), flags);
    return Change("sync", file->path, [&] { return M(f)->xSync(Inner(f), flags); });
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return M(f)->xFileSize(Inner(f), size); }
int Lock(sqlite3_file* f, int level) { return M(f)->xLock(Inner(f), level); }
int Unlock(sqlite3_file* f, int level) { return M(f)->xUnlock(Inner(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return M(f)->xCheckReservedLock(Inner(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return M(f)->xFileControl(Inner(f), op, arg); }
int SectorSize(sqlite3_file* f) { return M(f)->xSectorSize(Inner(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return M(f)->xDeviceCharacteristics(Inner(f)); }
// The shared-memory calls of the write-ahead log's index pass through uncounted.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return M(f)->xShmMap(Inner(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return M(f)->xShmLock(Inner(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { M(f)->xShmBarrier(Inner(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return M(f)->xShmUnmap(Inner(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) { return M(f)->xFetch(Inner(f), off, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return M(f)->xUnfetch(Inner(f), off, p); }

// One table per interface version. SQLite looks at the version before using the later members, so
// the null ones are not called.
const sqlite3_io_methods kMethods1 = {1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
                                      FileControl, SectorSize, DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr};
const sqlite3_io_methods kMethods2 = {2, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
                                      FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
                                      nullptr, nullptr};
const sqlite3_io_methods kMethods3 = {3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
                                      FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
                                      Fetch, Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls close on a file whose methods are set, even after a failed open, so they stay
    // null until the inner file has its own.
    file->base.pMethods = nullptr;
    // The space past this header is there because the registered file size adds the system layer's
    // size to it.
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    file->path = name;
    // SQLite passes a null name for a temporary file, which is left out of the count.
    file->counted = name != nullptr && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    if (file->inner->pMethods == nullptr) return rc;
    const int version = file->inner->pMethods->iVersion;
    // Offers no more than the inner file supports: with version 2, SQLite gets the shared-memory
    // calls but not fetch. This is done even when the open failed, so that close reaches the inner
    // file.
    file->base.pMethods = version >= 3 ? &kMethods3 : version == 2 ? &kMethods2 : &kMethods1;
    return rc;
}

// Counted whatever the file is, as no open flags are given here. The directory sync, if asked for,
// belongs to the same change.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return Change("delete", name, [&] { return real->xDelete(real, name, syncDir); });
}
// These calls hand over the system layer's own pointer in place of the wrapper's, since that layer
// may read its private data through it.
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return real->xDlOpen(real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { real->xDlError(real, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return real->xDlSym(real, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { real->xDlClose(real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return real->xSleep(real, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return real->xGetLastError(real, n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return real->xCurrentTimeInt64(real, out); }

// Reads "12" as kill before change 12, "12:after" as kill after it and "12:error" as fail it. The
// number must fill its whole part: "12x", ":after", "-1" and a value too large for the type are
// all refused.
bool ReadSettings(const std::string& text, Settings& out) {
    std::string number = text;
    out.after = out.fail = false;
    if (const std::size_t colon = text.find(':'); colon != std::string::npos) {
        const std::string how = text.substr(colon + 1);
        if (how != "after" && how != "error") return false;
        number = text.substr(0, colon);
        (how == "after" ? out.after : out.fail) = true;
    }
    const auto r = std::from_chars(number.data(), number.data() + number.size(), out.at);
    return !number.empty() && r.ec == std::errc() && r.ptr == number.data() + number.size() && out.at >= 0;
}

}  // namespace

// Null with an empty error means the variable is unset or empty; null with a message means the
// setup failed.
const char* KillPointVfs::FromEnvironment(std::string& error) {
    error.clear();
    const char* spec = std::getenv(kEnvironmentVariable);
    if (spec == nullptr || *spec == '\0') return nullptr;
    static std::mutex mutex;
    static bool registered = false;
    const std::lock_guard<std::mutex> hold(mutex);
    // Registration happens once per process, so a later change of the variable has no effect and
    // the count runs on.
    if (registered) return kName;
    Settings s;
    if (!ReadSettings(spec, s)) {
        error = std::string(kEnvironmentVariable) + "=" + spec + ": expected N, N:after or N:error (N a change number, 0 to count only)";
        return nullptr;
    }
    // A null name asks for the default layer.
    real = sqlite3_vfs_find(nullptr);
    if (real == nullptr) {
        error = std::string(kEnvironmentVariable) + ": SQLite has no file layer to wrap";
        return nullptr;
    }
    settings = s;
    layer = sqlite3_vfs{};
    // Capped at 2 because version 3 adds system-call members that this layer does not fill in.
    layer.iVersion = real->iVersion < 2 ? real->iVersion : 2;
    // SQLite allocates this many bytes per file: the header, then the system layer's file.
    layer.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    layer.mxPathname = real->mxPathname;
    layer.zName = kName;
    layer.xOpen = Open;
    layer.xDelete = Delete;
    layer.xAccess = Access;
    layer.xFullPathname = FullPathname;
    layer.xDlOpen = DlOpen;
    layer.xDlError = DlError;
    layer.xDlSym = DlSym;
    layer.xDlClose = DlClose;
    layer.xRandomness = Randomness;
    layer.xSleep = Sleep;
    layer.xCurrentTime = CurrentTime;
    layer.xGetLastError = GetLastError;
    layer.xCurrentTimeInt64 = layer.iVersion >= 2 ? CurrentTimeInt64 : nullptr;
    // Zero keeps the system layer as the default. SQLite holds on to the pointer, so the layer
    // must have static lifetime.
    if (const int rc = sqlite3_vfs_register(&layer, 0); rc != SQLITE_OK) {
        error = std::string(kEnvironmentVariable) + ": cannot register the counting file layer: " + sqlite3_errstr(rc);
        return nullptr;
    }
    registered = true;
    return kName;
}

// Holds a single observer; setting another replaces it, and null turns the calls off.
void KillPointVfs::SetObserver(Observer o, void* context) {
    observerContext = context;
    observer = o;
}

}  // namespace tq
