/*
 * Takes one content set from its saved index to the report of a finished load. init reads the
 * index, and setIndex makes an archive with its saved state from each record; the archives' flags
 * then decide whether the set is ready. load drops the old content when the version changes and
 * hands the entry to the loader unless it is ready, and onLoadFinished passes the result on. Two
 * CacheLoader methods are defined here as well, since loadEntries needs the full CacheEntry type.
 */
#include "sdk/content/cache/cache_entry.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringPtr;

namespace {

// The one platform whose screen is kept on while loading.
constexpr int32_t kKeepScreenPlatform = 8;
constexpr char16_t kKeepScreenProperty[] = u"system.keepscreenon";

// Two nulls count as the same text; a null and a text do not.
bool sameText(const DStringPtr& a, const DStringPtr& b) { return a ? b && a->equals(b) : !b; }

}  // namespace

bool CacheEntry::equals(const lang::DObject* other) const {
    if (other == this) return true;
    // The cast below is valid only for a CacheEntry, so the class is checked first. A plain record
    // with the same set and type is therefore not equal.
    if (!other || !other->instanceOf("CacheEntry")) return false;
    const auto* e = static_cast<const CacheEntry*>(other);
    return sameText(set, e->set) && sameText(type, e->type);
}

int32_t CacheEntry::hashCode() const {
    // Uses just the two fields that equals compares, so equal entries share a hash; the version is
    // left out of both.
    return (set ? set->hashCode() : 0) * 31 + (type ? type->hashCode() : 0);
}

void CacheEntry::init() {
    // The vector must exist before loadIndex, because setIndex appends to it, and `unpack` must be
    // read before it is tested below.
    archives = new qmt::util::DVector;
    fileMap = new qmt::util::DHashtable(11, 75);
    unpack = BKLib::getBoolProperty(DStringPtr(kUnpackSetting), true);
    loadIndex();
    if (isDownloaded() && !unpack) buildFileMap();
}

void CacheEntry::loadIndex() {
    // Without a saved index the entry has no archives, and so does not count as downloaded.
    if (CacheIndexPtr idx = CacheIndex::load(set, type)) setIndex(idx);
}

void CacheEntry::setIndex(const CacheIndexPtr& idx) {
    index = idx;
    // Archives lie beside their index: "content/v2/index.dat" gives the base "content/v2/", and
    // "a.zip" becomes "content/v2/a.zip". Without a slash lastIndexOf gives -1, so the base is
    // empty.
    const DStringPtr base = idx->url ? idx->url->substring(0, idx->url->lastIndexOf(u'/') + 1) : DStringPtr(u"");
    for (int i = 0; i < idx->getArchiveCount(); ++i) {
        CacheArchiveInfoPtr info = idx->getArchiveInfo(i);
        const DStringPtr stateName = CacheArchiveState::getFileName(info->name);
        const lang::DbyteArrayPtr stateBytes = CacheLoader::readCacheFile(stateName);
        CacheArchiveStatePtr state = stateBytes ? CacheArchiveState::fromBytes(stateBytes) : nullptr;
        // A state without its data is worthless unless the archive was unpacked.
        if (CacheLoader::getCacheFileSize(info->name) == 0 && state && !state->unpacked) {
            CacheLoader::deleteCacheFile(stateName);
            state = nullptr;
        }
        info->url = base + info->name;
        archives->addElement(lang::DObjectPtr(CacheArchive::create(info, state)));
    }
}

void CacheEntry::clear() {
    if (index) {
        index->deleteFile();
        index = nullptr;
    }
    // The state files go too: setIndex would take up an old state marked unpacked even without its
    // archive file.
    for (int i = 0; i < archiveCount(); ++i) archiveAt(i)->deleteFiles(false);
    archives->removeAllElements();
}

