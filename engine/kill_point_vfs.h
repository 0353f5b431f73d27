#pragma once
// An opt-in SQLite file layer for crash tests: it passes every call to the system's layer and counts
// the calls that change the save's files (xWrite, xSync and xTruncate on the database, its log and
// its journal, and xDelete of one of them). Asked to, it ends the process with SIGKILL just before
// or just after the N-th, so a test can walk every moment at which a kill changes what is on disk,
// one run per moment. It is plain code in the process, so it works under the sanitizers too.
//
// Turned on by the environment variable TQ_KILL_AT_WRITE:
//   N         SIGKILL just before the N-th change (counted from 1 in the process)
//   N:after   SIGKILL just after it
//   N:error   the N-th change fails with an I/O error instead (as a failing disk's would), and the
//             process plays on: the store's write fails and the game carries on after it
//   0         count only, never kill
// Each change is first told to the observer (the store writes it into its write journal), so a
// counting run learns how many changes a session makes.
#include <string>

namespace tq {

class KillPointVfs {
public:
    static constexpr const char* kEnvironmentVariable = "TQ_KILL_AT_WRITE";

    // The name of the layer to open the save with, registered on first use; null when the variable
    // is unset or empty. A value that does not read is named in `error` and nothing is registered.
    static const char* FromEnvironment(std::string& error);

    // Told of each change just before it is made: its number, the call ("write", "sync",
    // "truncate", "delete") and the file's path.
    using Observer = void (*)(void* context, long long number, const char* call, const char* path);
    static void SetObserver(Observer observer, void* context);
};

}  // namespace tq
