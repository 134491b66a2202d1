#include "launcher/core/apitable/system_api_table.h"

#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/fibres/thunks.h"
#include "launcher/host/gl/gles_stubs.h"

namespace k7q {

namespace {

SystemApiTable g_main{};
// Constant-initialised, so that the hand-over may run in any static initialiser.
SystemApiFunctions g_functions{};

using host::ReturnZero;

// Stand-ins for the entries of devices that do not exist on this machine yet: they answer
// as a disabled device does (UNAVAIL recorded, failure or null returned).
template <int32_t Device>
uint64_t UnavailableInt() {
    ErrorSetDetail(nullptr);
    ErrorSet(Device, K7Q_ERR_UNAVAIL, 1);
    return 1;
}
template <int32_t Device>
uint64_t UnavailableWord() {
    ErrorSetDetail(nullptr);
    ErrorSet(Device, K7Q_ERR_UNAVAIL, 1);
    return 0;
}
// An empty string rather than null, so that a caller can read the result as text.
uint64_t EmptyText() { return reinterpret_cast<uintptr_t>(""); }

struct Family {
    const char* prefix;
    SystemApiFunction failing;  // int results
    SystemApiFunction null;     // pointer and 64-bit results
};

#define K7Q_FAMILY(prefix, device)                                                         \
    {prefix, reinterpret_cast<SystemApiFunction>(UnavailableInt<device>),                  \
     reinterpret_cast<SystemApiFunction>(UnavailableWord<device>)}
// The first matching prefix wins, so "k7q" must stay last. Placed earlier, it would also match a
// name such as k7qAudioPlay and record the error under the general device instead of audio.
const Family kFamilies[] = {
    K7Q_FAMILY("k7qAccelerometer", K7Q_DEVICE_ACCELEROMETER),
    K7Q_FAMILY("k7qAudio", K7Q_DEVICE_AUDIO),
    K7Q_FAMILY("k7qCrypto", K7Q_DEVICE_CRYPTO),
    K7Q_FAMILY("k7qKeyboard", K7Q_DEVICE_KEYBOARD),
    K7Q_FAMILY("k7qPointer", K7Q_DEVICE_POINTER),
    K7Q_FAMILY("k7qSound", K7Q_DEVICE_SOUND),
    K7Q_FAMILY("k7qSurface", K7Q_DEVICE_SURFACE),
    K7Q_FAMILY("k7qGL", K7Q_DEVICE_GL),
    K7Q_FAMILY("k7qVibra", K7Q_DEVICE_VIBRA),
    K7Q_FAMILY("k7qVideo", K7Q_DEVICE_VIDEO),
    K7Q_FAMILY("k7q", K7Q_DEVICE_DEVICE),
};
#undef K7Q_FAMILY

bool EndsWith(const char* text, const char* tail) {
    size_t n = LibStrLength(text), m = LibStrLength(tail);
    // The length test comes first so that the offset cannot go below zero.
    // "k7qAudioGetErrorString" has 22 characters and "GetErrorString" 14, so the comparison starts
    // at 8.
    return n >= m && LibStrCompare(text + n - m, tail) == 0;
}

SystemApiFunction StandIn(uint32_t index) {
    const char* name = kSystemApiNames[index];
    uint8_t flags = kSystemApiFlags[index];
    // Tested before the families, so a graphics entry answers 0 and records no error, even if its
    // name starts with k7qGL.
    if (flags & K7Q_API_GRAPHICS) return reinterpret_cast<SystemApiFunction>(ReturnZero);
    // Also ahead of the families: otherwise asking for an error text would itself record a new
    // error and return null.
    if (EndsWith(name, "GetErrorString")) return reinterpret_cast<SystemApiFunction>(EmptyText);
    for (const Family& f : kFamilies) {
        if (LibStrNCompare(name, f.prefix, LibStrLength(f.prefix)) != 0) continue;
        uint32_t size = SystemApiReturnSize(flags);
        // A return size of 8 or 0 gets the function answering 0; any other size, such as 4, gets
        // the one answering 1.
        return size == 8 || size == 0 ? f.null : f.failing;
    }
    return reinterpret_cast<SystemApiFunction>(ReturnZero);
}

}  // namespace

// Copies the struct but not the arrays it points to, so those must live as long as tables are
// filled from them. Tables filled earlier do not change.
void SystemApiSetFunctions(const SystemApiFunctions& functions) { g_functions = functions; }

ThunkStackArgs SystemApiStackArgs(uint32_t index) {
    // A bad index, or no hand-over yet, falls back to copying stack words.
    return index < kSystemApiCount && g_functions.stackArgs ? g_functions.stackArgs[index] : ThunkStackArgs::kCopy;
}

bool SystemApiIsImplemented(uint32_t index) {
    return index < kSystemApiCount && g_functions.implemented && g_functions.implemented[index] != nullptr;
}

SystemApiTable& SystemApiTableMain() { return g_main; }

SystemApiFunction SystemApiRawFunction(uint32_t index) {
    if (index >= kSystemApiCount) return nullptr;
    SystemApiFunction f = g_functions.implemented ? g_functions.implemented[index] : nullptr;
    // Null is returned for an index past the end only, since StandIn has an answer for every
    // entry.
    return f ? f : StandIn(index);
}

bool SystemApiTableFill(SystemApiTable* table) {
    if (!table) return false;
    auto* funcs = static_cast<SystemApiFunction*>(LoaderHeapAlloc(kSystemApiCount * sizeof(SystemApiFunction)));
    if (!funcs) return false;
    // Asked once for each fill, so a table keeps its graphics entries as they were chosen even if
    // GL becomes available later. Without GL, even implemented graphics functions are replaced.
    bool gl = g_functions.graphicsAvailable && g_functions.graphicsAvailable();
    for (uint32_t i = 0; i < kSystemApiCount; ++i) {
        funcs[i] = (!gl && (kSystemApiFlags[i] & K7Q_API_GRAPHICS)) ? reinterpret_cast<SystemApiFunction>(ReturnZero)
                                                                   : SystemApiRawFunction(i);
    }
    // The table is written only after the allocation has succeeded, so a failed fill leaves it
    // untouched. Arrays it already held are not freed here.
    table->count = kSystemApiCount;
    table->names = nullptr;
    table->hashes = kSystemApiHashes;
    table->flags = kSystemApiFlags;
    table->funcs = funcs;
    table->rawFuncs = funcs;
    return true;
}

bool SystemApiTableWrap(SystemApiTable* table) {
    if (!SystemApiTableFill(table)) return false;
    if (ThunksUnwanted()) return true;
    auto* raw = static_cast<SystemApiFunction*>(LoaderHeapAlloc(kSystemApiCount * sizeof(SystemApiFunction)));
    if (!raw) return true;  // unwrapped, but whole
    for (uint32_t i = 0; i < kSystemApiCount; ++i) {
        // The plain pointer is saved first because the thunk then overwrites it in funcs.
        raw[i] = table->funcs[i];
        bool lockFree = kSystemApiFlags[i] & K7Q_API_LOCK_FREE;
        // A stand-in in place of the entry's function takes no argument at all.
        table->funcs[i] = reinterpret_cast<SystemApiFunction>(DynamicThunkGet(
            reinterpret_cast<const void*>(raw[i]), 8, lockFree, SystemApiStackArgs(i)));
    }
    table->rawFuncs = raw;
    return true;
}

void SystemApiTableFree(SystemApiTable* table) {
    if (!table) return;
    // Without thunks both members point to one array, and this comparison keeps it from being
    // freed twice.
    if (table->rawFuncs != table->funcs) LoaderHeapFree(table->rawFuncs);
    LoaderHeapFree(table->funcs);
    *table = SystemApiTable{};
}

const char* SystemApiNameOf(const void*) { return nullptr; }

}  // namespace k7q