void CacheEntry::buildFileMap() {
    for (int i = 0; i < archiveCount(); ++i) {
        CacheArchive* archive = archiveAt(i);
        lang::DStringArrayPtr names = archive->listFiles();
        if (!names) lang::throwNullPointerException("CacheEntry");
        // A name listed by two archives ends up with the later one's index, as put replaces the
        // earlier value.
        for (int k = 0; k < names->length(); ++k)
            fileMap->put(lang::DObjectPtr(names->elementAt(k)), lang::DObjectPtr(new lang::DInteger(i)));
        // listFiles leaves the reader open, so it is closed here before the next archive is
        // opened.
        archive->closeArchive();
    }
}

bool CacheEntry::isDownloaded() const {
    // Without this check an entry with no archives would pass the loop and count as downloaded.
    if (archiveCount() == 0) return false;
    for (int i = 0; i < archiveCount(); ++i)
        if (!archiveAt(i)->complete) return false;
    return true;
}

bool CacheEntry::isUnpacked() const {
    if (archiveCount() == 0) return false;
    for (int i = 0; i < archiveCount(); ++i) {
        const CacheArchive* a = archiveAt(i);
        if (!a->state || !a->state->unpacked) return false;
    }
    return true;
}

bool CacheEntry::load(int32_t newVersion, const CacheListener& newListener, bool silent) {
    listener = newListener;
    // An entry at version 3 asked for 4 loses its files, so it is not ready and a load starts;
    // asked for 3 again, it keeps what it has. The loader is told to let go of the entry before
    // clear removes the archives.
    if (newVersion != version) {
        if (CacheLoader* loader = CacheLoader::getInstance()) loader->abandon(this);
        clear();
        version = newVersion;
    }
    if (isReady()) return false;
    Utils::logEvent(DStringPtr(u"cache_dld_begin"), lang::DInteger::toString(version));
    CacheLoader::getInstance()->startLoading(CacheEntryPtr(this), silent);
    if (lang::DSystem::getPlatformType() == kKeepScreenPlatform) {
        const DStringPtr on = lang::DSystem::getProperty(DStringPtr(kKeepScreenProperty));
        // Remembered so that onLoadFinished does not switch off a setting that was already on. A
        // missing property counts as off.
        keepScreenWasOn = on && on->equals(u"true");
        if (!keepScreenWasOn) lang::DSystem::setProperty(DStringPtr(kKeepScreenProperty), DStringPtr(u"true"));
    }
    return true;
}

void CacheEntry::onLoadFinished(bool ok) {
    // Keeps the entry alive through the callbacks below, in case one of them drops the last other
    // reference.
    lang::DObjectPtr self(this);
    Utils::logEvent(DStringPtr(u"cache_dld_end"), DStringPtr(ok ? u"ok" : u"fail"));
    if (lang::DSystem::getPlatformType() == kKeepScreenPlatform && !keepScreenWasOn)
        lang::DSystem::setProperty(DStringPtr(kKeepScreenProperty), DStringPtr(u"false"));
    if (QCProfilePtr profile = ProfileManager::getCurrentProfile()) profile->onCacheLoaded(ok ? 1 : 0);
    if (listener.function) listener.invoke(ok);
}

qmt::util::DVectorPtr CacheLoader::loadEntries() {
    qmt::util::DVectorPtr entries(new qmt::util::DVector);
    qmt::util::DVectorPtr records = loadEntryRecords();
    try {
        for (int i = 0; i < records->size(); ++i) {
            auto* r = static_cast<CacheEntryRecord*>(records->elementAt(i));
            CacheEntryPtr entry(new CacheEntry(r->version, r->set, r->type));
            entry->init();
            entries->addElement(lang::DObjectPtr(entry));
        }
    } catch (const DExceptionBase& e) {
        // An entry is added only after its init succeeds, so a framework exception ends the list
        // there: entries before the failing one are returned, that one and later ones are not.
        if (!e.isFramework()) throw;
    }
    return entries;
}

// Each CacheEntry is also a CacheEntryRecord, so the record writer can take the entries as they
// are.
void CacheLoader::saveEntries(const qmt::util::DVectorPtr& entries) { saveEntryRecords(entries); }

}  // namespace com::brightkeel::sdk
