// Transactions and failed writes, on both stores: a scope's writes are seen inside it and committed
// together at the end of the outermost scope, all or none; a write that fails says why and changes
// nothing; the game's facade logs a failure once; a scope left open at the end of a frame is
// committed there.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/engine.h"
#include "engine/save_transaction.h"
#include "engine/sqlite_store.h"
#include "tests/unit/store/failing_vfs.h"

using namespace tq;
namespace fs = std::filesystem;

namespace {

using Values = std::vector<std::pair<std::string, StoredValue>>;

// One store under test: in memory, or SQLite in a folder of its own, with a way to make its
// commits fail and to see what the file holds after the store is closed.
class Backend {
public:
    virtual ~Backend() = default;
    virtual KeyValueStore& store() = 0;
    // Only the in-memory store takes its reason from this text; the SQLite backend ignores it and
    // fails with a fixed error instead. Tests shared by both therefore pass "no space left on
    // device", the wording SQLite's error also has to produce.
    virtual void FailCommits(const char* reason) = 0;
    virtual void LetCommitsThrough() = 0;
    // What a fresh start finds: the store closed and opened again (the same store in memory).
    virtual Values Reopened() = 0;
};

class MemoryBackend : public Backend {
public:
    KeyValueStore& store() override { return *store_; }
    void FailCommits(const char* reason) override { store_->FailWrites(reason); }
    void LetCommitsThrough() override { store_->FailWrites(""); }
    // Nothing is closed here, so this shows only what the store itself holds after a commit or a
    // failure.
    Values Reopened() override { return store_->All(); }

private:
    std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
};

class SqliteBackend : public Backend {
public:
    SqliteBackend() {
        // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer, and
        // tmpl holds the real folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "tq-tx-XXXXXX").string();
        EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Open();
    }
    ~SqliteBackend() override {
        // The database is closed before its folder is removed. The error_code overload keeps a
        // failed removal from throwing out of a destructor.
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    KeyValueStore& store() override { return *store_; }
    void FailCommits(const char*) override { vfs_.Arm(SQLITE_FULL, ENOSPC); }
    void LetCommitsThrough() override { vfs_.Disarm(); }
    // The old connection has to be gone before the new one opens, so that the values come from the
    // file. A caller still holding the pointer from sqlite() would keep the old connection alive
    // and must drop it first.
    Values Reopened() override {
        store_.reset();
        Open();
        return store_->All();
    }
    fs::path path() const { return dir_ / "save.db"; }
    std::shared_ptr<SqliteStore> sqlite() { return store_; }
    storetest::FailingVfs& vfs() { return vfs_; }

private:
    // ASSERT_NE returns from the function it stands in, which must return void; that rules out a
    // constructor and is why opening has a function of its own.
    void Open() {
        std::string warning;
        store_ = SqliteStore::Open(path().string(), warning);
        ASSERT_NE(store_, nullptr) << warning;
    }
    storetest::FailingVfs vfs_;  // before the store: it outlives it
    fs::path dir_;
    std::shared_ptr<SqliteStore> store_;
};

// Every TEST_P below runs once per store name, each time with a fresh backend and the same three
// starting values.
class Transactions : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The parameter is a C string, so it is wrapped in std::string to compare text instead of
        // pointers. Any name other than "Memory" selects SQLite.
        if (std::string(GetParam()) == "Memory")
            backend_ = std::make_unique<MemoryBackend>();
        else
            backend_ = std::make_unique<SqliteBackend>();
        KeyValueStore& s = backend_->store();
        ASSERT_TRUE(s.SetInt("Coins", 100));
        ASSERT_TRUE(s.SetInt("Day0", 0));
        ASSERT_TRUE(s.SetString("Name", "ann"));
    }
    KeyValueStore& store() { return backend_->store(); }
    // Declared before engine_, so it is destroyed after it: some tests hand the engine a pointer
    // to this store that does not own it.
    std::unique_ptr<Backend> backend_;
    Engine engine_;  // the log that failures are written to
};

