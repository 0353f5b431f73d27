// The write journal: its lines read back to the very bytes and bits written, malformed lines are
// refused with a reason, and a store asked for a journal brackets each write with "begin" and
// "done" (and keeps none, or opens without one, when not asked or asked wrongly).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/unit/store/scratch_dir.h"
#include "engine/sqlite_store.h"
#include "engine/write_journal.h"
#include "tests/kill/journal_check.h"

using namespace tq;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as written, with no newline translation. A file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only text ended by a newline counts as a line: "a\nb" gives just "a", so a line cut short shows
// up as a missing one in the size checks.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

class WriteJournalTest : public ::testing::Test {
public:
    void SetUp() override {
        dir_ = scratch_.path();
        // Cleared before each test, in case the variable was inherited from the shell, and again
        // afterwards, so that stores opened by later tests write no journal.
        unsetenv(WriteJournal::kEnvironmentVariable);
    }
    void TearDown() override { unsetenv(WriteJournal::kEnvironmentVariable); }
    tq::test::ScratchDir scratch_{"tq-journal"};
    fs::path dir_;
};

TEST_F(WriteJournalTest, EveryValueReadsBackExactly) {
    // The strings cover quotes, escapes, control bytes, embedded zeros (hence the explicit
    // lengths) and bytes that are not valid UTF-8. One literal is split before "de" because d and
    // e would otherwise be read as further digits of the hex escape.
    const std::vector<std::pair<std::string, StoredValue>> cases = {
        {"", std::string()},
        {"say \"hi\" \\ back", std::string("quote \" and back slash \\ and \\x41")},
        {"line\nbreak\r\ttab", std::string("a\nb\r\n\x01\x1f\x7f end")},
        {std::string("n\0ul", 4), std::string("v\0lue", 5)},
        {"M\xC3\xB6" "de \xF0\x9F\x9A\x97", std::string("h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC\xFF\x80")},
        {"long", std::string(100000, 'x') + "\n" + std::string(1000, '"')},
        {"iMin", INT32_MIN}, {"iMax", INT32_MAX}, {"i0", 0},
        {"fNegZero", -0.0f}, {"fTiny", FLT_TRUE_MIN}, {"fMax", -FLT_MAX}, {"fThird", 1.0f / 3.0f},
        {"fInf", INFINITY}, {"fNegInf", -INFINITY}, {"fNaN", NAN},
    };
    const fs::path file = dir_ / "journal.txt";
    {
        // The journal lives only in this block, so it is gone before the file is read back.
        WriteJournal journal(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), true);
        journal.Opened("/a \"path\"\n");
        // Begin is the argument of End, so it runs first, and its result ties the closing line to
        // the opening one.
        for (const auto& [k, v] : cases) journal.End(journal.Begin(WriteJournal::Op::Set, &k, &v), true, WriteJournal::Op::Set, &k, &v);
        const std::string gone = "gone";
        // Passing false as the outcome makes the closing line a Failed entry instead of a Done
        // one.
        journal.End(journal.Begin(WriteJournal::Op::Delete, &gone), false, WriteJournal::Op::Delete, &gone);
        journal.End(journal.Begin(WriteJournal::Op::Clear), true, WriteJournal::Op::Clear);
    }
    const auto lines = Lines(ReadBytes(file));
    // One open line, two lines per value, and four for the delete and the clear: with 16 values, 1
    // + 32 + 4 = 37.
    ASSERT_EQ(lines.size(), 1 + 2 * cases.size() + 4);
    JournalEntry e;
    std::string error;
    ASSERT_TRUE(ParseJournalLine(lines[0], e, error)) << error;
    EXPECT_EQ(e.kind, JournalEntry::Kind::Open);
    // An open line carries the store's path in the key field, quoted like any other key.
    EXPECT_EQ(e.key, "/a \"path\"\n");
    std::uint64_t lastSeq = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Cut to 80 characters because one of the lines holds a value of over 100,000.
        SCOPED_TRACE(lines[1 + 2 * i].substr(0, 80));
        for (int half = 0; half < 2; ++half) {
            ASSERT_TRUE(ParseJournalLine(lines[1 + 2 * i + half], e, error)) << error;
            EXPECT_EQ(e.kind, half == 0 ? JournalEntry::Kind::Begin : JournalEntry::Kind::Done);
            EXPECT_EQ(e.op, WriteJournal::Op::Set);
            EXPECT_EQ(e.key, cases[i].first);
            // Plain equality would not do: NaN differs from itself, and -0.0 equals 0.0 although
            // their bits differ.
            EXPECT_TRUE(killtest::SameValue(e.value, cases[i].second)) << killtest::Describe(e.value);
            if (half == 0) {
                // Each begin needs a higher number than the line before it. Starting from 0 means
                // that the first number must be at least 1.
                EXPECT_GT(e.seq, lastSeq);
            }
            lastSeq = e.seq;
        }
    }
    // The last four lines are the delete's begin and failed, then the clear's begin and done, so
    // the third from the end is the failed delete.
    ASSERT_TRUE(ParseJournalLine(lines[lines.size() - 3], e, error)) << error;
    EXPECT_EQ(e.kind, JournalEntry::Kind::Failed);
    EXPECT_EQ(e.op, WriteJournal::Op::Delete);
    EXPECT_EQ(e.key, "gone");
    ASSERT_TRUE(ParseJournalLine(lines.back(), e, error)) << error;
    EXPECT_EQ(e.kind, JournalEntry::Kind::Done);
    EXPECT_EQ(e.op, WriteJournal::Op::Clear);
}

