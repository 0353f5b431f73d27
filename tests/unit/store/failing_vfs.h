/*
 * Puts a thin layer between SQLite and its default file layer, so that a test can make writes
 * fail. Opening a file through it opens the real file in the same memory block and hands SQLite a
 * method table that forwards the calls to the real one. Writes first consult the shared failure
 * code and, while it is set, return it without touching the file. One object at a time is
 * reachable from the write hook, through a static pointer. SQLite keeps pointers into the object,
 * so it must be created before the store opens its files and outlive them.
 */
#pragma once
// A file layer for SQLite over the default one whose writes fail on demand, as those of a full or
// failing disk do: while armed, every write to a file fails with the SQLite code given, and the
// layer reports the errno given as the last system error. Made the default layer while it exists,
// so the store under test uses it without knowing.
#include <sqlite3.h>

#include <cstring>

namespace storetest {

class FailingVfs {
public:
    FailingVfs() {
        base_ = sqlite3_vfs_find(nullptr);
        // Starts from a full copy, so the entries not replaced below, such as deleting a file,
        // keep the default layer's functions.
        vfs_ = *base_;
        vfs_.zName = "failing";
        // SQLite allocates this many bytes for each open file: our struct first, then the room the
        // default layer needs for its own.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        // Leads the static callbacks that receive the layer back to this object.
        vfs_.pAppData = this;
        vfs_.xOpen = &Open;
        vfs_.xGetLastError = &LastError;
        // The 1 makes this the default layer, used by connections that name none.
        sqlite3_vfs_register(&vfs_, 1);
        current_ = this;
    }
    ~FailingVfs() {
        sqlite3_vfs_unregister(&vfs_);
        // Registering the old layer again with 1 makes it the default once more.
        sqlite3_vfs_register(base_, 1);
        current_ = nullptr;
    }
    // SQLite holds the address of vfs_, and pAppData and current_ hold the address of the object,
    // so a copy would not be the registered layer.
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

    // Writes fail with `code` (SQLITE_FULL, SQLITE_IOERR_WRITE, ...) and errno `sysErrno` from now
    // on; Disarm lets them through again.
    void Arm(int code, int sysErrno) {
        // The code is also the switch: SQLITE_OK here would mean not armed.
        code_ = code;
        errno_ = sysErrno;
    }
    void Disarm() { code_ = SQLITE_OK; }
    // Counts over the whole life of the object; neither arming nor disarming resets it.
    int failedWrites() const { return failed_; }

private:
    struct File {
        sqlite3_file base;  // first, as SQLite expects
        // A table for each file, since it is copied from whatever table the default layer chose
        // for that file.
        sqlite3_io_methods methods;
        sqlite3_file* real;  // the default layer's file, right after this struct
    };

    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* self = static_cast<FailingVfs*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
        // Cleared so that the method pointer is null unless the default layer sets it, which the
        // check below relies on.
        std::memset(file->real, 0, static_cast<std::size_t>(self->base_->szOsFile));
        const int rc = self->base_->xOpen(self->base_, name, file->real, flags, outFlags);
        if (file->real->pMethods == nullptr) {
            // A null table tells SQLite that nothing was opened and that there is nothing to
            // close. With a table, SQLite calls close even after a failed open, which is why rc is
            // returned unchanged on both paths.
            f->pMethods = nullptr;
            return rc;
        }
        // The copy keeps the version number. The calls are then replaced, because the default
        // layer's functions expect their own file struct and would misread ours.
        file->methods = *file->real->pMethods;
        file->methods.xClose = &Close;
        file->methods.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 o) {
            return Real(x)->pMethods->xRead(Real(x), b, n, o);
        };
        file->methods.xWrite = &Write;
        file->methods.xTruncate = [](sqlite3_file* x, sqlite3_int64 n) { return Real(x)->pMethods->xTruncate(Real(x), n); };
        file->methods.xSync = [](sqlite3_file* x, int flags) { return Real(x)->pMethods->xSync(Real(x), flags); };
        file->methods.xFileSize = [](sqlite3_file* x, sqlite3_int64* n) { return Real(x)->pMethods->xFileSize(Real(x), n); };
        file->methods.xLock = [](sqlite3_file* x, int l) { return Real(x)->pMethods->xLock(Real(x), l); };
        file->methods.xUnlock = [](sqlite3_file* x, int l) { return Real(x)->pMethods->xUnlock(Real(x), l); };
        file->methods.xCheckReservedLock = [](sqlite3_file* x, int* r) {
            return Real(x)->pMethods->xCheckReservedLock(Real(x), r);
        };
        file->methods.xFileControl = [](sqlite3_file* x, int op, void* a) {
            return Real(x)->pMethods->xFileControl(Real(x), op, a);
        };
        file->methods.xSectorSize = [](sqlite3_file* x) { return Real(x)->pMethods->xSectorSize(Real(x)); };
        file->methods.xDeviceCharacteristics = [](sqlite3_file* x) { return Real(x)->pMethods->xDeviceCharacteristics(Real(x)); };
        // Shared memory calls exist only from version 2 of the table and the fetch calls from
        // version 3, so a file with an older table gets no wrappers for them.
        if (file->methods.iVersion >= 2) {
            file->methods.xShmMap = [](sqlite3_file* x, int r, int s, int e, void volatile** p) {
                return Real(x)->pMethods->xShmMap(Real(x), r, s, e, p);
            };
            file->methods.xShmLock = [](sqlite3_file* x, int o, int n, int fl) {
                return Real(x)->pMethods->xShmLock(Real(x), o, n, fl);
            };
            file->methods.xShmBarrier = [](sqlite3_file* x) { Real(x)->pMethods->xShmBarrier(Real(x)); };
            file->methods.xShmUnmap = [](sqlite3_file* x, int d) { return Real(x)->pMethods->xShmUnmap(Real(x), d); };
        }
        if (file->methods.iVersion >= 3) {
            file->methods.xFetch = [](sqlite3_file* x, sqlite3_int64 o, int n, void** p) {
                return Real(x)->pMethods->xFetch(Real(x), o, n, p);
            };
            file->methods.xUnfetch = [](sqlite3_file* x, sqlite3_int64 o, void* p) {
                return Real(x)->pMethods->xUnfetch(Real(x), o, p);
            };
        }
        f->pMethods = &file->methods;
        return rc;
    }

    static int Close(sqlite3_file* f) {
        sqlite3_file* real = Real(f);
        const int rc = real->pMethods->xClose(real);
        // Marks our file as closed too. Its memory, which also holds the real file, belongs to
        // SQLite.
        f->pMethods = nullptr;
        return rc;
    }

    static int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 offset) {
        // A file handle has no link to its layer, so the state is found through the static
        // pointer. A refused write is counted and no part of it reaches the real file.
        if (current_ != nullptr && current_->code_ != SQLITE_OK) {
            ++current_->failed_;
            return current_->code_;
        }
        return Real(f)->pMethods->xWrite(Real(f), buf, n, offset);
    }

    static int LastError(sqlite3_vfs* vfs, int n, char* out) {
        auto* self = static_cast<FailingVfs*>(vfs->pAppData);
        // While armed, the chosen errno is reported and the text buffer is left alone; otherwise
        // the default layer answers.
        if (self->code_ != SQLITE_OK) return self->errno_;
        return self->base_->xGetLastError(self->base_, n, out);
    }

    static inline FailingVfs* current_ = nullptr;
    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    int code_ = SQLITE_OK;
    int errno_ = 0;
    int failed_ = 0;
};

}  // namespace storetest
