// Runs build/bin/k7q_release in a folder (standard input from /dev/null, so that no dialog
// waits) and collects its output and exit code: to its end (RunLauncher), or in the
// background while the test watches its output grow (LauncherRun).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace k7q::test {

inline size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct LaunchResult {
    int exitCode = -1;
    std::string output;
    size_t Count(const std::string& text) const { return CountOf(output, text); }
    bool Has(const std::string& text) const { return Count(text) > 0; }
};

// The developer traces (screens shown, the root ready or busy), which tests wait for and a
// normal run does not print, appended to a data folder's settings.
inline void TraceInFolder(const std::filesystem::path& folder) {
    std::ofstream(folder / "k7q.ekv", std::ios::app) << "\n[K7Q]\nSysTraceLevel = 1\n";
}

// A private copy of the built sample folder at `to` for a run of the launcher, with the
// developer traces: a run writes its record stores and settings into its folder, and other
// tests read the sample folder while they run beside it. What runs left in the sample folder
// (record stores, the language) stays behind.
inline std::filesystem::path CopySampleFolder(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::remove_all(to);
    fs::create_directories(to.parent_path());
    fs::copy(fs::path(K7Q_TEST_BIN_DIR) / ".." / "data", to, fs::copy_options::recursive);
    fs::remove_all(to / "rms");
    fs::remove(to / "langid");
    TraceInFolder(to);
    return to;
}

// arguments: appended to the command line as they are.
inline LaunchResult RunLauncher(const std::filesystem::path& folder, const std::string& arguments = "") {
    std::string command = "cd '" + folder.string() + "' && timeout 30 '" + K7Q_TEST_BIN_DIR + "/k7q_release' " +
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

// One run of the launcher in a folder, its output in a log file that the test reads as it
// grows; the run is killed when it outlives its seconds, or with this object.
class LauncherRun {
public:
    using Clock = std::chrono::steady_clock;
    // program: the launcher to run (the built one when empty), with arguments as they are.
    LauncherRun(const std::filesystem::path& folder, const std::filesystem::path& log, int seconds,
                const std::string& arguments = "", const std::string& program = "")
        : log_(log) {
        const std::string launcher = program.empty() ? std::string(K7Q_TEST_BIN_DIR) + "/k7q_release" : program;
        const std::string command = "cd '" + folder.string() + "' && exec timeout -s KILL " + std::to_string(seconds) +
                                    " '" + launcher + "' " + arguments + " >'" + log.string() + "' 2>&1 </dev/null";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        // A group of its own: the launcher is timeout's child, and a killed timeout leaves its
        // child running, so the run ends by its group.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        posix_spawnattr_destroy(&attributes);
        group_ = pid_;
    }
    ~LauncherRun() {
        if (group_ <= 0) return;
        kill(-group_, SIGKILL);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        // The launcher, now init's child, goes once init has reaped it.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (kill(-group_, 0) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    LauncherRun(const LauncherRun&) = delete;
    LauncherRun& operator=(const LauncherRun&) = delete;

    std::string Output() const { return ReadWholeFile(log_); }
    // The last bytes of the output, for a failure's message.
    std::string Tail(size_t bytes = 3000) const {
        const std::string out = Output();
        return out.size() > bytes ? out.substr(out.size() - bytes) : out;
    }
    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = 0;
        return false;
    }
    // The count-th time the trace shows (counting from the run's start); false at the deadline
    // or when the run ended before.
    bool AwaitTrace(const std::string& trace, size_t count, std::chrono::seconds wait) {
        const auto deadline = Clock::now() + wait;
        while (Clock::now() < deadline) {
            if (CountOf(Output(), trace) >= count) return true;
            if (!Running()) return CountOf(Output(), trace) >= count;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // A state the game turns on and off by two trace lines (such as its screen taking input):
    // true once the last `on` comes after the last `off`; false at the deadline or when the
    // run ended before.
    bool AwaitState(const std::string& on, const std::string& off, std::chrono::seconds wait) {
        const auto deadline = Clock::now() + wait;
        auto holds = [&] {
            const std::string out = Output();
            const size_t lastOn = out.rfind(on), lastOff = out.rfind(off);
            return lastOn != std::string::npos && (lastOff == std::string::npos || lastOn > lastOff);
        };
        for (;;) {
            if (holds()) return true;
            if (!Running()) return holds();
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The run's exit code; -1 when it did not end in time.
    int AwaitExit(std::chrono::seconds wait) {
        const auto deadline = Clock::now() + wait;
        while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Running() ? -1 : exitCode_;
    }

private:
    std::filesystem::path log_;
    pid_t pid_ = 0;
    pid_t group_ = 0;
    int exitCode_ = -1;
};

// The processes that work in folder or below it (their working folder there).
inline std::vector<pid_t> ProcessesWorkingIn(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const std::string inside = fs::weakly_canonical(folder).string();
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string cwd = fs::read_symlink(entry.path() / "cwd", error).string();
        if (!error && cwd.compare(0, inside.size(), inside) == 0)
            found.push_back(pid_t(std::strtol(entry.path().filename().c_str(), nullptr, 10)));
        error.clear();
    }
    return found;
}

}  // namespace k7q::test
