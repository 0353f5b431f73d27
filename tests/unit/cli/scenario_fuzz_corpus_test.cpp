// Replays the kept inputs of the scenario-script fuzzer (its minimised corpus and every crasher it
// found) through the script reader: each must be read, or refused with the line and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/lib/scenario_internal.h"

namespace {

TEST(ScenarioFuzzCorpus, KeptInputsAreReadOrRefusedWithALine) {
    const std::filesystem::path dir = std::filesystem::path(TQ_SOURCE_DIR) / "tests/fuzz/scenario_corpus";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        tq::scenario::Script script;
        int line = 0;
        std::string command, error;
        if (!tq::scenario::ParseScript("/fuzz/script.tqs", text.str(), script, line, command, error)) {
            EXPECT_GT(line, 0) << entry.path();
            EXPECT_FALSE(error.empty()) << entry.path();
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
