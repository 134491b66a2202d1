/*
 * Starts child processes and waits for them with a deadline, optionally collecting their standard
 * output. ProcessSpawn and ProcessRunCapture share Spawn; ProcessWait polls for the exit and hands
 * a child that outlasts its deadline to g_pending. That list is drained at the start of the next
 * Spawn, so an unfinished child stays a zombie after it ends until another program is started.
 */
#include "launcher/host/process/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

extern char** environ;

namespace k7q::host {
namespace {

// Guards g_pending, since one thread may spawn while another gives up on a wait.
std::mutex g_pendingMutex;
std::vector<int> g_pending;  // children that outlived their wait

void ReapPending() {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    for (size_t i = 0; i < g_pending.size();) {
        int status = 0;
        // Returns 0 while the child still runs, which keeps it in the list. ECHILD means there is
        // nothing left to reap, so that entry goes too.
        const pid_t r = waitpid(g_pending[i], &status, WNOHANG);
        if (r == g_pending[i] || (r < 0 && errno == ECHILD)) {
            // The last entry fills the gap and i stays put, so the moved entry is examined next.
            g_pending[i] = g_pending.back();
            g_pending.pop_back();
        } else {
            ++i;
        }
    }
}

void KeepPending(int pid) {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    g_pending.push_back(pid);
}

using Clock = std::chrono::steady_clock;

int64_t MsLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

// stdoutFd >= 0 becomes the child's standard output.
bool Spawn(const std::vector<std::string>& argv, int stdoutFd, int* pid) {
    ReapPending();
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow from argv, which outlives the spawn call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0 && stdoutFd >= 0) rc = posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    // File actions run in the order they were added: closing from 3 upwards before the dup2 would
    // close stdoutFd before it became descriptor 1.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an empty mask, whatever ours are.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    // The posix_spawn functions return the error number instead of setting errno, hence the one rc
    // carried through all steps.
    if (rc == 0) rc = posix_spawnp(&child, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    *pid = child;
    return true;
}

}  // namespace

bool ProcessSpawn(const std::vector<std::string>& argv, int* pid) { return Spawn(argv, -1, pid); }

ProcessExit ProcessWait(int pid, int timeoutMs) {
    ProcessExit out;
    // The child is polled before the deadline is tested, so a timeoutMs of 0 still gives one
    // check.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    long stepUs = 200;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            out.result = ProcessWaitResult::kExited;
            out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return out;
        }
        // An interrupted call falls through to the deadline test and is retried. Other errors,
        // such as a pid that is no child of ours, count as exited with status left at -1.
        if (r < 0 && errno != EINTR) {
            out.result = ProcessWaitResult::kExited;
            return out;
        }
        const int64_t left = MsLeft(deadline);
        if (left <= 0) break;
        // Polling with a growing step: waitpid has no time-out of its own.
        const long us = std::min<long>(stepUs, static_cast<long>(left) * 1000);
        // Sleeps run 200, 400, 800 us and so on to 12800, then stay at 20000; with 5 ms left none
        // exceeds 5000 us.
        timespec ts{us / 1000000, (us % 1000000) * 1000};
        nanosleep(&ts, nullptr);
        stepUs = std::min<long>(stepUs * 2, 20000);
    }
    KeepPending(pid);
    return out;
}

bool ProcessRunCapture(const std::vector<std::string>& argv, std::string* output, size_t maxBytes,
                       int timeoutMs) {
    output->clear();
    int fds[2];
    // Close-on-exec is set as the pipe is made, so a program started by another thread cannot
    // inherit the write end and hold off end of file.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    int pid = -1;
    const bool started = Spawn(argv, fds[1], &pid);
    // Our copy of the write end must go, or read would never report end of file.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        const int64_t left = MsLeft(deadline);
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        // A poll that ran out of time also loops back, leaving the deadline test above to end the
        // loop.
        if (n <= 0) continue;
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Output past maxBytes is still read but dropped, so the child does not block on a full
        // pipe. With maxBytes 10 and 8 bytes kept, a read of 5 adds 2.
        const size_t room = maxBytes > output->size() ? maxBytes - output->size() : 0;
        output->append(buffer, std::min(room, static_cast<size_t>(got)));
    }
    close(fds[0]);
    if (timedOut) {
        // Killing first lets the short wait reap the child; if it still lingers, ProcessWait puts
        // it on the pending list.
        kill(pid, SIGKILL);
        ProcessWait(pid, 1000);
        return false;
    }
    // End of file can come before the exit, so the child gets at least 100 ms more even when the
    // deadline is nearly used up.
    const ProcessExit exit = ProcessWait(pid, std::max<int64_t>(MsLeft(deadline), 100));
    if (exit.result != ProcessWaitResult::kExited) {
        kill(pid, SIGKILL);
        return false;
    }
    return exit.status == 0;
}

}  // namespace k7q::host
