// 7z reading: the signature header points at the next header (plain, or itself packed in a
// folder), which lists pack streams, folders, their sub-streams and the files. A folder of one
// stored or LZMA coder is decoded, LZMA through the system's decompression API; a chain of
// single-stream coders (LZMA2, LZMA, BCJ, delta) through the xz library. An entry is read only
// from a folder that holds it alone: a solid folder lists its entries, but none of them opens.
// Every count, size and offset is checked against the bytes that hold it and the archive's size.
#include <lzma.h>
#include <zlib.h>

#include <cstring>
#include <new>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/io/archive.h"
#include "framework/ostrel/src/common/lang/number.h"

namespace qmt::io {

using lang::DbyteArrayPtr;
using lang::DStringPtr;

namespace {

constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// The positions of the packed streams and of the next header are counted from the end of these
// bytes, so this is added to each of them.
constexpr int kSignatureHeaderSize = 32;
// Bounds the loop in unpackHeader, since a packed header may unpack to another packed header.
constexpr int kMaxHeaderNesting = 4;
// Bounds a folder's outputs too, so that the 64-bit set boundOutputs has a bit for each of them.
constexpr uint64_t kMaxCoders = 32;
// Files, folders and streams of one archive; far above any real archive, low enough that
// their tables stay small.
constexpr uint64_t kMaxItems = 1 << 20;
// An unpacked header larger than this is not taken.
constexpr int64_t kMaxHeaderSize = 64 << 20;
// Ids that tag the sections of the header. kEnd closes a list of sections, at the top level as
// well as inside a streams description.
enum : uint8_t {
    kEnd = 0x00, kHeader = 0x01, kArchiveProperties = 0x02, kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04, kFilesInfo = 0x05, kPackInfo = 0x06, kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08, kSize = 0x09, kCrc = 0x0A, kFolder = 0x0B, kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D, kEmptyStream = 0x0E, kEmptyFile = 0x0F, kName = 0x11,
    kEncodedHeader = 0x17,
};

uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }
uint32_t crcOf(const uint8_t* p, size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        // zlib takes the length as a uInt, so a longer run goes through in steps of at most 2^30
        // bytes, each carrying on from the CRC so far.
        uInt step = n > (1u << 30) ? (1u << 30) : static_cast<uInt>(n);
        crc = crc32(crc, p, step);
        p += step;
        n -= step;
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace

// The directory's records have linkage: the archive's database, declared in the header,
// holds them.
namespace sevenzip {

// A kUnsupported folder does not stop the archive from opening. Its entries are listed, and
// decodeFolder refuses it when one of them is asked for.
enum class Method { kUnsupported, kCopy, kLzma, kFilterChain };

// One coder of a chain: its xz filter id and its properties as the archive stores them.
struct Coder {
    uint64_t filter;
    uint8_t props[5];
    uint8_t propsSize;
};

// A zero-filled array of plain records from the module's heap.
template <class T>
struct Table {
    // Owned by the table and freed in the destructor. Copying is deleted because two owners would
    // free the same block.
    T* items = nullptr;
    uint64_t count = 0;
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table() { zu::free(items); }
    // Replaces the records rather than growing them: the old ones are gone on return. count is set
    // last, so a failed allocation leaves an empty table behind.
    void resize(uint64_t n) {
        zu::free(items);
        items = nullptr;
        count = 0;
        if (n == 0) return;
        items = static_cast<T*>(zu::calloc(static_cast<size_t>(n), sizeof(T)));
        if (!items) failArchive();
        count = n;
    }
    // Has no bounds check: an index that comes from the archive must be compared with count first.
    T& operator[](uint64_t i) const { return items[i]; }
};

struct Folder {
    Method method;
    uint8_t props[5];
    // The chain from the folder's output back to the packed stream: the order xz's raw
    // decoder takes.
    Coder chain[LZMA_FILTERS_MAX];
    uint64_t chainLength;
    // Index into the list of pack sizes, counted over all folders before this one.
    uint64_t firstPackStream;
    uint64_t packStreams;
    int64_t packOffset;  // absolute
    int64_t packSize;
    int64_t unpackSize;
    bool crcDefined;
    uint32_t crc;
    // Sub-streams cut from this folder's output. getEntryStream reads from the folder when this is
    // 1.
    uint64_t unpackStreams;
    uint64_t outputs;
    uint64_t boundOutputs;  // bit i: output i feeds another coder
};

// The data of one file as a piece of a folder's output. Files with data take these records in
// order, one each.
struct Stream {
    uint64_t folder;
    int64_t size;
    bool crcDefined;
    uint32_t crc;
};

struct StreamsInfo {
    Table<Folder> folders;
    Table<Stream> streams;  // sub-streams of all folders, in folder order
};

}  // namespace sevenzip

namespace {

using sevenzip::Coder;
using sevenzip::Folder;
using sevenzip::Method;
using sevenzip::Stream;
using sevenzip::StreamsInfo;
using sevenzip::Table;

// Bounded reads over header bytes; running past them raises DIOException.
class Reader {
public:
    // The reader borrows the bytes: they must outlive it and the pointers that take hands out.
    Reader(const uint8_t* p, uint64_t n) : p_(p), n_(n) {}
    uint64_t left() const { return n_ - pos_; }
    uint8_t byte() {
        if (pos_ >= n_) failArchive();
        return p_[pos_++];
    }
    const uint8_t* take(uint64_t n) {
        // Compared with what is left instead of adding n to pos_, because a length near 2^64 would
        // wrap the sum and pass.
        if (n > left()) failArchive();
        const uint8_t* at = p_ + pos_;
        pos_ += n;
        return at;
    }
    uint32_t u32() { return le32(take(4)); }
    // The leading 1 bits of the first byte tell how many bytes follow, lowest first; the bits
    // after the first 0 are the top part of the value. 0x7F is 127 on its own. For 0x81 0x02 the
    // first round stores 2, the second finds the 0 bit, takes 0x81 & 0x3F = 1 as the top part and
    // returns 2 | 1 << 8 = 258. 0xFF is followed by eight whole bytes.
    uint64_t number() {
        uint8_t first = byte();
        uint8_t mask = 0x80;
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0) {
                uint64_t high = first & (mask - 1u);
                return value | high << (8 * i);
            }
            value |= static_cast<uint64_t>(byte()) << (8 * i);
            mask >>= 1;
        }
        return value;
    }
    // A count of items that take at least one byte each.
    uint64_t count() {
        uint64_t n = number();
        if (n > left() || n > kMaxItems) failArchive();
        return n;
    }
    // n bits, highest bit of each byte first.
    void bits(Table<uint8_t>& out, uint64_t n) {
        out.resize(n);
        uint8_t b = 0;
        for (uint64_t i = 0; i < n; ++i) {
            // A fresh byte is fetched every eight items. With n = 10 the bytes 0xA0 0x40 give 1 0
            // 1 0 0 0 0 0 and then 0 1; the six bits left over are dropped.
            if (i % 8 == 0) b = byte();
            out[i] = (b >> (7 - i % 8)) & 1;
        }
    }
    void expect(uint8_t id) {
        if (byte() != id) failArchive();
    }

private:
    const uint8_t* p_;
    uint64_t n_;
    // Stays at or below n_, since byte and take test before they advance; otherwise left() would
    // wrap to a huge number.
    uint64_t pos_ = 0;
};

// A first byte other than 0 says that all n items have a CRC; with 0 a bit for each item follows.
// CRCs are stored just for the defined items, so crcs[i] is meaningful only together with
// defined[i].
void readDigests(Reader& r, uint64_t n, Table<uint8_t>& defined, Table<uint32_t>& crcs) {
    if (r.byte()) {
        defined.resize(n);
        for (uint64_t i = 0; i < n; ++i) defined[i] = 1;
    } else {
        r.bits(defined, n);
    }
    crcs.resize(n);
    for (uint64_t i = 0; i < n; ++i)
        if (defined[i]) crcs[i] = r.u32();
}

// The xz filter of a coder id, or 0 when xz has none for it.
uint64_t xzFilterOf(const uint8_t* id, uint64_t idSize) {
    struct Row {
        uint8_t size, id[4];
        uint64_t filter;
    };
    static constexpr Row kRows[] = {
        {1, {0x21}, LZMA_FILTER_LZMA2},          {3, {3, 1, 1}, LZMA_FILTER_LZMA1},
        {4, {3, 3, 1, 3}, LZMA_FILTER_X86},      {4, {3, 3, 2, 5}, LZMA_FILTER_POWERPC},
        {4, {3, 3, 4, 1}, LZMA_FILTER_IA64},     {4, {3, 3, 5, 1}, LZMA_FILTER_ARM},
        {4, {3, 3, 7, 1}, LZMA_FILTER_ARMTHUMB}, {4, {3, 3, 8, 5}, LZMA_FILTER_SPARC},
        {1, {3}, LZMA_FILTER_DELTA},
    };
    // The sizes must match first: the id {3} is also the start of {3, 1, 1}. Equal sizes also keep
    // memcmp inside the four bytes of a row.
    for (const Row& row : kRows)
        if (row.size == idSize && std::memcmp(row.id, id, idSize) == 0) return row.filter;
    return 0;
}

// Reads the coders, then the bind pairs that link them, then the list of packed inputs, and
// settles how the folder can be decoded. A lone stored or LZMA coder is recognised in the coder
// loop. Other folders need coders that xz knows, with one input and one output each, linked in a
// single unbroken chain. Parsing runs to the end of the folder even when the method stays
// kUnsupported, because the next folder starts right behind it.
void readFolder(Reader& r, Folder& f) {
    uint64_t coders = r.number();
    if (coders == 0 || coders > kMaxCoders) failArchive();
    uint64_t totalIn = 0, totalOut = 0;
    f.method = Method::kUnsupported;
    bool chainable = coders <= LZMA_FILTERS_MAX;
    f.chainLength = 0;
    for (uint64_t c = 0; c < coders; ++c) {
        // The low four bits are the size of the id, 0x10 announces stream counts and 0x20
        // announces properties: 0x23 means a three-byte id with properties and one stream each
        // way.
        uint8_t flags = r.byte();
        if (flags & 0x80) failArchive();  // alternative methods: not written by any known writer
        const uint8_t* id = r.take(flags & 0x0F);
        uint64_t idSize = flags & 0x0F, in = 1, out = 1;
        if (flags & 0x10) {
            in = r.number();
            out = r.number();
            if (in > kMaxCoders || out > kMaxCoders) failArchive();
        }
        uint64_t propsSize = 0;
        const uint8_t* props = nullptr;
        if (flags & 0x20) {
            propsSize = r.number();
            props = r.take(propsSize);
        }
        totalIn += in;
        totalOut += out;
        uint64_t filter = xzFilterOf(id, idSize);
        // Once false, chainable stays false. While it is true, chain[c] is coder c, and the table
        // of links below relies on that numbering.
        if (in != 1 || out != 1 || filter == 0 || propsSize > sizeof(Coder::props)) chainable = false;
        if (chainable) {
            Coder& coder = f.chain[f.chainLength++];
            coder.filter = filter;
            coder.propsSize = static_cast<uint8_t>(propsSize);
            if (propsSize) std::memcpy(coder.props, props, propsSize);
        }
        if (coders == 1 && in == 1 && out == 1) {
            if (idSize == 1 && id[0] == 0x00) {
                f.method = Method::kCopy;
            } else if (idSize == 3 && id[0] == 3 && id[1] == 1 && id[2] == 1 && propsSize == 5) {
                f.method = Method::kLzma;
                std::memcpy(f.props, props, 5);
            }
        }
    }
    if (totalOut == 0 || totalOut > kMaxCoders) failArchive();
    // The folder's result is the one output that no bind pair feeds onwards.
    uint64_t boundOutputs = 0;
    // One output is the folder's result and the others feed a coder, so a folder with four outputs
    // has three pairs.
    uint64_t pairs = totalOut - 1;
    if (pairs > totalIn) failArchive();
    // With single-stream coders, stream i is coder i's: feeds[j] is the coder whose output
    // coder j reads, -1 for the packed stream.
    int64_t feeds[LZMA_FILTERS_MAX] = {-1, -1, -1, -1};
    for (uint64_t i = 0; i < pairs; ++i) {
        uint64_t in = r.number();
        uint64_t out = r.number();
        if (out >= totalOut) failArchive();
        boundOutputs |= uint64_t{1} << out;
        // A second source for the same input, or a coder that reads its own output, ends the hope
        // of a chain but not the parsing.
        if (chainable && in < coders && feeds[in] < 0 && in != out) feeds[in] = static_cast<int64_t>(out);
        else chainable = false;
    }
    if (chainable && f.method == Method::kUnsupported) {
        // xz takes the chain from the folder's output back to the packed stream.
        Coder ordered[LZMA_FILTERS_MAX];
        // Starts at the coder whose output is unbound; one exists, as there is one pair fewer than
        // outputs. Take LZMA as coder 0 and an x86 filter as coder 1, with the pair in = 1, out =
        // 0. boundOutputs is 1, so c stops at 1; feeds[1] leads to 0 and feeds[0] is -1. The order
        // becomes filter, then LZMA.
        int64_t c = 0;
        while (c < static_cast<int64_t>(coders) && (boundOutputs >> c & 1)) ++c;
        uint64_t n = 0;
        for (; c >= 0 && n < coders; c = feeds[c]) ordered[n++] = f.chain[c];
        // Both tests are needed to refuse rings. With three coders where 1 and 2 feed each other,
        // the walk from 0 ends after one step with n = 1, and the folder stays unsupported.
        if (n == coders && c < 0) {
            std::memcpy(f.chain, ordered, sizeof(Coder) * n);
            f.method = Method::kFilterChain;
        }
    }
    f.outputs = totalOut;
    f.boundOutputs = boundOutputs;
    // Inputs that no pair feeds are read from the archive itself. The test of pairs against
    // totalIn above keeps this from wrapping.
    f.packStreams = totalIn - pairs;
    if (f.packStreams == 0) failArchive();
    // Tells which input each packed stream feeds. It is read to get past it and then dropped: a
    // folder that can be decoded here has one packed stream.
    if (f.packStreams > 1)
        for (uint64_t i = 0; i < f.packStreams; ++i) r.number();
}

// Collects the sections first and places the folders afterwards, because a position needs both the
// pack sizes and the folders. The sub-stream section works on the folder table as it stands, so it
// must follow the unpack section. On return, info.streams holds the sub-streams in the order in
// which readFilesInfo assigns them to files.
void readStreamsInfo(Reader& r, StreamsInfo& info, int64_t archiveSize) {
    Table<int64_t> packSizes;
    uint64_t packPos = 0;
    bool haveSubStreams = false;
    Table<uint64_t> subCounts;
    for (uint8_t type = r.byte(); type != kEnd; type = r.byte()) {
        if (type == kPackInfo) {
            packPos = r.number();
            uint64_t n = r.count();
            packSizes.resize(n);
            for (uint8_t t = r.byte(); t != kEnd; t = r.byte()) {
                if (t == kSize) {
                    for (uint64_t i = 0; i < n; ++i) {
                        uint64_t size = r.number();
                        // With each size held to the archive's size and the number of sizes held
                        // to kMaxItems, the sums of pack sizes below stay within 64 bits.
                        if (size > static_cast<uint64_t>(archiveSize)) failArchive();
                        packSizes[i] = static_cast<int64_t>(size);
                    }
                } else if (t == kCrc) {
                    Table<uint8_t> defined;
                    Table<uint32_t> crcs;
                    // CRCs of the packed bytes are read to get past them and not kept; the checks
                    // are made on unpacked data.
                    readDigests(r, n, defined, crcs);
                } else {
                    failArchive();
                }
            }
        } else if (type == kUnpackInfo) {
            r.expect(kFolder);
            uint64_t n = r.count();
            if (r.byte() != 0) failArchive();  // folders kept in another stream
            info.folders.resize(n);
            uint64_t pack = 0;
            for (uint64_t i = 0; i < n; ++i) {
                readFolder(r, info.folders[i]);
                // A running sum: folders with 1, 2 and 1 packed streams start at 0, 1 and 3.
                info.folders[i].firstPackStream = pack;
                pack += info.folders[i].packStreams;
            }
            r.expect(kCodersUnpackSize);
            for (uint64_t i = 0; i < n; ++i) {
                Folder& f = info.folders[i];
                // -1 means not found yet, which leaves 0 free as a real size.
                f.unpackSize = -1;
                for (uint64_t o = 0; o < f.outputs; ++o) {
                    uint64_t size = r.number();
                    if (size > static_cast<uint64_t>(INT64_MAX)) failArchive();
                    // One size is stored for each output, and the unbound output's size is the
                    // folder's. With two outputs and boundOutputs = 1, the first size belongs to
                    // an intermediate result and the second one is taken.
                    if (!(f.boundOutputs >> o & 1) && f.unpackSize < 0) f.unpackSize = static_cast<int64_t>(size);
                }
                if (f.unpackSize < 0) failArchive();
                // The default when no count of sub-streams is given.
                f.unpackStreams = 1;
            }
            for (uint8_t t = r.byte(); t != kEnd; t = r.byte()) {
                if (t != kCrc) failArchive();
                Table<uint8_t> defined;
                Table<uint32_t> crcs;
                readDigests(r, n, defined, crcs);
                for (uint64_t i = 0; i < n; ++i) {
                    info.folders[i].crcDefined = defined[i];
                    info.folders[i].crc = crcs[i];
                }
            }
        } else if (type == kSubStreamsInfo) {
            haveSubStreams = true;
            uint64_t n = info.folders.count;
            uint8_t t = r.byte();
            if (t == kNumUnpackStream) {
                uint64_t total = 0;
                for (uint64_t i = 0; i < n; ++i) {
                    uint64_t k = r.number();
                    // Every stream past a folder's first takes at least one size byte.
                    if (k > r.left() + 1) failArchive();
                    info.folders[i].unpackStreams = k;
                    total += k;
                    if (total > r.left() + n || total > kMaxItems) failArchive();
                }
                t = r.byte();
            }
            uint64_t total = 0;
            for (uint64_t i = 0; i < n; ++i) total += info.folders[i].unpackStreams;
            info.streams.resize(total);
            uint64_t s = 0;
            for (uint64_t i = 0; i < n; ++i) {
                Folder& f = info.folders[i];
                int64_t sum = 0;
                for (uint64_t k = 0; k < f.unpackStreams; ++k, ++s) {
                    Stream& stream = info.streams[s];
                    stream.folder = i;
                    // The last size of a folder is not stored but is what remains. For an unpacked
                    // size of 100 and three streams, 30 and 50 are read and the last gets 20. The
                    // check against the remainder keeps it from going negative.
                    if (k + 1 < f.unpackStreams) {
                        if (t != kSize) failArchive();
                        uint64_t size = r.number();
                        if (size > static_cast<uint64_t>(f.unpackSize - sum)) failArchive();
                        stream.size = static_cast<int64_t>(size);
                        sum += stream.size;
                    } else {
                        stream.size = f.unpackSize - sum;
                    }
                    // A lone sub-stream is the whole output of its folder, so the folder's CRC
                    // serves for it and is not listed again in the CRC section.
                    if (f.unpackStreams == 1 && f.crcDefined) {
                        stream.crcDefined = true;
                        stream.crc = f.crc;
                    }
                }
            }
            if (t == kSize) t = r.byte();
            for (; t != kEnd; t = r.byte()) {
                if (t == kCrc) {
                    uint64_t unknown = 0;
                    for (uint64_t i = 0; i < total; ++i) unknown += !info.streams[i].crcDefined;
                    Table<uint8_t> defined;
                    Table<uint32_t> crcs;
                    readDigests(r, unknown, defined, crcs);
                    // i runs over all streams and u over the listed digests, which skip streams
                    // whose CRC is already known: if stream 0 has one from its folder, digest 0
                    // belongs to stream 1.
                    for (uint64_t i = 0, u = 0; i < total; ++i) {
                        if (info.streams[i].crcDefined) continue;
                        info.streams[i].crcDefined = defined[u];
                        info.streams[i].crc = crcs[u++];
                    }
                } else {
                    // Other sections carry their length and are stepped over.
                    r.take(r.number());
                }
            }
        } else {
            failArchive();
        }
    }

    // Where each folder's packed bytes lie.
    int64_t offset = kSignatureHeaderSize + static_cast<int64_t>(packPos > static_cast<uint64_t>(archiveSize) ? archiveSize + 1 : packPos);
    uint64_t stream = 0;
    // Packed streams lie back to back. With packPos 0 and pack sizes 10, 20 and 30, a folder whose
    // first packed stream is 1 starts at 32 + 10 = 42. The stream cursor is carried from folder to
    // folder, as firstPackStream only grows. A packPos beyond the archive entered the sum as
    // archiveSize + 1, so that it cannot overflow and still fails the range test.
    for (uint64_t i = 0; i < info.folders.count; ++i) {
        Folder& f = info.folders[i];
        if (f.firstPackStream + f.packStreams > packSizes.count) failArchive();
        for (; stream < f.firstPackStream; ++stream) offset += packSizes[stream];
        f.packOffset = offset;
        f.packSize = 0;
        for (uint64_t k = 0; k < f.packStreams; ++k) f.packSize += packSizes[f.firstPackStream + k];
        if (f.packOffset > archiveSize || f.packSize > archiveSize - f.packOffset) failArchive();
    }
    // Without a sub-stream section each folder holds one stream: its whole output, with its own
    // CRC.
    if (!haveSubStreams) {
        info.streams.resize(info.folders.count);
        for (uint64_t i = 0; i < info.folders.count; ++i) {
            const Folder& f = info.folders[i];
            info.streams[i] = Stream{i, f.unpackSize, f.crcDefined, f.crc};
        }
    }
}

// The LZMA stream as the decompression API takes it: properties, size, then the packed
// bytes of the folder.
struct LzmaFeed {
    DInputStream* source;
    uint8_t header[13];
    int headerSent;
    // Packed bytes of this folder not yet read; the limit keeps the feed from running on into the
    // next folder.
    int64_t packLeft;
    // Stands in for an exception: lzmaFeedRead sets it, and decodeFolder tests it after the device
    // is closed.
    bool failed;
};

// Runs inside the decompression device: nothing may be thrown through it.
int32_t lzmaFeedRead(K7qCompressionReadRequest* request, void* user) {
    auto* feed = static_cast<LzmaFeed*>(user);
    auto* out = static_cast<uint8_t*>(request->buffer);
    // The made-up header goes out first, then packed bytes. A first request for 20 bytes gets the
    // 13 header bytes and up to 7 from the source. A return below the requested length means that
    // the packed bytes ran out or the source failed.
    int32_t placed = 0;
    while (placed < request->length && feed->headerSent < 13) out[placed++] = feed->header[feed->headerSent++];
    int64_t want = request->length - placed;
    if (want > feed->packLeft) want = feed->packLeft;
    while (want > 0 && !feed->failed) {
        int32_t n = -1;
        try {
            n = feed->source->read(out + placed, static_cast<int32_t>(want));
        } catch (...) {
            feed->failed = true;
        }
        if (n <= 0) break;
        placed += n;
        want -= n;
        feed->packLeft -= n;
    }
    return placed;
}

}  // namespace

