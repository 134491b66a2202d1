// One archive of a content set: what the index says of it, what is known of its local copy
// (name + ".state": the big-endian CRC-32 of the bytes written so far, then one byte, non-zero
// once every file is unpacked) and its opened reader.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/archive.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "sdk/content/cache/cache_index.h"

namespace com::brightkeel::sdk {

class CacheArchiveState;
using CacheArchiveStatePtr = lang::DPtr<CacheArchiveState>;

class CacheArchiveState final : public lang::DObject {
public:
    static constexpr int kFileSize = 5;

    CacheArchiveState(uint32_t crc, bool unpacked) : crc(crc), unpacked(unpacked) {}
    QMT_CLASS_NAME(CacheArchiveState)

    static lang::DStringPtr getFileName(const lang::DStringPtr& archiveName) { return archiveName + u".state"; }
    // DEOFException for fewer than 5 bytes.
    static CacheArchiveStatePtr fromBytes(const lang::DbyteArrayPtr& bytes);
    static lang::DbyteArrayPtr toBytes(const CacheArchiveStatePtr& state);

    uint32_t crc;
    bool unpacked;
};

class CacheArchive;
using CacheArchivePtr = lang::DPtr<CacheArchive>;

class CacheArchive final : public lang::DObject {
public:
    QMT_CLASS_NAME(CacheArchive)

    static CacheArchivePtr create(const CacheArchiveInfoPtr& info, const CacheArchiveStatePtr& state);

    int64_t getDownloadedSize() const { return downloadedSize; }
    void updateDownloadedSize();
    void setState(const CacheArchiveStatePtr& s);
    // DNullPointerException without a state.
    void updateComplete();
    bool deleteFiles(bool keepState) const;
    // Opened on first use; null when the file cannot be opened, DIOException when it is
    // no archive that the readers take.
    qmt::io::DArchivePtr getArchive();
    void closeArchive() { archive = nullptr; }
    // Null when the archive cannot be opened.
    lang::DStringArrayPtr listFiles();

    CacheArchiveStatePtr state;
    CacheArchiveInfoPtr info;
    bool complete = false;
    int64_t downloadedSize = 0;
    qmt::io::DArchivePtr archive;
};

}  // namespace com::brightkeel::sdk
