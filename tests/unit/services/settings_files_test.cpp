// The data directory's settings files (ads.json, remote_config.json): a file that cannot be used
// is named with the reason, to the person running the command, and the defaults stand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/lib/game_session.h"
#include "cli/lib/services_session.h"
#include "tests/unit/shell.h"

namespace {

namespace fs = std::filesystem;

// A session's options on the data folder `dir`, its notices collected in `notices`.
tq::SessionOptions OptionsTelling(const fs::path& dir, std::vector<std::string>& notices) {
    tq::SessionOptions options;
    options.dataDir = dir.string();
    // The callback keeps a reference to `notices`, so the vector must outlive the session; the
    // tests declare it first for that reason.
    options.notice = [&notices](const std::string& m) { notices.push_back(m); };
    return options;
}

// Each test gets its own folder, named after the test, so tests running side by side do not meet.
// It is emptied before use as well as afterwards, because a run that was cut off may have left
// files that would cause extra notices.
class SettingsFiles : public ::testing::Test {
protected:
    SettingsFiles()
        : dir(fs::temp_directory_path() /
              ("tq_settings_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~SettingsFiles() override { fs::remove_all(dir); }
    // The stream is a temporary, closed at the end of the statement, so the whole text is in the
    // file before a session reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    fs::path dir;
};

TEST_F(SettingsFiles, AFileThatCannotBeUsedIsNamedWithTheReasonAndTheDefaultsStand) {
    const tq::ads::AdControl defaults;
    // Each case is a file, its text and the start of the expected notice. The first text breaks
    // off after 12 characters, hence column 13. The second has a usable display beside the bad
    // latency, and the display must still stay at its default.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"ads.json", R"({"latency": )", "ads.json: not valid JSON: parse error at line 1, column 13"},
        {"ads.json", R"({"latency": "fast", "display": 1})",
         R"(ads.json: latency: expected a number of seconds, 0 or more, got "fast")"},
        {"ads.json", R"([1, 2])", "ads.json: expected an object at the top"},
        {"remote_config.json", R"({"ads_enabled": [false]})",
         "remote_config.json: ads_enabled: expected true/false, a number or a text, got [false]"},
        {"remote_config.json", "{,}", "remote_config.json: not valid JSON: parse error at line 1, column 2"},
    };
    for (const auto& [file, text, reason] : cases) {
        SCOPED_TRACE(text);
        // Both files are removed, since one left over from the case before would add a second
        // notice.
        fs::remove(dir / "ads.json");
        fs::remove(dir / "remote_config.json");
        Write(file, text);
        std::vector<std::string> notices;
        tq::GameSession session(OptionsTelling(dir, notices), std::make_shared<tq::MemoryStore>());
        ASSERT_EQ(notices.size(), 1u);
        // A search that may match only at position 0 tests for a prefix. Joining an empty name to
        // the folder adds the closing separator, so the reason follows directly with the file's
        // name.
        EXPECT_EQ(notices[0].rfind((dir / "").string() + reason, 0), 0u) << notices[0];
        EXPECT_NE(
            notices[0].find(file == "ads.json" ? "the default ad settings apply" : "the remote configuration's defaults apply"),
            std::string::npos)
            << notices[0];
        const ServicesSessionState& state = ServicesOf(session);
        EXPECT_EQ(state.ads->Latency(), defaults.Latency());
        EXPECT_EQ(state.ads->Display(), defaults.Display());
        EXPECT_TRUE(state.remote->ServerValues().empty());
    }
}

// A settings file that is not a file: named with what it is, never read (a FIFO would block the
// start for ever), and the defaults stand.
TEST_F(SettingsFiles, SomethingElseThanAFileIsNamedAndNotRead) {
    // Each case is a file name, the words the notice must use, and what puts the thing in place.
    // The last one is valid JSON padded with 2,097,152 spaces, so its size is the only reason to
    // refuse it.
    const std::vector<std::tuple<std::string, std::string, std::function<void(const fs::path&)>>> cases = {
        {"ads.json", "a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"remote_config.json", "a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"ads.json", "a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"remote_config.json", "a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"ads.json", "larger than 1 MB", [](const fs::path& p) { std::ofstream(p) << "{\"latency\": 1" << std::string(2 << 20, ' ') << "}"; }},
    };
    for (const auto& [file, kind, make] : cases) {
        SCOPED_TRACE(file + ": " + kind);
        // The case before may have left a folder or a FIFO under the same name. Opening a leftover
        // FIFO for writing would wait for a reader and hang the test.
        fs::remove_all(dir / "ads.json");
        fs::remove_all(dir / "remote_config.json");
        make(dir / file);
        std::vector<std::string> notices;
        tq::GameSession session(OptionsTelling(dir, notices), std::make_shared<tq::MemoryStore>());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].rfind((dir / file).string() + ": " + kind, 0), 0u) << notices[0];
        EXPECT_EQ(ServicesOf(session).ads->Latency(), tq::ads::AdControl().Latency());
    }
}

TEST_F(SettingsFiles, TheCommandSaysSoOnStandardError) {
    Write("ads.json", R"({"latency": 1, "formats": {"rewarded": {"fill": "sometimes"}}})");
    // The shortest useful script: the notice comes from the session's start, so reaching the menu
    // is enough.
    Write("t.tqs", "boot\nwait-until scene Menu timeout 20\n");
    // The order of the redirections matters: standard error first takes the place of standard
    // output, and only then is standard output discarded. The other way round both would be lost.
    // The change of folder lets the relative path `content` resolve.
    const std::string command = "cd '" + std::string(TQ_SOURCE_DIR) + "' && '" + TQ_TORQUELLE_BIN + "' run '" +
                                (dir / "t.tqs").string() + "' --content content --data-dir '" + dir.string() +
                                "' 2>&1 >/dev/null";
    const tq_test::Result r = tq_test::Shell(command);
    const std::string& err = r.output;
    // A settings file that is refused does not fail the run.
    EXPECT_EQ(r.status, 0) << err;
    // The whole output is compared, so anything else on standard error fails the test too.
    EXPECT_EQ(
        err,
        (dir / "ads.json").string() +
            ": formats.rewarded.fill: expected fill|no-fill|error|empty, got \"sometimes\" (the file is not used: the default "
            "ad settings apply)\n");
}

}  // namespace
