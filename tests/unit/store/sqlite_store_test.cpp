// The SQLite save: values round-trip through the file, unusable files are kept aside, and a killed
// process loses none of the writes that returned.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/unit/store/scratch_dir.h"
#include "engine/engine.h"
#include "engine/sqlite_store.h"

using namespace tq;
namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, not as an error, so the
// tests check for emptiness before they compare bytes that must exist.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. Nothing reports a failed open, and the stream does not create
// folders, so the parent folder has to exist before the call.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a file directly, as another program (or a hand edit) would.
void RawSql(const fs::path& p, const std::string& sql) {
    // Opening creates the file when there is none, which is how the foreign databases below come
    // into being. A failed ASSERT here returns from this helper alone; the test that called it
    // carries on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before SQLite's buffer is freed, and the result is asserted after the
    // close, since a failing ASSERT returns at once and would leave the database open.
    const std::string msg = err != nullptr ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Finds files by the ".corrupt-" in their names: "save.db.corrupt-20260101-000000" counts, the
// same name with "-wal" after it does not. Directory order is unspecified, hence the sort. The
// folder must exist, or the iterator throws.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (const std::string name = e.path().filename().string();
            name.find(".corrupt-") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm") &&
            !name.ends_with("-journal"))
            out.push_back(e.path());  // the files moved aside, not their companions
    std::sort(out.begin(), out.end());
    return out;
}

