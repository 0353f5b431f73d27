#pragma once
// The crash check of one killed session: what the save held before it, the write journal the
// session left, and what the save holds after the kill. Every write whose "done" line was written
// must be in the save (or overwritten by a write that began later), a write in flight may have
// landed or not, keys the session never touched keep their value, and no value appears that no
// write put there. The writes of one transaction land all together or not at all.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/kv_store.h"
#include "engine/write_journal.h"

namespace tq::killtest {

using SaveState = std::map<std::string, StoredValue>;

// Same type and value; floats bit for bit, every NaN equal to every NaN (SQLite keeps no NaN).
bool SameValue(const StoredValue& a, const StoredValue& b);
std::string Describe(const StoredValue& v);

// The lines of a journal file. A last line without its line break was being written when the
// process died: it is left out (its write had not started, or its end is unknown, which reads the
// same as a write in flight).
struct Journal {
    std::vector<JournalEntry> entries;
    int opens = 0;        // "open" lines: how often a store opened the save
    long long lastChange = 0;  // the number of the last change of the save's files the journal names
    bool tornTail = false;
};
bool ReadJournal(const std::string& bytes, Journal& out, std::string& error);

struct CheckResult {
    std::int64_t writesChecked = 0;  // writes that returned, each checked against the save
    std::int64_t lostWrites = 0;     // a returned write not found (an older value back, or the key gone)
    std::int64_t inventedValues = 0; // a value in the save that no write and no earlier state had
    std::int64_t failedWrites = 0;   // writes the database refused while the session ran
    int inFlight = 0;                // writes begun and not ended when the process died
    int inFlightLanded = 0;          // of those, the ones whose value is in the save
    int transactionsInFlight = 0;    // transactions of several writes begun and not ended
    std::vector<std::string> problems;  // one line each, naming the key and the values

    bool Ok() const { return lostWrites == 0 && inventedValues == 0 && failedWrites == 0 && problems.empty(); }
};

CheckResult CheckSave(const SaveState& before, const Journal& journal, const SaveState& after);

}  // namespace tq::killtest
