// Replays the kept fuzz inputs (seeds and every crasher the fuzzer found) through the loader's
// check: each must come back as a list of problems, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene_file.h"
#include "tests/fuzz/fuzz_components.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/kept_inputs.h"

TQ_REGISTER(tqfuzz::Other);
TQ_REGISTER(tqfuzz::Thing);

namespace {

TEST(LoaderFuzzCorpus, KeptInputsAreCheckedWithoutCrashing) {
    const int inputs = tqfuzz::ForEachKeptInput("scene_corpus", [](const auto& path, const std::string& text) {
        for (const auto& e : tq::CheckContentFiles(tqfuzz::SplitInput(text))) EXPECT_FALSE(e.ToString().empty()) << path;
    });
    EXPECT_GT(inputs, 0);
}

}  // namespace
