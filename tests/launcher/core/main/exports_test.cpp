// Each file of the run folder exports its entry points and nothing else: the launcher its
// entry and the extension lookup, the modules what the launcher binds. A stray export (a
// libstdc++ member the linker kept visible) could capture another file's symbol.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Names the start files and the linker define in every file.
const std::set<std::string> kLinkerNames = {"_IO_stdin_used", "__bss_start", "_edata", "_end", "__data_start",
                                            "data_start", "_init", "_fini", "__dso_handle", "_start"};

std::set<std::string> DefinedExports(const std::string& file) {
    std::set<std::string> names;
    FILE* pipe = popen(("nm -D --defined-only '" + file + "' 2>&1").c_str(), "r");
    if (!pipe) return {"<nm did not start>"};
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        char address[64], kind[8], name[900];
        if (sscanf(line, "%63s %7s %899s", address, kind, name) != 3) continue;
        if (!kLinkerNames.count(name)) names.insert(name);
    }
    if (pclose(pipe) != 0) names.insert("<nm failed>");
    return names;
}

TEST(RunFolderExports, EachFileExportsExactlyItsEntryPoints) {
    const std::set<std::string> extension = {"RegisterExt", "_ZuMain"};
    const std::set<std::string> module = {"_ZuAppEntry", "_ZuAppVersionMajor", "_ZuAppVersionMinor"};
    std::set<std::string> deviceInfo = extension;
    deviceInfo.insert(module.begin(), module.end());
    struct Case {
        const char* file;
        std::set<std::string> names;
    };
    for (const Case& c : {Case{"k7q_release", {"Main", "k7qExtGet"}}, Case{"WyMR_PC.q86", module},
                          Case{"extensions/k8qDeviceInfo.so", deviceInfo}, Case{"extensions/k8qReadString.so", extension},
                          Case{"extensions/k8qGAnalytics.so", extension},
                          Case{"extensions/k8qSharedProperties.so", extension},
                          Case{"extensions/k8qStackTrace_d.so", extension}})
        EXPECT_EQ(DefinedExports((std::string(K7Q_TEST_BIN_DIR) + "/") + c.file), c.names) << c.file;
}

}  // namespace
