#pragma once
// The kept inputs of a fuzzer (its minimised corpus and every crasher it found), as the unit suite
// replays them: each regular file of tests/fuzz/<corpus>, read whole.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace tqfuzz {

// Calls `each` with every kept input's path and bytes; returns how many there were.
inline int ForEachKeptInput(const std::string& corpus,
                            const std::function<void(const std::filesystem::path&, const std::string&)>& each) {
    const std::filesystem::path dir = std::filesystem::path(TQ_SOURCE_DIR) / "tests/fuzz" / corpus;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        each(entry.path(), text.str());
        ++inputs;
    }
    return inputs;
}

}  // namespace tqfuzz