// A new fixture is built for each test, so no test sees another's folder or log. The members are
// public because the case table further down holds lambdas that reach them through a
// SqliteStoreTest reference.
class SqliteStoreTest : public ::testing::Test {
public:
    void SetUp() override {
        dir_ = scratch_.path();
        path_ = dir_ / "save" / "save.db";  // the directory "save" does not exist yet
    }
    // For opens that must succeed without a word: any warning fails the test. Tests that expect a
    // refusal or a file moved aside call SqliteStore::Open themselves.
    std::shared_ptr<SqliteStore> OpenStore() {
        std::string warning;
        auto s = SqliteStore::Open(path_.string(), warning, &engine_.log());
        EXPECT_NE(s, nullptr) << warning;
        EXPECT_EQ(warning, "");
        return s;
    }
    // Searches all the lines logged since the fixture was built, so a match may stem from an
    // earlier step of the same test.
    bool LogHas(const std::string& part) {
        for (const auto& l : engine_.log().Lines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }

    // Owns the log whose address the stores receive; the stores are locals of the test bodies and
    // so are gone before it.
    Engine engine_;
    tq::test::ScratchDir scratch_{"tq-store"};
    fs::path dir_, path_;
};

TEST_F(SqliteStoreTest, ValuesOfEachTypeRoundTripThroughTheFile) {
    // The explicit length keeps the bytes after the NUL; built from the literal alone, the string
    // would end at "a".
    const std::string withNul("a\0b", 3);
    const std::string big(100000, 'x');
    // The values sit where a conversion would show: both ends of the int range, negative zero, the
    // smallest subnormal float, infinity, an empty string, and text with a NUL or quotes inside.
    const std::vector<std::pair<std::string, StoredValue>> cases = {
        {"i0", 0}, {"iNeg", -1}, {"iMin", INT32_MIN}, {"iMax", INT32_MAX},
        {"f07", 0.7f}, {"fNegZero", -0.0f}, {"fTiny", FLT_TRUE_MIN}, {"fMax", FLT_MAX}, {"fInf", -INFINITY},
        {"sEmpty", std::string()}, {"sUtf8", std::string("h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC")}, {"sNul", withNul},
        {"sBig", big}, {"sQuote", std::string("it's \"quoted\"")},
    };
    {
        // The inner block closes this store, so the reads further down come from a second store
        // that has nothing but the file to go by.
        auto s = OpenStore();
        for (const auto& [k, v] : cases) s->Set(k, v);
        // NaN is unequal to itself and would fail the table's comparison, so it is written apart,
        // counted by the + 1 below and checked with isnan.
        s->SetFloat("fNaN", NAN);
        EXPECT_EQ(s->All().size(), cases.size() + 1);
    }
    auto s = OpenStore();
    for (const auto& [k, v] : cases) {
        auto got = s->Get(k);
        ASSERT_TRUE(got.has_value()) << k;
        // The index tells which type came back, so an int 0 returned as a float 0 fails here even
        // though the numbers agree.
        EXPECT_EQ(got->index(), v.index()) << k;
        if (const auto* f = std::get_if<float>(&v)) {
            // -0.0f == 0.0f holds, so the equality check alone would let a lost sign through.
            EXPECT_EQ(std::signbit(std::get<float>(*got)), std::signbit(*f)) << k;
            EXPECT_EQ(std::get<float>(*got), *f) << k;
        } else {
            EXPECT_TRUE(*got == v) << k;
        }
    }
    EXPECT_TRUE(std::isnan(s->GetFloat("fNaN", 1.0f)));
    // Absent keys read as the caller's default.
    EXPECT_EQ(s->GetInt("absent", 42), 42);
    EXPECT_EQ(s->GetFloat("absent", 0.5f), 0.5f);
    EXPECT_EQ(s->GetString("absent", "d"), "d");
    EXPECT_FALSE(s->HasKey("absent"));
}

// Each key gets two mismatched reads: \"Coins\" twice as an int, \"Name\" once as a float and once
// as a string. One warning per key is expected, so the limit goes by key and not by the type asked
// for.
TEST_F(SqliteStoreTest, AValueOfAnotherTypeReadsAsTheDefaultAndIsLoggedOncePerKey) {
    auto s = OpenStore();
    s->SetString("Coins", "lots");
    s->SetInt("Name", 3);
    EXPECT_EQ(s->GetInt("Coins", 5), 5);
    EXPECT_EQ(s->GetInt("Coins", 5), 5);
    EXPECT_EQ(s->GetFloat("Name", 0.25f), 0.25f);
    EXPECT_EQ(s->GetString("Name", "x"), "x");
    int coinWarnings = 0, nameWarnings = 0;
    for (const auto& l : engine_.log().Lines()) {
        if (l.level != LogLevel::Warning) continue;
        coinWarnings += l.text.find("\"Coins\"") != std::string::npos;
        nameWarnings += l.text.find("\"Name\"") != std::string::npos;
    }
    EXPECT_EQ(coinWarnings, 1);
    EXPECT_EQ(nameWarnings, 1);
    // The stored value itself is untouched, and a write of another type replaces it.
    EXPECT_EQ(s->GetString("Coins"), "lots");
    s->SetInt("Coins", 9);
    // The store has to be closed first, because a save that is still open is refused to a second
    // one.
    s.reset();
    EXPECT_EQ(OpenStore()->GetInt("Coins"), 9);
}

TEST_F(SqliteStoreTest, AwkwardKeysRoundTripUnchanged) {
    // The list holds SQL text, a parameter name, LIKE wildcards, a trailing space, a NUL and two
    // keys that differ in case alone. The literal with \xC3\xB6 is split because a hex escape
    // takes all the hex digits that follow, and the "de" after it would be read as part of it.
    const std::vector<std::string> keys = {
        "",          " ",          "with space ", "it's",           "say \"hi\"", "'; DROP TABLE prefs; --",
        "?1",        "%_*",        "line\nbreak", std::string("n\0ul", 4), "M\xC3\xB6" "de2Level", "\xF0\x9F\x9A\x97",
        "Mode2Level", "mode2level",
    };
    {
        auto s = OpenStore();
        for (std::size_t i = 0; i < keys.size(); ++i) s->SetInt(keys[i], static_cast<int>(i));
    }
    auto s = OpenStore();
    auto all = s->All();
    // Equal counts show that no two keys were merged, as "Mode2Level" and "mode2level" would be
    // under a comparison that ignores case.
    ASSERT_EQ(all.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(s->HasKey(keys[i])) << i;
        EXPECT_EQ(s->GetInt(keys[i], -1), static_cast<int>(i)) << i;
    }
}

TEST_F(SqliteStoreTest, DeletionsPersist) {
    {
        auto s = OpenStore();
        s->SetInt("a", 1);
        s->SetInt("b", 2);
        s->SetString("c", "3");
        s->DeleteKey("b");
        // Deleting a key that was never stored is no error: lastError() must still be empty below.
        s->DeleteKey("never-there");
        EXPECT_TRUE(s->HasKey("a"));
        EXPECT_FALSE(s->HasKey("b"));
        EXPECT_EQ(s->lastError(), "");
    }
    {
        auto s = OpenStore();
        EXPECT_TRUE(s->HasKey("a"));
        EXPECT_FALSE(s->HasKey("b"));
        EXPECT_EQ(s->GetInt("b", -1), -1);
        s->DeleteAll();
        EXPECT_TRUE(s->All().empty());
        // Written after DeleteAll in the same session; the next open must find this key and none
        // of the earlier ones, so the clearing may not swallow later writes.
        s->SetInt("after", 1);
    }
    auto s = OpenStore();
    ASSERT_EQ(s->All().size(), 1u);
    EXPECT_EQ(s->GetInt("after"), 1);
}

// The store stays open while the file is copied, so it is Save, and not the folding of the log on
// close, that must have brought the values into the main file.
TEST_F(SqliteStoreTest, SaveLeavesEveryValueInTheDatabaseFileItself) {
    auto s = OpenStore();
    for (int i = 0; i < 200; ++i) s->SetInt("k" + std::to_string(i), i);
    s->Save();
    EXPECT_EQ(s->lastError(), "");
    // A copy of the main file alone (no write-ahead log) holds everything written before Save.
    const fs::path copy = dir_ / "copy.db";
    fs::copy_file(path_, copy);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(value) FROM prefs", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 200);
    // 0 + 1 + ... + 199 = 19900. The count alone would pass with the right number of rows holding
    // wrong values.
    EXPECT_EQ(sqlite3_column_int(st, 1), 199 * 200 / 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(SqliteStoreTest, ANewSaveCarriesItsFormatVersion) {
    // The temporary store closes at the end of this statement, before the file is opened directly.
    OpenStore()->SetInt("x", 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM pragma_user_version, pragma_application_id, pragma_journal_mode", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), SqliteStore::kSchemaVersion);
    EXPECT_EQ(sqlite3_column_int(st, 1), SqliteStore::kApplicationId);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Each way a file at the save's path can be unusable; each must be kept, byte for byte, aside.
TEST_F(SqliteStoreTest, AnUnusableFileIsMovedAsideAndAFreshSaveStarts) {
    struct Case {
        const char* name;
        const char* reason;  // part of the warning
        // Puts the unusable file at path_. It is handed the running test because the lambdas
        // capture nothing; a failed ASSERT inside one ends that lambda, not the test.
        std::function<void(SqliteStoreTest&)> make;
    };
    const std::vector<Case> cases = {
        {"random bytes", "not an SQLite database",
         [](SqliteStoreTest& t) {
             // The fixed seed gives the same bytes on each run.
             std::mt19937 rng(7);
             std::string bytes(8192, '\0');
             for (auto& c : bytes) c = static_cast<char>(rng());
             WriteBytes(t.path_, bytes);
         }},
        {"a text file", "not an SQLite database", [](SqliteStoreTest& t) { WriteBytes(t.path_, "Coins=100\n"); }},
        {"a truncated save", "damaged",
         [](SqliteStoreTest& t) {
             {
                 auto s = t.OpenStore();
                 // 400 values of 300 bytes make about 120 KB, so the file spans many pages and
                 // cutting it in half removes pages the database still refers to.
                 for (int i = 0; i < 400; ++i) s->SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
             }  // closing folds the log into the file
             ASSERT_FALSE(fs::exists(t.path_.string() + "-wal"));
             fs::resize_file(t.path_, fs::file_size(t.path_) / 2);
         }},
        {"a foreign database", "not a Torquelle save",
         [](SqliteStoreTest& t) { RawSql(t.path_, "CREATE TABLE users (name TEXT); INSERT INTO users VALUES ('ann');"); }},
        {"a foreign database with a prefs table", "not a Torquelle save",
         [](SqliteStoreTest& t) { RawSql(t.path_, "CREATE TABLE prefs (key TEXT, type TEXT, value); INSERT INTO prefs VALUES ('Coins','int',5);"); }},
        {"a save from a newer version", "newer version",
         [](SqliteStoreTest& t) {
             t.OpenStore()->SetInt("Coins", 5);
             // The store above is closed by now, and its version number is raised to one past what
             // this code writes.
             RawSql(t.path_, "PRAGMA user_version=" + std::to_string(SqliteStore::kSchemaVersion + 1));
         }},
        // One byte of a key changed so that the rows are out of key order: the quick check passes
        // it, and a write of a key after it would never be found again.
        {"rows out of key order", "damaged: ",
         [](SqliteStoreTest& t) {
             {
                 auto s = t.OpenStore();
                 // These keys are in byte order, as 'O' sorts before 'o'. Turning "COINS_COUNT"
                 // into "~OINS_COUNT" puts a key that sorts after "Delta" ahead of "Coins", while
                 // the length, and with it the page layout, stays the same.
                 for (const char* key : {"Alpha", "COINS_COUNT", "Coins", "Delta"}) (void)s->SetInt(key, 1000);
             }
             std::string bytes = ReadBytes(t.path_);
             const auto at = bytes.find("COINS_COUNT");
             ASSERT_NE(at, std::string::npos);
             bytes[at] = '~';
             WriteBytes(t.path_, bytes);
         }},
        // The header's schema format number (bytes 44-47) out of the range SQLite reads.
        {"a header SQLite cannot read", "damaged: unsupported file format",
         [](SqliteStoreTest& t) {
             (void)t.OpenStore()->SetInt("Coins", 5);
             std::string bytes = ReadBytes(t.path_);
             // The number is stored big-endian, so byte 47 is its lowest byte and the value
             // becomes 9; SQLite knows the formats 1 to 4.
             bytes[47] = 9;
             WriteBytes(t.path_, bytes);
         }},
        {"a value larger than 1 MB", "damaged: the value of \"Big\" is larger than 1 MB",
         [](SqliteStoreTest& t) {
             (void)t.OpenStore()->SetInt("Coins", 5);
             // 1048577 is 1024 * 1024 + 1, one byte past the limit. The cast makes the blob text,
             // so that its size is what is wrong with it and not its storage type.
             RawSql(t.path_, "INSERT INTO prefs VALUES ('Big', 'string', CAST(zeroblob(1048577) AS TEXT))");
         }},
        {"a value of tens of megabytes", "damaged: the value of \"Huge\" is larger than 1 MB",
         [](SqliteStoreTest& t) {
             (void)t.OpenStore()->SetInt("Coins", 5);
             RawSql(t.path_, "INSERT INTO prefs VALUES ('Huge', 'string', CAST(zeroblob(40000000) AS TEXT))");
         }},
        // Companions that are not files: SQLite would block on a FIFO log, and fail every write.
        {"a FIFO as its log", "is a FIFO, not a file",
         [](SqliteStoreTest& t) {
             (void)t.OpenStore()->SetInt("Coins", 5);
             // mkfifo fails if the name is taken, so this also relies on the closed store having
             // removed its own log.
             ASSERT_EQ(::mkfifo((t.path_.string() + "-wal").c_str(), 0600), 0);
         }},
        {"a folder as its shared-memory index", "is a folder, not a file",
         [](SqliteStoreTest& t) {
             (void)t.OpenStore()->SetInt("Coins", 5);
             fs::create_directory(t.path_.string() + "-shm");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty folder lets the count of files moved aside below belong to this
        // case alone.
        fs::remove_all(dir_ / "save");
        fs::create_directories(dir_ / "save");
        c.make(*this);
        const std::string original = ReadBytes(path_);
        // Catches a case that left no file behind; two empty strings would otherwise compare as
        // equal further down.
        ASSERT_FALSE(original.empty());

        std::string warning;
        auto s = SqliteStore::Open(path_.string(), warning, &engine_.log());
        ASSERT_NE(s, nullptr) << warning;
        const auto aside = AsideFiles(dir_ / "save");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(warning.find(path_.string()), std::string::npos) << warning;
        EXPECT_NE(warning.find(aside[0].string()), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
        EXPECT_TRUE(LogHas(aside[0].string()));
        EXPECT_EQ(ReadBytes(aside[0]), original);

        // The fresh save works and opens cleanly the next time.
        EXPECT_TRUE(s->All().empty());
        s->SetInt("Coins", 1);
        s.reset();
        auto again = OpenStore();
        EXPECT_EQ(again->GetInt("Coins"), 1);
        // Still one: the second open found the fresh save sound and moved nothing.
        EXPECT_EQ(AsideFiles(dir_ / "save").size(), 1u);
    }
}

TEST_F(SqliteStoreTest, TheWriteAheadLogOfAMovedFileMovesWithIt) {
    // A foreign database in WAL mode with uncheckpointed content in its log.
    fs::create_directories(path_.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Both files are read while the connection is open, because closing the last connection folds
    // the log into the file and deletes it. The bytes are written back after the close.
    const std::string file = ReadBytes(path_), wal = ReadBytes(path_.string() + "-wal");
    ASSERT_FALSE(wal.empty());
    // As the program leaves it when it is killed: the log not folded into the file.
    sqlite3_close(db);
    WriteBytes(path_, file);
    WriteBytes(path_.string() + "-wal", wal);
    std::string warning;
    auto s = SqliteStore::Open(path_.string(), warning, &engine_.log());
    ASSERT_NE(s, nullptr) << warning;
    auto aside = AsideFiles(dir_ / "save");
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), wal);
    // The table in the old log must not surface in the fresh save, which now uses the same path.
    EXPECT_TRUE(s->All().empty());
}

// Another program that has a database open at the save's path is left to it.
TEST_F(SqliteStoreTest, AFileAnotherProgramHasOpenIsLeftAlone) {
    fs::create_directories(path_.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // No transaction is open after this call; the other program is merely connected, and that must
    // be enough for the save to be refused.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string warning;
    EXPECT_EQ(SqliteStore::Open(path_.string(), warning, &engine_.log()), nullptr);
    EXPECT_NE(warning.find("in use"), std::string::npos) << warning;
    EXPECT_TRUE(AsideFiles(dir_ / "save").empty());
    sqlite3_close(db);
}

// Zero bytes is the boundary: OpenStore accepts no warning here, whereas a file with even a single
// byte that is no database is kept aside.
TEST_F(SqliteStoreTest, AnEmptyFileIsTakenAsAFreshSave) {
    fs::create_directories(path_.parent_path());
    WriteBytes(path_, "");
    auto s = OpenStore();
    s->SetInt("x", 1);
    EXPECT_TRUE(AsideFiles(dir_ / "save").empty());
}

TEST_F(SqliteStoreTest, AMalformedRowReadsAsTheDefaultAndStaysStored) {
    {
        auto s = OpenStore();
        s->SetInt("Coins", 10);
        s->SetInt("Bad", 1);
    }
    // One row has a known type with a value that does not fit it, the other a type name the store
    // does not know. Both are made after the store has closed.
    RawSql(path_, "UPDATE prefs SET value = 'abc' WHERE key = 'Bad'; INSERT INTO prefs VALUES ('Odd', 'date', 1);");
    {
        auto s = OpenStore();
        EXPECT_EQ(s->GetInt("Coins"), 10);
        // The default 7 differs from the 1 stored before the edit and from the 0 that \"abc\"
        // would convert to, so neither can pass for it.
        EXPECT_EQ(s->GetInt("Bad", 7), 7);
        EXPECT_FALSE(s->HasKey("Odd"));
        EXPECT_TRUE(LogHas("\"Bad\""));
        EXPECT_TRUE(LogHas("\"Odd\""));
    }
    // Nothing was dropped from the file by opening it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The three rows are \"Coins\", \"Bad\" and \"Odd\".
    EXPECT_EQ(sqlite3_column_int(st, 0), 3);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(SqliteStoreTest, APathThatCannotHoldASaveIsAnErrorThatNamesIt) {
    WriteBytes(dir_ / "file", "x");
    std::string warning;
    // Its parent is a regular file, so no folder can be made there and no save opened.
    const std::string bad = (dir_ / "file" / "save.db").string();
    EXPECT_EQ(SqliteStore::Open(bad, warning, &engine_.log()), nullptr);
    EXPECT_NE(warning.find((dir_ / "file").string()), std::string::npos) << warning;
    // A directory where the file should be is left alone.
    fs::create_directories(path_);
    EXPECT_EQ(SqliteStore::Open(path_.string(), warning, &engine_.log()), nullptr);
    EXPECT_NE(warning.find(path_.string()), std::string::npos) << warning;
    EXPECT_TRUE(fs::is_directory(path_));
}

// Both stores live in one process. POSIX record locks do not conflict within a process, so they
// alone could not bring about this refusal.
TEST_F(SqliteStoreTest, ASaveInUseIsRefusedAndLeftAlone) {
    auto first = OpenStore();
    first->SetInt("Coins", 5);
    std::string warning;
    EXPECT_EQ(SqliteStore::Open(path_.string(), warning, &engine_.log()), nullptr);
    EXPECT_NE(warning.find("in use"), std::string::npos) << warning;
    EXPECT_NE(warning.find(path_.string()), std::string::npos) << warning;
    EXPECT_TRUE(AsideFiles(dir_ / "save").empty());
    // The refused attempt must leave the first store able to write, and this later value is the
    // one found after reopening.
    first->SetInt("Coins", 6);
    first.reset();
    EXPECT_EQ(OpenStore()->GetInt("Coins"), 6);
}

// A child process writes as fast as it can, reporting each write once it has returned, and is
// killed without warning. Every reported write must be in the save, and nothing that was not written.
TEST_F(SqliteStoreTest, AKilledProcessLosesNoWriteThatReturned) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    { OpenStore(); }  // create the directory and file before the race
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipeFds[0]);
        std::string warning;
        auto s = SqliteStore::Open(path_.string(), warning, &engine_.log());
        // The child leaves through _exit throughout, which skips destructors; a normal return
        // would run the fixture's cleanup and delete the folder the parent is about to check.
        if (!s) _exit(2);
        for (std::int32_t i = 0;; ++i) {
            // Lengths run from 0 to 699 and start over, so i = 700 writes an empty string again.
            s->SetString("k" + std::to_string(i), std::string(static_cast<std::size_t>(i % 700), 'v'));
            s->SetInt("last", i);
            if (!s->lastError().empty()) _exit(3);
            // The number goes out after both writes have returned, so a number in the pipe vouches
            // for \"k<i>\" and for \"last\".
            if (write(pipeFds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
        }
    }
    // With the parent's write end closed, read reports the end of the pipe once the child is dead;
    // otherwise the final readAcks would wait forever.
    close(pipeFds[1]);
    std::int32_t acked = -1, v = 0;
    std::string pending;
    // Reads numbers until upTo of them have arrived or the pipe ends. They start at 0, so acked +
    // 1 is the count: 3000 is reached at acked = 2999.
    auto readAcks = [&](std::size_t upTo) {
        char buf[4096];
        while (true) {
            const ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) return;
            pending.append(buf, static_cast<std::size_t>(n));
            // A read may end in the middle of a number; the leftover bytes wait in pending for the
            // next one.
            while (pending.size() >= sizeof v) {
                std::memcpy(&v, pending.data(), sizeof v);
                pending.erase(0, sizeof v);
                ASSERT_EQ(v, acked + 1);
                acked = v;
            }
            if (static_cast<std::size_t>(acked + 1) >= upTo) return;
        }
    };
    readAcks(3000);  // enough writes for several log checkpoints
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    // No count reaches SIZE_MAX, so this drains the pipe to its end. Numbers already in the pipe
    // survive the child's death.
    readAcks(SIZE_MAX);  // what the child reported before it died
    close(pipeFds[0]);
    ASSERT_GE(acked, 2999);

    std::string warning;
    auto s = SqliteStore::Open(path_.string(), warning, &engine_.log());
    ASSERT_NE(s, nullptr);
    // A killed save must open as a sound one, without being reported as damaged.
    EXPECT_EQ(warning, "");
    for (std::int32_t i = 0; i <= acked; ++i)
        ASSERT_EQ(s->GetString("k" + std::to_string(i), "missing"), std::string(static_cast<std::size_t>(i % 700), 'v')) << i;
    // At most the one write in flight when the kill came may be there besides.
    const int last = s->GetInt("last", -1);
    // With acked = 3100, \"last\" may be 3101 if the kill fell after that write but before its
    // number was sent.
    EXPECT_TRUE(last == acked || last == acked + 1) << last << " vs " << acked;
    for (const auto& [key, value] : s->All()) {
        if (key == "last") continue;
        ASSERT_EQ(key[0], 'k');
        // The child starts no number before the previous one is in the pipe, so nothing beyond
        // acked + 1 can exist.
        EXPECT_LE(std::stoi(key.substr(1)), acked + 1) << key;
    }
}

}  // namespace
