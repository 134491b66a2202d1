// Crash handling: processor faults in the application are turned into a crash log and end
// the application's run; the launcher goes on with the next exec entry.
#pragma once

namespace k7q {

// Installs the handler for the calling thread (its alternate signal stack included).
void CrashHandlingInstall();

// Collects, outside any signal context, what a crash log needs (the folder it goes to and the
// system information): the handler itself only formats into static buffers and writes with
// write(2), so that a fault inside malloc, stdio or a lock cannot hang the report.
void CrashReportPrepare();

// The crash text for a fault, as the log and the report show it (at most 2047 characters).
// Takes no lock and allocates nothing.
void CrashTextFormat(char* out, unsigned long size, int signal, const void* faultAddress, const void* ip);

// Writes "crashlog-<ms>.txt" with the system information and the crash text.
void CrashLogWrite(const char* crashText);

// Back on the loader after a crash ended the application's run: shows the crash text in the
// error dialog when errors are shown (it was printed once already by the handler).
void CrashReportShowPending();

}  // namespace k7q