// The state SetUp leaves. Comparing with All() is sensitive to order, so the entries stand in the
// order All() returns them.
const Values kBefore = {{"Coins", 100}, {"Day0", 0}, {"Name", std::string("ann")}};

TEST_P(Transactions, AScopesWritesAreSeenInsideAndCommittedTogetherByTheOutermostScope) {
    {
        SaveTransaction outer(store());
        ASSERT_TRUE(store().SetInt("Day0", 1));
        ASSERT_TRUE(store().DeleteKey("Name"));
        EXPECT_EQ(store().GetInt("Day0"), 1);
        EXPECT_FALSE(store().HasKey("Name"));
        {
            SaveTransaction inner(store());
            // Each read has to see the writes still pending in the scope: 100 + 200 gives 300, and
            // the next line's 300 + 1 gives 301.
            ASSERT_TRUE(store().SetInt("Coins", store().GetInt("Coins") + 200));
            ASSERT_TRUE(store().SetInt("Coins", store().GetInt("Coins") + 1));  // the last write of a key is the one stored
        }
        EXPECT_TRUE(store().InTransaction()) << "the inner scope's end committed";
        EXPECT_EQ(store().All(), (Values{{"Coins", 301}, {"Day0", 1}}));
    }
    EXPECT_FALSE(store().InTransaction());
    // Reading through a reopened store shows that the commit reached the file and not just the
    // open connection.
    EXPECT_EQ(backend_->Reopened(), (Values{{"Coins", 301}, {"Day0", 1}}));
}

TEST_P(Transactions, ACommitThatFailsStoresNoneOfItsWrites) {
    WriteStatus status;
    {
        SaveTransaction tx(store());
        ASSERT_TRUE(store().SetInt("Day0", 1));
        // Deleting everything also drops the pending Day0 = 1, so only the Coins written
        // afterwards is visible inside the scope.
        ASSERT_TRUE(store().DeleteAll());
        ASSERT_TRUE(store().SetInt("Coins", 300));
        EXPECT_EQ(store().All(), (Values{{"Coins", 300}}));
        // Commits are made to fail only now, because the writes above must first succeed inside
        // the scope.
        backend_->FailCommits("no space left on device");
        // Commit is called by hand to get its status, which the scope's destructor could not
        // return. The destructor still runs at the closing brace, while commits are failing, and
        // must leave the old values alone.
        status = tx.Commit();
    }
    EXPECT_FALSE(status);
    EXPECT_EQ(status.reason(), "no space left on device");
    EXPECT_NE(status.message().find("\"Coins\""), std::string::npos) << status.message();
    // The whole batch is undone, DeleteAll included, so Day0 and Name are back as well as the old
    // Coins.
    EXPECT_EQ(store().All(), kBefore);
    backend_->LetCommitsThrough();
    EXPECT_EQ(backend_->Reopened(), kBefore);
}

TEST_P(Transactions, AFailedWriteOutsideAScopeSaysWhyAndChangesNothing) {
    backend_->FailCommits("no space left on device");
    // With no scope open each of these calls is its own commit, so each one reports the failure in
    // its own status.
    const WriteStatus set = store().SetInt("Coins", 5);
    const WriteStatus del = store().DeleteKey("Name");
    const WriteStatus clear = store().DeleteAll();
    for (const WriteStatus* s : {&set, &del, &clear}) {
        EXPECT_FALSE(*s);
        EXPECT_EQ(s->reason(), "no space left on device") << s->message();
    }
    EXPECT_EQ(set.key(), "Coins");
    EXPECT_NE(set.message().find("Cannot store \"Coins\""), std::string::npos) << set.message();
    EXPECT_NE(clear.message().find("Cannot delete every value"), std::string::npos) << clear.message();
    EXPECT_EQ(store().All(), kBefore);
    backend_->LetCommitsThrough();
    // The same write now succeeds, so the three failures left neither an open transaction nor a
    // lasting error behind.
    EXPECT_TRUE(store().SetInt("Coins", 5));
    EXPECT_EQ(backend_->Reopened(), (Values{{"Coins", 5}, {"Day0", 0}, {"Name", std::string("ann")}}));
}

