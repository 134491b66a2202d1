/*
 * Rewrites the files of an older cache folder in the current layout. convert lists the folder and,
 * unless the version file already holds the current number, sends each name it knows to a
 * converter, which reads the old file, deletes it and saves its content in the new form. The
 * folder path serves for the listing alone: files are then opened by bare name through
 * CacheLoader, so it has to be the folder CacheLoader works in.
 */
#include "sdk/content/cache/cache_converter.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "framework/ostrel/src/common/io/file.h"
#include "sdk/content/cache/cache_archive.h"
#include "sdk/content/cache/cache_index.h"
#include "sdk/content/cache/cache_loader.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringPtr;

namespace {

// Turns the null of a file that cannot be opened into an exception, so the converters need no
// check of their own.
qmt::io::DDataInputStreamPtr openOldCacheFile(const DStringPtr& name) {
    qmt::io::DDataInputStreamPtr in = CacheLoader::openCacheInput(name);
    if (!in) lang::throwException(lang::DIOException);
    return in;
}

}  // namespace

void CacheConverter::convert(const DStringPtr& dir) {
    qmt::io::DFilePtr folder = qmt::io::DFile::forPath(dir);
    if (!folder->exists()) return;
    // Listed before anything is written, so the loop goes over the old names and not over files
    // the converters add.
    lang::DStringArrayPtr names = folder->list();
    if (readVersion(DStringPtr(kVersionFile)) == kVersion) return;
    try {
        // The list may be null; then nothing is converted, but the version is still written.
        for (int i = 0; names && i < names->length(); ++i) {
            DStringPtr name(names->elementAt(i));
            if (name->equals(kHeaderFile)) convertHeader(name);
            else if (name->endsWith(DStringPtr(u"index.dat"))) convertIndex(name);
            else if (name->endsWith(DStringPtr(u".info"))) convertInfo(name);
        }
    } catch (const DExceptionBase& e) {
        // One failure ends the loop, and the names after it in the list keep their old form.
        if (!e.isFramework()) throw;
    }
    writeVersion(kVersion, DStringPtr(kVersionFile));
}

int32_t CacheConverter::readVersion(const DStringPtr& name) {
    qmt::io::DDataInputStreamPtr in = CacheLoader::openCacheInput(name);
    // 0 stands for no version. It differs from kVersion, so convert goes ahead.
    if (!in) return 0;
    try {
        const int32_t version = in->readInt();
        in->close();
        return version;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        in->close();
        CacheLoader::deleteCacheFile(DStringPtr(kVersionFile));
        return 0;
    }
}

void CacheConverter::writeVersion(int32_t version, const DStringPtr& name) {
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(4));
    // Highest byte first, the order in which readInt takes them back: version 1 is stored as 00 00
    // 00 01.
    for (int i = 0; i < 4; ++i) bytes->data()[i] = static_cast<signed char>(static_cast<uint32_t>(version) >> (24 - 8 * i));
    CacheLoader::writeCacheFile(name, bytes);
}

void CacheConverter::convertHeader(const DStringPtr& name) {
    qmt::io::DDataInputStreamPtr in = openOldCacheFile(name);
    qmt::util::DVectorPtr records(new qmt::util::DVector);
    try {
        CacheLoader::readEntryRecords(in, records, true);
    } catch (...) {
        in->close();
        throw;
    }
    in->close();
    // Reached only once all records are in memory; a read that throws leaves the old file in
    // place.
    CacheLoader::deleteCacheFile(name);
    CacheLoader::saveEntryRecords(records);
}

void CacheConverter::convertIndex(const DStringPtr& name) {
    // The name carries the key: "news.main.index.dat" splits into "news", "main", "index" and
    // "dat", and the first two become the set and the type.
    lang::DStringArrayPtr pieces = qmt::util::DStringManager::split(name, DStringPtr(u"."));
    DStringPtr set(pieces->elementAt(0));
    DStringPtr type(pieces->elementAt(1));
    lang::DbyteArrayPtr payload = CacheLoader::readCacheFile(name);
    CacheLoader::deleteCacheFile(name);
    CacheIndex::save(payload, set, type, DStringPtr(u""));
}

void CacheConverter::convertInfo(const DStringPtr& name) {
    qmt::io::DDataInputStreamPtr in = openOldCacheFile(name);
    uint32_t crc = 0;
    bool unpacked = false;
    try {
        // The first of the record's 9 bytes are an int that is read only to get past it; the CRC
        // takes the next 4 and the unpacked flag the last one.
        in->readInt();
        crc = static_cast<uint32_t>(in->readInt());
        unpacked = in->readBoolean();
    } catch (...) {
        in->close();
        throw;
    }
    in->close();
    CacheLoader::deleteCacheFile(name);
    CacheArchiveStatePtr state(new CacheArchiveState(crc, unpacked));
    // "maps.zip.info" gives "maps.zip", whose state is then saved as "maps.zip.state".
    DStringPtr archiveName = name->replace(DStringPtr(u".info"), DStringPtr(u""));
    CacheLoader::writeCacheFile(CacheArchiveState::getFileName(archiveName), CacheArchiveState::toBytes(state));
}

}  // namespace com::brightkeel::sdk
