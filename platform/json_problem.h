#pragma once
// The JSON parser's message for a settings file, without the parser's own "[json.exception...] "
// tag, so that an error names the file and the problem in plain words.
#include <exception>
#include <string>

namespace tq {
std::string JsonProblem(const std::exception& e);
}  // namespace tq
