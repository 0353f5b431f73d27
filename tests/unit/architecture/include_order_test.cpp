// The source folders depend on each other one way: a file includes headers of its own folder and
// of the folders below it, never of a folder above it or beside it. The test prints the graph of
// includes between folders, so a reader sees the layers as the code has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder's layer: a file may include its own folder and folders of a lower layer.
const std::map<std::string, int> kLayers = {
    {"engine", 0}, {"platform", 1}, {"app", 2},   {"services", 3},
    {"gameplay", 4}, {"menu", 4},   {"minigames", 4}, {"cli", 5},
};

struct Include {
    std::string file;
    int line;
    std::string from;
    std::string to;
};

std::vector<Include> IncludesBetweenFolders() {
    const fs::path root = TQ_SOURCE_DIR;
    const std::regex include(R"(^\s*#\s*include\s*"([a-z_0-9]+)/)");
    std::vector<Include> found;
    for (const auto& [folder, layer] : kLayers) {
        (void)layer;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            std::string text;
            for (int line = 1; std::getline(in, text); ++line) {
                std::smatch m;
                if (std::regex_search(text, m, include) && kLayers.count(m[1].str()) != 0) {
                    found.push_back({fs::relative(entry.path(), root).string(), line, folder, m[1].str()});
                }
            }
        }
    }
    return found;
}

TEST(Architecture, IncludesRunOnlyDownTheLayers) {
    const std::vector<Include> includes = IncludesBetweenFolders();
    ASSERT_FALSE(includes.empty());
    std::map<std::pair<std::string, std::string>, int> graph;
    std::vector<std::string> wrong;
    for (const Include& i : includes) {
        if (i.from == i.to) continue;
        ++graph[{i.from, i.to}];
        if (kLayers.at(i.to) >= kLayers.at(i.from)) {
            wrong.push_back(i.file + ":" + std::to_string(i.line) + ": " + i.from + " includes " + i.to);
        }
    }
    std::string picture = "includes between folders (count):\n";
    for (const auto& [edge, count] : graph) {
        picture += "  " + edge.first + " -> " + edge.second + " (" + std::to_string(count) + ")\n";
    }
    std::cout << picture;
    std::string report;
    for (const std::string& w : wrong) report += "  " + w + "\n";
    EXPECT_TRUE(wrong.empty()) << "includes that run upward or sideways:\n" << report;
}

}  // namespace
