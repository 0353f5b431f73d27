// The game's own content folder must pass the same check `torquelle check` runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene_file.h"

namespace {

TEST(LoaderShippedContent, ChecksClean) {
    const std::string dir = std::string(TQ_SOURCE_DIR) + "/content";
    if (!std::filesystem::is_directory(dir + "/scenes")) GTEST_SKIP() << "no scenes in " << dir << " yet";
    tq::ContentSummary summary;
    EXPECT_EQ(tq::FormatContentErrors(tq::CheckContent(dir, &summary)), "");
    EXPECT_GT(summary.scenes, 0);
}

}  // namespace
