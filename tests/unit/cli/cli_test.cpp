// The torquelle command as a user runs it: the scenario runner's result lines, prefs on a real
// save, and the messages for wrong command lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/unit/shell.h"

namespace {

using tq_test::Result;

// Runs torquelle from the source folder with the given arguments (and stdin text); the output is
// its standard output and error.
Result Torquelle(const std::string& args, const std::string& input = "") {
    // The cd makes the relative paths in the arguments start at the source folder. The arguments
    // reach the shell as they are, so callers quote them; the input sits in single quotes and must
    // not contain one. Because of printf, stdin is a pipe and not a terminal, and no input means
    // an immediate end of file.
    return tq_test::Shell("cd '" + std::string(TQ_SOURCE_DIR) + "' && printf '%s' '" + input + "' | '" + TQ_TORQUELLE_BIN +
                          "' " + args + " 2>&1");
}

// Gives each test a data directory of its own, named after the test, so tests running side by side
// do not share a save. It is removed before the test as well as after, because an aborted run may
// have left values behind.
class CliDataDir : public ::testing::Test {
protected:
    CliDataDir()
        : dir(std::filesystem::temp_directory_path() /
              ("tq_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
        std::filesystem::remove_all(dir);
    }
    ~CliDataDir() override { std::filesystem::remove_all(dir); }
    std::string Prefs(const std::string& args) { return "prefs " + args + " --data-dir '" + dir.string() + "'"; }
    std::filesystem::path dir;
};

// The whole output is compared, including the script line numbers and the list of children, so
// editing those fixtures changes the expected text. A failed script does not stop the next one
// from running.
TEST(CliRun, FailingScriptsPrintTheirLineExpectedAndActual) {
    const Result r = Torquelle("run tests/fixtures/runner/failing.tqs tests/fixtures/runner/missing.tqs --content content");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output,
              "FAIL tests/fixtures/runner/failing.tqs:6: expect text /Canvas/Count \"2\": expected \"2\", got \"1\"\n"
              "FAIL tests/fixtures/runner/missing.tqs:4: press /Canvas/Plsu: no object \"Plsu\" under /Canvas "
              "(children: Count, Plus, Locked, Volume, Panel, Pad, Level.001)\n"
              "0 passed, 2 failed\n");
    // A script that can't be read counts as one failed script, not as a usage error, so the status
    // is 1 and not 2.
    const Result missing = Torquelle("run tests/fixtures/runner/no_such_script.tqs");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "FAIL tests/fixtures/runner/no_such_script.tqs: cannot read the file\n0 passed, 1 failed\n");
}

// Each call is a new process, so a value seen in a later step must have been written to disk by an
// earlier one. The steps build on each other and can't be reordered.
TEST_F(CliDataDir, PrefsEditTheSaveInTheDataDirectory) {
    EXPECT_EQ(Torquelle(Prefs("list")).output, "no saved values\n");
    EXPECT_EQ(Torquelle(Prefs("set Coins int -5")).status, 0);
    EXPECT_EQ(Torquelle(Prefs("set Volume float 0.5")).status, 0);
    // The single quotes are for the shell; the double quotes inside are part of the value.
    EXPECT_EQ(Torquelle(Prefs("set Name string 'Ann \"A\" Lee'")).status, 0);
    // The list is ordered by key, not by when the values were set: Name comes before Volume
    // although it was set last. Strings are quoted and escaped here, while get prints the bare
    // text.
    EXPECT_EQ(Torquelle(Prefs("list")).output, "Coins int -5\nName string \"Ann \\\"A\\\" Lee\"\nVolume float 0.5\n");
    EXPECT_EQ(Torquelle(Prefs("get Name")).output, "Ann \"A\" Lee\n");

    // A value that does not read as its type is a usage error (2); a key that is not there, a failure (1).
    struct Refused {
        std::string args, message;
        int status;
    };
    // 2147483648 is one more than the largest 32-bit integer, and 12abc starts with a valid
    // number, so the whole text has to be read as the type.
    const std::vector<Refused> refused = {
        {"set Coins int 2147483648", "not a 32-bit integer: \"2147483648\"\n", 2},
        {"set Coins int 12abc", "not a 32-bit integer: \"12abc\"\n", 2},
        {"set Volume float nan", "not a finite number: \"nan\"\n", 2},
        {"get Gems", "no saved value under \"Gems\"\n", 1},
        {"delete Gems", "no saved value under \"Gems\"\n", 1},
    };
    for (const auto& [args, message, status] : refused) {
        const Result r = Torquelle(Prefs(args));
        EXPECT_EQ(r.status, status) << args;
        EXPECT_EQ(r.output, message) << args;
    }
    EXPECT_EQ(Torquelle(Prefs("get Coins")).output, "-5\n") << "a refused value leaves the saved one";

    EXPECT_EQ(Torquelle(Prefs("delete Coins")).output, "deleted Coins\n");
    // Without --yes, reset asks first and reads the answer from stdin. Declining gives status 1
    // and leaves both remaining values as they were.
    const Result declined = Torquelle(Prefs("reset"), "n\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_NE(declined.output.find("nothing deleted"), std::string::npos) << declined.output;
    EXPECT_EQ(Torquelle(Prefs("list")).output, "Name string \"Ann \\\"A\\\" Lee\"\nVolume float 0.5\n");
    EXPECT_EQ(Torquelle(Prefs("reset"), "y\n").status, 0);
    EXPECT_EQ(Torquelle(Prefs("list")).output, "no saved values\n");
    EXPECT_EQ(Torquelle(Prefs("set A int 1")).status, 0);
    // No answer is piped in here, so --yes has to be enough by itself.
    EXPECT_EQ(Torquelle(Prefs("reset --yes")).output, "deleted 1 saved values\n");
}

TEST(CliArguments, WrongCommandLinesSayWhatIsWrong) {
    // Every command line the parser refuses exits 2; a command that starts and fails exits 1.
    struct Case {
        std::string args, message;
        int status;
    };
    // The messages are looked for as parts of the output, so the usage text around them may change
    // freely.
    const std::vector<Case> cases = {
        {"fly", "unknown command \"fly\"", 2},
        {"prefs fly", "unknown prefs command \"fly\"", 2},
        {"prefs", "A subcommand is required", 2},
        {"prefs set Coins bool 1", "TYPE: bool not in {int,float,string}", 2},
        {"prefs get", "KEY is required", 2},
        {"run", "FILE is required", 2},
        {"--seed many demo", "--seed", 2},
        {"demo --fast", "--fast", 2},
        {"play extra words", "extra", 2},
        // stdin is a pipe here: play shows the demo, which cannot start on content without a menu
        {"play --content tests/fixtures/runner", "no terminal to play in: running torquelle demo", 1},
        {"check tests/fixtures/no_such_folder", "no_such_folder", 1},
    };
    for (const auto& [args, message, status] : cases) {
        const Result r = Torquelle(args);
        EXPECT_EQ(r.status, status) << args << ": " << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << args << ": " << r.output;
    }
    EXPECT_EQ(Torquelle("--help").status, 0);
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/torquelle-cli-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The directory is new and empty, so both counts must be 0.
    EXPECT_EQ(Torquelle(std::string("--data-dir ") + dir + " notifications").output,
              "Channels: 0\nScheduled notifications: 0\n");
    // The counts cover the whole fixture folder; adding a scene there changes this line.
    EXPECT_EQ(Torquelle("check tests/fixtures/runner").output, "tests/fixtures/runner: 3 scenes, 0 templates: no problems\n");
}

}  // namespace
