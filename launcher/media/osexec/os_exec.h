// The "k7qOSExec" extension (also "k7qExtOSExec"): runs a program or opens a web or mail link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace k7q {

int32_t k7qOSExecRun(const char* text, uint8_t exitFlag);
int32_t k7qOSExecRunOrOpenUrl(const char* commandLine, const char* url, uint8_t exitFlag);

const void* const* OSExecTable(size_t* slots);

// Program and the rest of the text; false for blanks only or an unclosed opening quote.
bool CommandLineSplit(const char* text, std::string* program, std::string* arguments);
// The program name, lower-cased, ends in "exe".
bool IsExecutableName(const std::string& program);
// Arguments split at blanks, double-quoted runs kept whole (the quotes dropped).
std::vector<std::string> ArgumentsSplit(const std::string& arguments);
// 0 launched, 1 not.
int32_t OSExecLaunch(const char* text);
int32_t RunExecutableAndWait(const std::string& program, const std::string& arguments);
// Only http:, https: and mailto: links are opened, by xdg-open.
int32_t OSExecOpenLink(const char* text);

// How long a started program and the link opener are waited for (tests shorten them).
void OSExecSetWaitLimits(int programMs, int openerMs);

}  // namespace k7q
