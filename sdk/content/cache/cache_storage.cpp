/*
 * Maps names inside the game's cache folder to files and reads, replaces, measures and deletes
 * them there. initCacheDir has to run first, since pathOf joins every name to the folder it sets.
 * Most failures of the file layer end here as null, false or an empty list, while exceptions from
 * outside the framework pass through. The list of content entries is stored on top of the same
 * calls, as a count followed by its records.
 */
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/io/file.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/content/cache/cache_converter.h"
#include "sdk/content/cache/cache_loader.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringPtr;
using qmt::io::DFile;
using qmt::io::DFilePtr;

void CacheLoader::initCacheDir(int32_t gameId) {
    // The handheld platforms' external folders have no counterpart here.
    cacheDir = DStringPtr(u"/files/") + gameId;
    // Runs at each choice of the folder, so that files in an older layout are converted before
    // anything is read from it.
    CacheConverter::convert(cacheDir);
}

DStringPtr CacheLoader::getUnpackedDir() { return cacheDir + u"/unpacked"; }

DStringPtr CacheLoader::pathOf(const DStringPtr& name) { return cacheDir + u"/" + name; }

bool CacheLoader::ensureCacheDir() {
    DFilePtr dir = DFile::forPath(cacheDir);
    if (!dir->exists()) dir->mkdirs();
    try {
        // Opening without append and closing at once leaves an empty file, the usual mark that
        // keeps Android's media scanner out of a folder. A failure here does not change the
        // result, which depends on the folder alone.
        qmt::io::DFileOutputStream::open(pathOf(DStringPtr(u".nomedia")), false)->close();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    return dir->exists();
}

qmt::io::DDataInputStreamPtr CacheLoader::openCacheInput(const DStringPtr& name) {
    // What a kill in writeCacheFile left aside is taken back first.
    try {
        DFile::forPath(pathOf(name))->recoverReplaced();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    // The cache's files are its own: a link in their place (to a file outside, whose size
    // would go to the server as a range) reads as no file.
    const qmt::io::DFileInputStreamPtr in = qmt::io::DFileInputStream::tryOpenWritten(pathOf(name));
    return in ? new qmt::io::DDataInputStream(in) : nullptr;
}

qmt::io::DDataOutputStreamPtr CacheLoader::openCacheOutput(const DStringPtr& name, bool append) {
    try {
        return new qmt::io::DDataOutputStream(qmt::io::DFileOutputStream::open(pathOf(name), append));
    } catch (const DExceptionBase& e) {
        // Only an I/O failure becomes null; other framework exceptions go on to the caller, unlike
        // in the reading methods.
        if (!e.is(lang::DIOException)) throw;
        return nullptr;
    }
}

lang::DbyteArrayPtr CacheLoader::readCacheFile(const DStringPtr& name) {
    try {
        qmt::io::DDataInputStreamPtr in = openCacheInput(name);
        if (!in) return nullptr;
        // The count available right after opening is taken as the file's size, and the array is
        // made to fit it exactly.
        int32_t n = in->available();
        if (n < 1) {
            in->close();
            return nullptr;
        }
        lang::DbyteArrayPtr bytes(new lang::DbyteArray(n));
        in->readFully(bytes);
        in->close();
        return bytes;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

bool CacheLoader::writeCacheFile(const DStringPtr& name, const lang::DbyteArrayPtr& bytes) {
    // A kill or a power loss must not leave a torn state or index file, nor none at all.
    try {
        return DFile::forPath(pathOf(name))->replaceWith(bytes);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return false;
    }
}

int64_t CacheLoader::getCacheFileSize(const DStringPtr& name) {
    qmt::io::DDataInputStreamPtr in = openCacheInput(name);
    if (!in) return 0;
    int64_t n = in->available();
    in->close();
    return n;
}

// Works depth first: the children go before their folder. Their results are ignored, but a child
// that stays behind keeps the folder from being removed, so the last delete still tells of it.
bool CacheLoader::deleteCacheFile(const DStringPtr& name) {
    DFilePtr file = DFile::forPath(pathOf(name));
    // No copy that a kill left aside may come back as the file later.
    file->recoverReplaced();
    if (file->exists() && file->isDirectory()) {
        // An empty folder goes at once, and so does a link to one (the link itself): the walk
        // never enters what a link names.
        if (file->remove()) return true;
        // For "a/b" the child "c" becomes "a/b/c"; a name that already ends in "/" gets no second
        // one.
        DStringPtr base = name->endsWith(DStringPtr(u"/")) ? name : name + u"/";
        if (lang::DStringArrayPtr children = file->list()) {
            for (int i = 0; i < children->length(); ++i) deleteCacheFile(base + DStringPtr(children->elementAt(i)));
        }
    }
    return file->remove();
}

int64_t CacheLoader::getFreeSpace() {
    int64_t space = lang::DSystem::getPropertyLong(DStringPtr(u"external.free.space"));
    // Only an exact 0 switches to the internal figure; a negative value, meaning unknown, is
    // returned as it is.
    if (space == 0 && isNookDevice()) space = lang::DSystem::getPropertyLong(DStringPtr(u"internal.free.space"));
    return space;
}

bool CacheLoader::isNookDevice() {
    DStringPtr id = lang::DSystem::getProperty(DStringPtr(u"device.phone.sys.id"));
    if (!id) return false;
    // The search is case-sensitive, hence both spellings of each mark.
    for (const char16_t* mark : {u"Nook", u"nook", u"BNTV", u"bntv"})
        if (id->indexOf(mark, 0) >= 0) return true;
    return false;
}

// Walks the name step by step between separators. "a/../b" gives the steps "a" and "..", and the
// second has length 2 and two dots, so the result is false. "..a" has length 3 and passes, and so
// does the empty step in "a//b".
bool CacheLoader::isContainedName(const DStringPtr& name) {
    if (!name || name->length() == 0) return false;
    const char16_t* t = name->text();
    const int n = name->length();
    if (t[0] == u'/' || t[0] == u'\\') return false;
    // The bound includes n, so the empty step after a trailing separator is visited too; start
    // then becomes n + 1 and ends the loop.
    for (int start = 0; start <= n;) {
        int end = start;
        while (end < n && t[end] != u'/' && t[end] != u'\\') ++end;
        const int len = end - start;
        if ((len == 1 && t[start] == u'.') || (len == 2 && t[start] == u'.' && t[start + 1] == u'.')) return false;
        // A zero character would end the path early in C file calls, so the name opened could
        // differ from the one checked.
        for (int i = start; i < end; ++i)
            if (t[i] == 0) return false;
        start = end + 1;
    }
    return true;
}

namespace {

DStringPtr readEntryText(qmt::io::DDataInputStream& in) {
    DStringPtr text = in.readUTF();
    return text->equals(CacheLoader::kEmptyText) ? DStringPtr(u"") : text;
}

void writeEntryText(qmt::io::DDataOutputStream& out, const DStringPtr& text) {
    // Null and empty are written alike, so a reader cannot tell which of them was saved.
    out.writeUTF(!text || text->length() == 0 ? DStringPtr(CacheLoader::kEmptyText) : text);
}

}  // namespace

// The number given to readCount is the smallest size of a record: 4 bytes for the version and a
// 2-byte length for each text, so 4 + 2 + 2 = 8, or 10 with the third text.
void CacheLoader::readEntryRecords(const qmt::io::DDataInputStreamPtr& in, const qmt::util::DVectorPtr& records,
                                   bool withDroppedText) {
    // The version and two texts, and the dropped third.
    const int32_t n = in->readCount(withDroppedText ? 10 : 8);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t version = in->readInt();
        DStringPtr set = readEntryText(*in);
        DStringPtr type = readEntryText(*in);
        // Read although unused, since the next record's version starts only after it.
        if (withDroppedText) in->readUTF();
        records->addElement(lang::DObjectPtr(new CacheEntryRecord(version, set, type)));
    }
}

void CacheLoader::writeEntryRecords(const qmt::io::DDataOutputStreamPtr& out, const qmt::util::DVectorPtr& records) {
    out->writeInt(records->size());
    for (int i = 0; i < records->size(); ++i) {
        auto* r = static_cast<CacheEntryRecord*>(records->elementAt(i));
        out->writeInt(r->version);
        writeEntryText(*out, r->set);
        writeEntryText(*out, r->type);
    }
}

qmt::util::DVectorPtr CacheLoader::loadEntryRecords() {
    qmt::io::DDataInputStreamPtr in = openCacheInput(DStringPtr(kEntriesFile));
    qmt::util::DVectorPtr records(new qmt::util::DVector);
    if (!in) return records;
    try {
        readEntryRecords(in, records, false);
    } catch (const DExceptionBase& e) {
        // A list that breaks off in its third record still yields the first two.
        if (!e.isFramework()) throw;
    }
    in->close();
    return records;
}

void CacheLoader::saveEntryRecords(const qmt::util::DVectorPtr& records) {
    try {
        // The list is built in memory first, so an exception while writing the records leaves the
        // saved file untouched.
        qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream);
        writeEntryRecords(new qmt::io::DDataOutputStream(qmt::io::DOutputStreamPtr(bytes)), records);
        writeCacheFile(DStringPtr(kEntriesFile), bytes->toByteArray());
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

}  // namespace com::brightkeel::sdk
