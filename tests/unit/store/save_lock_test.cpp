// One process owns the save before it looks at it: a save whose lock is held is left alone, short
// files are kept aside like any damaged save, the files a move aside cut short left behind follow
// the file they belong to, and two processes starting together on a damaged save lose no write.
#include "engine/save_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/unit/store/scratch_dir.h"
#include "engine/sqlite_store.h"

using namespace tq;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

class SaveLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch_.path();
        path_ = dir_ / "save.db";
    }
    // The files moved aside, each without its companions.
    std::vector<fs::path> Asides() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("save.db.corrupt-", 0) != 0) continue;
            if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
            out.push_back(e.path());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::shared_ptr<SqliteStore> Open(std::string& warning) { return SqliteStore::Open(path_.string(), warning); }

    tq::test::ScratchDir scratch_{"tq-lock"};
    fs::path dir_, path_;
};

TEST_F(SaveLockTest, ADamagedSaveWhoseLockIsHeldIsNeitherInspectedNorMoved) {
    const std::string damaged = RandomBytes(4096, 3);
    WriteBytes(path_, damaged);
    SaveLock::Outcome outcome;
    std::string error;
    auto owner = SaveLock::Take(path_.string(), outcome, error);  // as another running copy would
    ASSERT_NE(owner, nullptr) << error;

    std::string warning;
    EXPECT_EQ(Open(warning), nullptr);
    EXPECT_NE(warning.find("in use by another running copy of the game"), std::string::npos) << warning;
    EXPECT_TRUE(Asides().empty());
    EXPECT_EQ(ReadBytes(path_), damaged);

    owner.reset();
    auto store = Open(warning);
    ASSERT_NE(store, nullptr) << warning;
    ASSERT_EQ(Asides().size(), 1u);
    EXPECT_EQ(ReadBytes(Asides()[0]), damaged);
}

TEST_F(SaveLockTest, FilesTooShortToBeASaveAreKeptAsideByteForByte) {
    const std::string header = std::string("SQLite format 3") + '\0';
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"one byte", "x", "not an SQLite database (1 byte)"},
        {"a newline", "\n", "not an SQLite database (1 byte)"},
        {"the start of the header", header.substr(0, 6), "not an SQLite database (6 bytes)"},
        {"the header's first 16 bytes", header, "shorter than one page"},
        {"a header and some", header + RandomBytes(100, 9), "shorter than one page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WriteBytes(path_, c.bytes);
        std::string warning;
        auto store = Open(warning);
        ASSERT_NE(store, nullptr) << warning;
        EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
        ASSERT_EQ(Asides().size(), 1u);
        EXPECT_EQ(ReadBytes(Asides()[0]), c.bytes);
        EXPECT_TRUE(store->All().empty());
    }
}