// A text larger than 1 MB is refused, naming its key; in a transaction the whole of it is refused.
// One of exactly 1 MB, key and value both, is stored.
TEST_P(Transactions, AValueOrKeyLargerThan1MBIsRefusedByName) {
    const std::string mb(kLargestStoredText, 'v');
    const WriteStatus big = store().SetString("Note", mb + "v");
    EXPECT_FALSE(big);
    EXPECT_EQ(big.key(), "Note");
    EXPECT_EQ(big.reason(), "the value of \"Note\" is larger than 1 MB (1048577 bytes)");
    EXPECT_FALSE(store().SetInt(std::string(kLargestStoredText + 1, 'k'), 1));
    WriteStatus together;
    {
        SaveTransaction tx(store());
        ASSERT_TRUE(store().SetInt("Coins", 5));
        ASSERT_TRUE(store().SetString("Note", mb + "v"));
        together = tx.Commit();
    }
    EXPECT_FALSE(together);
    EXPECT_EQ(together.key(), "Note");
    EXPECT_EQ(store().All(), kBefore);
    EXPECT_TRUE(store().SetString(std::string(kLargestStoredText, 'k'), mb));
    EXPECT_EQ(backend_->Reopened().size(), kBefore.size() + 1);
}

TEST_P(Transactions, TheGamesFacadeLogsAFailureOncePerKeyUntilTheKeyIsStoredAgain) {
    engine_.SetStore(std::shared_ptr<KeyValueStore>(&store(), [](KeyValueStore*) {}));
    auto errors = [&](const std::string& part) {
        int n = 0;
        for (const auto& l : engine_.log().Lines()) n += l.level == LogLevel::Error && l.text.find(part) != std::string::npos;
        return n;
    };
    backend_->FailCommits("no space left on device");
    for (int frame = 0; frame < 5; ++frame) {
        engine_.saves().SetInt("Coins", frame);
        engine_.saves().SetInt("Day0", frame);
    }
    EXPECT_EQ(errors("Cannot store \"Coins\""), 1);
    EXPECT_EQ(errors("Cannot store \"Day0\""), 1);
    EXPECT_EQ(errors("no space left on device"), 2);
    backend_->LetCommitsThrough();
    engine_.saves().SetInt("Coins", 7);
    backend_->FailCommits("no space left on device");
    engine_.saves().SetInt("Coins", 8);
    engine_.saves().SetInt("Day0", 8);
    EXPECT_EQ(errors("Cannot store \"Coins\""), 2) << "a key stored again is reported when it fails again";
    EXPECT_EQ(errors("Cannot store \"Day0\""), 1);
    backend_->LetCommitsThrough();
    EXPECT_EQ(store().GetInt("Coins"), 7);
}

TEST_P(Transactions, AScopeLeftOpenAtTheEndOfAFrameIsCommittedThereAndEndsNothingLater) {
    engine_.SetStore(std::shared_ptr<KeyValueStore>(&store(), [](KeyValueStore*) {}));
    auto held = std::make_unique<SaveTransaction>(store());  // as a routine waiting inside a scope would
    ASSERT_TRUE(store().SetInt("Coins", 1));
    engine_.Frame(1.0 / 60);
    EXPECT_FALSE(store().InTransaction());
    int errors = 0;
    for (const auto& l : engine_.log().Lines())
        errors +=
            l.level == LogLevel::Error && l.text.find("save transaction was still open at the end of frame") != std::string::npos;
    EXPECT_EQ(errors, 1);
    // Writes after it commit as they return; the old scope's end, and new scopes, work as ever.
    ASSERT_TRUE(store().SetInt("Day0", 2));
    {
        SaveTransaction next(store());
        ASSERT_TRUE(store().SetString("Name", "bo"));
        held.reset();
        EXPECT_TRUE(store().InTransaction()) << "the old scope's end closed the new scope's transaction";
    }
    engine_.SetStore(nullptr);  // the engine lets go of the store before it is closed and reopened
    EXPECT_EQ(backend_->Reopened(), (Values{{"Coins", 1}, {"Day0", 2}, {"Name", std::string("bo")}}));
}

