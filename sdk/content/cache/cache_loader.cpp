/*
 * Drives one content entry at a time through fetching its index, checking space, verifying partial
 * files, downloading archives and unpacking them. loadEntry picks the step from what the entry
 * already has; the steps queue requests, and the callbacks of those requests choose what comes
 * next. currentEntry marks the run: callbacks that find it null do nothing, and finish clears it
 * before the entry hears the result. A failed step stops the queue and leads to a report or a
 * retry question, whose answer goes back to loadEntry or ends the run. In silent mode the boxes
 * are skipped and such failures go straight to finish.
 */
#include "sdk/content/cache/cache_loader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "framework/ostrel/src/common/io/file.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/content/cache/async_checksum_request.h"
#include "sdk/content/cache/async_unpack_request.h"
#include "sdk/content/cache/cache_entry.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/screens/progress_bar_widget_controller.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringPtr;
using qmt::microedition::io::DAsyncHttpBufferedRequest;
using qmt::microedition::io::DAsyncHttpRequest;

namespace {

// The position ties a name to its Key, not the number in it: QC-T-68 stands before QC-T-63. A name
// is both the property looked up and the text shown when that property is not set.
constexpr const char16_t* kKeyNames[CacheLoader::kKeyCount] = {
    u"QC-T-53", u"QC-T-54", u"QC-T-55", u"QC-T-56", u"QC-T-57", u"QC-T-58", u"QC-T-59", u"QC-T-60",
    u"QC-T-61", u"QC-T-62", u"QC-T-68", u"QC-T-69", u"QC-T-63", u"QC-T-64", u"QC-T-65"};

// One outcome as showReport plays it out: the texts of the box, what happens before it and the
// result the entry is told.
struct ReportRow {
    CacheLoader::Key title;
    CacheLoader::Key message;
    // Picks finishSuccess or finishFailure as the box's answer, and is passed to finish directly
    // when no box is shown.
    bool success;
    // Cancels the queued work before the box.
    bool stopsFirst;
    // The value of "cache_dld_error", or null.
    const char16_t* error;
};
// showReport indexes this table with the Report value, so the rows must stay in the order of that
// enum.
constexpr ReportRow kReports[] = {
    {CacheLoader::kTitleKey, CacheLoader::kLoadedKey, true, false, nullptr},
    {CacheLoader::kTitleKey, CacheLoader::kCancelledKey, false, false, u"LOADING_CANCELED_ID"},
    {CacheLoader::kRetryTitleKey, CacheLoader::kNeedInternetKey, false, false, u"NEED_INTERNET_ID"},
    {CacheLoader::kTitleKey, CacheLoader::kNoStorageKey, false, true, u"NO_EXTERNAL_STORAGE_ERROR_ID"},
    {CacheLoader::kTitleKey, CacheLoader::kNoSpaceKey, false, true, u"NO_FREE_SPACE_ERROR_ID"},
    {CacheLoader::kTitleKey, CacheLoader::kCreateDirErrorKey, false, true, u"CREATE_DIR_ERROR_ID"},
    {CacheLoader::kTitleKey, CacheLoader::kIndexNotFoundKey, false, true, u"INDEX_FILE_NOT_FOUND_ID"},
};

// A setting of a base address; without a settings table there is none.
DStringPtr baseAddress(const char16_t* key) {
    // The constructor calls this, so a missing settings table, which shows as a null pointer
    // exception, must not keep the loader from being built.
    try {
        return BKLib::getPropertyOr(DStringPtr(key), DStringPtr(u""));
    } catch (const DExceptionBase& e) {
        if (!e.is(lang::DNullPointerException)) throw;
        return DStringPtr(u"");
    }
}

// Only plain HTTP addresses are asked for; anything else counts as a failed request.
bool isHttp(const DStringPtr& url) { return url && url->startsWith(DStringPtr(u"http://")); }

// trunc(done x 100 / total), 0 while the total is unknown.
int32_t percentOf(int64_t done, int64_t total) {
    // The product is taken in double, so done x 100 cannot overflow 64 bits. 2 of 3 gives 66.
    return total > 0 ? static_cast<int32_t>(static_cast<double>(done) * 100.0 / static_cast<double>(total)) : 0;
}

// One HTTP request of the loader, run on a queue of its own: a request that cannot start (an
// address from a reply that no connection takes) is reported to the loader as a failed one,
// instead of raising out of whichever request's end would have started it.
class GuardedRequest final : public qmt::util::AsyncRequest {
public:
    using NotStarted = lang::WeakDelegateOf<void(int32_t, lang::DObject*)>;
    // kind and user are kept only for notStarted: they tell the loader which of its callbacks the
    // request would have reached, and with what object.
    GuardedRequest(const qmt::util::AsyncRequestPtr& inner, int32_t kind, const lang::DObjectPtr& user,
                   const NotStarted& notStarted)
        : inner_(inner), kind_(kind), user_(user), notStarted_(notStarted) {}
    QMT_CLASS_NAME(GuardedRequest)

protected:
    void run() override {
        // finish may drop the last outside reference to this request, while the lines after it
        // still read the members.
        lang::DObjectPtr self(this);
        queue_ = new qmt::util::AsyncRequestQueue;
        // The end of the inner request ends this one too, which lets the loader's queue move on.
        queue_->setFinishedDelegate(
            qmt::util::AsyncRequestQueue::Delegate::bind<&GuardedRequest::innerFinished>(this));
        try {
            queue_->add(inner_);
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
            // finish comes before the report, because the loader's reaction may queue the next
            // request or cancel the whole queue.
            finish();
            if (notStarted_.isSet()) notStarted_.invoke(kind_, user_.raw());
        }
    }
    void cancel(int32_t code) override {
        // The loader's queue knows only this wrapper, so a cancel has to be handed on to the inner
        // queue. That queue is null until run has started.
        if (queue_) queue_->cancelAll(code, false);
    }

private:
    void innerFinished(qmt::util::AsyncRequestQueue*, qmt::util::AsyncRequest*) { finish(); }

