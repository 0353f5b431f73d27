/*
 * Cuts everything through the first "] " from messages starting with "[json.exception"; others
 * pass unchanged.
 */
#include "platform/json_problem.h"

namespace tq {

std::string JsonProblem(const std::exception& e) {
    const std::string what = e.what();
    const auto close = what.find("] ");
    return what.rfind("[json.exception", 0) == 0 && close != std::string::npos ? what.substr(close + 2) : what;
}

}  // namespace tq