TEST_F(WriteJournalTest, MalformedLinesAreRefusedWithTheReason) {
    // Each line is paired with a fragment of the expected error, which leaves the rest of the
    // wording free to change. 4294967296 is 2 to the 32nd, one more than even an unsigned 32-bit
    // integer holds.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty"},
        {"finished 1 set \"k\" int 1", "unknown line kind"},
        {"begin x set \"k\" int 1", "sequence number"},
        {"begin 1 rename \"k\"", "unknown operation"},
        {"begin 1 set k int 1", "quoted field"},
        {"begin 1 set \"k int 1", "closing"},
        {"begin 1 set \"k\\q\" int 1", "unknown escape"},
        {"begin 1 set \"k\" date 1", "unknown type"},
        {"begin 1 set \"k\" int 1.5", "32-bit integer"},
        {"begin 1 set \"k\" int 4294967296", "32-bit integer"},
        {"begin 1 set \"k\" float one", "not a float"},
        {"begin 1 set \"k\" int", "missing"},
        {"done 2 clear extra", "unexpected text"},
        {"open \"p\" \"q\"", "unexpected text"},
        {"together two", "count of writes"},
        {"change 3 rename \"p\"", "call"},
        {"change x write \"p\"", "change's number"},
    };
    for (const auto& [line, reason] : cases) {
        JournalEntry e;
        std::string error;
        EXPECT_FALSE(ParseJournalLine(line, e, error)) << line;
        EXPECT_NE(error.find(reason), std::string::npos) << line << ": " << error;
    }
}

TEST_F(WriteJournalTest, AStoreAskedForAJournalBracketsEachWrite) {
    const fs::path file = dir_ / "journal.txt";
    const fs::path save = dir_ / "save.db";
    // Set before the store is opened, since that is when the journal is chosen.
    setenv(WriteJournal::kEnvironmentVariable, file.c_str(), 1);
    {
        std::string warning;
        auto s = SqliteStore::Open(save.string(), warning);
        ASSERT_NE(s, nullptr) << warning;
        s->SetInt("Coins", 5);
        s->SetString("Name", "a b");
        s->DeleteKey("Coins");
        s->DeleteAll();
    }
    // The seq numbers go on from earlier journals of the process: read them from the lines.
    const auto lines = Lines(ReadBytes(file));
    // One open line and a begin and done for each of the four writes: 1 + 4 * 2 = 9.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "open " + JournalQuote(save.string()));
    const std::vector<std::string> tails = {"set \"Coins\" int 5", "set \"Name\" string \"a b\"", "delete \"Coins\"", "clear"};
    for (std::size_t i = 0; i < tails.size(); ++i) {
        JournalEntry begin, done;
        std::string error;
        ASSERT_TRUE(ParseJournalLine(lines[1 + 2 * i], begin, error)) << error;
        ASSERT_TRUE(ParseJournalLine(lines[2 + 2 * i], done, error)) << error;
        EXPECT_EQ(lines[1 + 2 * i], "begin " + std::to_string(begin.seq) + " " + tails[i]);
        // Built with the number from the begin line, so this also proves that both lines of a
        // write share one number.
        EXPECT_EQ(lines[2 + 2 * i], "done " + std::to_string(begin.seq) + " " + tails[i]);
    }

    // A journal by file descriptor (a pipe the parent reads) gets the same lines.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A value that is a number is taken as an open descriptor, any other as a file path.
    setenv(WriteJournal::kEnvironmentVariable, std::to_string(fds[1]).c_str(), 1);
    {
        std::string warning;
        auto s = SqliteStore::Open(save.string(), warning);
        ASSERT_NE(s, nullptr) << warning;
        s->SetFloat("music", 0.25f);
    }
    // read returns 0 only once no write end of the pipe is open; with this one left open the loop
    // below would wait forever. Nothing is read before the store is closed, so the lines must fit
    // in the pipe's buffer, which three short ones do.
    close(fds[1]);
    std::string piped;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) piped.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    const auto pipedLines = Lines(piped);
    ASSERT_EQ(pipedLines.size(), 3u);
    EXPECT_NE(pipedLines[2].find("done "), std::string::npos);
    // 0.25 is exact in binary, so its text form is predictable.
    EXPECT_NE(pipedLines[2].find(" set \"music\" float 0.25"), std::string::npos);
}

TEST_F(WriteJournalTest, AJournalThatCannotBeOpenedLeavesTheStoreWorking) {
    const fs::path save = dir_ / "save.db";
    // Two ways to fail: a file in a folder that does not exist, and a descriptor number that is
    // not open.
    for (const std::string& spec : {(dir_ / "missing" / "journal.txt").string(), std::string("987")}) {
        SCOPED_TRACE(spec);
        setenv(WriteJournal::kEnvironmentVariable, spec.c_str(), 1);
        std::string error;
        EXPECT_EQ(WriteJournal::FromEnvironment(error), nullptr);
        EXPECT_NE(error.find(spec), std::string::npos) << error;
        std::string warning;
        auto s = SqliteStore::Open(save.string(), warning);
        // The store still opens, and the write below leaves no error: a missing journal must not
        // cost the player a save.
        ASSERT_NE(s, nullptr) << warning;
        s->SetInt("x", 1);
        EXPECT_EQ(s->lastError(), "");
    }
    unsetenv(WriteJournal::kEnvironmentVariable);
    std::string error;
    // With the variable unset the result is null as well, but the error stays empty; that is how a
    // caller tells "not asked for" from "could not be opened".
    EXPECT_EQ(WriteJournal::FromEnvironment(error), nullptr);
    EXPECT_EQ(error, "");
}

}  // namespace
