// The launcher file exports its entry and the extension lookup, nothing else: modules bind
// the system API table, and a stray export could capture a module's own symbol.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Names the start files and the linker define in every executable.
const std::set<std::string> kLinkerNames = {"_IO_stdin_used", "__bss_start", "_edata", "_end", "__data_start",
                                            "data_start", "_init", "_fini", "__dso_handle", "_start"};

// libstdc++ template instances (std::...) that the shared libstdc++ itself refers to, so the
// linker keeps them visible; they are not the launcher's.
bool IsStandardLibrary(const std::string& name) {
    return name.rfind("_ZNSt", 0) == 0 || name.rfind("_ZNKSt", 0) == 0 || name.rfind("_ZSt", 0) == 0;
}

TEST(LauncherExports, OnlyMainAndExtensionLookup) {
    FILE* pipe = popen("nm -D --defined-only '" K7Q_TEST_BIN_DIR "/k7q_release' 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> ours;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        char address[64], kind[8], name[900];
        if (sscanf(line, "%63s %7s %899s", address, kind, name) != 3) continue;
        if (kLinkerNames.count(name) || IsStandardLibrary(name)) continue;
        ours.insert(name);
    }
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(ours, (std::set<std::string>{"Main", "k7qExtGet"}));
}

}  // namespace
