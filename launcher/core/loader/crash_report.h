// Crash handling: processor faults in the application are turned into a crash log and end
// the application's run; the launcher goes on with the next exec entry.
#pragma once

namespace k7q {

// Installs the handler for the calling thread (its alternate signal stack included).
void CrashHandlingInstall();

// The crash text for a fault, as the log and the report show it (at most 2047 characters).
void CrashTextFormat(char* out, unsigned long size, int signal, const void* faultAddress, const void* ip);

// Writes "crashlog-<ms>.txt" with the system information and the crash text.
void CrashLogWrite(const char* crashText);

}  // namespace k7q