// The lambda uses the parameter as the last part of the test's name, so a failure shows which
// store it came from.
INSTANTIATE_TEST_SUITE_P(Store, Transactions, ::testing::Values("Memory", "Sqlite"),
                         [](const auto& info) { return std::string(info.param); });

// ---- SQLite only

class SqliteFailures : public ::testing::Test {
protected:
    SqliteBackend backend_;
    Engine engine_;
};

TEST_F(SqliteFailures, EachKindOfDiskFailureIsNamedInPlainWords) {
    struct Case {
        int code, sysErrno;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {SQLITE_FULL, ENOSPC, "no space left on device"},
        {SQLITE_IOERR_WRITE, EIO, "disk I/O error"},
    };
    auto store = backend_.sqlite();
    ASSERT_TRUE(store->SetInt("Coins", 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        backend_.vfs().Arm(c.code, c.sysErrno);
        const WriteStatus s = store->SetInt("Coins", 2);
        // Disarmed straight after the one write, so the checks that follow, and the next case,
        // start with a working disk.
        backend_.vfs().Disarm();
        EXPECT_FALSE(s);
        EXPECT_EQ(s.reason(), c.reason) << s.message();
        EXPECT_NE(s.message().find(backend_.path().string()), std::string::npos) << s.message();
        // The store keeps the text of its latest failure, and the next successful write empties
        // it.
        EXPECT_EQ(store->lastError(), s.message());
        EXPECT_EQ(store->GetInt("Coins"), 1);
        // The store goes on working once the disk does.
        EXPECT_TRUE(store->SetInt("Other", 1)) << store->lastError();
        EXPECT_EQ(store->lastError(), "");
    }
    // Confirms that the failures were really raised in the file layer and not by some earlier
    // check.
    EXPECT_GT(backend_.vfs().failedWrites(), 0);
    // This copy of the pointer would keep the old connection open across Reopened().
    store.reset();
    EXPECT_EQ(backend_.Reopened(), (Values{{"Coins", 1}, {"Other", 1}}));
}

// The flush asked for inside a scope runs after the scope's commit: the database file itself (not
// only its log) then holds the scope's writes.
TEST_F(SqliteFailures, ASaveAskedForInsideAScopeHappensAtItsCommit) {
    auto store = backend_.sqlite();
    // Copies the database file alone, without the log beside it, so a query on the copy sees only
    // what has been flushed into the main file.
    auto mainFileHolds = [&](const char* key) {
        const fs::path copy = backend_.path().string() + ".copy";
        // copy_file refuses to overwrite by default, and the helper runs twice with the same
        // target name.
        fs::remove(copy);
        fs::copy_file(backend_.path(), copy);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // Stays at -1 when the query cannot run, for example because the table is not in the
        // copied file yet; that counts as not holding the key.
        int n = -1;
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM prefs WHERE key = '" + std::string(key) + "'").c_str(), -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        // The statement goes first, since sqlite3_close refuses to close a connection that has
        // unfinalized statements. Finalizing a null statement does nothing.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n == 1;
    };
    {
        SaveTransaction tx(*store);
        ASSERT_TRUE(store->SetInt("Coins", 5));
        // Save reports success here although the flush is still to come; the check below shows
        // that the main file does not have the value yet.
        ASSERT_TRUE(store->Save());
        EXPECT_FALSE(mainFileHolds("Coins"));
    }
    EXPECT_TRUE(mainFileHolds("Coins"));
}

}  // namespace
