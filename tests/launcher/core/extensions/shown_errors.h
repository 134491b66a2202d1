// The texts that the error dialog would have shown, caught through the debug device's
// dispatch; shared by the extension tests that check what loading and registering report.
#pragma once

#include <string>
#include <vector>

namespace k7q::test {

inline std::vector<std::string> g_shown;

inline bool CaptureShown(const char* text) {
    g_shown.emplace_back(text ? text : "");
    return true;
}

}  // namespace k7q::test
