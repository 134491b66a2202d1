// One content set of the download cache, named by its set and type and carrying a version:
// its index and archives, whether its content is ready, the start of a load and the report
// of its end, to the current player profile first and the caller's listener second.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/content/cache/cache_archive.h"
#include "sdk/content/cache/cache_index.h"
#include "sdk/content/cache/cache_loader.h"

namespace com::brightkeel::sdk {

// Called with the load result.
using CacheListener = lang::WeakDelegate1<bool>;

class CacheEntry final : public CacheEntryRecord {
public:
    static constexpr char16_t kUnpackSetting[] = u"UNPACK_CACHE_FILES";

    CacheEntry(int32_t version, const lang::DStringPtr& set, const lang::DStringPtr& type)
        : CacheEntryRecord(version, set, type) {}
    QMT_CLASS_NAME(CacheEntry)

    // Entries are the same when their set and type are.
    bool equals(const lang::DObject* other) const override;
    int32_t hashCode() const override;

    void init();
    void loadIndex();
    // Appends one archive per record of the index; called for an entry without archives.
    void setIndex(const CacheIndexPtr& idx);
    // The index file and the archives with their states; unpacked files stay.
    void clear();
    // DNullPointerException for an archive that cannot be listed.
    void buildFileMap();

    bool isDownloaded() const;
    bool isUnpacked() const;
    bool isReady() const { return isDownloaded() && (!unpack || isUnpacked()); }
    // False when the content is ready: then nobody is told anything.
    bool load(int32_t newVersion, const CacheListener& newListener, bool silent);
    void onLoadFinished(bool ok);

    int archiveCount() const { return archives ? archives->size() : 0; }
    CacheArchive* archiveAt(int i) const { return static_cast<CacheArchive*>(archives->elementAt(i)); }

    CacheIndexPtr index;
    qmt::util::DVectorPtr archives;
    qmt::util::DHashtablePtr fileMap;
    bool unpack = true;
    CacheListener listener;
    bool keepScreenWasOn = false;
};

}  // namespace com::brightkeel::sdk
