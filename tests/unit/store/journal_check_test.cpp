// The kill harness's check of a save against a session's journal: it must pass every state a crash
// may leave and catch each kind of damage: a returned write lost, a deletion undone, a value that no
// write stored, an untouched key changed, a clear or a transaction landed in part.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/kill/journal_check.h"

using namespace tq;
using namespace tq::killtest;

namespace {

// Each row holds a save before the session, the journal's text and the save found afterwards, with
// the figures the check should report. The loop parses the text with ReadJournal, gives the result
// and both saves to CheckSave and compares every figure, so a row also fails when damage is found
// but counted under the wrong heading. The second test covers the parser alone, with a complete
// line that does not read.
struct Case {
    const char* name;
    SaveState before;
    std::string journal;
    SaveState after;
    // The rows fill these by position: lost, invented, failed, in flight, landed, ok. A tail of
    // "1, 0, 0, 2, 1, false" expects one lost write, two in flight of which one landed, and a
    // failed check. A row that stops after its saves expects zeros and a pass.
    std::int64_t lost = 0, invented = 0, failed = 0;
    int inFlight = 0, landed = 0;
    // Stated apart from the counts because they do not decide it alone: an end that never began
    // leaves all five at zero and still fails.
    bool ok = true;
};

TEST(JournalCheckTest, PassesWhatACrashMayLeaveAndCatchesDamage) {
    // A "done" line repeats the number and text of its "begin" line once the write has returned;
    // from then on the save must show it.
    const std::string coins5 = "begin 1 set \"Coins\" int 5\ndone 1 set \"Coins\" int 5\n";
    // With no "done" line the write is in flight, so after coins5 the save may hold 7 (landed 1)
    // or 5 (landed 0).
    const std::string coins7Begun = "begin 2 set \"Coins\" int 7\n";
    // "together 2" binds the next two writes into one transaction. Day0 at 1 with Coins still at
    // 10 is then a loss, while the same two writes without that line may land singly.
    const std::string claim = "together 2\nbegin 1 set \"Day0\" int 1\nbegin 2 set \"Coins\" int 210\n";
    const std::vector<Case> cases = {
        {"every returned write there", {{"Old", 1}}, coins5 + "begin 2 set \"Name\" string \"a\\x0ab\"\ndone 2 set \"Name\" string \"a\\x0ab\"\n",
         {{"Old", 1}, {"Coins", 5}, {"Name", std::string("a\nb")}}},
        {"a write in flight that landed", {}, coins5 + coins7Begun, {{"Coins", 7}}, 0, 0, 0, 1, 1},
        {"a write in flight that did not land", {}, coins5 + coins7Begun, {{"Coins", 5}}, 0, 0, 0, 1, 0},
        {"a torn last line reads as not begun", {}, coins5 + "begin 2 set \"Coins\" in", {{"Coins", 5}}},
        {"a returned write lost: the older value back", {{"Coins", 1}}, coins5, {{"Coins", 1}}, 1, 0, 0, 0, 0, false},
        {"a returned write lost: the key gone", {}, coins5, {}, 1, 0, 0, 0, 0, false},
        {"a returned deletion undone", {{"Coins", 1}}, "begin 1 delete \"Coins\"\ndone 1 delete \"Coins\"\n", {{"Coins", 1}}, 1, 0, 0, 0, 0,
         false},
        {"a value no write stored", {}, coins5, {{"Coins", 6}}, 0, 1, 0, 0, 0, false},
        {"a key of another type", {}, coins5, {{"Coins", 5.0f}}, 0, 1, 0, 0, 0, false},
        {"an untouched key changed", {{"Gold", 3}}, coins5, {{"Gold", 4}, {"Coins", 5}}, 0, 1, 0, 0, 0, false},
        {"an untouched key gone", {{"Gold", 3}}, coins5, {{"Coins", 5}}, 1, 0, 0, 0, 0, false},
        {"a key that appeared from nowhere", {}, coins5, {{"Coins", 5}, {"Ghost", 1}}, 0, 1, 0, 0, 0, false},
        {"floats compare bit for bit, NaN equal to NaN", {{"nan", NAN}},
         "begin 1 set \"z\" float -0\ndone 1 set \"z\" float -0\n", {{"nan", NAN}, {"z", -0.0f}}},
        {"minus zero is not zero", {}, "begin 1 set \"z\" float -0\ndone 1 set \"z\" float -0\n", {{"z", 0.0f}}, 0, 1, 0, 0, 0, false},
        {"a clear in flight landed whole", {{"a", 1}, {"b", 2}}, "begin 1 clear\n", {}, 0, 0, 0, 1, 1},
        {"a clear in flight landed in part", {{"a", 1}, {"b", 2}}, "begin 1 clear\n", {{"b", 2}}, 1, 0, 0, 1, 0, false},
        {"a returned clear", {{"a", 1}}, "begin 1 clear\ndone 1 clear\n", {}},
        {"a failed write", {}, "begin 1 set \"a\" int 1\nfailed 1 set \"a\" int 1\n", {}, 0, 0, 1, 0, 0, false},
        {"an end that never began", {}, "done 4 set \"a\" int 1\n", {}, 0, 0, 0, 0, 0, false},
        {"a transaction in flight that landed whole", {{"Day0", 0}, {"Coins", 10}}, claim, {{"Day0", 1}, {"Coins", 210}}, 0, 0, 0, 2, 2},
        {"a transaction in flight that did not land", {{"Day0", 0}, {"Coins", 10}}, claim, {{"Day0", 0}, {"Coins", 10}}, 0, 0, 0, 2, 0},
        {"a transaction in flight landed in part", {{"Day0", 0}, {"Coins", 10}}, claim, {{"Day0", 1}, {"Coins", 10}}, 1, 0, 0, 2, 1,
         false},
        {"the same writes alone may land one without the other", {{"Day0", 0}, {"Coins", 10}},
         "begin 1 set \"Day0\" int 1\nbegin 2 set \"Coins\" int 210\n", {{"Day0", 1}, {"Coins", 10}}, 0, 0, 0, 2, 1},
        {"a returned transaction, the file's changes named", {{"Coins", 10}},
         claim + "change 7 write \"/d/save.db-wal\"\ndone 1 set \"Day0\" int 1\ndone 2 set \"Coins\" int 210\n",
         {{"Day0", 1}, {"Coins", 210}}},
        {"an end that differs from its beginning", {}, "begin 1 set \"a\" int 1\ndone 1 set \"a\" int 2\n", {}, 0, 0, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so no entries of an earlier row can reach this check.
        Journal journal;
        std::string error;
        // The row with the torn last line needs this to succeed too: its cut-off text is dropped,
        // not reported as an error.
        ASSERT_TRUE(ReadJournal(c.journal, journal, error)) << error;
        const CheckResult r = CheckSave(c.before, journal, c.after);
        std::string problems;
        for (const auto& p : r.problems) problems += p + "\n";
        EXPECT_EQ(r.lostWrites, c.lost) << problems;
        EXPECT_EQ(r.inventedValues, c.invented) << problems;
        EXPECT_EQ(r.failedWrites, c.failed) << problems;
        EXPECT_EQ(r.inFlight, c.inFlight) << problems;
        EXPECT_EQ(r.inFlightLanded, c.landed) << problems;
        EXPECT_EQ(r.Ok(), c.ok) << problems;
    }
}

TEST(JournalCheckTest, AMalformedJournalLineIsAnErrorNamingTheLine) {
    Journal journal;
    std::string error;
    // The bad line ends in a newline, unlike the torn tail accepted above, so it cannot pass for a
    // write that a crash cut short.
    EXPECT_FALSE(ReadJournal("open \"p\"\nbegin 1 set \"k\" int x\n", journal, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

}  // namespace
