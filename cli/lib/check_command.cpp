/*
 * Prints the errors the content checker finds in a folder, then one tally line; whether the error
 * list is empty decides both that line's ending and the exit status.
 */
#include "cli/lib/check_command.h"

#include "engine/scene_file.h"

namespace tq::cli {

int RunCheck(const std::string& dir, std::ostream& out) {
    ContentSummary summary;
    const auto errors = CheckContent(dir, &summary);
    for (const auto& e : errors) out << e.ToString() << "\n";
    // 1 gives "1 scene", 0 gives "0 scenes".
    auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
    out << dir << ": " << count(summary.scenes, "scene", "scenes") << ", " << count(summary.templates, "template", "templates") << ": ";
    if (errors.empty()) {
        out << "no problems\n";
        return 0;
    }
    out << count(static_cast<int>(errors.size()), "problem", "problems") << "\n";
    return 1;
}

}  // namespace tq::cli
