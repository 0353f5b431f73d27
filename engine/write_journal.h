#pragma once
// An opt-in record of a store's writes, for crash tests that kill the process and then check the
// file: one line just before a write starts and one once it has committed (or failed), each put
// straight into a file descriptor with a single write(2), so every line the process wrote survives
// a SIGKILL. A reader then knows which writes had returned when the process died and which one
// may have been in flight.
//
// Turned on by the environment variable TQ_WRITE_JOURNAL: a number is a file descriptor the
// process inherited (a file, or a pipe whose reader keeps reading: a full pipe holds the writes up,
// a closed one ends the process with SIGPIPE), anything else a file path, created or appended to.
// Unset, a store keeps no journal and pays one pointer test per write.
//
// The lines, fields separated by one blank:
//   open PATH                          the store at PATH is open (its values read)
//   begin SEQ set KEY TYPE VALUE       the write starts
//   done SEQ set KEY TYPE VALUE        it committed
//   failed SEQ set KEY TYPE VALUE      the database refused it
//   begin|done|failed SEQ delete KEY
//   begin|done|failed SEQ clear
//   together N                         the next N "begin" lines are one transaction
//   change N CALL PATH                 the N-th change of the save's files is about to be made
//                                      (CALL is write, sync, truncate or delete; only while
//                                      engine/kill_point_vfs.h counts them)
// The writes of one transaction (engine/save_transaction.h) commit together, all or none: a
// "together" line comes first, then their "begin" lines one after another just before the commit,
// their "done" (or "failed") lines after it.
// SEQ counts the writes of the process from 1; PATH, KEY and string VALUEs are quoted with \\, \"
// and \xHH escapes (every byte below 0x20 and 0x7f), so a line never holds a raw line break; TYPE is
// int, float or string; a float is written in its shortest form that reads back the same bits
// ("nan", "inf" and "-0" included).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/kv_store.h"

namespace tq {

class WriteJournal {
public:
    static constexpr const char* kEnvironmentVariable = "TQ_WRITE_JOURNAL";

    // The journal TQ_WRITE_JOURNAL asks for; null when it is unset or empty. When it names nothing
    // usable the journal is null and `error` says why.
    static std::unique_ptr<WriteJournal> FromEnvironment(std::string& error);

    // Writes to fd; closes it when destroyed if `owned`.
    WriteJournal(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~WriteJournal();
    WriteJournal(const WriteJournal&) = delete;
    WriteJournal& operator=(const WriteJournal&) = delete;

    enum class Op { Set, Delete, Clear };
    enum class Phase { Begin, Done, Failed };

    void Opened(const std::string& path);
    // The next `count` writes begun commit as one transaction.
    void Together(std::size_t count);
    void FileChange(long long number, const char* call, const char* path);
    // A new sequence number for a write about to start, with its "begin" line written.
    std::uint64_t Begin(Op op, const std::string* key = nullptr, const StoredValue* value = nullptr);
    // The write's end: "done" when it committed, else "failed".
    void End(std::uint64_t seq, bool committed, Op op, const std::string* key = nullptr, const StoredValue* value = nullptr);

private:
    void Line(Phase phase, std::uint64_t seq, Op op, const std::string* key, const StoredValue* value);
    void Put(const std::string& line);

    int fd_;
    bool owned_;
};

// One line of a journal, read back.
struct JournalEntry {
    enum class Kind { Open, Begin, Done, Failed, Together, Change };
    Kind kind = Kind::Open;
    std::uint64_t seq = 0;  // the write's number; the count for Together; the change's number
    WriteJournal::Op op = WriteJournal::Op::Set;
    std::string key;     // Set and Delete; the path for Open and Change
    std::string call;    // Change: write, sync, truncate or delete
    StoredValue value;   // Set
};

// Reads one line (without its line break). False with `error` saying what is wrong in it.
bool ParseJournalLine(const std::string& line, JournalEntry& out, std::string& error);

// The quoted, escaped form of bytes as a journal line holds them.
std::string JournalQuote(const std::string& bytes);

// The text of a stored value as a journal writes it ("int 5", "string \"a b\"").
std::string JournalValueText(const StoredValue& value);

}  // namespace tq
