// Runs build/bin/k7q_release in a folder (standard input from /dev/null, so that no dialog
// waits) and collects its output and exit code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace k7q::test {

struct LaunchResult {
    int exitCode = -1;
    std::string output;
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
        return n;
    }
    bool Has(const std::string& text) const { return Count(text) > 0; }
};

// arguments: appended to the command line as they are.
inline LaunchResult RunLauncher(const std::filesystem::path& folder, const std::string& arguments = "") {
    std::string command = "cd '" + folder.string() + "' && timeout 30 '" K7Q_TEST_BIN_DIR "/k7q_release' " +
                          arguments + " 2>&1 </dev/null";
    LaunchResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace k7q::test
