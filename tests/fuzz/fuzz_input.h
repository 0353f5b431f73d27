#pragma once
// How a fuzz input becomes content files: the text up to the first "\n---\n" is scenes/Fuzz.json,
// the next part templates/P.json, the rest templates/Q.json. The regression test reads the kept
// inputs the same way.
#include <map>
#include <string>
#include <string_view>

namespace tqfuzz {

inline std::map<std::string, std::string> SplitInput(std::string_view data) {
    static constexpr std::string_view kCut = "\n---\n";
    static const char* const kNames[] = {"scenes/Fuzz.json", "templates/P.json", "templates/Q.json"};
    std::map<std::string, std::string> files;
    for (int i = 0; i < 3; ++i) {
        const std::size_t cut = i < 2 ? data.find(kCut) : std::string_view::npos;
        files[kNames[i]] = std::string(data.substr(0, cut));
        if (cut == std::string_view::npos) break;
        data = data.substr(cut + kCut.size());
    }
    return files;
}

}  // namespace tqfuzz
