// The exports shared by every extension module.
#include "extensions/common/ext_module.h"

#include <cstring>

namespace k8q {

namespace {
// Static, because ExtBind returns the binder's warning to its caller and the text may lie here.
char g_warning[k7q::kApiBindWarningSize];
}  // namespace

k7q::ApiBindRecord g_extCommonNames[kExtApiCount] = {
#define K8Q_RECORD(name, ret, params, args) {#name, nullptr, nullptr, 0},
    K8Q_EXT_API(K8Q_RECORD)
#undef K8Q_RECORD
};

// Null until ExtBind fills them. The api wrappers call through without a check, so binding must
// come first.
void (*g_extCalls[kExtApiCount])() = {};

const char* ExtBind(const void* table) {
    if (!table) return nullptr;
    const auto* t = static_cast<const k7q::SystemApiTable*>(table);
    const char* warning = k7q::ApiBindRecords(kExtModule.names, kExtModule.count, t->count, t->hashes,
                                              t->rawFuncs, g_warning);
    // A module's own list may have another order, so each common name is looked up by text and its
    // function stored at the ExtApiIndex position. A name without a function leaves its slot
    // unchanged.
    for (uint32_t i = 0; i < kExtApiCount; ++i) {
        for (size_t j = 0; j < kExtModule.count; ++j) {
            if (std::strcmp(kExtModule.names[j].name, g_extCommonNames[i].name) == 0) {
                if (kExtModule.names[j].function) g_extCalls[i] = kExtModule.names[j].function;
                break;
            }
        }
    }
    return warning;
}

int ExtRegister(const char* name, void* const* functions, uint32_t slots, int (*init)(), void (*terminate)()) {
    uint32_t flags[16] = {};
    // flags has 16 entries, so a larger table is turned away with 0 before anything is registered.
    if (slots > 16) return 0;
    return api::k7qEdkRegister(name, functions, slots * static_cast<uint32_t>(sizeof(void*)), flags, init,
                               terminate, 0);
}

uintptr_t ExtRunOnOS(const void* function, int count, ...) {
    va_list args;
    va_start(args, count);
    uintptr_t result = api::k7qEdkThreadRunOnOSV(function, count, args);
    va_end(args);
    return result;
}

}  // namespace k8q

extern "C" {
__attribute__((visibility("default"))) const char* _ZuMain(const void* table) { return k8q::ExtBind(table); }
__attribute__((visibility("default"))) int RegisterExt() { return k8q::kExtModule.registerTable(); }
}
