// The index of one content set as the content-delivery service sends it (all big-endian):
//   i32 archive count; i64 total size; i64 reserved; i64 unpacked size;
//   per archive: UTF name; i64 size; i64 CRC-32; i64 file count; i64 extra.
// The 64-bit fields other than the archive sizes and "extra" are kept as their low 32 bits.
// On disk it lies in set + "." + type + ".cache.index": i32 length, the payload as
// downloaded, then the UTF address it came from.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class CacheArchiveInfo final : public lang::DObject {
public:
    QMT_CLASS_NAME(CacheArchiveInfo)

    // The archive's file name in the cache folder (checked to stay inside it).
    lang::DStringPtr name;
    int64_t size = 0;
    uint32_t crc = 0;
    int32_t fileCount = 0;
    int64_t extra = 0;
    // Set by the owning entry; null until then.
    lang::DStringPtr url;
};
using CacheArchiveInfoPtr = lang::DPtr<CacheArchiveInfo>;

class CacheIndex;
using CacheIndexPtr = lang::DPtr<CacheIndex>;

class CacheIndex final : public lang::DObject {
public:
    QMT_CLASS_NAME(CacheIndex)

    static lang::DStringPtr getFileName(const lang::DStringPtr& set, const lang::DStringPtr& type);
    // Null for an empty, truncated or malformed payload, and for an archive name that
    // would leave the cache folder.
    static CacheIndexPtr parse(const lang::DbyteArrayPtr& payload, const lang::DStringPtr& set,
                               const lang::DStringPtr& type, const lang::DStringPtr& url);
    static bool save(const lang::DbyteArrayPtr& payload, const lang::DStringPtr& set, const lang::DStringPtr& type,
                     const lang::DStringPtr& url);
    // Null when the file is missing, short or its payload does not parse.
    static CacheIndexPtr load(const lang::DStringPtr& set, const lang::DStringPtr& type);
    void deleteFile() const;

    int32_t getArchiveCount() const { return archiveCount; }
    // The vector's range check applies.
    CacheArchiveInfoPtr getArchiveInfo(int i) const {
        return CacheArchiveInfoPtr(static_cast<CacheArchiveInfo*>(archives->elementAt(i)));
    }

    int32_t totalSize = 0;
    int32_t archiveCount = 0;
    uint32_t reserved = 0;
    int32_t unpackedSize = 0;
    lang::DStringPtr url;
    lang::DStringPtr set;
    lang::DStringPtr type;
    qmt::util::DVectorPtr archives = new qmt::util::DVector;
};

}  // namespace com::brightkeel::sdk
