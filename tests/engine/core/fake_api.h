// A launcher table made in the test: every module name answers 0 unless the test gives
// it a function of its own.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"

namespace zu::test {

class FakeApi {
public:
    FakeApi() {
        for (uint32_t i = 0; i < k7q::kSystemApiModuleCount; ++i) {
            hashes_.push_back(k7q::kSystemApiHashes[i]);
            funcs_.push_back(reinterpret_cast<k7q::SystemApiFunction>(&Zero));
        }
    }
    template <typename F>
    FakeApi& Set(const char* name, F* function) {
        for (uint32_t i = 0; i < k7q::kSystemApiModuleCount; ++i)
            if (std::strcmp(k7q::kSystemApiNames[i], name) == 0)
                funcs_[i] = reinterpret_cast<k7q::SystemApiFunction>(function);
        return *this;
    }
    // Binds the module to this table and resets the layer's state.
    void Bind() {
        table_.count = static_cast<uint32_t>(hashes_.size());
        table_.hashes = hashes_.data();
        table_.funcs = funcs_.data();
        ApiBind(&table_);
        ExtStubsReset();
        ThreadsReset();
        SocketsReset();
        ConsoleReset();
        FilesReset();
    }

private:
    static uintptr_t Zero() { return 0; }
    std::vector<uint32_t> hashes_;
    std::vector<k7q::SystemApiFunction> funcs_;
    k7q::SystemApiTable table_{};
};

// Settings by "section.key" for a k7qConfigGetString that answers them; fixtures clear them.
inline std::map<std::string, std::string> g_settings;
inline int ConfigString(const char* section, const char* key, char* value) {
    auto it = g_settings.find(std::string(section) + "." + key);
    if (it == g_settings.end()) return 1;
    std::strcpy(value, it->second.c_str());
    return 0;
}

}  // namespace zu::test
