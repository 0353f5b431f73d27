#pragma once
// A shell command as the tests run one: its standard output (with whatever the command line sends
// there) and its exit status, -1 when it did not exit by itself.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tq_test {

struct Result {
    int status = -1;
    std::string output;
};

inline Result Shell(const std::string& command) {
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace tq_test