// Lives in memory from zu::calloc and is built there with placement new, so it must be taken down
// by calling the destructor and then zu::free, as closeArchive does, and not with delete.
struct D7zipArchive::Database {
    StreamsInfo streams;
    lang::DStringArrayPtr names;
    Table<int64_t> fileStream;  // stream index, -1 for none
    // 1 for an entry that has no stream and is not marked as an empty file. Such entries keep
    // their place in names but get no key in the index.
    Table<uint8_t> directory;
    int64_t archiveSize = 0;
};

namespace {

// xz takes its memory from the module's C layer too.
void* xzAlloc(void*, size_t count, size_t size) { return zu::calloc(count, size); }
void xzFree(void*, void* p) { zu::free(p); }
// lzma_properties_decode allocates the filter options through this, and decodeChain releases them
// with zu::free, so both must use the same heap.
const lzma_allocator kXzAllocator{xzAlloc, xzFree, nullptr};

// Runs a folder's chain through xz's raw decoder until `size` bytes are out.
bool decodeChain(DInputStream* source, const Folder& f, uint8_t* out, int64_t size) {
    // One place more than the longest chain, for the LZMA_VLI_UNKNOWN entry that ends the list for
    // xz.
    lzma_filter filters[LZMA_FILTERS_MAX + 1];
    uint64_t decoded = 0;
    bool ok = true;
    for (; decoded < f.chainLength && ok; ++decoded) {
        const Coder& c = f.chain[decoded];
        filters[decoded].id = c.filter;
        // Cleared before the call so that the cleanup loop finds a defined pointer for the entry
        // that failed as well: decoded counts that one too.
        filters[decoded].options = nullptr;
        ok = lzma_properties_decode(&filters[decoded], &kXzAllocator, c.props, c.propsSize) == LZMA_OK;
        if (!ok || (c.filter != LZMA_FILTER_LZMA1 && c.filter != LZMA_FILTER_LZMA2)) continue;
        auto* options = static_cast<lzma_options_lzma*>(filters[decoded].options);
        // The dictionary is allocated at once: never larger than the data it serves.
        const uint64_t needed = f.unpackSize < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : static_cast<uint64_t>(f.unpackSize);
        // A 64 MiB dictionary over a 1 MiB folder becomes 1 MiB, while a folder of 100 bytes still
        // gets LZMA_DICT_SIZE_MIN.
        if (options->dict_size > needed) options->dict_size = static_cast<uint32_t>(needed);
        // LZMA in 7z has no end mark: the filter behind it flushes only when told the size,
        // which every filter here keeps unchanged.
        if (c.filter == LZMA_FILTER_LZMA1) {
            filters[decoded].id = LZMA_FILTER_LZMA1EXT;
            options->ext_flags = 0;
            options->ext_size_low = static_cast<uint32_t>(f.unpackSize);
            options->ext_size_high = static_cast<uint32_t>(static_cast<uint64_t>(f.unpackSize) >> 32);
        }
    }
    filters[f.chainLength].id = LZMA_VLI_UNKNOWN;
    lzma_stream stream = LZMA_STREAM_INIT;
    stream.allocator = &kXzAllocator;
    if (ok) ok = lzma_raw_decoder(&stream, filters) == LZMA_OK;
    uint8_t input[16384];
    int64_t packLeft = f.packSize;
    stream.next_out = out;
    while (ok && static_cast<int64_t>(stream.total_out) < size) {
        // Refilled once xz has used up the buffer; refilling earlier would overwrite input that it
        // has not consumed.
        if (stream.avail_in == 0 && packLeft > 0) {
            const int64_t want = packLeft < int64_t{sizeof input} ? packLeft : int64_t{sizeof input};
            int32_t n = -1;
            try {
                n = source->read(input, static_cast<int32_t>(want));
            } catch (...) {
                ok = false;  // the decoder's memory goes below; the caller reports the archive
            }
            // An early end is not judged here: the comparison of total_out with size after the
            // loop decides.
            if (n <= 0) break;
            packLeft -= n;
            stream.next_in = input;
            stream.avail_in = static_cast<size_t>(n);
        }
        const int64_t left = size - static_cast<int64_t>(stream.total_out);
        // next_out moves on by itself, but avail_out is set anew each round to the bytes still
        // wanted, so xz cannot write past the end of out.
        stream.avail_out = static_cast<size_t>(left > (1 << 30) ? (1 << 30) : left);
        // LZMA_FINISH tells xz that no more input will come, which lets the filters release bytes
        // they hold back. Once true it stays true, as xz expects of that action.
        const bool last = stream.avail_in == 0 && packLeft == 0;
        const uint64_t before = stream.total_out;
        const lzma_ret ret = lzma_code(&stream, last ? LZMA_FINISH : LZMA_RUN);
        if (ret == LZMA_STREAM_END) break;
        if (ret != LZMA_OK) ok = false;
        if (last && stream.total_out == before) break;  // the packed bytes ended early
    }
    ok = ok && static_cast<int64_t>(stream.total_out) == size;
    lzma_end(&stream);
    for (uint64_t i = 0; i < decoded; ++i) zu::free(filters[i].options);
    return ok;
}

// The first `size` bytes of a folder's output into out; DIOException for anything else.
void decodeFolder(DInputStream* source, const Folder& f, uint8_t* out, int64_t size) {
    // A size below the folder's is accepted: decoding then stops as soon as that many bytes are
    // out.
    if (size > f.unpackSize) failArchive();
    seekTo(source, f.packOffset);
    if (f.method == Method::kCopy) {
        // Stored data is its own output, so the packed stream must hold at least size bytes;
        // reading further would take bytes of whatever follows.
        if (size > f.packSize) failArchive();
        for (int64_t done = 0; done < size;) {
            // read takes its length as an int32_t and may return less than asked, hence the cap on
            // the step and the loop.
            int64_t step = size - done > (1 << 30) ? (1 << 30) : size - done;
            int32_t n = source->read(out + done, static_cast<int32_t>(step));
            if (n <= 0) failArchive();
            done += n;
        }
        return;
    }
    if (f.method == Method::kFilterChain) {
        if (!decodeChain(source, f, out, size)) failArchive();
        return;
    }
    if (f.method != Method::kLzma) failArchive();
    // The device reads through a pointer to this local, so the handle must be closed before the
    // function returns.
    LzmaFeed feed{source, {}, 0, f.packSize, false};
    feed.header[0] = f.props[0];
    // A dictionary larger than the data is never used beyond the data's size.
    uint32_t dictionary = le32(f.props + 1);
    uint64_t needed = static_cast<uint64_t>(size) < 4096 ? 4096 : static_cast<uint64_t>(size);
    if (dictionary > needed) dictionary = static_cast<uint32_t>(needed);
    // Both numbers are stored lowest byte first: a dictionary of 65536 fills header[1] to
    // header[4] with 00 00 01 00, and the size takes the eight bytes after them.
    for (int i = 0; i < 4; ++i) feed.header[1 + i] = static_cast<uint8_t>(dictionary >> (8 * i));
    for (int i = 0; i < 8; ++i) feed.header[5 + i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
    int32_t handle = zu::api::k7qCompressionDecompInit(K7Q_COMPRESSION_LZMA, lzmaFeedRead, &feed);
    if (handle == 0) failArchive();
    int64_t done = 0;
    bool ok = true;
    while (done < size) {
        int64_t step = size - done > (1 << 30) ? (1 << 30) : size - done;
        uint32_t length = static_cast<uint32_t>(step);
        // length goes in as the room available and comes back as the bytes produced. A round that
        // produces nothing counts as a failure, since the loop would otherwise not end.
        if (zu::api::k7qCompressionDecompRead(handle, out + done, &length) != 0 || length == 0) {
            ok = false;
            break;
        }
        done += length;
    }
    // Failures are noted in ok and raised after this call; raising inside the loop would leave the
    // handle open.
    zu::api::k7qCompressionDecompFinal(handle);
    if (!ok || feed.failed || done != size) failArchive();
}

// The next header's bytes, unpacked when they are packed; DIOException when they fail
// their CRC or are malformed.
DbyteArrayPtr unpackHeader(DInputStream* source, DbyteArrayPtr header, int64_t archiveSize) {
    // The first byte tells a packed header from a plain one. Each round reads the description
    // behind that byte, decodes its single folder and examines the result in the same way.
    for (int depth = 0; header->length() > 0 && header->data()[0] == static_cast<signed char>(kEncodedHeader);
         ++depth) {
        // Four packed layers are unpacked, at depths 0 to 3; a fifth is refused.
        if (depth == kMaxHeaderNesting) failArchive();
        Reader r(reinterpret_cast<const uint8_t*>(header->data()) + 1, static_cast<uint64_t>(header->length() - 1));
        StreamsInfo info;
        readStreamsInfo(r, info, archiveSize);
        if (info.folders.count != 1) failArchive();
        const Folder& f = info.folders[0];
        // Tested before the buffer is taken, so a false size costs no memory.
        if (f.unpackSize > kMaxHeaderSize) failArchive();
        DbyteArrayPtr unpacked = entryBuffer(f.unpackSize);
        decodeFolder(source, f, reinterpret_cast<uint8_t*>(unpacked->data()), f.unpackSize);
        if (f.crcDefined && crcOf(reinterpret_cast<const uint8_t*>(unpacked->data()), static_cast<size_t>(f.unpackSize)) != f.crc)
            failArchive();
        header = unpacked;
    }
    return header;
}

// Files are matched with data by order alone, so the main streams section must have been read into
// db.streams before this runs.
void readFilesInfo(Reader& r, D7zipArchive::Database& db) {
    uint64_t files = r.count();
    Table<uint8_t> emptyStream, emptyFile;
    uint64_t empties = 0;
    db.names = new lang::DStringArray(static_cast<int>(files));
    for (uint8_t type = r.byte(); type != kEnd; type = r.byte()) {
        uint64_t size = r.number();
        // Each property gets a reader limited to its own bytes: it cannot run into the next one,
        // and a type not handled below is passed over whole.
        Reader p(r.take(size), size);
        if (type == kEmptyStream) {
            p.bits(emptyStream, files);
            empties = 0;
            for (uint64_t i = 0; i < files; ++i) empties += emptyStream[i];
        } else if (type == kEmptyFile) {
            // Holds one bit for each entry without a stream, not for each file, so its length is
            // known only after kEmptyStream has been read.
            p.bits(emptyFile, empties);
        } else if (type == kName) {
            if (p.byte() != 0) failArchive();  // names kept in another stream
            for (uint64_t i = 0; i < files; ++i) {
                // Taking 0 bytes yields the current address without moving, so the name can be
                // measured first and copied from here afterwards.
                const uint8_t* start = p.take(0);
                uint64_t units = 0;
                // Names are 16-bit units, low byte first, each ended by a zero unit: 41 00 62 00
                // 00 00 counts 2 units for "Ab".
                for (const uint8_t* u = p.take(2); u[0] | u[1]; u = p.take(2)) ++units;
                if (units > 0x7FFFFFF0) failArchive();
                // An empty name still asks for one unit, so that a null result can mean only a
                // failed allocation.
                auto* text = static_cast<char16_t*>(zu::malloc(sizeof(char16_t) * (units ? units : 1)));
                if (!text) failArchive();
                for (uint64_t u = 0; u < units; ++u)
                    text[u] = static_cast<char16_t>(start[2 * u] | start[2 * u + 1] << 8);
                DStringPtr s;
                try {
                    s = lang::DString::fromUnits(text, static_cast<int>(units));
                } catch (...) {
                    zu::free(text);
                    throw;
                }
                zu::free(text);
                db.names->setElementAt(static_cast<int>(i), s.raw());
            }
        }
    }
    db.fileStream.resize(files);
    db.directory.resize(files);
    // Two cursors run beside i. Take four files with emptyStream 0 1 1 0 and emptyFile 0 1:
    // fileStream becomes 0, -1, -1, 1, the second entry is a directory and the third an empty
    // file.
    uint64_t stream = 0, empty = 0;
    for (uint64_t i = 0; i < files; ++i) {
        bool hasStream = !emptyStream.count || !emptyStream[i];
        if (!hasStream) {
            db.fileStream[i] = -1;
            // Without a kEmptyFile property, entries that have no stream all count as directories.
            db.directory[i] = !(emptyFile.count > empty && emptyFile[empty]);
            ++empty;
            continue;
        }
        if (stream >= db.streams.streams.count) failArchive();
        db.fileStream[i] = static_cast<int64_t>(stream++);
    }
    // A file without a name record would leave a null element, which the index loop in openArchive
    // would pass on to normaliseEntryName.
    for (uint64_t i = 0; i < files; ++i)
        if (!db.names->elementAt(static_cast<int>(i))) db.names->setElementAt(static_cast<int>(i), DStringPtr(u"").raw());
}

}  // namespace

D7zipArchive::D7zipArchive() = default;
D7zipArchive::~D7zipArchive() { closeArchive(); }

void D7zipArchive::closeArchive() {
    if (db_) {
        db_->~Database();
        zu::free(db_);
    }
    // Cleared because a failed openArchive closes the archive and the destructor then does so
    // again.
    db_ = nullptr;
    index_ = nullptr;
    source_ = nullptr;
}

// Checks the signature header, fetches and unpacks the header it points at, fills the database
// section by section and indexes the names last. A failure on the way closes the archive before it
// is raised, so the object ends up open or empty. The source is kept, since entries are decoded
// from it on demand.
void D7zipArchive::openArchive(const DInputStreamPtr& source, const DStringPtr&) {
    if (!source) lang::throwNullPointerException();
    closeArchive();
    source_ = source;
    try {
        DInputStream* in = source.get();
        in->reset();
        // After the reset the available count is taken as the size of the whole archive, and
        // offsets are checked against it, so a source must report its full length here.
        int64_t size = in->available();
        uint8_t start[kSignatureHeaderSize];
        for (int got = 0; got < kSignatureHeaderSize;) {
            int32_t n = in->read(start + got, kSignatureHeaderSize - got);
            if (n <= 0) failArchive();
            got += n;
        }
        if (std::memcmp(start, kSignature, 6) != 0 || start[6] != 0) failArchive();
        // This CRC covers the 20 bytes that give the next header's offset, size and CRC, so it is
        // tested before they are used.
        if (crcOf(start + 12, 20) != le32(start + 8)) failArchive();
        uint64_t nextOffset = le64(start + 12), nextSize = le64(start + 20);
        uint32_t nextCrc = le32(start + 28);
        if (nextOffset > static_cast<uint64_t>(size) || nextSize > static_cast<uint64_t>(size) - kSignatureHeaderSize - nextOffset ||
            nextSize == 0 || size < kSignatureHeaderSize)
            failArchive();
        DbyteArrayPtr header = entryBuffer(static_cast<int64_t>(nextSize));
        seekTo(in, kSignatureHeaderSize + static_cast<int64_t>(nextOffset));
        DDataInputStreamPtr(new DDataInputStream(source))->readFully(header);
        if (crcOf(reinterpret_cast<const uint8_t*>(header->data()), static_cast<size_t>(nextSize)) != nextCrc)
            failArchive();
        header = unpackHeader(in, header, size);

        void* memory = zu::calloc(1, sizeof(Database));
        if (!memory) failArchive();
        db_ = new (memory) Database;
        db_->archiveSize = size;
        Reader r(reinterpret_cast<const uint8_t*>(header->data()), static_cast<uint64_t>(header->length()));
        r.expect(kHeader);
        for (uint8_t type = r.byte(); type != kEnd; type = r.byte()) {
            if (type == kArchiveProperties) {
                for (uint8_t t = r.byte(); t != 0; t = r.byte()) r.take(r.number());
            } else if (type == kAdditionalStreamsInfo) {
                // Parsed for its length alone: the section has no total size that would allow a
                // jump over it.
                StreamsInfo ignored;
                readStreamsInfo(r, ignored, size);
            } else if (type == kMainStreamsInfo) {
                readStreamsInfo(r, db_->streams, size);
            } else if (type == kFilesInfo) {
                readFilesInfo(r, *db_);
            } else {
                failArchive();
            }
        }
        index_ = new util::DHashtable(11, 75);
        if (db_->names) {
            for (int i = 0; i < db_->names->length(); ++i) {
                // Directories get no key, so contains answers false for them and getEntrySize -1,
                // although getEntryNames lists them.
                if (db_->directory[static_cast<uint64_t>(i)]) continue;
                DStringPtr key = normaliseEntryName(DStringPtr(db_->names->elementAt(i)), true);
                if (!index_->containsKey(lang::DObjectPtr(key)))
                    index_->put(lang::DObjectPtr(key), lang::DObjectPtr(new lang::DInteger(i)));
            }
        }
    } catch (const std::bad_alloc&) {
        closeArchive();
        failArchive();
    } catch (...) {
        closeArchive();
        throw;
    }
}

int32_t D7zipArchive::find(const DStringPtr& name) const {
    if (!name) lang::throwNullPointerException();
    if (!index_) return -1;
    // The name is folded as the keys were, so "/img\a.png" finds the entry stored as "img/a.png".
    auto* found = static_cast<lang::DInteger*>(index_->get(lang::DObjectPtr(normaliseEntryName(name, true))));
    return found ? found->intValue() : -1;
}

bool D7zipArchive::contains(const DStringPtr& name) { return find(name) >= 0; }

int32_t D7zipArchive::getEntrySize(const DStringPtr& name) {
    int32_t i = find(name);
    if (i < 0) return -1;
    int64_t s = db_->fileStream[static_cast<uint64_t>(i)];
    // An indexed file without a stream is an empty file, so its size is 0 and not the -1 of an
    // absent name.
    int64_t size = s < 0 ? 0 : db_->streams.streams[static_cast<uint64_t>(s)].size;
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
}

lang::DStringArrayPtr D7zipArchive::getEntryNames() {
    if (!db_ || !db_->names || db_->names->length() == 0) return nullptr;
    // A fresh array, so that a caller who changes its elements leaves the database alone. The
    // names are as stored, not folded like the index keys.
    lang::DStringArrayPtr names(new lang::DStringArray(db_->names->length()));
    for (int i = 0; i < names->length(); ++i) names->setElementAt(i, db_->names->elementAt(i));
    return names;
}

DInputStreamPtr D7zipArchive::getEntryStream(const DStringPtr& name) {
    int32_t i = find(name);
    if (i < 0) failArchive();
    int64_t s = db_->fileStream[static_cast<uint64_t>(i)];
    DbyteArrayPtr out;
    if (s < 0) {
        out = entryBuffer(0);
    } else {
        const Stream& stream = db_->streams.streams[static_cast<uint64_t>(s)];
        out = entryBuffer(stream.size);
        if (stream.size > 0) {
            if (stream.folder >= db_->streams.folders.count) failArchive();
            const Folder& f = db_->streams.folders[stream.folder];
            // An entry is its folder's only stream: solid folders are not read.
            if (f.unpackStreams != 1) failArchive();
            if (f.method == Method::kCopy && stream.size > f.packSize) failArchive();
            auto* bytes = reinterpret_cast<uint8_t*>(out->data());
            // Moves the shared source to the folder, so two entries of one archive must not be
            // read at the same time.
            decodeFolder(source_.get(), f, bytes, stream.size);
            // An entry whose archive stores no CRC is handed out on its decoded size alone.
            if (stream.crcDefined && crcOf(bytes, static_cast<size_t>(stream.size)) != stream.crc) failArchive();
        }
    }
    return DInputStreamPtr(new D7zipInputStream(out, DArchivePtr(this), name));
}

}  // namespace qmt::io
