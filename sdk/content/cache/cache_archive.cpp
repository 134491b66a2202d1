/*
 * Tracks one archive's local copy: its size on disk, its saved state, and whether the two amount
 * to a complete copy. create reads the size before it sets the state, since setState works out
 * `complete` from both. getArchive opens the reader once and hands out the same one until
 * closeArchive drops it.
 */
#include "sdk/content/cache/cache_archive.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/content/cache/cache_loader.h"

namespace com::brightkeel::sdk {

using lang::DStringPtr;

CacheArchiveStatePtr CacheArchiveState::fromBytes(const lang::DbyteArrayPtr& bytes) {
    if (!bytes) lang::throwNullPointerException("CacheArchiveState");
    if (bytes->length() < kFileSize) lang::throwException(lang::DEOFException);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes->data());
    // The highest byte comes first: 12 34 56 78 in hex gives 0x12345678. Reading as uint8_t keeps
    // bytes from 0x80 up from being sign-extended. Bytes after the fifth are ignored.
    const uint32_t crc = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    return new CacheArchiveState(crc, b[4] != 0);
}

lang::DbyteArrayPtr CacheArchiveState::toBytes(const CacheArchiveStatePtr& state) {
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(kFileSize));
    signed char* b = bytes->data();
    // Shifts of 24, 16, 8 and 0 write the order that fromBytes reads.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<signed char>(state->crc >> (24 - 8 * i));
    b[4] = state->unpacked ? 1 : 0;
    return bytes;
}

CacheArchivePtr CacheArchive::create(const CacheArchiveInfoPtr& info, const CacheArchiveStatePtr& state) {
    CacheArchivePtr a(new CacheArchive);
    a->info = info;
    a->updateDownloadedSize();
    // Without a state `complete` keeps its initial false, and updateComplete, which would throw,
    // is not reached.
    if (state) a->setState(state);
    return a;
}

void CacheArchive::updateDownloadedSize() { downloadedSize = CacheLoader::getCacheFileSize(info->name); }

void CacheArchive::setState(const CacheArchiveStatePtr& s) {
    state = s;
    updateComplete();
}

void CacheArchive::updateComplete() {
    if (!state) lang::throwNullPointerException("CacheArchive");
    // An unpacked archive may have lost its file and still count: its state keeps the CRC.
    if (downloadedSize <= 0 && !state->unpacked) complete = false;
    else complete = state->crc == info->crc;
}

bool CacheArchive::deleteFiles(bool keepState) const {
    bool ok = CacheLoader::deleteCacheFile(info->name);
    if (!keepState) ok = CacheLoader::deleteCacheFile(CacheArchiveState::getFileName(info->name));
    return ok;
}

qmt::io::DArchivePtr CacheArchive::getArchive() {
    if (archive) return archive;
    qmt::io::DDataInputStreamPtr in = CacheLoader::openCacheInput(info->name);
    // Nothing is kept when opening fails, by null or by exception, so the next call tries again.
    if (!in) return nullptr;
    archive = qmt::io::DArchive::open(qmt::io::DInputStreamPtr(in), DStringPtr(u""));
    return archive;
}

lang::DStringArrayPtr CacheArchive::listFiles() {
    qmt::io::DArchivePtr a = getArchive();
    return a ? a->getEntryNames() : nullptr;
}

}  // namespace com::brightkeel::sdk
