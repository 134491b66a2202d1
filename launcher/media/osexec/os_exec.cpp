/*
 * Runs a command line as a program or hands a link to xdg-open, and can ask the application to
 * exit afterwards. Both entry points go through OSExecLaunch, which splits off the first word and
 * lets its ending choose between the two ways. Either way starts a process and waits for it up to
 * a limit, so the calling thread blocks meanwhile. The int32_t results are 0 for success and 1 for
 * failure.
 */
#include "launcher/media/osexec/os_exec.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "launcher/core/device/device_api.h"
#include "launcher/host/process/host_process.h"

namespace k7q {
namespace {

constexpr size_t kCommandLineBytes = 32768;
int g_programWaitMs = 30000;
int g_openerWaitMs = 3000;

const void* const kOSExecTable[] = {
    reinterpret_cast<const void*>(&k7qOSExecRun),
    reinterpret_cast<const void*>(&k7qOSExecRunOrOpenUrl),
};

bool IsLinkScheme(const char* text) {
    static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
    for (const char* scheme : kSchemes)
        if (strncasecmp(text, scheme, strlen(scheme)) == 0) return true;
    return false;
}

// Through the exec stack's exit request, so that a launch from any application thread ends
// the application on its own thread, and a game that asked to be told can close first.
void ExitAfterLaunch() {
    DeviceExitRequest(0);
    DeviceQuitRequestPoll();
}

}  // namespace

const void* const* OSExecTable(size_t* slots) {
    *slots = sizeof(kOSExecTable) / sizeof(kOSExecTable[0]);
    return kOSExecTable;
}

void OSExecSetWaitLimits(int programMs, int openerMs) {
    g_programWaitMs = programMs;
    g_openerWaitMs = openerMs;
}

bool CommandLineSplit(const char* text, std::string* program, std::string* arguments) {
    const char* p = text;
    while (*p == ' ') ++p;
    if (*p == '\0') return false;
    if (*p == '"') {
        const char* end = strchr(p + 1, '"');
        if (!end) return false;
        // The text "my app.exe" -x gives the program my app.exe and the arguments -x with their
        // leading blank, which ArgumentsSplit skips.
        program->assign(p + 1, end);
        arguments->assign(end + 1);
        return true;
    }
    const char* blank = strchr(p, ' ');
    if (!blank) {
        program->assign(p);
        arguments->clear();
    } else {
        program->assign(p, blank);
        arguments->assign(blank + 1);
    }
    return true;
}

bool IsExecutableName(const std::string& program) {
    if (program.size() < 3) return false;
    const char* tail = program.c_str() + program.size() - 3;
    return strncasecmp(tail, "exe", 3) == 0;
}

std::vector<std::string> ArgumentsSplit(const std::string& arguments) {
    std::vector<std::string> out;
    std::string current;
    bool inWord = false, quoted = false;
    for (const char c : arguments) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word by itself, so "" yields an empty argument, and a"b c"d yields
            // the single word ab cd.
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) out.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current.push_back(c);
            inWord = true;
        }
    }
    if (inWord) out.push_back(current);
    return out;
}

// Lengths adding up to 32764 still pass: with two quotes, the blank and a terminating zero they
// make exactly 32768 bytes.
int32_t RunExecutableAndWait(const std::string& program, const std::string& arguments) {
    // The quoted program, a blank and the arguments must fit the command-line buffer.
    if (program.size() + arguments.size() + 3 >= kCommandLineBytes) return 1;
    std::vector<std::string> argv{program};
    for (std::string& a : ArgumentsSplit(arguments)) argv.push_back(std::move(a));
    int pid = -1;
    if (!host::ProcessSpawn(argv, &pid)) return 1;
    const host::ProcessExit exit = host::ProcessWait(pid, g_programWaitMs);
    // Only ending within the limit counts: an exit status of 3 still gives 0, and a program that
    // is still running gives 1.
    return exit.result == host::ProcessWaitResult::kExited ? 0 : 1;
}

int32_t OSExecOpenLink(const char* text) {
    if (!IsLinkScheme(text)) return 1;
    int pid = -1;
    if (!host::ProcessSpawn({"xdg-open", text}, &pid)) return 1;
    const host::ProcessExit exit = host::ProcessWait(pid, g_openerWaitMs);
    // An opener still busy after the wait has accepted the link.
    return exit.result == host::ProcessWaitResult::kExited && exit.status != 0 ? 1 : 0;
}

int32_t OSExecLaunch(const char* text) {
    std::string program, arguments;
    if (!CommandLineSplit(text, &program, &arguments)) return 1;
    if (IsExecutableName(program)) return RunExecutableAndWait(program, arguments);
    // The whole text goes on, since a link may hold blanks that CommandLineSplit cut at.
    return OSExecOpenLink(text);
}

int32_t k7qOSExecRun(const char* text, uint8_t exitFlag) {
    if (!text || !*text) return 1;
    const int32_t result = OSExecLaunch(text);
    // The exit is asked for even when the launch failed; only an empty or null text returns before
    // it.
    if (exitFlag) ExitAfterLaunch();
    return result;
}

int32_t k7qOSExecRunOrOpenUrl(const char* commandLine, const char* url, uint8_t exitFlag) {
    // Another kind of url ends the call before the command line is tried or the exit flag is read.
    if (url && *url && strncmp(url, "http://", 7) != 0 && strncmp(url, "https://", 8) != 0) return 1;
    int32_t result = 1;
    if (commandLine && *commandLine) result = OSExecLaunch(commandLine);
    // The url is a fallback, tried only when there was no command line or its launch failed.
    if (result != 0 && url && *url) result = OSExecLaunch(url);
    if (exitFlag) ExitAfterLaunch();
    return result;
}

}  // namespace k7q
