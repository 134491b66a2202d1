/*
 * Routes four crash signals to one process-wide handler and gives threads an alternate stack to
 * run it on. OnCrashSignal saves the faulting instruction in a thread-local, calls the handler,
 * then restores the default action for that signal. The signal actions are shared by the process,
 * but each thread must install its own stack.
 */
#include "launcher/host/host_signal_stack.h"

#include <signal.h>
#include <ucontext.h>
#include <sys/mman.h>

#include <atomic>
#include <cstddef>

namespace k7q::host {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kAltStackSize = 64 * 1024;

std::atomic<CrashHandler> g_handler{nullptr};
thread_local void* t_altStack = nullptr;

thread_local void* t_crashIp = nullptr;
void OnCrashSignal(int signal, siginfo_t* info, void* context) {
    t_crashIp = context ? reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]) : nullptr;
    if (CrashHandler handler = g_handler.load()) handler(signal, info ? info->si_addr : nullptr);
    // Fall back to the default action: re-raised when this handler returns.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void* CrashInstructionPointer() { return t_crashIp; }

bool CrashHandlerInstall(CrashHandler handler) {
    // Stored before the signals are routed, so that OnCrashSignal finds the new handler from the
    // first signal on.
    g_handler = handler;
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    if (handler) {
        action.sa_sigaction = OnCrashSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    } else {
        action.sa_handler = SIG_DFL;
    }
    bool ok = true;
    // The call stands before "&& ok" so that a failure for one signal does not skip the remaining
    // ones.
    for (int signal : kCrashSignals) ok = sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

bool SignalStackInstall() {
    if (t_altStack) return true;
    // Keep an alternate stack that someone else gave this thread.
    stack_t current = {};
    // t_altStack stays null here, so SignalStackRemove leaves a stack it does not own alone.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return true;
    void* map = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (map == MAP_FAILED) return false;
    stack_t stack = {};
    stack.ss_sp = map;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(map, kAltStackSize);
        return false;
    }
    t_altStack = map;
    return true;
}

void SignalStackRemove() {
    if (!t_altStack) return;
    stack_t stack = {};
    // Disabled before the unmapping, or a signal in between would be delivered onto memory that is
    // gone.
    stack.ss_flags = SS_DISABLE;
    sigaltstack(&stack, nullptr);
    munmap(t_altStack, kAltStackSize);
    t_altStack = nullptr;
}

}  // namespace k7q::host
