// Crash signals run on a per-thread alternate signal stack, so that a fault caused by an
// exhausted stack can still be reported.
#pragma once

namespace k7q::host {

// Called on the alternate stack for SIGSEGV, SIGBUS, SIGILL and SIGFPE with the signal and
// the faulting address. A handler that returns lets the default action run (the process
// ends with the signal).
using CrashHandler = void (*)(int signal, void* faultAddress);

// Installs the handler for the crash signals (null restores the default action). Every
// thread that should survive its own stack overflow also needs SignalStackInstall.
bool CrashHandlerInstall(CrashHandler handler);
// The instruction that faulted, for the handler running now on this thread.
void* CrashInstructionPointer();

// Gives the calling thread an alternate signal stack (no-op when it has one of ours);
// SignalStackRemove takes it away again and frees it.
bool SignalStackInstall();
void SignalStackRemove();

}  // namespace k7q::host
