// Crash handling: a processor fault writes its crash text and crash log and ends the process
// (the fault may have stopped the application inside the C heap or a lock, which the launcher
// could then never use again).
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

}  // namespace k7q
