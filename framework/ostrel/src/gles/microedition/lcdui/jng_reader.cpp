/*
 * Decodes a JNG picture held in memory, row by row, joining JPEG colour with optional alpha that
 * is either zlib data with PNG row filters or a second JPEG. The calls go in order: jngCreate
 * checks the signature, jngReadHeader sorts the chunks into lists, the setters choose the output,
 * jngStart opens the decoders, jngReadRow delivers the rows, and jngFinish or jngDestroy lets go.
 * All state hangs on the context. Chunk records point into the caller's bytes, which must
 * therefore outlive it. Failure comes back as false, null or 0, usually after a call to the report
 * callback.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/jng_reader.h"

#include <cstring>
#include <new>

#include <zlib.h>

#include "framework/ostrel/src/gles/microedition/lcdui/jpeg_source.h"

namespace qmt::microedition::lcdui {

namespace {

constexpr uint8_t kSignature[8] = {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr uint32_t chunkType(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}
constexpr uint32_t kJHDR = chunkType("JHDR"), kIDAT = chunkType("IDAT"), kJDAA = chunkType("JDAA"),
                   kJDAT = chunkType("JDAT"), kJSEP = chunkType("JSEP"), kIEND = chunkType("IEND");
constexpr size_t kJhdrSize = 16;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

// The context's records have linkage: the context, declared in the header, holds them.
namespace jng {

struct Chunk {
    const uint8_t* at;  // the length field
    // Of the data alone: the chunk takes 12 bytes more, for length, type and CRC.
    uint32_t length;
    uint32_t type;
    int32_t index;
};

// A growable array in the creator's memory.
template <class T>
struct List {
    // Null with a capacity of 0 is a valid empty list, so a zeroed context has its lists ready.
    T* items;
    int count;
    int capacity;
};

// Must stay at one address from opening to closing, because libjpeg's struct keeps pointers to the
// error and source records beside it.
struct JpegDecoder {
    jpeg_decompress_struct info;
    JpegQuietError error;
    JpegSpanSource source;
    bool open;
};

// Stays where it was allocated, since zlib's inner state points back at z.
struct ZlibDecoder {
    z_stream z;
    const List<JpegSpan>* chain;
    int next;  // the chunk after the one being inflated
    // Filter byte first, then rowBytes of data. After each row it trades places with previous.
    uint8_t* current;
    uint8_t* previous;
    size_t rowBytes;
    int depth;
};

// Belongs to the context from a successful jngStart to jngFinish. At most one alpha decoder is
// set; both are null for a picture without alpha.
struct DecodeState {
    JpegDecoder* alphaJpeg;
    ZlibDecoder* alphaZlib;
    JpegDecoder* colour;
    uint8_t* alphaRow;
    uint8_t* colourRow;
    uint32_t rowsDelivered;
};

}  // namespace jng

namespace {

using jng::Chunk;
using jng::DecodeState;
using jng::JpegDecoder;
using jng::List;
using jng::ZlibDecoder;

}  // namespace

struct JngContext {
    JngAllocate allocate;
    JngFree free;
    JngReport report;
    void* user;
    uint32_t flags;
    const uint8_t* base;
    size_t size;
    size_t position;
    int32_t chunkCount;
    List<Chunk> chunks;
    bool headerRead;
    const uint8_t* jhdr;  // its 16 data bytes
    List<JpegSpan> alphaChunks;
    List<JpegSpan> colourChunks;
    List<JpegSpan> colourChunks12;
    int streamSelected;
    bool alphaFirst;
    int alphaDepth;
    int sampleDepth;
    int outputType;
    double gamma;
    DecodeState* decodeState;
};

namespace {

void report(JngContext* c, int code, uint32_t value1 = 0, int32_t value2 = -1, const char* text = "error") {
    if (c->report) c->report(c, code, value1, value2, text);
}
void reportChunk(JngContext* c, int code, const Chunk& k) { report(c, code, k.type, k.index, "chunk error"); }

void* allocate(JngContext* c, size_t size) {
    void* p = c->allocate(size);
    if (!p) report(c, kJngNoMemory, 0, -1, "not enough mem");
    return p;
}

void release(JngContext* c, void* block) {
    if (block) c->free(block);
}

// Starts at 8 items and doubles. The old block is released only after the copy, and when memory
// runs out the list is left as it was. Items move by memcpy, so T must be trivially copyable.
template <class T>
bool append(JngContext* c, List<T>* list, const T& item) {
    if (list->count == list->capacity) {
        const int capacity = list->capacity ? list->capacity * 2 : 8;
        auto* items = static_cast<T*>(allocate(c, sizeof(T) * size_t(capacity)));
        if (!items) return false;
        if (list->count) std::memcpy(items, list->items, sizeof(T) * size_t(list->count));
        release(c, list->items);
        list->items = items;
        list->capacity = capacity;
    }
    list->items[list->count++] = item;
    return true;
}

template <class T>
void clear(JngContext* c, List<T>* list) {
    release(c, list->items);
    *list = List<T>{};
}

void clearChunkLists(JngContext* c) {
    clear(c, &c->chunks);
    clear(c, &c->alphaChunks);
    clear(c, &c->colourChunks);
    clear(c, &c->colourChunks12);
}

JpegSpan spanOf(const Chunk& k) { return JpegSpan{k.at + 8, k.length}; }

// Alpha counts as present when alpha chunks were found, whatever the colour type in the header
// says.
bool hasAlpha(const JngContext* c) { return c->alphaChunks.count > 0; }
// Like the header readers below, valid only once jhdr is set. 0 stands for zlib alpha and 8 for
// JPEG alpha.
int alphaMethod(const JngContext* c) { return c->jhdr[13]; }
uint32_t width(const JngContext* c) { return be32(c->jhdr); }
uint32_t height(const JngContext* c) { return be32(c->jhdr + 4); }
// The depth the alpha decoder delivers: JDAA alpha is always 8-bit samples.
int sourceAlphaDepth(const JngContext* c) { return alphaMethod(c) == 0 ? c->jhdr[12] : 8; }

// Fills k and moves on by 12 bytes more than the data, so a header chunk with 16 data bytes takes
// 28. Running out of data is reported and gives false, so a file that stops before IEND is not
// taken for a complete one.
bool readChunk(JngContext* c, Chunk* k) {
    if (c->size - c->position < 8) {
        report(c, kJngNoChunkHeader);
        return false;
    }
    k->at = c->base + c->position;
    k->length = be32(k->at);
    k->type = be32(k->at + 4);
    k->index = c->chunkCount;
    c->position += 8;
    // Compared against what is left, so that no length can carry the position round.
    if (uint64_t(k->length) + 4 > c->size - c->position) {
        reportChunk(c, kJngChunkPastEnd, *k);
        return false;
    }
    c->position += size_t(k->length) + 4;
    ++c->chunkCount;
    // Bit 5 of the first type byte, the lower-case bit, marks an ancillary chunk: J is 0x4A and so
    // counts as critical.
    const bool critical = ((k->type >> 24) & 0x20) == 0;
    if (c->flags & (critical ? kJngCheckCriticalCrc : kJngCheckAncillaryCrc)) {
        const uint32_t stored = be32(k->at + 8 + k->length);
        if (uint32_t(crc32(0, k->at + 4, uInt(k->length) + 4)) != stored) {
            reportChunk(c, kJngBadCrc, *k);
            return false;
        }
    }
    return true;
}

// ---- JPEG decoders over chunk chains

void closeJpeg(JngContext* c, JpegDecoder*& d) {
    if (!d) return;
    if (d->open) jpeg_destroy_decompress(&d->info);
    release(c, d);
    // The reference clears the caller's own pointer, so a later read fails at once and a second
    // close does nothing.
    d = nullptr;
}

struct JpegRequest {
    int space;
    int components;
    double gamma;
    int sizeCode;
};

// Opened and started, or null with the failure reported.
JpegDecoder* openJpeg(JngContext* c, const List<JpegSpan>& chain, const JpegRequest& request) {
    auto* d = static_cast<JpegDecoder*>(allocate(c, sizeof(JpegDecoder)));
    if (!d) return nullptr;
    std::memset(d, 0, sizeof *d);
    // Volatile because it changes between setjmp and a longjmp back here, after which a plain
    // local would have no certain value. It tells a failure in the header from one in the start.
    volatile int failCode = kJngBadJpegHeader;
    jpegUseQuietErrors(&d->info, &d->error);
    // libjpeg errors land here. The jump is armed before creation, as creation can itself fail.
    if (setjmp(d->error.jump)) {
        closeJpeg(c, d);
        report(c, failCode);
        return nullptr;
    }
    // Destroying is safe from the first step of creation on.
    d->open = true;
    jpeg_create_decompress(&d->info);
    jpegUseSpans(&d->info, &d->source, chain.items, chain.count);
    jpegLimitMemory(&d->info);
    jpeg_read_header(&d->info, TRUE);
    // jpeg_read_header fills in default output settings, so these must be set after it and before
    // jpeg_start_decompress.
    d->info.out_color_space = static_cast<J_COLOR_SPACE>(request.space);
    d->info.scale_num = 1;
    d->info.scale_denom = 1;
    d->info.output_gamma = request.gamma;
    // Alpha and colour must both match the size in the JNG header, because the row buffers are
    // sized from it.
    if (d->info.image_width != width(c) || d->info.image_height != height(c)) {
        closeJpeg(c, d);
        report(c, request.sizeCode);
        return nullptr;
    }
    failCode = kJngJpegStart;
    // The row buffers are sized from the width and the requested components, so a decoder that
    // would write rows of another size is refused.
    if (!jpeg_start_decompress(&d->info) || d->info.output_components != request.components ||
        d->info.output_width != width(c)) {
        closeJpeg(c, d);
        report(c, kJngJpegStart);
        return nullptr;
    }
    return d;
}

bool readJpegRow(JngContext* c, JpegDecoder*& d, uint8_t* row) {
    if (!d) return false;
    // Armed anew for each row: the jump set in openJpeg is dead once that function has returned.
    if (setjmp(d->error.jump)) {
        closeJpeg(c, d);
        report(c, kJngJpegStart);
        return false;
    }
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&d->info, rows, 1) != 1) {
        report(c, kJngJpegStart);
        return false;
    }
    return true;
}

// ---- zlib alpha

void* zlibAllocate(void* opaque, uInt items, uInt size) {
    auto* c = static_cast<JngContext*>(opaque);
    if (size && items > SIZE_MAX / size) return nullptr;
    return c->allocate(size_t(items) * size);
}
void zlibFree(void* opaque, void* block) { release(static_cast<JngContext*>(opaque), block); }

void closeZlib(JngContext* c, ZlibDecoder*& d) {
    if (!d) return;
    inflateEnd(&d->z);
    release(c, d->current);
    release(c, d->previous);
    release(c, d);
    d = nullptr;
}

bool validZlibDepth(int depth) { return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; }

ZlibDecoder* openZlib(JngContext* c) {
    const int depth = c->jhdr[12];
    if (!validZlibDepth(depth)) {
        report(c, kJngUnsupported);
        return nullptr;
    }
    const uint64_t w = width(c);
    // Narrow samples are packed and the last byte padded: width 10 at depth 1 needs (10 + 7) / 8 =
    // 2 bytes.
    const uint64_t rowBytes = depth < 8 ? (uint64_t(depth) * w + 7) / 8 : w * uint64_t(depth) / 8;
    auto* d = static_cast<ZlibDecoder*>(allocate(c, sizeof(ZlibDecoder)));
    if (!d) return nullptr;
    std::memset(d, 0, sizeof *d);
    d->rowBytes = size_t(rowBytes);
    d->depth = depth;
    d->chain = &c->alphaChunks;
    d->current = static_cast<uint8_t*>(allocate(c, d->rowBytes + 1));
    d->previous = d->current ? static_cast<uint8_t*>(allocate(c, d->rowBytes + 1)) : nullptr;
    if (!d->previous) {
        release(c, d->current);
        release(c, d);
        return nullptr;
    }
    std::memset(d->current, 0, d->rowBytes + 1);
    // The first row has none above it, and the filters then count the missing one as zeros.
    std::memset(d->previous, 0, d->rowBytes + 1);
    d->z.zalloc = zlibAllocate;
    d->z.zfree = zlibFree;
    d->z.opaque = c;
    const JpegSpan& first = c->alphaChunks.items[0];
    d->z.next_in = const_cast<Bytef*>(first.data);
    d->z.avail_in = uInt(first.length);
    d->next = 1;
    if (inflateInit(&d->z) != Z_OK) {
        release(c, d->current);
        release(c, d->previous);
        release(c, d);
        report(c, kJngInflateInit);
        return nullptr;
    }
    return d;
}

// PNG's Paeth predictor: the neighbour closest to left + above - corner, ties going to left, then
// above. With 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and 20 wins.
uint8_t paeth(int a, int b, int cc) {
    const int p = a + b - cc;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > cc ? p - cc : cc - p;
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : cc);
}

// Undoes a PNG filter in place, left to right, since a byte may need the finished byte bpp before
// it. prior is the finished row above. Sums wrap modulo 256, and an unknown filter type gives
// false.
bool unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
    switch (filter) {
        case 0: break;
        case 1:
            for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            break;
        case 2:
            for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
            break;
        case 3:
            // The two neighbours are added as ints, so the average keeps the ninth bit: 200 and
            // 100 give 150.
            for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + ((i >= bpp ? row[i - bpp] : 0) + prior[i]) / 2);
            break;
        case 4:
            for (size_t i = 0; i < n; ++i)
                row[i] = uint8_t(row[i] + paeth(i >= bpp ? row[i - bpp] : 0, prior[i], i >= bpp ? prior[i - bpp] : 0));
            break;
        default: return false;
    }
    return true;
}

// Fills current with one filter byte and rowBytes of samples. The zlib stream may be cut anywhere
// between chunks, so input is refilled from the chain as it runs dry; an empty chunk is just
// passed over.
bool inflateRow(JngContext* c, ZlibDecoder* d) {
    z_stream& z = d->z;
    z.next_out = d->current;
    z.avail_out = uInt(d->rowBytes + 1);
    while (z.avail_out > 0) {
        if (z.avail_in == 0) {
            if (d->next >= d->chain->count) {
                report(c, kJngAlphaMissing);
                return false;
            }
            const JpegSpan& span = d->chain->items[d->next++];
            z.next_in = const_cast<Bytef*>(span.data);
            z.avail_in = uInt(span.length);
            continue;
        }
        const int result = inflate(&z, Z_SYNC_FLUSH);
        // The stream may end only with a full row. Data left over after the end is reported, yet
        // the row still counts.
        if (result == Z_STREAM_END) {
            const bool full = z.avail_out == 0;
            if (z.avail_in > 0 || d->next < d->chain->count || !full) report(c, kJngInflateEnd);
            return full;
        }
        if (result != Z_OK) {
            report(c, kJngInflate);
            return false;
        }
    }
    return true;
}

// One alpha row of unpacked samples: bytes, or native 16-bit values for depth 16.
bool readZlibRow(JngContext* c, ZlibDecoder* d, uint8_t* out) {
    if (!inflateRow(c, d)) return false;
    const size_t n = d->rowBytes;
    uint8_t* row = d->current + 1;
    // Filters work on whole bytes, so depths below 8 use a distance of 1 and depth 16 uses 2.
    if (!unfilter(d->current[0], row, d->previous + 1, n, size_t(d->depth + 7) / 8)) {
        report(c, kJngUnsupported);
        return false;
    }
    const uint32_t w = width(c);
    if (d->depth == 8) {
        std::memcpy(out, row, w);
    } else if (d->depth == 16) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint16_t v = uint16_t(row[2 * x] << 8 | row[2 * x + 1]);
            std::memcpy(out + 2 * size_t(x), &v, 2);
        }
    } else {
        const int depth = d->depth, mask = (1 << depth) - 1;
        for (uint32_t x = 0; x < w; ++x) {
            // Samples sit high bits first. At depth 2, x = 5 starts at bit 10: byte 1, shift 8 - 2
            // - 2 = 4. The values are not widened here; jngReadRow does that when 8-bit alpha is
            // asked for.
            const size_t bit = size_t(x) * size_t(depth);
            out[x] = uint8_t((row[bit >> 3] >> (8 - depth - int(bit & 7))) & mask);
        }
    }
    uint8_t* t = d->current;
    d->current = d->previous;
    d->previous = t;
    return true;
}

void closeDecoders(JngContext* c, DecodeState* s) {
    closeJpeg(c, s->alphaJpeg);
    closeZlib(c, s->alphaZlib);
    closeJpeg(c, s->colour);
}

int alphaSampleBytes(const JngContext* c) { return sourceAlphaDepth(c) == 16 ? 2 : 1; }

// Both tables are indexed by output type; type 3, for one, is JCS_RGB with 3 components. Entry 0
// stands for no type.
constexpr int kComponents[] = {0, 1, 3, 3, 4, 4};
constexpr int kColourSpace[] = {0, JCS_GRAYSCALE, JCS_YCbCr, JCS_RGB, JCS_CMYK, JCS_YCCK};

bool needsList(JngContext* c) {
    if (c->headerRead) return true;
    report(c, kJngNoChunkList);
    return false;
}

// Output settings may change only between jngReadHeader and jngStart, since buffers and decoders
// are set up from them; after jngFinish they may change again.
bool settable(JngContext* c) {
    if (!needsList(c)) return false;
    if (c->decodeState) {
        report(c, kJngAlreadyStarted);
        return false;
    }
    return true;
}

}  // namespace

JngContext* jngCreate(void* user, const uint8_t* data, size_t length, JngAllocate allocateFn, JngFree freeFn,
                      JngReport reportFn, uint32_t flags) {
    if (!data || length <= 34 || !allocateFn || !freeFn) return nullptr;
    auto* c = static_cast<JngContext*>(allocateFn(sizeof(JngContext)));
    if (!c) return nullptr;
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    // Filled in before the signature test, because the report callback receives the context and
    // jngDestroy needs free.
    c->allocate = allocateFn;
    c->free = freeFn;
    c->report = reportFn;
    c->user = user;
    c->flags = flags;
    c->base = data;
    c->size = length;
    c->outputType = kJngOutRGB;
    c->gamma = 1.0;
    if (length < 9) {
        report(c, kJngShortSignature);
    } else if (std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        report(c, kJngBadSignature);
    } else {
        c->position = sizeof kSignature;
        return c;
    }
    jngDestroy(c);
    return nullptr;
}

void jngDestroy(JngContext* c) {
    if (!c) return;
    // Decoders go first: they still point at the chunk lists cleared next.
    jngFinish(c);
    clearChunkLists(c);
    // Copied out because the memset wipes c->free before it is called.
    JngFree freeFn = c->free;
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    freeFn(c);
}

void* jngGetUser(const JngContext* c) { return c->user; }

bool jngReadHeader(JngContext* c) {
    if (c->headerRead) return true;
    // A second attempt reads the list from the start again.
    clearChunkLists(c);
    c->position = sizeof kSignature;
    c->chunkCount = 0;
    c->jhdr = nullptr;
    bool other = false, jsep = false, jdat = false, ended = false, inOrder = false;
    Chunk k;
    while (!ended && readChunk(c, &k)) {
        // The rule shared by the picture's own chunks: after the header and before any chunk of
        // another type. Those others are accepted anywhere; once one has come, only more of them
        // or IEND may follow.
        bool allowed = !other && c->jhdr;
        bool keep = true;
        List<JpegSpan>* target = nullptr;
        if (k.type == kJHDR) {
            // Fewer than 16 bytes would leave the fields read later outside the chunk.
            allowed = !other && !c->jhdr && k.length >= kJhdrSize;
            if (allowed) c->jhdr = k.at + 8;
        } else if (k.type == kIDAT || k.type == kJDAA) {
            // allowed is tested first, which guards alphaMethod against a header not read yet.
            // Alpha chunks must match the header's method, so one picture cannot mix IDAT and
            // JDAA.
            allowed = allowed && alphaMethod(c) == (k.type == kIDAT ? 0 : 8);
            target = &c->alphaChunks;
        } else if (k.type == kJDAT) {
            // JDAT before JSEP is the 8-bit stream, JDAT after it the 12-bit one, which is listed
            // but not decoded.
            target = jsep ? &c->colourChunks12 : &c->colourChunks;
            jdat = jdat || allowed;
        } else if (k.type == kJSEP) {
            jsep = jsep || allowed;
        } else if (k.type == kIEND) {
            ended = true;
            // The list is good only with a header and at least one JDAT before IEND.
            allowed = c->jhdr && jdat;
            inOrder = allowed;
        } else {
            allowed = true;
            other = true;
            keep = (c->flags & kJngKeepOtherChunks) != 0;
        }
        if (!allowed) {
            reportChunk(c, kJngChunkOrder, k);
            break;
        }
        if (keep && !append(c, &c->chunks, k)) break;
        if (target && !append(c, target, spanOf(k))) break;
    }
    if (c->colourChunks.count > 0) {
        c->streamSelected = 1;
    } else if (inOrder) {
        report(c, kJngNo8BitStream);
        inOrder = false;
    }
    c->headerRead = inOrder;
    return inOrder;
}

uint32_t jngGetWidth(JngContext* c) { return needsList(c) ? width(c) : 0; }
uint32_t jngGetHeight(JngContext* c) { return needsList(c) ? height(c) : 0; }

int jngGetColourKind(JngContext* c) {
    if (!needsList(c)) return 0;
    switch (c->jhdr[8]) {
        case 8: return kJngGrey;
        case 12: return kJngGreyAlpha;
        case 10: return kJngColour;
        case 14: return kJngColourAlpha;
        default: return 0;
    }
}

int jngGetAlphaDepth(JngContext* c) {
    if (!needsList(c)) return 0;
    return c->jhdr[12] < 16 ? c->jhdr[12] : 8;
}

int jngChunkCount(const JngContext* c) { return c->chunks.count; }
uint32_t jngChunkType(const JngContext* c, int index) {
    return index >= 0 && index < c->chunks.count ? c->chunks.items[index].type : 0;
}

// For alpha, 0 keeps the file's own depth; for colour it gives the same single byte as 8.
static bool validDepth(int depth) { return depth == 0 || depth == 8 || depth == 16; }

bool jngSetAlphaDepth(JngContext* c, int depth) {
    if (!settable(c)) return false;
    if (!validDepth(depth)) {
        report(c, kJngBadArgument);
        return false;
    }
    if (!hasAlpha(c)) {
        report(c, kJngNoAlpha);
        return false;
    }
    c->alphaDepth = depth;
    return true;
}

bool jngSetSampleDepth(JngContext* c, int depth) {
    if (!settable(c)) return false;
    if (!validDepth(depth)) {
        report(c, kJngBadArgument);
        return false;
    }
    c->sampleDepth = depth;
    return true;
}

bool jngSetOutputType(JngContext* c, int type) {
    if (!settable(c)) return false;
    if (type < kJngOutGrey || type > kJngOutYCCK) {
        report(c, kJngBadArgument, 0, -1, "invalid args");
        return false;
    }
    c->outputType = type;
    return true;
}

bool jngSelectStream(JngContext* c, int stream) {
    if (!settable(c)) return false;
    if (stream != 0 && stream != 1) {
        report(c, kJngBadArgument);
        return false;
    }
    // Both select the 8-bit stream: the 12-bit one is not decoded.
    if (c->colourChunks.count == 0) {
        report(c, kJngNoSuchStream);
        return false;
    }
    c->streamSelected = 1;
    return true;
}

int jngGetAlphaBytes(const JngContext* c) {
    if (!hasAlpha(c)) return 0;
    // Samples kept as stored take two bytes when the file's are 16-bit.
    return c->alphaDepth == 16 || (c->alphaDepth == 0 && sourceAlphaDepth(c) == 16) ? 2 : 1;
}

int jngGetSampleBytes(const JngContext* c) { return c->sampleDepth == 16 ? 2 : 1; }

int jngGetComponents(const JngContext* c) {
    return c->outputType >= kJngOutGrey && c->outputType <= kJngOutYCCK ? kComponents[c->outputType] : 0;
}

bool jngStart(JngContext* c) {
    if (!settable(c)) return false;
    // 16-bit colour output is not offered, and 16-bit alpha only when the file stores it; narrower
    // alpha is widened to 8 bits at most.
    if (c->streamSelected != 1 || c->sampleDepth == 16 ||
        (hasAlpha(c) && c->alphaDepth == 16 && sourceAlphaDepth(c) != 16)) {
        report(c, kJngUnsupported);
        return false;
    }
    if (c->jhdr[15] != 0) {
        report(c, kJngInterlacedAlpha);
        return false;
    }
    const int components = jngGetComponents(c);
    if (components == 0) {
        report(c, kJngUnsupported);
        return false;
    }
    // Built on the stack and copied to the context only when every part exists, so on return
    // decodeState is either null or complete.
    DecodeState s{};
    if (hasAlpha(c)) {
        if (alphaMethod(c) == 0) {
            s.alphaZlib = openZlib(c);
        } else if (alphaMethod(c) == 8) {
            s.alphaJpeg = openJpeg(c, c->alphaChunks, JpegRequest{JCS_GRAYSCALE, 1, 1.0, kJngAlphaSize});
        } else {
            report(c, kJngUnsupported);
            return false;
        }
        if (!s.alphaZlib && !s.alphaJpeg) return false;
    }
    s.colour = openJpeg(c, c->colourChunks,
                        JpegRequest{kColourSpace[c->outputType], components, c->gamma, kJngColourSize});
    if (!s.colour) {
        closeDecoders(c, &s);
        return false;
    }
    const size_t w = width(c);
    // Sized by the stored depth, not the output depth: 16-bit alpha is read whole and then cut to
    // 8 bits in place.
    if (hasAlpha(c)) s.alphaRow = static_cast<uint8_t*>(allocate(c, w * size_t(alphaSampleBytes(c))));
    s.colourRow = static_cast<uint8_t*>(allocate(c, size_t(components) * w * size_t(jngGetSampleBytes(c))));
    c->decodeState = static_cast<DecodeState*>(allocate(c, sizeof(DecodeState)));
    if (!c->decodeState || !s.colourRow || (hasAlpha(c) && !s.alphaRow)) {
        closeDecoders(c, &s);
        release(c, s.alphaRow);
        release(c, s.colourRow);
        release(c, c->decodeState);
        c->decodeState = nullptr;
        return false;
    }
    *c->decodeState = s;
    return true;
}

// out must hold width times the colour and alpha bytes of a pixel, so 100 pixels of RGB with 8-bit
// alpha need 400.
bool jngReadRow(JngContext* c, uint8_t* out) {
    if (!out) {
        report(c, kJngBadArgument);
        return false;
    }
    if (!needsList(c)) return false;
    DecodeState* s = c->decodeState;
    if (!s) {
        report(c, kJngNotStarted);
        return false;
    }
    if (s->rowsDelivered >= height(c)) {
        report(c, kJngPastLastRow);
        return false;
    }
    // Alpha is read before colour, and rowsDelivered moves only when both succeed.
    if (s->alphaZlib && !readZlibRow(c, s->alphaZlib, s->alphaRow)) return false;
    if (hasAlpha(c) && !s->alphaZlib && !readJpegRow(c, s->alphaJpeg, s->alphaRow)) return false;
    if (!readJpegRow(c, s->colour, s->colourRow)) return false;

    const size_t w = width(c);
    const size_t colourBytes = size_t(jngGetComponents(c)) * size_t(jngGetSampleBytes(c));
    const size_t alphaOut = size_t(jngGetAlphaBytes(c));
    const int depth = sourceAlphaDepth(c);
    // Alpha samples in their output form, in place: widening to 8 bits and taking the high
    // byte of 16-bit samples both keep one byte a sample within the row.
    if (alphaOut == 1 && c->alphaDepth == 8 && depth != 8) {
        uint8_t* a = s->alphaRow;
        if (depth == 16) {
            for (size_t x = 0; x < w; ++x) {
                uint16_t v;
                std::memcpy(&v, a + 2 * x, 2);
                a[x] = uint8_t(v >> 8);
            }
        } else {
            // Stretches the largest value to 255: 1 * 255, 3 * 85 and 15 * 17. With an alpha depth
            // of 0 this is skipped and raw values pass through, so an opaque 4-bit sample stays
            // 15.
            const uint32_t scale = depth == 1 ? 255 : depth == 2 ? 85 : 17;
            for (size_t x = 0; x < w; ++x) a[x] = uint8_t(a[x] * scale);
        }
    }
    const uint8_t* colour = s->colourRow;
    const uint8_t* alpha = s->alphaRow;
    uint8_t* p = out;
    if (alphaOut == 0) {
        std::memcpy(p, colour, w * colourBytes);
    } else if (alphaOut == 1 && colourBytes == 3 && !c->alphaFirst) {
        for (size_t x = 0; x < w; ++x, p += 4, colour += 3) {
            p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = alpha[x];
        }
    } else {
        for (size_t x = 0; x < w; ++x) {
            if (c->alphaFirst) p = static_cast<uint8_t*>(std::memcpy(p, alpha + x * alphaOut, alphaOut)) + alphaOut;
            p = static_cast<uint8_t*>(std::memcpy(p, colour + x * colourBytes, colourBytes)) + colourBytes;
            if (!c->alphaFirst) p = static_cast<uint8_t*>(std::memcpy(p, alpha + x * alphaOut, alphaOut)) + alphaOut;
        }
    }
    ++s->rowsDelivered;
    return true;
}

// Does nothing when not started. The chunk lists and settings stay, so jngStart can begin again
// from the first row.
void jngFinish(JngContext* c) {
    DecodeState* s = c->decodeState;
    if (!s) return;
    closeDecoders(c, s);
    release(c, s->alphaRow);
    release(c, s->colourRow);
    release(c, s);
    c->decodeState = nullptr;
}

}  // namespace qmt::microedition::lcdui
