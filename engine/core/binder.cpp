// Binds the module's API table against the launcher's table by djb2 name hash.
#include "engine/core/api.h"

namespace zu {

namespace {

char g_warning[k7q::kApiBindWarningSize];

// Calls through a record that stayed unbound land here instead of at address 0.
uintptr_t Unbound() { return 0; }

constexpr std::array<ApiBindRecord, kApiRecordCount> MakeRecords() {
    std::array<ApiBindRecord, kApiRecordCount> out{};
    for (uint32_t i = 0; i < kApiRecordCount; ++i) out[i] = {k7q::kSystemApiNames[i], nullptr, nullptr, 0};
    return out;
}

}  // namespace

// Constant-initialised: nothing runs at load time.
constinit std::array<ApiBindRecord, kApiRecordCount> g_api = MakeRecords();

const char* ApiBind(const k7q::SystemApiTable* table) {
    // A second binding must not keep functions of an earlier table.
    for (ApiBindRecord& record : g_api) record.function = nullptr;
    const char* warning =
        k7q::ApiBindRecords(g_api.data(), g_api.size(), table->count, table->hashes, table->funcs, g_warning);
    for (ApiBindRecord& record : g_api)
        if (!record.function) record.function = reinterpret_cast<void (*)()>(&Unbound);
    return warning;
}

}  // namespace zu
