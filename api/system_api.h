// The system API table that the launcher hands to the game module and to every extension
// module, and the constant parts of it generated from system_api.def: names, djb2 hashes
// of the exact names and flag bytes, index for index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "k7q_hash.h"

// Flag byte of an entry: the return size in bytes in bits 0-3, plus these bits.
inline constexpr uint8_t K7Q_API_RETURN_SIZE_MASK = 0x0F;
// Replaced by the shared return-0 function when GL is not available.
inline constexpr uint8_t K7Q_API_GRAPHICS = 0x20;
// Its thunk does not take the global system lock.
inline constexpr uint8_t K7Q_API_LOCK_FREE = 0x40;

namespace k7q {

// Every slot is pointer-sized; callers cast to the entry's real type.
using SystemApiFunction = void (*)();

struct SystemApiTable {
    uint32_t count;
    const char* const* names;      // always null: the table carries no names
    const uint32_t* hashes;        // djb2 of each exact name
    SystemApiFunction* funcs;      // what callers call: thunks when thunks are on
    const uint8_t* flags;          // one flag byte per entry
    SystemApiFunction* rawFuncs;   // the functions themselves; funcs when thunks are off
};

inline constexpr const char* kSystemApiNames[] = {
#define K7Q_SYSTEM_API(name, returnSize, flags) #name,
#include "system_api.def"
};

inline constexpr uint32_t kSystemApiHashes[] = {
#define K7Q_SYSTEM_API(name, returnSize, flags) Djb2(#name),
#include "system_api.def"
};

inline constexpr uint8_t kSystemApiFlags[] = {
#define K7Q_SYSTEM_API(name, returnSize, flags) static_cast<uint8_t>((returnSize) | (flags)),
#include "system_api.def"
};

inline constexpr uint32_t kSystemApiCount = 729;
// The game module binds every entry before the extension kit.
inline constexpr uint32_t kSystemApiModuleCount = 694;

struct SystemApiRange {
    uint32_t first;
    uint32_t count;
    constexpr uint32_t end() const { return first + count; }
    constexpr bool Contains(uint32_t index) const { return index >= first && index < end(); }
};

inline constexpr SystemApiRange kSystemApiEgl{0, 34};
inline constexpr SystemApiRange kSystemApiGles{34, 404};
inline constexpr SystemApiRange kSystemApiK7q{438, 256};
inline constexpr SystemApiRange kSystemApiEdk{694, 35};
// The kit's first 29 entries are in byte order; the window and surface ones follow.
inline constexpr SystemApiRange kSystemApiEdkCore{694, 29};
inline constexpr SystemApiRange kSystemApiEdkWindow{723, 6};

inline constexpr uint32_t SystemApiReturnSize(uint8_t flags) { return flags & K7Q_API_RETURN_SIZE_MASK; }

static_assert(std::size(kSystemApiNames) == kSystemApiCount);
static_assert(std::size(kSystemApiHashes) == kSystemApiCount);
static_assert(std::size(kSystemApiFlags) == kSystemApiCount);
static_assert(kSystemApiEgl.end() == kSystemApiGles.first && kSystemApiGles.end() == kSystemApiK7q.first &&
              kSystemApiK7q.end() == kSystemApiEdk.first && kSystemApiEdk.end() == kSystemApiCount);
static_assert(kSystemApiK7q.end() == kSystemApiModuleCount);
static_assert(kSystemApiEdkCore.end() == kSystemApiEdkWindow.first &&
              kSystemApiEdkWindow.end() == kSystemApiEdk.end());

}  // namespace k7q
