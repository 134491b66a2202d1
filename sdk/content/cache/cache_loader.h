// The download cache's storage: one folder per game ("/files/<game id>" under the
// framework's resource path), the cache files in it, each named relative to it, and the
// content unpacked below "/unpacked". Names that come from downloaded data (index, archive
// listings) are checked with isContainedName before they are joined to the folder.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

// One record of "cache.entries": a content set, its type and the version last asked for.
class CacheEntryRecord : public lang::DObject {
public:
    CacheEntryRecord(int32_t version, const lang::DStringPtr& set, const lang::DStringPtr& type)
        : version(version), set(set), type(type) {}
    QMT_CLASS_NAME(CacheEntryRecord)

    int32_t version;
    lang::DStringPtr set;
    lang::DStringPtr type;
};
using CacheEntryRecordPtr = lang::DPtr<CacheEntryRecord>;

class CacheLoader {
public:
    static constexpr char16_t kEntriesFile[] = u"cache.entries";
    // Written in place of an empty or null text in the entry lists.
    static constexpr char16_t kEmptyText[] = u"<empty>";

    // Chooses the folder for the game and converts an older layout found in it.
    static void initCacheDir(int32_t gameId);
    // Null when there is no storage.
    static lang::DStringPtr getCacheDir() { return cacheDir; }
    static void clearCacheDir() { cacheDir = nullptr; }
    static lang::DStringPtr getUnpackedDir();
    // Makes the folder when missing and writes ".nomedia"; whether the folder exists.
    static bool ensureCacheDir();

    // Null when the file cannot be opened.
    static qmt::io::DDataInputStreamPtr openCacheInput(const lang::DStringPtr& name);
    static qmt::io::DDataOutputStreamPtr openCacheOutput(const lang::DStringPtr& name, bool append);
    // The whole file; null when it is missing, empty or unreadable.
    static lang::DbyteArrayPtr readCacheFile(const lang::DStringPtr& name);
    // Replaces the file through a temporary one; false when that failed.
    static bool writeCacheFile(const lang::DStringPtr& name, const lang::DbyteArrayPtr& bytes);
    // 0 when the file cannot be opened.
    static int64_t getCacheFileSize(const lang::DStringPtr& name);
    // A file, or a folder with everything in it; the result of the last delete.
    static bool deleteCacheFile(const lang::DStringPtr& name);
    // Negative when unknown.
    static int64_t getFreeSpace();
    static bool isNookDevice();

    // A name that stays inside the folder it is joined to: not empty, not absolute, no "."
    // or ".." step, with "\" taken as a separator too.
    static bool isContainedName(const lang::DStringPtr& name);

    // Appends the records of an entry list stream (count, then version, set, type each, and
    // in the older layout's header one more text, dropped); what was read stays appended
    // when an exception ends the reading.
    static void readEntryRecords(const qmt::io::DDataInputStreamPtr& in, const qmt::util::DVectorPtr& records,
                                 bool withDroppedText);
    static void writeEntryRecords(const qmt::io::DDataOutputStreamPtr& out, const qmt::util::DVectorPtr& records);
    // "cache.entries" itself: an empty list when it is missing; writing drops failures.
    static qmt::util::DVectorPtr loadEntryRecords();
    static void saveEntryRecords(const qmt::util::DVectorPtr& records);

    // cacheDir + "/" + name.
    static lang::DStringPtr pathOf(const lang::DStringPtr& name);

    static inline lang::DStringPtr cacheDir;
};

}  // namespace com::brightkeel::sdk
