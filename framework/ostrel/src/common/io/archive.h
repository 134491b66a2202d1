// Read-only archives of named entries, read from any stream that can reset and skip: ZIP
// (stored or deflated entries, one disk) and non-solid 7z (stored or LZMA folders).
// DArchive::open tries 7z first and falls back to ZIP. Every entry is decoded whole into
// memory, checked against its CRC, and handed out as a memory stream.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::io {

class DArchive;
using DArchivePtr = lang::DPtr<DArchive>;

class DArchive : public lang::DObject {
public:
    // An opened archive; DNullPointerException for a null source. Only the ZIP attempt's
    // failure reaches the caller.
    static DArchivePtr open(const DInputStreamPtr& source, const lang::DStringPtr& password);
    // The process-wide current archive (null when none), which D7zipInputStream::open reads.
    static DArchivePtr getDefaultArchive();
    static void setDefaultArchive(const DArchivePtr& archive);

    // DIOException when the entry is absent or cannot be decoded.
    virtual DInputStreamPtr getEntryStream(const lang::DStringPtr& name) = 0;
    virtual bool contains(const lang::DStringPtr& name) = 0;
    // -1 when absent.
    virtual int32_t getEntrySize(const lang::DStringPtr& name) = 0;
    virtual lang::DObjectPtr getBaseObject() { return base_; }
    // Null before open (ZIP) or when the archive holds no file (7z).
    virtual lang::DStringArrayPtr getEntryNames() = 0;
    // Reads the directory (DArchive::open is the way in). The password is accepted and
    // ignored: encrypted entries are not read.
    virtual void openArchive(const DInputStreamPtr& source, const lang::DStringPtr& password) = 0;

    // Entries larger than this are refused before any memory is taken for them.
    static constexpr int64_t kMaxEntrySize = 512 << 20;

private:
    lang::DObjectPtr base_;
};

class DZipArchive final : public DArchive {
public:
    struct DZipEndOfCentralDirectoryHeader {
        int32_t signature = 0;
        uint16_t diskNumber = 0, centralDirectoryDisk = 0, entriesOnDisk = 0, totalEntries = 0;
        uint32_t centralDirectorySize = 0, centralDirectoryOffset = 0;
        uint16_t commentLength = 0;
        lang::DStringPtr comment;
        int64_t headerPosition = 0;
    };
    class DZipCentralDirectoryHeader;
    class DZipFileHeader;

    DInputStreamPtr getEntryStream(const lang::DStringPtr& name) override;
    bool contains(const lang::DStringPtr& name) override;
    int32_t getEntrySize(const lang::DStringPtr& name) override;
    lang::DStringArrayPtr getEntryNames() override;
    void openArchive(const DInputStreamPtr& source, const lang::DStringPtr& password) override;

    const lang::DStringPtr& getComment() const { return endOfCentralDirectory_.comment; }

private:
    void findEndOfCentralDirectory();
    void readCentralDirectory();
    void readLocalHeaders();
    DZipFileHeader* find(const lang::DStringPtr& name) const;

    util::DHashtablePtr entries_;
    util::DHashtablePtr centralDirectory_;
    DZipEndOfCentralDirectoryHeader endOfCentralDirectory_;
    DInputStreamPtr source_;
    DDataInputStreamPtr data_;
};

class D7zipArchive final : public DArchive {
public:
    D7zipArchive();
    ~D7zipArchive() override;

    DInputStreamPtr getEntryStream(const lang::DStringPtr& name) override;
    bool contains(const lang::DStringPtr& name) override;
    int32_t getEntrySize(const lang::DStringPtr& name) override;
    lang::DStringArrayPtr getEntryNames() override;
    void openArchive(const DInputStreamPtr& source, const lang::DStringPtr& password) override;

    struct Database;

private:
    int32_t find(const lang::DStringPtr& name) const;
    void closeArchive();

    Database* db_ = nullptr;
    DInputStreamPtr source_;
    // Normalised name to file index; the first of equal names wins.
    util::DHashtablePtr index_;
};

// A 7z entry's memory stream: it keeps its archive alive and answers the name it was asked
// for.
class D7zipInputStream final : public DByteArrayInputStream {
public:
    D7zipInputStream(const lang::DbyteArrayPtr& bytes, const DArchivePtr& archive, const lang::DStringPtr& name)
        : DByteArrayInputStream(bytes), archive_(archive), name_(name) {}

    // The entry of the current archive; DIOException when there is none.
    static DInputStreamPtr open(const lang::DStringPtr& name);

    lang::DStringPtr getName() override { return name_; }
    virtual DArchivePtr getArchive() { return archive_; }

private:
    DArchivePtr archive_;
    lang::DStringPtr name_;
};

// Backslashes become "/" and leading separators go (ZIP drops one, 7z every one).
lang::DStringPtr normaliseEntryName(const lang::DStringPtr& name, bool allLeading);

// A zero-filled array for an entry, or DIOException when the size is out of bounds or the
// memory is not there.
lang::DbyteArrayPtr entryBuffer(int64_t size);

// What both readers raise for an archive they cannot read: DIOException.
[[noreturn]] void failArchive();
uint32_t le32(const uint8_t* p);
// The source positioned at an absolute offset; DIOException when it cannot get there.
void seekTo(DInputStream* source, int64_t offset);

}  // namespace qmt::io
