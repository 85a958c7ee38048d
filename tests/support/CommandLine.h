#pragma once
// Starts a program through the system's shell and reads what it writes, and makes a folder of
// the test's own, the same way on Linux and on Windows (where the tests run under wine).
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace qzr::test {

struct TCommandRun {
    int status = -1;   // the program's exit status; -1 when it did not exit normally
    std::string out;
};

inline TCommandRun RunCommandLine(const std::string& commandLine) {
    TCommandRun run;
#ifdef _WIN32
    FILE* pipe = ::_popen(commandLine.c_str(), "r");
#else
    FILE* pipe = ::popen(commandLine.c_str(), "r");
#endif
    if (pipe == nullptr) return run;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
#ifdef _WIN32
    run.status = ::_pclose(pipe);
#else
    const int wait = ::pclose(pipe);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
#endif
    return run;
}

// A new empty folder in the system's temporary folder.
inline std::filesystem::path MakeTestFolder(const std::string& prefix) {
    std::random_device random;
    for (;;) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(folder)) return folder;
    }
}

} // namespace qzr::test
