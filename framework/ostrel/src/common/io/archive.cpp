/*
 * Chooses the reader for an archive stream and supplies the helpers for its parsing: name folding,
 * bounded buffers, little-endian reads and absolute seeks. open gives the stream to the 7z reader
 * and, when that raises a framework exception, rewinds it for the ZIP reader. The default archive
 * is one process-wide pointer, replaced and read without a lock.
 */
#include <new>

#include "framework/ostrel/src/common/io/archive.h"

namespace qmt::io {

using lang::DStringPtr;

namespace {
DArchivePtr g_defaultArchive;
}

DArchivePtr DArchive::open(const DInputStreamPtr& source, const DStringPtr& password) {
    if (!source) lang::throwNullPointerException();
    try {
        DArchivePtr archive(new D7zipArchive);
        archive->openArchive(source, password);
        return archive;
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    source->reset();
    DArchivePtr archive(new DZipArchive);
    archive->openArchive(source, password);
    return archive;
}

DArchivePtr DArchive::getDefaultArchive() { return g_defaultArchive; }
void DArchive::setDefaultArchive(const DArchivePtr& archive) { g_defaultArchive = archive; }

DInputStreamPtr D7zipInputStream::open(const DStringPtr& name) {
    DArchivePtr archive = DArchive::getDefaultArchive();
    if (!archive) lang::throwException(lang::DIOException);
    return archive->getEntryStream(name);
}

DStringPtr normaliseEntryName(const DStringPtr& name, bool allLeading) {
    // Most names are looked up as they are stored: no copy for them.
    DStringPtr n = name->indexOf(u'\\') < 0 ? name : name->replace(u'\\', u'/');
    // "//a/b" gives "a/b" with allLeading; without it the loop stops after one slash and gives
    // "/a/b".
    int skip = 0;
    while (skip < n->length() && n->charAt(skip) == u'/' && (allLeading || skip == 0)) ++skip;
    return skip ? n->substring(skip) : n;
}

lang::DbyteArrayPtr entryBuffer(int64_t size) {
    // The bound also makes the cast to int lossless: 512 << 20 is 536870912.
    if (size < 0 || size > DArchive::kMaxEntrySize) lang::throwException(lang::DIOException);
    try {
        return lang::DbyteArrayPtr(new lang::DbyteArray(static_cast<int>(size)));
    } catch (const std::bad_alloc&) {
        lang::throwException(lang::DIOException);
    }
}

void failArchive() { lang::throwException(lang::DIOException); }

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void seekTo(DInputStream* source, int64_t offset) {
    source->reset();
    // skip may stop short without raising, so the distance is compared.
    if (offset > 0 && source->skip(offset) != offset) failArchive();
}

}  // namespace qmt::io
