#pragma once
// `torquelle check [DIR]`: validates a content folder and prints every problem.
#include <ostream>
#include <string>

namespace tq::cli {

// Checks the scene and template files of dir, printing one line per problem (file, object path,
// component and field, what was expected and found) and a summary line. Returns 0 when the
// content is sound, 1 otherwise.
int RunCheck(const std::string& dir, std::ostream& out);

}  // namespace tq::cli
