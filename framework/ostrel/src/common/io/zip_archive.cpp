// ZIP reading: the end record is found in the last 22 + 65535 bytes, the central directory
// names the entries and the local headers give where their data starts. Sizes, offsets and
// counts from the headers are checked against the archive's size before they are used.
#include <zlib.h>

#include <cstring>

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/io/archive.h"

namespace qmt::io {

using lang::DbyteArrayPtr;
using lang::DStringPtr;

namespace {

constexpr int32_t kEndSignature = 0x06054b50;
constexpr int32_t kCentralSignature = 0x02014b50;
constexpr int32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
// Fixed parts only: names, extra fields and comments follow these bytes and are counted separately
// in each bounds check.
constexpr int kEndRecordSize = 22;
constexpr int kCentralRecordSize = 46;
constexpr int kLocalRecordSize = 30;
// A whole end record with the longest comment.
constexpr int kSearchWindow = kEndRecordSize + 0xFFFF;
constexpr int kInflateChunk = 4096;
// Deflate cannot expand beyond about 1032 to 1.
constexpr int64_t kDeflateMaxRatio = 1032;

// The bytes must be unsigned, or a value of 0x80 and above would sign-extend into the result.
// Bytes 34 12 (hex) give 0x1234.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Name or comment bytes, one unit per byte.
DStringPtr readText(DDataInputStream* in, int length) {
    if (length == 0) return DStringPtr(u"");
    DbyteArrayPtr bytes(new lang::DbyteArray(length));
    in->readFully(bytes);
    return DStringPtr(new lang::DString(reinterpret_cast<const char*>(bytes->data()), length));
}

// Unlike readText, a length of zero gives null here, not an empty object.
DbyteArrayPtr readExtra(DDataInputStream* in, int length) {
    if (length == 0) return nullptr;
    DbyteArrayPtr bytes(new lang::DbyteArray(length));
    in->readFully(bytes);
    return bytes;
}

// The product is formed as size_t, not in zlib's uInt. Blocks from this hook must go back through
// zipFree, so the two are set together.
void* zipAlloc(void*, uInt items, uInt size) { return zu::malloc(static_cast<size_t>(items) * size); }
void zipFree(void*, void* p) { zu::free(p); }

}  // namespace

// One central directory record, its fields in stored order except headerPosition, which is where
// the record began in the archive. The name stays as stored; the normalised lookup key is made
// from the local header.
class DZipArchive::DZipCentralDirectoryHeader final : public lang::DObject {
public:
    int32_t signature = 0;
    uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0, modificationTime = 0,
             modificationDate = 0;
    int32_t crc32 = 0;
    uint32_t compressedSize = 0, uncompressedSize = 0;
    uint16_t nameLength = 0, extraLength = 0, commentLength = 0, startDisk = 0, internalAttributes = 0;
    uint32_t externalAttributes = 0, localHeaderOffset = 0;
    DStringPtr fileName;
    DbyteArrayPtr extraField;
    DStringPtr comment;
    int64_t headerPosition = 0;
};

// One local header, and the value type of entries_. dataOffset is the archive position of the
// entry's first data byte. For entries with a trailing descriptor, the CRC and both sizes are
// replaced by the descriptor's values.
class DZipArchive::DZipFileHeader final : public lang::DObject {
public:
    int32_t signature = 0;
    uint16_t versionNeeded = 0, flags = 0, method = 0, modificationTime = 0, modificationDate = 0;
    int32_t crc32 = 0;
    uint32_t compressedSize = 0, uncompressedSize = 0;
    uint16_t nameLength = 0, extraLength = 0;
    DStringPtr fileName;
    DbyteArrayPtr extraField;
    int64_t dataOffset = 0;
    int64_t headerPosition = 0;
};

// Loads the tail of the archive into one window and scans it backwards for the end record. For
// 1000000 bytes the window is 65557 and 934443 bytes are skipped; an archive smaller than the
// window is loaded whole.
void DZipArchive::findEndOfCentralDirectory() {
    DInputStream* source = source_.get();
    // available() counts from the current position, so only after rewinding does it give the
    // archive's full size.
    source->reset();
    int64_t n = source->available();
    if (n < kEndRecordSize) failArchive();
    int w = n < kSearchWindow ? static_cast<int>(n) : kSearchWindow;
    if (source->skip(n - w) != n - w) failArchive();
    DbyteArrayPtr window(new lang::DbyteArray(w));
    data_->readFully(window);
    auto* bytes = reinterpret_cast<const uint8_t*>(window->data());

    // The record that ends exactly at the end of the archive wins; else the last one whose
    // comment fits in what follows it.
    int found = -1, fitting = -1;
    for (int at = w - kEndRecordSize; at >= 0 && found < 0; --at) {
        if (le32(bytes + at) != static_cast<uint32_t>(kEndSignature)) continue;
        // With a window of 100 and a signature at 70, a comment length of 8 gives end 100, an
        // exact match. A length of 3 gives 95, kept only as a fallback, and a length of 20 gives
        // 112, which is ignored.
        int end = at + kEndRecordSize + le16(bytes + at + 20);
        if (end == w) found = at;
        else if (end < w && fitting < 0) fitting = at;
    }
    if (found < 0) found = fitting;
    if (found < 0) failArchive();

    const uint8_t* r = bytes + found;
    DZipEndOfCentralDirectoryHeader& e = endOfCentralDirectory_;
    e.signature = kEndSignature;
    // Turns the index in the window back into an archive position.
    e.headerPosition = n - w + found;
    e.diskNumber = le16(r + 4);
    e.centralDirectoryDisk = le16(r + 6);
    e.entriesOnDisk = le16(r + 8);
    e.totalEntries = le16(r + 10);
    e.centralDirectorySize = le32(r + 12);
    e.centralDirectoryOffset = le32(r + 16);
    e.commentLength = le16(r + 20);
    e.comment = e.commentLength
                    ? DStringPtr(new lang::DString(reinterpret_cast<const char*>(r + kEndRecordSize), e.commentLength))
                    : DStringPtr(u"");
    if (e.diskNumber != 0 || e.centralDirectoryDisk != e.diskNumber) failArchive();
    // The directory must end at or before the end record. The sum is made in 64 bits because two
    // 32-bit values could wrap.
    if (int64_t{e.centralDirectoryOffset} + e.centralDirectorySize > e.headerPosition) failArchive();
    // Each record takes at least 46 bytes, so 3 entries need a directory of 138 or more. This
    // bounds the loop in readCentralDirectory.
    if (int64_t{e.entriesOnDisk} * kCentralRecordSize > e.centralDirectorySize) failArchive();
}

// Reads the records back to back after a single seek. The stream position is the only cursor, so
// every field has to be read, in stored order, even those nothing here uses.
void DZipArchive::readCentralDirectory() {
    DDataInputStream* in = data_.get();
    const DZipEndOfCentralDirectoryHeader& e = endOfCentralDirectory_;
    seekTo(source_.get(), e.centralDirectoryOffset);
    centralDirectory_ = new util::DHashtable(11, 75);
    for (int i = 0; i < e.entriesOnDisk; ++i) {
        lang::DPtr<DZipCentralDirectoryHeader> h(new DZipCentralDirectoryHeader);
        h->headerPosition = in->getPosition();
        h->signature = in->readIntLE();
        if (h->signature != kCentralSignature) failArchive();
        h->versionMadeBy = in->readUnsignedShortLE();
        h->versionNeeded = in->readUnsignedShortLE();
        h->flags = in->readUnsignedShortLE();
        h->method = in->readUnsignedShortLE();
        h->modificationTime = in->readUnsignedShortLE();
        h->modificationDate = in->readUnsignedShortLE();
        h->crc32 = in->readIntLE();
        h->compressedSize = static_cast<uint32_t>(in->readUnsignedIntLE());
        h->uncompressedSize = static_cast<uint32_t>(in->readUnsignedIntLE());
        h->nameLength = in->readUnsignedShortLE();
        h->extraLength = in->readUnsignedShortLE();
        h->commentLength = in->readUnsignedShortLE();
        h->startDisk = in->readUnsignedShortLE();
        h->internalAttributes = in->readUnsignedShortLE();
        h->externalAttributes = static_cast<uint32_t>(in->readUnsignedIntLE());
        h->localHeaderOffset = static_cast<uint32_t>(in->readUnsignedIntLE());
        // Checked before the three variable parts are allocated and read. In a 60-byte directory
        // the first record has 14 bytes left for them, so a 15-byte name fails.
        if (h->headerPosition + kCentralRecordSize + h->nameLength + h->extraLength + h->commentLength >
            int64_t{e.centralDirectoryOffset} + e.centralDirectorySize)
            failArchive();
        h->fileName = readText(in, h->nameLength);
        h->extraField = readExtra(in, h->extraLength);
        h->comment = readText(in, h->commentLength);
        centralDirectory_->put(lang::DObjectPtr(h->fileName), lang::DObjectPtr(h));
    }
}

// Visits each central record's local header and builds the table that lookups use. Headers and
// entry data must all lie before the central directory, whose offset serves as dataEnd.
void DZipArchive::readLocalHeaders() {
    DDataInputStream* in = data_.get();
    int64_t dataEnd = endOfCentralDirectory_.centralDirectoryOffset;
    util::DHashtablePtr entries(new util::DHashtable(11, 75));
    for (int i = 0; i < centralDirectory_->size(); ++i) {
        auto* c = static_cast<DZipCentralDirectoryHeader*>(centralDirectory_->valueAt(i));
        if (int64_t{c->localHeaderOffset} + kLocalRecordSize > dataEnd) failArchive();
        seekTo(source_.get(), c->localHeaderOffset);
        lang::DPtr<DZipFileHeader> h(new DZipFileHeader);
        h->headerPosition = in->getPosition();
        h->signature = in->readIntLE();
        if (h->signature != kLocalSignature) failArchive();
        h->versionNeeded = in->readUnsignedShortLE();
        h->flags = in->readUnsignedShortLE();
        h->method = in->readUnsignedShortLE();
        h->modificationTime = in->readUnsignedShortLE();
        h->modificationDate = in->readUnsignedShortLE();
        h->crc32 = in->readIntLE();
        h->compressedSize = static_cast<uint32_t>(in->readUnsignedIntLE());
        h->uncompressedSize = static_cast<uint32_t>(in->readUnsignedIntLE());
        h->nameLength = in->readUnsignedShortLE();
        h->extraLength = in->readUnsignedShortLE();
        if (h->headerPosition + kLocalRecordSize + h->nameLength + h->extraLength > dataEnd) failArchive();
        // find normalises the requested name with the same arguments, so both sides must change
        // together or lookups miss.
        h->fileName = normaliseEntryName(readText(in, h->nameLength), false);
        h->extraField = readExtra(in, h->extraLength);
        // The stream now stands just past the name and extra field. This has to be noted before
        // the descriptor branch moves it.
        h->dataOffset = in->getPosition();
        if (h->flags & 8) {
            // Sizes and CRC follow the data, after an optional signature.
            if (h->dataOffset + c->compressedSize + 12 > dataEnd) failArchive();
            // The local header need not hold the size when this flag is set, so the central
            // record's compressedSize locates the end of the data.
            seekTo(source_.get(), h->dataOffset + c->compressedSize);
            uint32_t first = static_cast<uint32_t>(in->readUnsignedIntLE());
            if (first == kDescriptorSignature) first = static_cast<uint32_t>(in->readUnsignedIntLE());
            h->crc32 = static_cast<int32_t>(first);
            h->compressedSize = static_cast<uint32_t>(in->readUnsignedIntLE());
            h->uncompressedSize = static_cast<uint32_t>(in->readUnsignedIntLE());
        }
        if (h->dataOffset + h->compressedSize > dataEnd) failArchive();
        entries->put(lang::DObjectPtr(h->fileName), lang::DObjectPtr(h));
    }
    // Assigned only after every header has passed, so an exception midway leaves the previous
    // table in place.
    entries_ = entries;
}

// The three steps must run in this order, as each uses what the one before stored. data_ wraps the
// same stream as source_, so a seek on source_ also moves the reads made through data_.
void DZipArchive::openArchive(const DInputStreamPtr& source, const DStringPtr&) {
    if (!source) lang::throwNullPointerException();
    source_ = source;
    data_ = new DDataInputStream(source);
    findEndOfCentralDirectory();
    readCentralDirectory();
    readLocalHeaders();
}

// The returned pointer is borrowed from the table. It is null for an unknown name or when no table
// has been built, while a null name raises.
DZipArchive::DZipFileHeader* DZipArchive::find(const DStringPtr& name) const {
    if (!name) lang::throwNullPointerException();
    if (!entries_) return nullptr;
    return static_cast<DZipFileHeader*>(entries_->get(lang::DObjectPtr(normaliseEntryName(name, false))));
}

bool DZipArchive::contains(const DStringPtr& name) { return find(name) != nullptr; }

int32_t DZipArchive::getEntrySize(const DStringPtr& name) {
    DZipFileHeader* h = find(name);
    return h ? static_cast<int32_t>(h->uncompressedSize) : -1;
}

// Gives the normalised keys in the table's own order, or null when no table has been built.
lang::DStringArrayPtr DZipArchive::getEntryNames() {
    if (!entries_) return nullptr;
    lang::DStringArrayPtr names(new lang::DStringArray(entries_->size()));
    for (int i = 0; i < entries_->size(); ++i)
        names->setElementAt(i, static_cast<lang::DString*>(entries_->keyAt(i)));
    return names;
}

// Extracts the whole entry into memory and verifies it before handing out a stream, so damaged
// data raises here and not during later reads. It moves the archive's shared position, hence the
// fresh seek on each call.
DInputStreamPtr DZipArchive::getEntryStream(const DStringPtr& name) {
    DZipFileHeader* found = find(name);
    if (!found) failArchive();
    // Holds a reference of its own, since find returns only a borrowed pointer.
    lang::DPtr<DZipFileHeader> h(found);
    if (h->method != 0 && h->method != 8) failArchive();
    int64_t size = h->uncompressedSize;
    // A stored entry is read by filling the output array, so unequal sizes would read too much or
    // too little.
    if (h->method == 0 && size != h->compressedSize) failArchive();
    // Rejects impossible sizes before the output is allocated: 10 compressed bytes allow at most
    // 10320, so a claim of 20000 fails.
    if (h->method == 8 && size > int64_t{h->compressedSize} * kDeflateMaxRatio) failArchive();
    DbyteArrayPtr out = entryBuffer(size);
    seekTo(source_.get(), h->dataOffset);

    if (h->method == 0) {
        data_->readFully(out);
    } else if (size > 0 || h->compressedSize > 0) {
        // An entry of 300 compressed bytes gets a 300-byte buffer; one of 10000 is fed as 4096,
        // 4096 and 1808.
        int chunk = h->compressedSize < kInflateChunk ? static_cast<int>(h->compressedSize) : kInflateChunk;
        DbyteArrayPtr input(new lang::DbyteArray(chunk));
        z_stream zs{};
        zs.zalloc = zipAlloc;
        zs.zfree = zipFree;
        // Negative window bits select raw deflate with no zlib header or trailer, which is how ZIP
        // stores it.
        if (inflateInit2(&zs, -15) != Z_OK) failArchive();
        uint32_t consumed = 0;
        int result = Z_OK;
        unsigned char spare = 0;
        // readFully can throw, and zlib's state must be released on that path too.
        try {
            for (;;) {
                if (zs.avail_in == 0 && consumed < h->compressedSize) {
                    uint32_t left = h->compressedSize - consumed;
                    int n = left < static_cast<uint32_t>(chunk) ? static_cast<int>(left) : chunk;
                    data_->readFully(input, 0, n);
                    consumed += static_cast<uint32_t>(n);
                    zs.next_in = reinterpret_cast<Bytef*>(input->data());
                    zs.avail_in = static_cast<uInt>(n);
                }
                // With the array full, one spare byte tells data longer than its header.
                int64_t room = size - static_cast<int64_t>(zs.total_out);
                // For a size of 100, once 100 bytes are out the next goes to spare; total_out
                // becomes 101 and the loop stops without writing past the array.
                zs.next_out = room > 0 ? reinterpret_cast<Bytef*>(out->data()) + zs.total_out : &spare;
                zs.avail_out = room > 0 ? static_cast<uInt>(room) : 1;
                result = inflate(&zs, Z_SYNC_FLUSH);
                if (result == Z_STREAM_END || static_cast<int64_t>(zs.total_out) > size) break;
                // Also ends the loop for truncated data: with no input left, inflate can make no
                // progress and returns an error code.
                if (result != Z_OK) break;
            }
        } catch (...) {
            inflateEnd(&zs);
            throw;
        }
        // Both conditions are needed: the stream may end short of the stated size, or reach it
        // without ending.
        bool whole = result == Z_STREAM_END && static_cast<int64_t>(zs.total_out) == size;
        inflateEnd(&zs);
        if (!whole) failArchive();
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    if (size > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(out->data()), static_cast<uInt>(size));
    // Both sides are cut to 32 bits because uLong may be wider and the header's field is signed.
    // An empty entry has to carry a CRC of 0.
    if (static_cast<uint32_t>(crc) != static_cast<uint32_t>(h->crc32)) failArchive();

    lang::DPtr<DByteArrayInputStream> stream(new DByteArrayInputStream(out));
    // The stream carries the name as the caller wrote it, not the normalised key.
    stream->setName(name);
    return DInputStreamPtr(stream);
}

}  // namespace qmt::io
