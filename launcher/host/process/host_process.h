// Starting other programs: posix_spawnp with an argument vector (never a shell), standard
// input from the null device and no descriptor of ours inherited; bounded waits.
#pragma once

#include <string>
#include <vector>

namespace k7q::host {

enum class ProcessWaitResult { kExited, kStillRunning };

struct ProcessExit {
    ProcessWaitResult result = ProcessWaitResult::kStillRunning;
    int status = -1;  // exit code when it exited normally, else -1
};

// Starts argv[0] (looked up on PATH) with argv; false when it cannot start. *pid receives
// the process id.
bool ProcessSpawn(const std::vector<std::string>& argv, int* pid);

// Waits up to timeoutMs for pid; one still running is kept and reaped by a later call.
ProcessExit ProcessWait(int pid, int timeoutMs);

// Starts argv and keeps its standard output in *output (at most maxBytes); waits up to
// timeoutMs. False when it cannot start, does not end in time (it is then killed) or ends
// with a non-zero code.
bool ProcessRunCapture(const std::vector<std::string>& argv, std::string* output, size_t maxBytes,
                       int timeoutMs);

}  // namespace k7q::host