    qmt::util::AsyncRequestPtr inner_;
    qmt::util::AsyncRequestQueuePtr queue_;
    int32_t kind_;
    lang::DObjectPtr user_;
    NotStarted notStarted_;
};

// Gives an archive without a state a new one with checksum 0 and not unpacked, the starting point
// for a file with no bytes. discardArchive sets the state back to null, so the next data begins
// here again.
CacheArchiveStatePtr stateOf(CacheArchive* archive) {
    if (!archive->state) archive->state = new CacheArchiveState(0, false);
    return archive->state;
}

}  // namespace

// The address templates are joined once, from the settings as they stand at construction.
CacheLoader::CacheLoader()
    : cdnTemplate(baseAddress(kCdnBaseKey) + kCdnPath),
      storeTemplate(baseAddress(kStoreBaseKey) + kStorePath),
      indexUrls(new qmt::util::DVector),
      requestQueue(new qmt::util::AsyncRequestQueue) {
    for (int k = 0; k < kKeyCount; ++k) keys[k] = DStringPtr(kKeyNames[k]);
}

CacheLoader::~CacheLoader() = default;

void CacheLoader::init() {
    // The old loader is stopped before the new one exists, so the two do not run side by side.
    releaseInstance();
    instance = new CacheLoader;
}

void CacheLoader::releaseInstance() {
    // The local reference keeps the old loader alive until stop returns, and the static field is
    // cleared first, so code that runs during stop finds no instance.
    CacheLoaderPtr old = instance;
    instance = nullptr;
    if (old) old->stop();
}

const CacheEntryPtr& CacheLoader::getCurrentEntry() const { return currentEntry; }

void CacheLoader::startLoading(const CacheEntryPtr& entry, bool silentArg) {
    silent = BKLib::isGuiMissing() || silentArg;
    requestedEntry = entry;
    // fresh is true only here: a start that has its index but lacks archives asks about the size
    // first. resume and the answers to the cancel and retry questions pass false and go on without
    // asking.
    loadEntry(entry, true);
}

void CacheLoader::resume() {
    if ((dialog && !progress) || !currentEntry) return;
    loadEntry(currentEntry, false);
}

// Ends the queued work but leaves currentEntry set, so that a retry or a declined cancel can pick
// the same entry up again.
void CacheLoader::stop() {
    lang::DObjectPtr self(this);
    if (!requestQueue->isEmpty()) requestQueue->cancelAll(0, false);
    if (progress) hideProgress();
    indexUrls->removeAllElements();
    closeOutput();
}

void CacheLoader::abandon(const CacheEntry* entry) {
    // Only the entry of the current run may stop the loader; a call for another one changes
    // nothing.
    if (!currentEntry || currentEntry.raw() != entry) return;
    stop();
    // The checksum running so far belongs to files about to go.
    runningCrc = nullptr;
}

