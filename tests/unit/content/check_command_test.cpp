// `torquelle check`: one line per problem, a summary, and the exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/lib/check_command.h"

namespace {

const std::string kFixtures = std::string(TQ_SOURCE_DIR) + "/tests/fixtures/";

TEST(LoaderCheckCommand, ReportsEveryProblemAndFails) {
    std::ostringstream out;
    // The summary line begins with the folder exactly as it was passed in, so the same string
    // builds the expected text below.
    const std::string dir = kFixtures + "broken_content";
    EXPECT_EQ(tq::cli::RunCheck(dir, out), 1);
    const std::string text = out.str();
    // The problem may stand anywhere in the output, but the closing newline pins where its message
    // ends.
    EXPECT_NE(text.find("scenes/Broken.json: /A: LoaderTest.Foo.count: expected an integer, found string \"three\"\n"), std::string::npos);
    // With no newline here, whatever follows the column number is left open.
    EXPECT_NE(text.find("scenes/Malformed.json: malformed JSON: parse error at line 4, column 18"), std::string::npos);
    EXPECT_TRUE(text.ends_with(dir + ": 3 scenes, 3 templates: 22 problems\n")) << text;
}

TEST(LoaderCheckCommand, SoundContentPasses) {
    std::ostringstream out;
    const std::string dir = kFixtures + "loader_content";
    EXPECT_EQ(tq::cli::RunCheck(dir, out), 0);
    // The whole output is compared, so a single line besides the summary fails the test.
    EXPECT_EQ(out.str(), dir + ": 2 scenes, 2 templates: no problems\n");
}

}  // namespace
