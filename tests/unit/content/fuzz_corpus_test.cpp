// Replays the kept fuzz inputs (seeds and every crasher the fuzzer found) through the loader's
// check: each must come back as a list of problems, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/scene_file.h"
#include "tests/fuzz/fuzz_components.h"
#include "tests/fuzz/fuzz_input.h"

TQ_REGISTER(tqfuzz::Other);
TQ_REGISTER(tqfuzz::Thing);

namespace {

TEST(LoaderFuzzCorpus, KeptInputsAreCheckedWithoutCrashing) {
    const std::filesystem::path dir = std::filesystem::path(TQ_SOURCE_DIR) / "tests/fuzz/scene_corpus";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const auto files = tqfuzz::SplitInput(text.str());
        for (const auto& e : tq::CheckContentFiles(files)) EXPECT_FALSE(e.ToString().empty()) << entry.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
