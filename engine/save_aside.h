#pragma once
// What the store does with the files it finds at a save's path before it opens them: it looks at
// the file, and moves one it cannot use aside, with the files SQLite keeps next to it, under a name
// that carries the time ("save.db.corrupt-20261223-141500"), never overwriting or deleting it. All
// of it runs with the save's lock held (engine/save_lock.h), so no other process is at the files
// meanwhile.
//
// The file moves first and its companions after it: a process killed in between leaves the
// companions at the path without a file, where a fresh save would take a stale log for its own.
// MoveStrandedCompanions puts such companions where the interrupted move meant them to go.
#include <string>

namespace tq {

// The files SQLite keeps beside a database; they belong to it and move with it.
inline constexpr const char* kSaveCompanions[] = {"-wal", "-shm", "-journal"};

enum class SaveVerdict { Usable, Unusable, Error };

struct SaveInspection {
    SaveVerdict verdict = SaveVerdict::Usable;  // Unusable: moved aside; Error: left alone
    std::string reason;                         // for Unusable and Error, e.g. "not an SQLite database"
};

// Decides whether the existing file at path is a save this version can use.
SaveInspection InspectSave(const std::string& path);

// Moves the file and its companions to a free name carrying the time; the name, or empty on
// failure with `error` saying why.
std::string MoveSaveAside(const std::string& path, std::string& error);

// When there is no file at path but companions of one are there, moves them beside the newest file
// moved aside that lacks them (or to a name of their own). Returns a sentence saying what was moved,
// empty when nothing was; on failure `error` says why.
std::string MoveStrandedCompanions(const std::string& path, std::string& error);

// Removes a save this process has just made and is not keeping, with its companions.
void RemoveFreshSave(const std::string& path);

bool SaveFileExists(const std::string& path);
void SyncSaveDirectory(const std::string& path);  // the directory that holds path

}  // namespace tq
