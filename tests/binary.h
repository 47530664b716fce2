// The toy's own binary run from the tests, as a shell would run it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct Process {
    int status;
    std::string out;  // standard output and standard error together
};

// env: assignments put before the command ("" for none).
inline Process run_binary(const std::string& env, const std::string& args) {
    std::string command = "env " + env + " " + std::string(TIZZY_BINARY) + " " + args + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
