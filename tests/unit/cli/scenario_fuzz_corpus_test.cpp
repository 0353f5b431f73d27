// Replays the kept inputs of the scenario-script fuzzer (its minimised corpus and every crasher it
// found) through the script reader: each must be read, or refused with the line and the reason.
#include <gtest/gtest.h>

#include <string>

#include "cli/lib/scenario_internal.h"
#include "tests/fuzz/kept_inputs.h"

namespace {

TEST(ScenarioFuzzCorpus, KeptInputsAreReadOrRefusedWithALine) {
    const int inputs = tqfuzz::ForEachKeptInput("scenario_corpus", [](const auto& path, const std::string& text) {
        tq::scenario::Script script;
        int line = 0;
        std::string command, error;
        if (!tq::scenario::ParseScript("/fuzz/script.tqs", text, script, line, command, error)) {
            EXPECT_GT(line, 0) << path;
            EXPECT_FALSE(error.empty()) << path;
        }
    });
    EXPECT_GT(inputs, 0);
}

}  // namespace
