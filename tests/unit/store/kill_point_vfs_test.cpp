// The crash tests' counting file layer, in a real child process: counting only, it numbers every
// change of the save's files in the journal and the child ends normally; asked for the N-th change
// it dies of SIGKILL there, the journal's last change is N, and the save opens afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/kill_point_vfs.h"
#include "engine/sqlite_store.h"
#include "tests/kill/journal_check.h"

using namespace tq;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool killed = false;
    int exitCode = -1;
    killtest::Journal journal;
};

// Runs a child that opens a save in `dir` and makes three writes, with TQ_KILL_AT_WRITE=spec.
Outcome RunChild(const fs::path& dir, const std::string& spec) {
    const fs::path journal = dir / "journal.txt";
    fs::remove(journal);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(KillPointVfs::kEnvironmentVariable, spec.c_str(), 1);
        setenv(WriteJournal::kEnvironmentVariable, journal.c_str(), 1);
        std::string warning;
        auto s = SqliteStore::Open((dir / "save.db").string(), warning);
        if (!s) _exit(3);
        for (int i = 1; i <= 3; ++i)
            if (!s->SetInt("k" + std::to_string(i), i).ok()) _exit(4);
        _exit(s->Save().ok() ? 0 : 5);
    }
    Outcome out;
    int status = 0;
    waitpid(pid, &status, 0);
    out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(journal, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    EXPECT_TRUE(killtest::ReadJournal(bytes.str(), out.journal, error)) << error;
    return out;
}

TEST(KillPointVfsTest, CountsTheSavesChangesAndKillsAtTheOneAskedFor) {
    char tmpl[] = "/tmp/tq-kill-vfs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;

    const Outcome counted = RunChild(dir, "0");
    ASSERT_EQ(counted.exitCode, 0);
    const long long total = counted.journal.lastChange;
    ASSERT_GE(total, 4) << "a new save, three commits and a flush change the files more often";
    long long number = 0;
    for (const auto& e : counted.journal.entries)
        if (e.kind == JournalEntry::Kind::Change) {
            EXPECT_EQ(static_cast<long long>(e.seq), ++number) << e.call << " " << e.key;
        }

    for (const std::string mode : {"", ":after"}) {
        for (const long long at : {1LL, total / 2, total}) {
            SCOPED_TRACE(std::to_string(at) + mode);
            fs::remove_all(dir / "save.db");
            for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(dir / ("save.db" + std::string(suffix)));
            const Outcome o = RunChild(dir, std::to_string(at) + mode);
            EXPECT_TRUE(o.killed);
            EXPECT_EQ(o.journal.lastChange, at);
            std::string warning;
            EXPECT_NE(SqliteStore::Open((dir / "save.db").string(), warning), nullptr) << warning;
        }
    }

    // A value that does not read is named and leaves the store on the plain file layer.
    setenv(KillPointVfs::kEnvironmentVariable, "3:before", 1);
    std::string error;
    EXPECT_EQ(KillPointVfs::FromEnvironment(error), nullptr);
    EXPECT_NE(error.find("3:before"), std::string::npos) << error;
    unsetenv(KillPointVfs::kEnvironmentVariable);
    fs::remove_all(dir);
}

}  // namespace