// The field is cleared before the close, so a close that throws leaves no stream behind for the
// next block, and a second call does nothing.
void CacheLoader::closeOutput() {
    qmt::io::DDataOutputStreamPtr out = output;
    output = nullptr;
    if (!out) return;
    try {
        out->close();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

DStringPtr CacheLoader::buildUrl(const DStringPtr& pattern, int32_t version, const DStringPtr& set,
                                 const DStringPtr& type) const {
    DStringPtr url = pattern;
    // The steps run in this order, each on the result of the one before. With version 3 and set
    // "main", a pattern "{set}-{ver}" becomes "main-3". A set whose own text held "{type}" would
    // have that filled in too, since the type comes later.
    const std::pair<const char16_t*, DStringPtr> steps[] = {
        {u"{gid}", lang::DInteger::toString(BKLib::getGameId())}, {u"{pfm}", DStringPtr(u"a")},
        {u"{ver}", lang::DInteger::toString(version)},            {u"{set}", set},
        {u"{type}", type},                                         {u"{idx}", DStringPtr(u"0")},
        {u"{prov_id}", lang::DInteger::toString(BKLib::getProvId())}};
    for (const auto& [placeholder, value] : steps) url = Utils::replaceAll(url, DStringPtr(placeholder), value);
    return url;
}

bool CacheLoader::isInternetConnected() {
    const DStringPtr value = lang::DSystem::getProperty(DStringPtr(u"internet.connection"));
    // A missing property, or any value other than "true", counts as offline.
    return value && value->equals(u"true");
}

void CacheLoader::queueHttp(const qmt::util::AsyncRequestPtr& request, RequestKind kind, const lang::DObjectPtr& user) {
    queue(new GuardedRequest(request, kind, user,
                             GuardedRequest::NotStarted::bind<&CacheLoader::onRequestNotStarted>(this)));
}

// Feeds the failure into the callback the request would have reached. A null address reply leaves
// the store address to try, a null index moves on to the next address, and event 0 counts as one
// failed attempt at the archive.
void CacheLoader::onRequestNotStarted(int32_t kind, lang::DObject* user) {
    const lang::DObjectPtr held(user);
    if (kind == kIndexAddressRequest) onIndexAddressReceived(nullptr, held);
    else if (kind == kIndexRequest) onIndexReceived(nullptr, held);
    else onArchiveRequestEvent(nullptr, 0, held);
}

bool CacheLoader::queue(const qmt::util::AsyncRequestPtr& request) {
    try {
        requestQueue->add(request);
        return true;
    } catch (const DExceptionBase& e) {
        // A request that cannot start has finished already and left the queue.
        if (!e.isFramework()) throw;
        return false;
    }
}

// Deciding the next step.

void CacheLoader::loadEntry(const CacheEntryPtr& entry, bool fresh) {
    if (!entry) return;
    // While a run is on, only an equal entry is let in, and it takes the place of the current one.
    // A different entry is ignored until finish has cleared currentEntry.
    if (currentEntry && !currentEntry->equals(entry.raw())) return;
    lang::DObjectPtr self(this);
    currentEntry = entry;
    const bool hasIndex = entry->index && entry->index->url;
    const bool online = isInternetConnected();
    if (!hasIndex) {
        // Checked before the index is cleared, so an offline start leaves the entry's index as it
        // was.
        if (!online) return showNeedInternet();
        entry->index = nullptr;
        return downloadIndex();
    }
    if (!entry->isDownloaded()) {
        if (!online) return showNeedInternet();
        if (fresh && !silent) return checkSpaceAndConfirm();
        return continueLoading();
    }
    if (entry->unpack && !entry->isUnpacked()) startUnpack();
}

// Getting the index.

void CacheLoader::downloadIndex() {
    if (!silent) showProgress(kTitleKey, -1);
    const DStringPtr url = buildUrl(cdnTemplate, currentEntry->version, currentEntry->set, currentEntry->type);
    // Handled as a failed reply and not as the end of the run, because the store address can still
    // be tried.
    if (!isHttp(url)) return onIndexAddressReceived(nullptr, nullptr);
    queueHttp(new DAsyncHttpBufferedRequest(
                  url, DAsyncHttpBufferedRequest::Callback::bind<&CacheLoader::onIndexAddressReceived>(this),
                  nullptr, nullptr),
              kIndexAddressRequest, nullptr);
}

// Builds the list of addresses to try for the index: first the one named in the reply, if there is
// one, then the one made from the store template. A failed request therefore still leaves one
// candidate.
void CacheLoader::onIndexAddressReceived(const lang::DbyteArrayPtr& body, const lang::DObjectPtr&) {
    lang::DObjectPtr self(this);
    if (!currentEntry) return;
    if (body && body->length() > 0) {
        // The service's text: one that does not decode names no address.
        try {
            indexUrls->addElement(lang::DObjectPtr(lang::DString::fromUTF8(body)));
        } catch (const DExceptionBase& e) {
            if (!e.is(lang::DUTFDataFormatException)) throw;
        }
    }
    indexUrls->addElement(
        lang::DObjectPtr(buildUrl(storeTemplate, currentEntry->version, currentEntry->set, currentEntry->type)));
    nextIndexUrl = 0;
    if (requestNextIndex()) return;
    hideProgress();
    stop();
    showReport(kIndexNotFound);
}

bool CacheLoader::requestNextIndex() {
    while (nextIndexUrl >= 0 && nextIndexUrl < indexUrls->size()) {
        // The position moves on before the request goes out, so one address is asked once per
        // list. With a non-HTTP address at 0 and an HTTP one at 1, this call skips the first,
        // queues the second and leaves the position at 2; the next call returns false.
        const DStringPtr url(static_cast<lang::DString*>(indexUrls->elementAt(nextIndexUrl++)));
        if (!isHttp(url)) continue;
        queueHttp(new DAsyncHttpBufferedRequest(
                      url, DAsyncHttpBufferedRequest::Callback::bind<&CacheLoader::onIndexReceived>(this),
                      lang::DObjectPtr(url), nullptr),
                  kIndexRequest, lang::DObjectPtr(url));
        return true;
    }
    return false;
}

// Takes the first reply that parses; an empty or malformed one moves on to the next address. The
// address asked comes along as the user object and becomes the index's url, both in memory and in
// the file.
void CacheLoader::onIndexReceived(const lang::DbyteArrayPtr& body, const lang::DObjectPtr& address) {
    lang::DObjectPtr self(this);
    CacheEntryPtr entry = currentEntry;
    if (!entry) return;
    const DStringPtr url(static_cast<lang::DString*>(address.raw()));
    CacheIndexPtr idx = body && body->length() > 0 ? CacheIndex::parse(body, entry->set, entry->type, url) : nullptr;
    if (!idx) {
        if (requestNextIndex()) return;
        hideProgress();
        stop();
        return showReport(kIndexNotFound);
    }
    indexUrls->removeAllElements();
    hideProgress();
    nextIndexUrl = 0;
    if (!getCacheDir()) return showReport(kNoStorage);
    if (!ensureCacheDir()) return showReport(kCreateDirError);
    // Written before the entry gets the index, so a failed write leads to the retry question with
    // the entry still lacking it, and the retry downloads it again.
    if (!CacheIndex::save(body, entry->set, entry->type, url)) {
        hideProgress();
        stop();
        return showRetry();
    }
    entry->setIndex(idx);
    // The archives may already lie on disk from an earlier run; then there is neither space to
    // check nor a question to ask.
    if (entry->isReady()) {
        stop();
        return showLoaded();
    }
    checkSpaceAndConfirm();
}

// Checking space and asking.

void CacheLoader::checkSpaceAndConfirm() {
    if (!getCacheDir()) return showReport(kNoStorage);
    const int64_t needed = getRequiredSpace();
    const int64_t free = getFreeSpace();
    // A negative figure for the free space skips this test. Free space exactly equal to the need
    // is refused.
    if (free >= 0 && free <= needed) return showReport(kNoSpace);
    const int64_t left = getBytesLeft();
    // The question names what is still to be fetched, so with nothing left there is nothing to
    // ask.
    if (left <= 0 || silent) return continueLoading();
    // In KiB, rounded down.
    const DStringPtr size(new lang::DString(std::to_string(left / 1024).c_str()));
    askQuestion(kTitleKey, Utils::replaceAll(text(kSizeQuestionKey), DStringPtr(u"%size%"), size),
                gui::MessageBoxDelegate::bind<&CacheLoader::onSizeAnswer>(this));
}

// Starts from the unpacked size, or the total size without unpacking, and takes off the complete
// archives; partial ones count in full. When unpacking, the largest archive is added on top. With
// an unpacked size of 200 and archives of 30 (complete) and 50, the result is 200 - 30 + 50 = 220.
// Needs a current entry with an index.
int64_t CacheLoader::getRequiredSpace() const {
    const CacheEntry& entry = *currentEntry;
    int64_t base = entry.unpack ? entry.index->unpackedSize : entry.index->totalSize;
    int64_t largest = 0;
    for (int i = 0; i < entry.archiveCount(); ++i) {
        const CacheArchive* a = entry.archiveAt(i);
        if (entry.unpack) largest = std::max(largest, a->info->size);
        if (a->complete) base -= a->info->size;
    }
    return base + largest;
}

// Unlike getRequiredSpace this also counts the bytes of partial files. A total of 100 with 30 and
// 20 bytes on disk leaves 50.
int64_t CacheLoader::getBytesLeft() const {
    const CacheEntry& entry = *currentEntry;
    int64_t left = entry.index->totalSize;
    for (int i = 0; i < entry.archiveCount(); ++i) left -= entry.archiveAt(i)->downloadedSize;
    return left;
}

// 0 is the refusal, which is also what askQuestion passes when there is no GUI to ask with.
void CacheLoader::onSizeAnswer(int32_t answer, int32_t) {
    dialog = nullptr;
    if (answer != 0) continueLoading();
    else showCancelled();
}

void CacheLoader::continueLoading() {
    // The order matters: a partial file needs its checksum before more bytes are added, and
    // unpacking needs whole archives. A true result means that callbacks carry the run on, or that
    // it has already failed, so nothing further may be started here.
    if (verifyPartialArchives()) return;
    if (downloadArchives()) return;
    if (currentEntry->unpack && !currentEntry->isUnpacked()) startUnpack();
}

// Verifying partial files.

bool CacheLoader::verifyPartialArchives() {
    // Works out the checksum of the bytes already on disk for unfinished archives. onArchiveData
    // continues from that value, since a resumed download brings only the rest of the file.
    bytesToVerify = 0;
    bytesVerified = 0;
    for (int i = 0; i < currentEntry->archiveCount(); ++i) {
        CacheArchive* a = currentEntry->archiveAt(i);
        if (a->complete) continue;
        a->updateDownloadedSize();
        if (a->downloadedSize <= 0) continue;
        qmt::io::DDataInputStreamPtr in = openCacheInput(a->info->name);
        if (!in) continue;
        bytesToVerify += a->downloadedSize;
        queue(new AsyncCheckSumRequest(qmt::io::DInputStreamPtr(in),
                                       AsyncCheckSumRequest::Completion::bind<&CacheLoader::onChecksumEvent>(this),
                                       lang::DObjectPtr(a)));
    }
    if (bytesToVerify == 0) return false;
    if (!silent) showProgress(kVerifyTitleKey, 0);
    return true;
}

// Code 1 is progress, 2 the end of one file and 3 a failure. bytes is the amount since the last
// event, which is why it is added up, and the final event may carry some too.
void CacheLoader::onChecksumEvent(int32_t crc, int32_t bytes, int32_t code, lang::DObject* user) {
    lang::DObjectPtr self(this);
    if (!currentEntry) return;
    if (code == 3) {
        hideProgress();
        stop();
        return showRetry();
    }
    if (code != 1 && code != 2) return;
    bytesVerified += bytes;
    setProgress(bytesVerified, bytesToVerify);
    if (code != 2) return;
    hideProgress();
    auto* archive = static_cast<CacheArchive*>(user);
    CacheArchiveStatePtr state = stateOf(archive);
    state->crc = static_cast<uint32_t>(crc);
    archive->setState(state);
    // Later steps skip a complete archive, so its state goes to disk now; no download follows that
    // would save it.
    if (archive->complete) saveArchiveState(archive);
    // Several files may be in the queue, and the sum of bytes tells when the last is through. With
    // files of 40 and 60, the end of the first gives 40 of 100 and returns; the end of the second
    // gives 100 and goes on.
    if (bytesVerified < bytesToVerify) return;
    if (downloadArchives()) return;
    // startUnpack returns false when there is no archive left to unpack, and then the run is done.
    if (!currentEntry->unpack || !startUnpack()) showLoaded();
}

// Downloading.

bool CacheLoader::downloadArchives() {
    // The bar starts from what is on disk. With archives of 60 (complete) and 40 (10 bytes
    // present) it begins at 70 of 100.
    bytesTotal = bytesDone = 0;
    archivesStarted = archivesDone = 0;
    for (int i = 0; i < currentEntry->archiveCount(); ++i) {
        CacheArchive* a = currentEntry->archiveAt(i);
        bytesTotal += a->info->size;
        bytesDone += a->downloadedSize;
        if (a->complete) continue;
        ++archivesStarted;
        // One archive that cannot be asked for fails the whole run: failArchive also cancels the
        // requests queued earlier in this loop. The true result keeps the caller from going on to
        // unpack.
        if (!downloadArchive(a)) {
            failArchive();
            return true;
        }
    }
    if (archivesStarted == 0) return false;
    if (!silent) showProgress(kTitleKey, percentOf(bytesDone, bytesTotal));
    return true;
}

bool CacheLoader::downloadArchive(CacheArchive* archive) {
    qmt::util::DHashtablePtr headers(new qmt::util::DHashtable(11, 75));
    headers->put(lang::DObjectPtr(DStringPtr(u"Connection")), lang::DObjectPtr(DStringPtr(u"close")));
    // Asks for the rest of a partial file only. With 1000 bytes on disk the header reads
    // "bytes=1000-", and since offsets count from 0, that is the first byte not yet there.
    if (archive->downloadedSize > 0)
        headers->put(lang::DObjectPtr(DStringPtr(u"Range")),
                     lang::DObjectPtr(DStringPtr(u"bytes=") +
                                      static_cast<int32_t>(static_cast<uint32_t>(archive->downloadedSize)) + u"-"));
    const DStringPtr url = archive->info->url;
    if (!isHttp(url)) return false;
    lang::DPtr<DAsyncHttpRequest> request(new DAsyncHttpRequest(
        url, DAsyncHttpRequest::Callback::bind<&CacheLoader::onArchiveRequestEvent>(this), lang::DObjectPtr(archive),
        nullptr));
    request->setRequestHeaders(headers);
    // The archive is passed here as well as in the request itself, so that a request that could
    // not start still reaches the right archive.
    queueHttp(qmt::util::AsyncRequestPtr(request.raw()), kArchiveRequest, lang::DObjectPtr(archive));
    return true;
}

void CacheLoader::onArchiveRequestEvent(const qmt::io::DDataInputStreamPtr& stream, int32_t event,
                                        const lang::DObjectPtr& user) {
    // The handlers below can end the run and tell the entry's listeners, so the loader holds
    // itself until they return.
    lang::DObjectPtr self(this);
    auto* archive = static_cast<CacheArchive*>(user.raw());
    if (!currentEntry || !archive) return;
    // Event 0 is a failure, 1 new data and 2 the end of the body.
    if (event == 0) onArchiveDownloadError(archive);
    else if (event == 1) onArchiveData(archive, stream);
    else if (event == 2) onArchiveDownloaded(archive);
}

void CacheLoader::onArchiveData(CacheArchive* archive, const qmt::io::DDataInputStreamPtr& stream) {
    try {
        // Takes only what has arrived. With nothing there yet, the call returns and leaves the
        // rest to a later event.
        const int32_t n = stream->available();
        if (n <= 0) return;
        lang::DbyteArrayPtr bytes(new lang::DbyteArray(n));
        // A short read leaves the rest of the array unwritten: only what came is kept.
        const int32_t got = stream->read(bytes, 0, n);
        if (got <= 0) return;
        // A body longer than the index's size is not the archive: it goes, and so does what
        // came of it, before a byte past the size is written.
        if (got > archive->info->size - archive->downloadedSize) {
            // The output is closed before its file is deleted. With a size of 100 and 90 bytes on
            // disk, 10 more still pass and 11 do not.
            closeOutput();
            discardArchive(archive);
            return failArchive();
        }
        // Arriving data clears the count, so maxRetries limits failures in a row and not those of
        // a whole download.
        retries = 0;
        CacheArchiveStatePtr state = stateOf(archive);
        // Begins at the state's checksum, which covers the bytes already in the file, so the
        // result is that of the whole archive even when this request brings only its tail.
        if (!runningCrc) runningCrc = new CRC32(state->crc);
        runningCrc->update(bytes, 0, got);
        state->crc = static_cast<uint32_t>(runningCrc->getValue());
        archive->setState(state);
        // Opened at the first block and kept for the following ones until closeOutput.
        if (!output) output = openCacheOutput(archive->info->name, true);
        // Thrown so that a file that cannot be opened ends in the catch below, just as a failed
        // write does.
        if (!output) lang::throwException(lang::DIOException);
        output->write(bytes, 0, got);
        // Counted only after the write, so a write that throws does not move the size forward.
        archive->downloadedSize += got;
        bytesDone += got;
        setProgress(bytesDone, bytesTotal);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        failArchive();
    }
}

void CacheLoader::onArchiveDownloaded(CacheArchive* archive) {
    try {
        retries = 0;
        runningCrc = nullptr;
        // The stream is closed before the archive is measured, so that everything written is in
        // the file by then.
        closeOutput();
        archive->updateDownloadedSize();
        archive->updateComplete();
        if (!archive->complete) {
            // Bytes that did not add up to a complete archive are of no use to a resume, so the
            // retry starts this one from the beginning.
            discardArchive(archive);
            hideProgress();
            stop();
            return showRetry();
        }
        // The archive counts as done only once its state is on disk; a failed save leads to the
        // retry question instead.
        if (!saveArchiveState(archive)) {
            hideProgress();
            stop();
            return showRetry();
        }
        archive->closeArchive();
        // Archives that end earlier just return. The one that brings the count up to
        // archivesStarted carries the run on.
        if (++archivesDone < archivesStarted) return;
        hideProgress();
        if (!currentEntry->unpack || !startUnpack()) showLoaded();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        failArchive();
    }
}

// Asks again from the point reached, up to maxRetries times in a row, then gives the archive up.
// With a limit of 3, the first three failures ask again and the fourth deletes what was there.
void CacheLoader::onArchiveDownloadError(CacheArchive* archive) {
    runningCrc = nullptr;
    closeOutput();
    if (retries < maxRetries) {
        ++retries;
        try {
            // Measured anew, because the Range header of the next request is built from this size.
            // The checksum goes on from the archive's state.
            archive->updateDownloadedSize();
            if (downloadArchive(archive)) return;
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
        return failArchive();
    }
    retries = 0;
    try {
        // A failure to delete is swallowed here, so the user still gets the retry question.
        discardArchive(archive);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    hideProgress();
    stop();
    showRetry();
}

// Deletes nothing itself: bytes still on disk are verified and built upon when the retry goes
// through loadEntry.
void CacheLoader::failArchive() {
    runningCrc = nullptr;
    hideProgress();
    stop();
    showRetry();
}

bool CacheLoader::saveArchiveState(CacheArchive* archive) {
    return writeCacheFile(CacheArchiveState::getFileName(archive->info->name), CacheArchiveState::toBytes(archive->state));
}

void CacheLoader::discardArchive(CacheArchive* archive) {
    archive->deleteFiles(false);
    // The checksum so far belonged to the deleted bytes.
    archive->state = nullptr;
    archive->complete = false;
    // Measured after the delete, so the next request does not ask for the rest of a file that is
    // gone.
    archive->updateDownloadedSize();
}

// Unpacking.

bool CacheLoader::startUnpack() {
    // Queues one request for each archive not yet marked as unpacked, and returns false when there
    // is none, which callers take as the end of the work.
    filesTotal = filesDone = 0;
    archivesToUnpack = archivesUnpacked = 0;
    const DStringPtr target = getUnpackedDir();
    // The index keeps the low 32 bits of the size.
    const UnpackAllowancePtr allowance(new UnpackAllowance(static_cast<uint32_t>(currentEntry->index->unpackedSize)));
    for (int i = 0; i < currentEntry->archiveCount(); ++i) {
        CacheArchive* a = currentEntry->archiveAt(i);
        filesTotal += a->info->fileCount;
        if (a->state && a->state->unpacked) {
            // Files unpacked in an earlier run count as done, so the bar does not fall back to 0
            // on a resume.
            filesDone += a->info->fileCount;
            continue;
        }
        queue(new AsyncUnpackRequest(CacheArchivePtr(a), target, allowance,
                                     AsyncUnpackRequest::Completion::bind<&CacheLoader::onUnpackEvent>(this), nullptr));
        ++archivesToUnpack;
    }
    if (archivesToUnpack == 0) return false;
    qmt::io::DFilePtr dir = qmt::io::DFile::forPath(target);
    if (!dir->exists()) dir->mkdirs();
    if (!silent) showProgress(kUnpackTitleKey, percentOf(filesDone, filesTotal));
    return true;
}

// Code 1 is one file written, 2 a whole archive done and 3 a failure; other codes are ignored. A
// state that cannot be saved after code 2 drops through to the same retry question as code 3.
void CacheLoader::onUnpackEvent(CacheArchive* archive, int32_t code, lang::DString*, lang::DObject*) {
    lang::DObjectPtr self(this);
    if (!currentEntry) return;
    if (code == 1) {
        ++filesDone;
        return setProgress(filesDone, filesTotal);
    }
    if (code == 2) {
        // The mark is saved before the archive's files are deleted. startUnpack skips marked
        // archives, so a run broken off between the two steps does not need those files again.
        stateOf(archive)->unpacked = true;
        if (saveArchiveState(archive)) {
            archive->deleteFiles(true);
            if (++archivesUnpacked < archivesToUnpack) return;
            hideProgress();
            return showLoaded();
        }
    } else if (code != 3) {
        return;
    }
    hideProgress();
    stop();
    showRetry();
}

// Progress bars and boxes.

DStringPtr CacheLoader::text(Key key) const { return BKLib::getPropertyOr(keys[key], keys[key]); }

void CacheLoader::showProgress(Key title, int32_t percent) {
    gui::GUIPtr g = BKLib::getGUI();
    if (!g) return;
    progress = g->showProgressBar(text(title), text(kProgressMessageKey), percent, true,
                                  gui::MessageBoxDelegate::bind<&CacheLoader::onProgressCancel>(this), 0);
    dialog = progress ? progress->getController() : nullptr;
}

void CacheLoader::setProgress(int64_t done, int64_t total) {
    if (!silent && progress) progress->setProgress(percentOf(done, total));
}

void CacheLoader::hideProgress() {
    // The field is cleared before the close, so a callback set off by closing finds no dialog to
    // close a second time.
    gui::WindowControllerPtr open = dialog;
    dialog = nullptr;
    if (open) open->close();
}

void CacheLoader::onProgressCancel(int32_t, int32_t) {
    lang::DObjectPtr self(this);
    // The user has already dismissed the bar, so both fields are cleared before stop, which would
    // otherwise try to close it. Work rests while the question is open and picks up from the bytes
    // on disk if the user declines.
    progress = nullptr;
    dialog = nullptr;
    stop();
    askCancel();
}

void CacheLoader::showReport(Report report) {
    const ReportRow& row = kReports[report];
    if (row.stopsFirst) stop();
    // Logged before the silent check, so a run without boxes still leaves its error in the log.
    if (row.error) Utils::logEvent(DStringPtr(u"cache_dld_error"), DStringPtr(row.error));
    gui::GUIPtr g = BKLib::getGUI();
    // Without a box the entry hears the result at once; with one it waits until the box is
    // answered.
    if (silent || !g) return finish(row.success);
    dialog = g->showMessage(text(row.title), text(row.message), false,
                            row.success ? gui::MessageBoxDelegate::bind<&CacheLoader::finishSuccess>(this)
                                        : gui::MessageBoxDelegate::bind<&CacheLoader::finishFailure>(this),
                            0);
}

void CacheLoader::askQuestion(Key title, const DStringPtr& question, gui::MessageBoxDelegate answer) {
    gui::GUIPtr g = BKLib::getGUI();
    // With nobody to ask, the question is answered with 0 straight away, so the run cannot hang on
    // it.
    if (!g) return answer.invoke(0, 0);
    const DStringPtr ok = Strings::affirmativeCaption(), cancel = Strings::negativeCaption();
    dialog = g->showMessageBox(text(title), question, BKLib::getPropertyOr(ok, ok), BKLib::getPropertyOr(cancel, cancel),
                               nullptr, answer, 0);
}

void CacheLoader::askCancel() {
    if (silent || !BKLib::getGUI()) return showCancelled();
    askQuestion(kTitleKey, text(kCancelQuestionKey), gui::MessageBoxDelegate::bind<&CacheLoader::onCancelAnswer>(this));
}

void CacheLoader::showRetry() {
    // Nobody is there to choose a retry, so the run ends as cancelled instead of trying again
    // without end.
    if (silent || !BKLib::getGUI()) return showCancelled();
    askQuestion(kRetryTitleKey, text(kRetryMessageKey), gui::MessageBoxDelegate::bind<&CacheLoader::onRetryAnswer>(this));
}

CacheEntryPtr CacheLoader::runningEntry() const {
    // A start for another entry while this one runs names that entry as requested, which
    // loadEntry would ignore: the run would never end.
    return currentEntry ? currentEntry : requestedEntry;
}

void CacheLoader::onCancelAnswer(int32_t answer, int32_t) {
    dialog = nullptr;
    // Here a yes ends the run, while in onRetryAnswer a yes continues it.
    if (answer != 0) showCancelled();
    else loadEntry(runningEntry(), false);
}

void CacheLoader::onRetryAnswer(int32_t answer, int32_t) {
    dialog = nullptr;
    if (answer != 0) loadEntry(runningEntry(), false);
    else showCancelled();
}

void CacheLoader::finishSuccess(int32_t, int32_t) { finish(true); }
void CacheLoader::finishFailure(int32_t, int32_t) { finish(false); }

void CacheLoader::finish(bool ok) {
    // The entry's listeners may release the loader, so it holds itself until they return. The
    // entry needs the local reference below, since the fields that kept it are cleared before it
    // is called.
    lang::DObjectPtr self(this);
    dialog = nullptr;
    // The loader is idle before the entry hears of it, whatever its listeners do.
    CacheEntryPtr entry = currentEntry;
    currentEntry = nullptr;
    requestedEntry = nullptr;
    if (entry) entry->onLoadFinished(ok);
}

}  // namespace com::brightkeel::sdk
