/*
 * Keeps the known content entries in memory and hands the work on them to the one cache loader.
 * init comes before a load or a lookup of saved content, since it makes the loader and fills the
 * list. A load finds or adds the entry, starts it and, if that returns true, writes the whole list
 * back.
 */
#include "sdk/content/cache/cache_manager_impl.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

namespace com::brightkeel::sdk {

using lang::DStringPtr;

void CacheManagerImpl::init() {
    CacheLoader::init();
    // The folder is chosen before the entries are read, because their file is looked up inside it.
    CacheLoader::initCacheDir(BKLib::getGameId());
    entries = CacheLoader::loadEntries();
}

void CacheManagerImpl::release() {
    CacheLoader::clearCacheDir();
    CacheLoader::releaseInstance();
}

void CacheManagerImpl::pause() {
    if (CacheLoader* loader = CacheLoader::getInstance()) loader->stop();
}

void CacheManagerImpl::resume() {
    if (CacheLoader* loader = CacheLoader::getInstance()) loader->resume();
}

bool CacheManagerImpl::isLoaded(int32_t version, const DStringPtr& set, const DStringPtr& type) const {
    const CacheEntry* e = findEntry(set, type);
    return e && e->isReady() && e->version == version;
}

DStringPtr CacheManagerImpl::getPath() const { return CacheLoader::getUnpackedDir(); }

CacheEntry* CacheManagerImpl::findEntry(const DStringPtr& set, const DStringPtr& type) const {
    for (int i = 0; i < entries->size(); ++i) {
        auto* e = static_cast<CacheEntry*>(entries->elementAt(i));
        // The version is no part of the match, so a request for a newer one reuses the same entry.
        if (e->set && e->set->equals(set) && e->type && e->type->equals(type)) return e;
    }
    return nullptr;
}

void CacheManagerImpl::load(int32_t version, const DStringPtr& set, const DStringPtr& type,
                            const CacheListener& listener, bool silent) {
    lang::DObjectPtr self(this);
    // Chosen again before every load.
    CacheLoader::initCacheDir(BKLib::getGameId());
    CacheEntryPtr e(findEntry(set, type));
    if (!e) {
        e = new CacheEntry(version, set, type);
        e->init();
        entries->addElement(lang::DObjectPtr(e));
    }
    // On false the saved list stays as it was, even if a new entry has just joined the one in
    // memory.
    if (!e->load(version, listener, silent)) return;
    CacheLoader::ensureCacheDir();
    CacheLoader::saveEntries(entries);
}

}  // namespace com::brightkeel::sdk