// A database in WAL mode whose log holds a table, and the bytes of both files.
struct WalDatabase {
    std::string file, wal;
};
WalDatabase MakeForeignWalDatabase(const fs::path& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(
            db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE scores (x); INSERT INTO scores VALUES (1);",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    WalDatabase out{ReadBytes(path), ReadBytes(path.string() + "-wal")};
    // Left as a killed program leaves it: the log is not folded into the file.
    const std::string shm = ReadBytes(path.string() + "-shm");
    sqlite3_close(db);
    WriteBytes(path, out.file);
    WriteBytes(path.string() + "-wal", out.wal);
    WriteBytes(path.string() + "-shm", shm);
    return out;
}

// The states a kill leaves between the renames of a move aside; the next start must finish the
// move rather than let a fresh save take the stale log for its own.
TEST_F(SaveLockTest, TheFilesAMoveAsideLeftBehindWhenItWasCutShortFollowTheirFile) {
    for (const int renamed : {1, 2}) {  // the file; the file and its log
        SCOPED_TRACE(renamed == 1 ? "killed after moving the file" : "killed after moving the file and its log");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const WalDatabase foreign = MakeForeignWalDatabase(path_);
        ASSERT_FALSE(foreign.wal.empty());
        const fs::path aside = path_.string() + ".corrupt-20260101-000000";
        fs::rename(path_, aside);
        if (renamed == 2) fs::rename(path_.string() + "-wal", aside.string() + "-wal");

        std::string warning;
        auto store = Open(warning);
        ASSERT_NE(store, nullptr) << warning;
        EXPECT_NE(warning.find("moved beside \"" + aside.string() + "\""), std::string::npos) << warning;
        EXPECT_EQ(Asides(), std::vector<fs::path>{aside}) << "a second file was moved aside";
        EXPECT_EQ(ReadBytes(aside.string() + "-wal"), foreign.wal);
        EXPECT_TRUE(fs::exists(aside.string() + "-shm"));
        // The fresh save holds nothing of the other database's log.
        EXPECT_TRUE(store->All().empty());
        ASSERT_TRUE(store->SetInt("Coins", 1));
        store.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'scores'", -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "the fresh save took in the table of the log left at its path";
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

// ---- two processes starting together on a damaged save

struct RaceFigures {
    int trials = 0, bothOpened = 0, oneInUse = 0, otherFailures = 0;
    int writesReturned = 0, lostWrites = 0, extraAsides = 0, damagedNotKept = 0;
};

// Each child waits at the start line, then a moment of its own (two copies never start at the same
// microsecond), opens the save, stores its own key and goes on writing for a few milliseconds as a
// starting game does. Its exit status: 0 every write returned, 10 the save was in use, 11 another
// failure.
int RaceChild(const fs::path& path, int startFd, int trial, int me) {
    char go = 0;
    if (read(startFd, &go, 1) < 0) return 12;
    usleep(std::mt19937(static_cast<unsigned>(trial * 2 + me))() % 3000);
    std::string warning;
    auto store = SqliteStore::Open(path.string(), warning);
    if (!store) return warning.find("in use") != std::string::npos ? 10 : 11;
    if (!store->SetInt("child" + std::to_string(me), me)) return 11;
    for (int i = 0; i < 20; ++i) {
        usleep(200);
        if (!store->SetInt("then", i)) return 11;
    }
    return 0;
}

void RunRace(const fs::path& dir, int trial, RaceFigures& f) {
    const fs::path path = dir / "save.db";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string damaged = RandomBytes(8192, static_cast<unsigned>(trial));
    WriteBytes(path, damaged);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t pids[2];
    for (int me = 0; me < 2; ++me) {
        pids[me] = fork();
        ASSERT_GE(pids[me], 0);
        if (pids[me] == 0) {
            close(start[1]);
            _exit(RaceChild(path, start[0], trial, me));
        }
    }
    close(start[0]);
    close(start[1]);  // both children leave the start line at once
    int codes[2];
    for (int me = 0; me < 2; ++me) {
        int status = 0;
        waitpid(pids[me], &status, 0);
        codes[me] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ++f.trials;
    const int stored = (codes[0] == 0) + (codes[1] == 0);
    f.writesReturned += stored;
    f.bothOpened += stored == 2;
    f.oneInUse += (codes[0] == 10) + (codes[1] == 10);
    f.otherFailures += (codes[0] != 0 && codes[0] != 10) + (codes[1] != 0 && codes[1] != 10);

    std::string warning;
    auto store = SqliteStore::Open(path.string(), warning);
    ASSERT_NE(store, nullptr) << warning;
    for (int me = 0; me < 2; ++me)
        if (codes[me] == 0 && store->GetInt("child" + std::to_string(me), -1) != me) ++f.lostWrites;
    int asides = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("save.db.corrupt-", 0) != 0 || name.ends_with("-wal") || name.ends_with("-shm")) continue;
        ++asides;
        if (ReadBytes(e.path()) != damaged) ++f.damagedNotKept;
    }
    f.extraAsides += std::max(0, asides - 1);
    f.damagedNotKept += asides == 0;
}

// TQ_SAVE_RACE_TRIALS sets the number of races (the suite runs a few; give 150 or more for figures).
// A slower machine widens the window between a look at the file and its move: with every rename(2)
// delayed by 2 ms (an LD_PRELOAD shim), the store without the lock lost 23 of 126 returned writes
// in 150 races.
TEST_F(SaveLockTest, TwoProcessesStartingTogetherOnADamagedSaveLoseNoWrite) {
    const char* env = std::getenv("TQ_SAVE_RACE_TRIALS");
    const int trials = env != nullptr ? std::max(1, std::atoi(env)) : 20;
    RaceFigures f;
    for (int t = 0; t < trials; ++t) {
        RunRace(dir_ / "race", t, f);
        if (HasFatalFailure()) return;
    }
    std::printf(
        "%d races: %d writes returned, %d lost; both opened in turn %d times, one found it in use %d times; "
        "%d other failures, %d extra files moved aside, %d damaged saves not kept\n",
        f.trials, f.writesReturned, f.lostWrites, f.bothOpened, f.oneInUse, f.otherFailures, f.extraAsides, f.damagedNotKept);
    EXPECT_EQ(f.lostWrites, 0);
    EXPECT_EQ(f.otherFailures, 0);
    EXPECT_EQ(f.extraAsides, 0);
    EXPECT_EQ(f.damagedNotKept, 0);
    EXPECT_GE(f.writesReturned, f.trials);  // at least one of the two stored its value each time
}

}  // namespace
