// Binds the module's API table against the launcher's table by djb2 name hash.
#include <cstring>

#include "engine/core/api.h"

namespace zu {

namespace {

constexpr const char kBindWarning[] =
    "Warning: Couldn't bind the following functions (not exported by the loader). Crash is likely.:\n";
static_assert(sizeof(kBindWarning) == 96);

char g_warning[768];

uint32_t NameHash(const char* name) {
    uint32_t h = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = h * 33 + *p;
    return h;
}

uint32_t Bucket(uint32_t h) { return (h >> 24 ^ h >> 16 ^ h >> 8 ^ h) & 0xff; }

// BSD strlcat over a fixed buffer.
void Append(char* dest, size_t size, const char* text) {
    size_t used = std::strlen(dest);
    if (used + 1 >= size) return;
    size_t n = std::strlen(text);
    if (n > size - 1 - used) n = size - 1 - used;
    std::memcpy(dest + used, text, n);
    dest[used + n] = '\0';
}

// Calls through a record that stayed unbound land here instead of at address 0.
uintptr_t Unbound() { return 0; }

}  // namespace

namespace {
constexpr std::array<ApiBindRecord, kApiRecordCount> MakeRecords() {
    std::array<ApiBindRecord, kApiRecordCount> out{};
    for (uint32_t i = 0; i < kApiRecordCount; ++i) out[i] = {k7q::kSystemApiNames[i], nullptr, nullptr, 0};
    return out;
}
}  // namespace

// Constant-initialised: nothing runs at load time.
constinit std::array<ApiBindRecord, kApiRecordCount> g_api = MakeRecords();

const char* ApiBind(const k7q::SystemApiTable* table) {
    ApiBindRecord* buckets[256] = {};
    for (ApiBindRecord& record : g_api) {
        // A second binding must not keep functions of an earlier table.
        record.function = nullptr;
        record.hash = NameHash(record.name);
        uint32_t b = Bucket(record.hash);
        record.next = buckets[b];
        buckets[b] = &record;
    }
    int32_t count = static_cast<int32_t>(table->count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t h = table->hashes[i];
        for (ApiBindRecord* r = buckets[Bucket(h)]; r; r = r->next) {
            if (r->hash == h) {
                r->function = table->funcs[i];
                break;
            }
        }
    }
    char list[512] = "";
    for (ApiBindRecord& record : g_api) {
        if (record.function) continue;
        Append(list, sizeof(list), record.name);
        Append(list, sizeof(list), "\n");
    }
    for (ApiBindRecord& record : g_api) {
        record.next = nullptr;
        if (!record.function) record.function = reinterpret_cast<void (*)()>(&Unbound);
    }
    if (!list[0]) return nullptr;
    std::memcpy(g_warning, kBindWarning, sizeof(kBindWarning));
    Append(g_warning, sizeof(g_warning), list);
    return g_warning;
}

}  // namespace zu
