// The download cache's storage: one folder per game ("/files/<game id>" under the
// framework's resource path), the cache files in it, each named relative to it, and the
// content unpacked below "/unpacked". Names that come from downloaded data (index, archive
// listings) are checked with isContainedName before they are joined to the folder.
//
// The one loader instance brings a content set onto the device: the index through the
// content-delivery service or the static store, the archives with resumable ranged
// requests (each data event checksummed and appended, nothing held in memory), partial
// files verified, everything unpacked; one request at a time on its own queue, all on the
// game's fibre. A run ends only in finishSuccess or finishFailure, which tell the entry.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class CacheEntry;
using CacheEntryPtr = lang::DPtr<CacheEntry>;
class CacheArchive;
class CacheLoader;
using CacheLoaderPtr = lang::DPtr<CacheLoader>;

// One record of "cache.entries": a content set, its type and the version last asked for;
// the base of CacheEntry, so that one writer serves both.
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

class CacheLoader final : public lang::DObject {
public:
    QMT_CLASS_NAME(CacheLoader)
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

    // The entries of "cache.entries", each made and initialised (cache_entry.cpp); a
    // framework exception ends the reading and keeps what was read.
    static qmt::util::DVectorPtr loadEntries();
    static void saveEntries(const qmt::util::DVectorPtr& entries);

    // The loader's run (cache_loader.cpp).
    static constexpr int32_t kMaxRetries = 5;
    // Settings of the two base addresses; empty by default, so that nothing is fetched
    // unless a build or a test names a server.
    static constexpr char16_t kCdnBaseKey[] = u"CACHE_CDN_BASE_URL";
    static constexpr char16_t kStoreBaseKey[] = u"CACHE_STORE_BASE_URL";
    static constexpr char16_t kCdnPath[] =
        u"/external/api/cdn/?gid={gid}&pfm={pfm}&ver={ver}&set={set}&type={type}&idx={idx}&prov_id={prov_id}";
    static constexpr char16_t kStorePath[] = u"/bk_res/{gid}_{pfm}_{set}{type}_v{ver}_i{idx}.dat";

    // The text keys, in field order.
    enum Key : int {
        kTitleKey, kSizeQuestionKey, kProgressMessageKey, kRetryTitleKey, kRetryMessageKey, kLoadedKey,
        kCancelQuestionKey, kCancelledKey, kNeedInternetKey, kCreateDirErrorKey, kNoStorageKey, kNoSpaceKey,
        kIndexNotFoundKey, kVerifyTitleKey, kUnpackTitleKey, kKeyCount
    };
    // The one-button reports.
    enum Report : int { kLoaded, kCancelled, kNeedInternet, kNoStorage, kNoSpace, kCreateDirError, kIndexNotFound };

    CacheLoader();
    ~CacheLoader() override;

    // Makes the instance (a previous one is stopped and released).
    static void init();
    static CacheLoader* getInstance() { return instance.raw(); }
    static void releaseInstance();

    void startLoading(const CacheEntryPtr& entry, bool silentArg);
    void resume();
    // Cancels the queued work and hides the progress bar; the entry stays current.
    void stop();
    // Stops the work on the entry's files before they go (a version change); nothing when
    // the entry is not the one loading.
    void abandon(const CacheEntry* entry);
    void loadEntry(const CacheEntryPtr& entry, bool fresh);
    lang::DStringPtr buildUrl(const lang::DStringPtr& pattern, int32_t version, const lang::DStringPtr& set,
                              const lang::DStringPtr& type) const;
    static bool isInternetConnected();
    int64_t getRequiredSpace() const;
    int64_t getBytesLeft() const;

