// The one-time move of a cache folder from the older layout ("cache.header.dat", bare
// "*index.dat" payloads, 9-byte "*.info" records) to the current one. "cache.ver" holds the
// layout version (1 now); it is written after the first attempt, also a failed one, so that
// a folder is converted once.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"

namespace com::brightkeel::sdk {

class CacheConverter {
public:
    static constexpr int32_t kVersion = 1;
    static constexpr char16_t kVersionFile[] = u"cache.ver";
    static constexpr char16_t kHeaderFile[] = u"cache.header.dat";

    static void convert(const qmt::lang::DStringPtr& dir);
    // 0 when missing; a damaged file is deleted and reads 0.
    static int32_t readVersion(const qmt::lang::DStringPtr& name);
    static void writeVersion(int32_t version, const qmt::lang::DStringPtr& name);
    // Each raises the framework's exceptions of a file it cannot read.
    static void convertHeader(const qmt::lang::DStringPtr& name);
    static void convertIndex(const qmt::lang::DStringPtr& name);
    static void convertInfo(const qmt::lang::DStringPtr& name);
};

}  // namespace com::brightkeel::sdk