    // Request, task and box callbacks.
    void onIndexAddressReceived(const lang::DbyteArrayPtr& body, const lang::DObjectPtr& user);
    void onIndexReceived(const lang::DbyteArrayPtr& body, const lang::DObjectPtr& address);
    void onArchiveRequestEvent(const qmt::io::DDataInputStreamPtr& stream, int32_t event,
                               const lang::DObjectPtr& archive);
    void onChecksumEvent(int32_t crc, int32_t bytes, int32_t code, lang::DObject* archive);
    void onUnpackEvent(CacheArchive* archive, int32_t code, lang::DString* name, lang::DObject* user);
    void onProgressCancel(int32_t code, int32_t user);
    void onCancelAnswer(int32_t answer, int32_t user);
    void onSizeAnswer(int32_t answer, int32_t user);
    void onRetryAnswer(int32_t answer, int32_t user);
    // An HTTP request that could not start, reported as its failure.
    void onRequestNotStarted(int32_t kind, lang::DObject* user);
    void finishSuccess(int32_t answer, int32_t user);
    void finishFailure(int32_t answer, int32_t user);

    const CacheEntryPtr& getCurrentEntry() const;
    bool isSilent() const { return silent; }
    int32_t getRetries() const { return retries; }
    const qmt::util::AsyncRequestQueuePtr& getRequestQueue() const { return requestQueue; }

private:
    void downloadIndex();
    bool requestNextIndex();
    void checkSpaceAndConfirm();
    void continueLoading();
    bool verifyPartialArchives();
    bool downloadArchives();
    bool downloadArchive(CacheArchive* archive);
    void onArchiveData(CacheArchive* archive, const qmt::io::DDataInputStreamPtr& stream);
    void onArchiveDownloaded(CacheArchive* archive);
    void onArchiveDownloadError(CacheArchive* archive);
    // Data or the end of an archive could not be handled: the run offers retry instead of
    // leaving the request machinery without an end.
    void failArchive();
    bool saveArchiveState(CacheArchive* archive);
    // The file and the state, on disk and in memory: a retry starts the archive afresh.
    void discardArchive(CacheArchive* archive);
    bool startUnpack();
    enum RequestKind : int32_t { kIndexAddressRequest, kIndexRequest, kArchiveRequest };
    bool queue(const qmt::util::AsyncRequestPtr& request);
    void queueHttp(const qmt::util::AsyncRequestPtr& request, RequestKind kind, const lang::DObjectPtr& user);
    void closeOutput();

    lang::DStringPtr text(Key key) const;
    void showProgress(Key title, int32_t percent);
    void setProgress(int64_t done, int64_t total);
    void hideProgress();
    void showReport(Report report);
    void showLoaded() { showReport(kLoaded); }
    void showCancelled() { showReport(kCancelled); }
    void showNeedInternet() { showReport(kNeedInternet); }
    void askQuestion(Key title, const lang::DStringPtr& question, gui::MessageBoxDelegate answer);
    void askCancel();
    void showRetry();
    void finish(bool ok);
    CacheEntryPtr runningEntry() const;

    lang::DStringPtr cdnTemplate;
    lang::DStringPtr storeTemplate;
    qmt::util::DVectorPtr indexUrls;
    int32_t nextIndexUrl = -1;
    qmt::util::AsyncRequestQueuePtr requestQueue;
    int64_t bytesToVerify = 0, bytesVerified = 0;
    int64_t bytesTotal = 0, bytesDone = 0;
    int32_t archivesStarted = 0, archivesDone = 0;
    int32_t filesTotal = 0, filesDone = 0;
    int32_t archivesToUnpack = 0, archivesUnpacked = 0;
    CacheEntryPtr currentEntry;
    CacheEntryPtr requestedEntry;
    int32_t retries = 0;
    bool silent = false;
    CRC32Ptr runningCrc;
    qmt::io::DDataOutputStreamPtr output;
    int32_t maxRetries = kMaxRetries;
    gui::WindowControllerPtr dialog;
    gui::ProgressableControllerPtr progress;
    lang::DStringPtr keys[kKeyCount];

    static inline CacheLoaderPtr instance;
};

}  // namespace com::brightkeel::sdk
