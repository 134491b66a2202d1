/*
 * Turns compressed or stored input into plain bytes through a small table of handles. DecompInit
 * claims a slot, peeks at the first bytes to recognise the format and prepares the matching
 * decoder; DecompRead then runs that decoder, and ReleaseHandle empties the slot. Input comes from
 * a callback or a memory block, and the peeked bytes are replayed so that the decoder sees the
 * data from its start. A failed read is kept in the handle and reported again by later reads. The
 * one-call form drives the same functions over memory, growing an output buffer when the caller
 * supplies none. The handle table, the rotation index and the services in g_app are shared by all
 * calls.
 */
#include "launcher/core/compression/decompress.h"

#include <zlib.h>

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/compression/zlib_alloc.h"

namespace k7q {
namespace {

// An LZMA header is the longest thing detection looks at: 5 property bytes followed by an 8-byte
// uncompressed size.
constexpr size_t kPeekSize = 13;
constexpr size_t kZlibInputSize = 2048;
constexpr size_t kLzmaInputSize = 524288;
// This is 9 MiB. A header that declares a larger dictionary is not taken for LZMA, which also
// bounds what LzmaDec_Allocate is asked for.
constexpr uint32_t kLzmaMaxDictionary = 9437184;
constexpr int32_t kPriorityNormal = 1;
constexpr int32_t kPriorityHigh = 2;
// One callback request never asks for more than this, so that its length fits the request.
constexpr size_t kMaxCallbackRequest = size_t{1} << 30;

// An all-zero handle is a free one. ReleaseHandle depends on null pointers and false flags to tell
// which resources were really acquired.
struct DecompressionHandle {
    bool inUse;
    bool busy;                // inside its own read callback: not to be read or closed
    // Null selects the memory source below.
    K7qCompressionReadFn read;
    void* userData;
    bool direct;              // call the callback here, not on the application's stack
    // The one-shot memory source of k7qCompressionDecomp stands in for a callback.
    const uint8_t* memory;
    size_t memoryLength;
    size_t memoryOffset;
    uint8_t peek[kPeekSize];
    // Peeked bytes from peekOffset up to peekCount are still to be handed out; equal values mean
    // that none are left.
    uint8_t peekCount;
    uint8_t peekOffset;
    // Set once the source delivers less than was asked. Peeked bytes can still be waiting at that
    // point, so tests for the real end compare peekOffset with peekCount as well.
    bool inputEnded;
    int32_t algorithm;
    // Once non-zero, it makes DecompRead repeat the error without running the decoder again.
    int32_t lastError;
    uint32_t cutShortBytes;  // bytes the read that ran out of input had produced
    char lastDetail[kErrorTextSize];
    // The data has come to its end; further reads succeed with a length of zero.
    bool finished;
    // zlib and gzip
    z_stream zlib;
    bool zlibStarted;
    uint8_t* zlibInput;
    // The header is parsed by the first read, not when the handle is opened.
    bool gzipHeaderPending;
    bool gzipMember;          // raw inflate of a gzip member: the trailer is checked here
    uint32_t gzipCrc;
    // LZMA
    CLzmaDec* lzma;
    // Stays null for the memory source.
    uint8_t* lzmaInput;
    const uint8_t* lzmaNext;  // unread input, in lzmaInput or in the memory source
    size_t lzmaAvail;
    uint64_t lzmaRemaining;   // bytes still to come by the header's uncompressed size
    // Remembers which allocator made the LZMA state, because the application's running state may
    // differ by the time the handle is released.
    bool lzmaFromApp;
};

// Slot i is known to callers as handle i + 1, which leaves 0 free to mean failure.
DecompressionHandle g_handles[K7Q_COMPRESSION_HANDLE_COUNT];
// The slot the next search starts from. Moving on after each open keeps a just-closed handle
// number from being reused at once while other slots are free.
int g_rotate = 0;

bool DefaultAppRunning() { return DeviceCore().applicationRunning; }
int32_t DefaultCallbackCall(K7qCompressionReadFn read, K7qCompressionReadRequest* request,
                            void* userData) {
    // Both arguments travel as pointer-sized words. The request is a local of RawRead, so it is
    // valid only for the duration of the call.
    const uintptr_t arguments[2] = {reinterpret_cast<uintptr_t>(request),
                                    reinterpret_cast<uintptr_t>(userData)};
    return static_cast<int32_t>(
        AppCallbackCall(reinterpret_cast<const void*>(read), 2, arguments));
}
constexpr CompressionAppServices kDefaultServices = {
    DefaultAppRunning, DefaultCallbackCall, k7qMalloc, k7qRealloc, k7qFree,
};
CompressionAppServices g_app = kDefaultServices;

// LZMA decoder memory, from where the handle's state came from.
void* LzmaOsAlloc(void*, size_t size) { return OsMallocChecked(size, false); }
void LzmaOsFree(void*, void* address) { OsFree(address); }
void* LzmaAppAlloc(void*, size_t size) { return g_app.malloc(size); }
// LzmaDec_Free also passes on pointers that were never allocated, so null is filtered out before
// the application's free sees it.
void LzmaAppFree(void*, void* address) {
    if (address) g_app.free(address);
}
ISzAlloc g_lzmaOsAlloc = {LzmaOsAlloc, LzmaOsFree};
ISzAlloc g_lzmaAppAlloc = {LzmaAppAlloc, LzmaAppFree};

void RecordCompressionError(int32_t code, int32_t priority, const char* format = nullptr, ...) {
    va_list args;
    va_start(args, format);
    ErrorRecordV(K7Q_DEVICE_COMPRESSION, code, priority, format, args);
    va_end(args);
}

// A read failure: recorded, kept as the handle's last error, no output.
int32_t FailRead(DecompressionHandle& h, uint32_t* length, int32_t code, const char* format,
                 ...) {
    h.lastDetail[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        LibVsnprintf(h.lastDetail, sizeof(h.lastDetail), format, args);
        va_end(args);
    }
    h.lastError = code;
    // Passing the text through "%s" keeps a percent sign inside it from being read as a format.
    if (h.lastDetail[0]) ErrorSetDetail("%s", h.lastDetail);
    else ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_COMPRESSION, code, kPriorityNormal);
    *length = 0;
    return 1;
}

// A handle that is open and not waiting for its own callback.
DecompressionHandle* HandleFor(int32_t id) {
    if (id < 1 || id > K7Q_COMPRESSION_HANDLE_COUNT) return nullptr;
    DecompressionHandle& h = g_handles[id - 1];
    // A callback that tries to read or close its own handle therefore gets the same answer as for
    // an unknown number.
    return h.inUse && !h.busy ? &h : nullptr;
}

// Reads from the callback or the memory source itself, bypassing the peek area.
size_t RawRead(DecompressionHandle& h, uint8_t* out, size_t wanted) {
    // After the source has ended the callback is not called again, whatever is asked for.
    if (wanted == 0 || h.inputEnded) return 0;
    if (!h.read) {
        size_t n = std::min(wanted, h.memoryLength - h.memoryOffset);
        std::memcpy(out, h.memory + h.memoryOffset, n);
        h.memoryOffset += n;
        // Only a short copy marks the end. A read that takes exactly the last byte leaves the flag
        // clear, and the next one returns 0 and sets it.
        if (n < wanted) h.inputEnded = true;
        return n;
    }
    // Large reads are split: a wanted size of 2^30 + 5 becomes one request for 2^30 bytes and a
    // second for 5.
    size_t got = 0;
    while (got < wanted) {
        size_t ask = std::min(wanted - got, kMaxCallbackRequest);
        K7qCompressionReadRequest request{out + got, static_cast<int32_t>(ask)};
        int32_t r = h.direct ? h.read(&request, h.userData)
                             : g_app.callbackCall(h.read, &request, h.userData);
        // A callback that claims more than it was asked for is held to what it was asked.
        size_t placed = r < 0 ? 0 : std::min(static_cast<size_t>(r), ask);
        got += placed;
        // A short answer means end of input, and a negative one counts as zero bytes. A callback
        // must therefore fill each request completely until its data runs out.
        if (placed < ask) {
            h.inputEnded = true;
            break;
        }
    }
    return got;
}

// DecompSourceRead: the peeked bytes first, then the source.
size_t SourceRead(DecompressionHandle& h, uint8_t* out, size_t wanted) {
    // With 2 bytes peeked and 2048 wanted, 2 come from the peek area and 2046 from the source.
    size_t got = 0;
    if (h.peekOffset < h.peekCount) {
        got = std::min(wanted, static_cast<size_t>(h.peekCount - h.peekOffset));
        std::memcpy(out, h.peek + h.peekOffset, got);
        h.peekOffset += static_cast<uint8_t>(got);
    }
    return got + RawRead(h, out + got, wanted - got);
}

// The memory source hands its bytes out in place; peeked bytes are simply unread again.
size_t MemoryBorrow(DecompressionHandle& h, const uint8_t** data) {
    // Peeked bytes lie directly before memoryOffset, so stepping back by their number makes them
    // part of the borrowed block. After a 2-byte peek the offset goes from 2 to 0 and the whole
    // input is returned.
    size_t unread = h.peekCount - h.peekOffset;
    h.memoryOffset -= unread;
    h.peekCount = h.peekOffset = 0;
    *data = h.memory + h.memoryOffset;
    size_t n = h.memoryLength - h.memoryOffset;
    // The whole rest now belongs to the decoder, so the source counts as used up.
    h.memoryOffset = h.memoryLength;
    h.inputEnded = true;
    return n;
}

// Recognises the format from the leading bytes, which stay in the peek area for the decoder. Data
// that matches no known header, or is too short for one, counts as stored.
int32_t DecompDetect(DecompressionHandle& h) {
    size_t n = RawRead(h, h.peek, 2);
    h.peekCount = static_cast<uint8_t>(n);
    if (n < 2) return K7Q_COMPRESSION_STORED;
    const uint8_t* b = h.peek;
    if (b[0] == 0x1f && b[1] == 0x8b) return K7Q_COMPRESSION_GZIP;
    // Checks the zlib header: method 8, a window of at most 15 bits, a multiple of 31, and no
    // preset dictionary, since none could be supplied. For 0x78 0x9c the window is 7 + 8 = 15 and
    // 120 * 256 + 156 = 30876 = 31 * 996, so it passes.
    if ((b[0] & 0x0f) == 8 && (b[0] >> 4) + 8 <= 15 && (b[0] * 256 + b[1]) % 31 == 0 &&
        (b[1] & 0x20) == 0)
        return K7Q_COMPRESSION_ZLIB;
    // The longer peek happens only when two bytes did not settle the format.
    n += RawRead(h, h.peek + 2, kPeekSize - 2);
    h.peekCount = static_cast<uint8_t>(n);
    // The upper four size bytes must be zero, so LZMA data is accepted only with a stated size
    // below 4 GiB. A header with the size field set to all ones for "unknown" ends up as stored.
    if (n == kPeekSize && b[9] == 0 && b[10] == 0 && b[11] == 0 && b[12] == 0 && b[0] <= 225) {
        // The dictionary size is little-endian: bytes 00 00 80 00 give 8388608, which is accepted,
        // while 00 00 00 01 give 16777216, which is over the limit. The top byte is widened to
        // unsigned first so that its shift cannot overflow an int.
        uint32_t dictionary = b[1] | b[2] << 8 | b[3] << 16 | static_cast<uint32_t>(b[4]) << 24;
        if (dictionary <= kLzmaMaxDictionary) return K7Q_COMPRESSION_LZMA;
    }
    return K7Q_COMPRESSION_STORED;
}

// Also used on half-initialised handles, so each decoder resource is checked before it is given
// up. The final clearing is what marks the slot free, and it must come last because it wipes the
// pointers and the allocator choice.
void ReleaseHandle(DecompressionHandle& h) {
    if (h.lzma) {
        ISzAlloc* alloc = h.lzmaFromApp ? &g_lzmaAppAlloc : &g_lzmaOsAlloc;
        // The decoder's inner tables go first, as they are reached through the structure freed
        // next.
        LzmaDec_Free(h.lzma, alloc);
        alloc->Free(alloc, h.lzma);
    }
    if (h.lzmaInput) {
        if (h.lzmaFromApp) g_app.free(h.lzmaInput);
        else OsFree(h.lzmaInput);
    }
    if (h.zlibStarted) inflateEnd(&h.zlib);
    OsFree(h.zlibInput);
    std::memset(static_cast<void*>(&h), 0, sizeof(h));
}

// DecompLzmaInit: 0 or 1 after recording the error.
int DecompLzmaInit(DecompressionHandle& h) {
    // Detection of LZMA needed all 13 bytes, so this read is served from the peek area. Afterwards
    // the input stands at the first compressed byte.
    uint8_t header[kPeekSize];
    if (SourceRead(h, header, kPeekSize) < kPeekSize) {
        RecordCompressionError(K7Q_COMPRESSION_ERR_BAD_DATA, kPriorityNormal);
        return 1;
    }
    // Fixed before the first allocation, so that the decoder structure, its tables and the input
    // buffer share one allocator.
    h.lzmaFromApp = g_app.appRunning();
    ISzAlloc* alloc = h.lzmaFromApp ? &g_lzmaAppAlloc : &g_lzmaOsAlloc;
    h.lzma = static_cast<CLzmaDec*>(alloc->Alloc(alloc, sizeof(CLzmaDec)));
    if (!h.lzma) {
        RecordCompressionError(K7Q_ERR_MEM, kPriorityNormal);
        return 1;
    }
    // Nulls the decoder's pointers. ReleaseHandle can then call LzmaDec_Free even when the
    // allocation below fails.
    LzmaDec_Construct(h.lzma);
    SRes res = LzmaDec_Allocate(h.lzma, header, LZMA_PROPS_SIZE, alloc);
    if (res != SZ_OK) {
        uint32_t dictionary = header[1] | header[2] << 8 | header[3] << 16 |
                              static_cast<uint32_t>(header[4]) << 24;
        if (res == SZ_ERROR_MEM)
            RecordCompressionError(K7Q_ERR_MEM, kPriorityNormal,
                        "Out of memory during lzma init, dictionary buf size = %d bytes",
                        static_cast<int>(dictionary));
        else
            RecordCompressionError(K7Q_COMPRESSION_ERR_BAD_DATA, kPriorityNormal);
        return 1;
    }
    // The memory source is decoded in place; only a callback needs the input buffer.
    if (h.read) {
        h.lzmaInput = static_cast<uint8_t*>(h.lzmaFromApp ? g_app.malloc(kLzmaInputSize)
                                                          : OsMallocChecked(kLzmaInputSize, false));
        if (!h.lzmaInput) {
            RecordCompressionError(K7Q_ERR_MEM, kPriorityNormal);
            return 1;
        }
    }
    LzmaDec_Init(h.lzma);
    h.lzmaRemaining = 0;
    // Reads the little-endian size from its highest byte down. With header[5] = 0x10, header[6] =
    // 0x27 and zeros after them, the result is 0x2710, or 10000 bytes.
    for (int i = 12; i >= 5; --i) h.lzmaRemaining = h.lzmaRemaining << 8 | header[i];
    return 0;
}

// DecompZlibInit with the algorithm the caller named: 0 or 1 after recording the error.
int DecompZlibInit(DecompressionHandle& h, int32_t named) {
    h.zlibInput = static_cast<uint8_t*>(OsMallocChecked(kZlibInputSize, false));
    if (!h.zlibInput) {
        RecordCompressionError(K7Q_ERR_MEM, kPriorityHigh, "Out of memory during decompression");
        return 1;
    }
    h.zlib.zalloc = ZlibAlloc;
    h.zlib.zfree = ZlibFree;
    h.zlib.opaque = nullptr;
    h.zlib.next_in = h.zlibInput;
    // No input is fetched yet; the first ZlibRefill replaces both fields.
    h.zlib.avail_in = 0;
    // Only a caller who named zlib gets a decoder that expects the zlib wrapper. Otherwise raw
    // inflate is set up and the first read looks for a gzip header, switching to zlib if there is
    // none.
    bool wrapped = named == K7Q_COMPRESSION_ZLIB;
    if (inflateInit2(&h.zlib, wrapped ? MAX_WBITS : -MAX_WBITS) != Z_OK) {
        RecordCompressionError(K7Q_ERR_DEVICE, kPriorityNormal, "call to inflateInit failed");
        return 1;
    }
    // Set only after success, because ReleaseHandle calls inflateEnd on the strength of this flag.
    h.zlibStarted = true;
    h.gzipHeaderPending = !wrapped;
    return 0;
}

// Opens a handle over a callback or, when read is null, over memory. It returns the handle number,
// or 0 with the error recorded; a slot already claimed is released again on failure.
int32_t DecompInit(int32_t algorithm, K7qCompressionReadFn read, void* userData,
                   const uint8_t* memory, size_t memoryLength) {
    // Tries each slot once, starting at g_rotate and wrapping round. From 2 in a table of 4 the
    // order is 2, 3, 0, 1.
    int slot = -1;
    for (int i = 0; i < K7Q_COMPRESSION_HANDLE_COUNT; ++i) {
        int candidate = (g_rotate + i) % K7Q_COMPRESSION_HANDLE_COUNT;
        if (!g_handles[candidate].inUse) {
            slot = candidate;
            break;
        }
    }
    if (slot < 0) {
        RecordCompressionError(K7Q_ERR_TOO_MANY, kPriorityHigh, "Out of k7qDecompressionHandle handles");
        return 0;
    }
    g_rotate = (slot + 1) % K7Q_COMPRESSION_HANDLE_COUNT;
    DecompressionHandle& h = g_handles[slot];
    std::memset(static_cast<void*>(&h), 0, sizeof(h));
    h.inUse = true;
    h.read = read;
    h.userData = userData;
    h.memory = memory;
    h.memoryLength = memoryLength;
    // Decided once for the handle's lifetime: memory input, an application that is not running and
    // internal calls do not go through g_app.callbackCall.
    h.direct = !read || !g_app.appRunning() || InInternalCall();

    // Detection may run the callback, so the handle is closed to it for that time. The
    // initialisers below need no such guard: LZMA takes its header from the peek area and zlib
    // reads nothing yet.
    h.busy = true;
    int32_t detected = DecompDetect(h);
    h.busy = false;
    // A named algorithm has to match what the data looks like. This holds for stored too: naming
    // it for data that starts with a gzip header fails.
    if (algorithm != K7Q_COMPRESSION_DETECT && detected != algorithm) {
        RecordCompressionError(K7Q_COMPRESSION_ERR_BAD_DATA, kPriorityNormal,
                    "Wrong algorithm %d detected when decompression data (user specified %d)",
                    detected, algorithm);
        ReleaseHandle(h);
        return 0;
    }
    h.algorithm = detected;
    int failed = 0;
    if (detected == K7Q_COMPRESSION_LZMA) failed = DecompLzmaInit(h);
    else if (detected != K7Q_COMPRESSION_STORED) failed = DecompZlibInit(h, algorithm);
    if (failed) {
        ReleaseHandle(h);
        return 0;
    }
    return slot + 1;
}

// Makes zlib's input non-empty unless the source has ended.
void ZlibRefill(DecompressionHandle& h) {
    // Unread input must not be overwritten, so nothing happens until zlib has consumed all of it.
    if (h.zlib.avail_in > 0 || (h.inputEnded && h.peekOffset == h.peekCount)) return;
    if (!h.read) {
        const uint8_t* data;
        size_t n = MemoryBorrow(h, &data);
        // Inputs beyond zlib's 32-bit counts are handed over in pieces.
        size_t give = std::min(n, static_cast<size_t>(UINT_MAX));
        h.zlib.next_in = const_cast<uint8_t*>(data);
        h.zlib.avail_in = static_cast<uInt>(give);
        // MemoryBorrow has already moved to the end of the block, so the part not handed over is
        // returned and the source reopened.
        if (give < n) {
            h.memoryOffset -= n - give;
            h.inputEnded = false;
        }
        return;
    }
    h.zlib.next_in = h.zlibInput;
    h.zlib.avail_in = static_cast<uInt>(SourceRead(h, h.zlibInput, kZlibInputSize));
}

// Takes one byte from the same position inflate reads from, so wrapper bytes and compressed data
// can be mixed without losing any. False means the input is over.
bool ZlibByte(DecompressionHandle& h, uint8_t* out) {
    ZlibRefill(h);
    if (h.zlib.avail_in == 0) return false;
    *out = *h.zlib.next_in++;
    --h.zlib.avail_in;
    return true;
}

// ZlibRead reports kBad as corrupt data and kTruncated as insufficient input; with kAbsent it
// carries on as zlib.
enum class GzipHeader { kMember, kAbsent, kBad, kTruncated };

// DecompGzipHeader: skips a gzip member header; kAbsent when the data has no gzip magic.
GzipHeader DecompGzipHeader(DecompressionHandle& h) {
    // The two peeked bytes lead the first refill, so the magic is always in one piece.
    ZlibRefill(h);
    // Looks without consuming, since data lacking the magic is passed to zlib from its very first
    // byte.
    if (h.zlib.avail_in < 2 || h.zlib.next_in[0] != 0x1f || h.zlib.next_in[1] != 0x8b)
        return GzipHeader::kAbsent;
    uint8_t fixed[10];
    for (uint8_t& b : fixed)
        if (!ZlibByte(h, &b)) return GzipHeader::kTruncated;
    uint8_t method = fixed[2], flags = fixed[3];
    // Reserved flags are refused: they could announce fields of unknown length, and the start of
    // the compressed data would be lost.
    if (method != Z_DEFLATED || (flags & 0xe0) != 0) return GzipHeader::kBad;
    uint8_t b;
    if (flags & 0x04) {  // extra field
        uint8_t lo, hi;
        if (!ZlibByte(h, &lo) || !ZlibByte(h, &hi)) return GzipHeader::kTruncated;
        // The extra field has a little-endian 16-bit length: lo = 0x05 and hi = 0x01 mean 261
        // bytes to skip.
        for (unsigned n = lo | hi << 8; n > 0; --n)
            if (!ZlibByte(h, &b)) return GzipHeader::kTruncated;
    }
    // The file stores the name before the comment, each ended by a zero byte, so the flags have to
    // be tried in this order.
    for (uint8_t flag : {uint8_t{0x08}, uint8_t{0x10}}) {  // name, comment
        if (!(flags & flag)) continue;
        do {
            if (!ZlibByte(h, &b)) return GzipHeader::kTruncated;
        } while (b != 0);
    }
    if (flags & 0x02) {  // header CRC
        if (!ZlibByte(h, &b) || !ZlibByte(h, &b)) return GzipHeader::kTruncated;
    }
    return GzipHeader::kMember;
}

constexpr const char* kCorruptText = "incorrect data format or corrupt data";
constexpr const char* kEndedText = "Input stream ended before all output data could be produced";

// Fills the buffer completely unless the stream ends or fails first; zlib keeps its position
// between calls. On success *length is the number of bytes written.
int32_t ZlibRead(DecompressionHandle& h, uint8_t* out, uint32_t* length) {
    if (h.gzipHeaderPending) {
        h.gzipHeaderPending = false;
        switch (DecompGzipHeader(h)) {
            case GzipHeader::kMember:
                // Inflate stays in raw mode and never sees the gzip wrapper, so the checksum has
                // to be kept here.
                h.gzipMember = true;
                h.gzipCrc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
                break;
            case GzipHeader::kAbsent:
                // Switches the raw decoder to the zlib wrapper. The reset leaves next_in and
                // avail_in alone, so the input already fetched is still in place.
                if (inflateReset2(&h.zlib, MAX_WBITS) != Z_OK)
                    return FailRead(h, length, K7Q_ERR_DEVICE, "call to inflateInit failed");
                break;
            case GzipHeader::kBad:
                return FailRead(h, length, K7Q_COMPRESSION_ERR_BAD_DATA, kCorruptText);
            case GzipHeader::kTruncated:
                return FailRead(h, length, K7Q_COMPRESSION_ERR_INSUFF, kEndedText);
        }
    }
    h.zlib.next_out = out;
    h.zlib.avail_out = *length;
    for (;;) {
        ZlibRefill(h);
        // Marks where this round's output starts, so that each byte enters the checksum once, even
        // over many rounds and reads.
        uint8_t* before = h.zlib.next_out;
        int ret = inflate(&h.zlib, Z_NO_FLUSH);
        if (h.gzipMember)
            h.gzipCrc = static_cast<uint32_t>(
                crc32(h.gzipCrc, before, static_cast<uInt>(h.zlib.next_out - before)));
        if (ret == Z_OK) {
            // Z_OK with room left means inflate wants more input, so the loop refills; a full
            // buffer ends this read.
            if (h.zlib.avail_out == 0) break;
            continue;
        }
        if (ret == Z_STREAM_END) {
            h.finished = true;
            if (h.gzipMember) {
                // The member ends with the CRC-32 and the length of its data.
                uint8_t trailer[8];
                for (uint8_t& b : trailer) {
                    if (!ZlibByte(h, &b)) {
                        // Must be worked out before FailRead, which sets *length to 0. With 4096
                        // requested and 1096 unused, 3000 bytes are noted for InputUsedUp.
                        h.cutShortBytes = *length - h.zlib.avail_out;
                        return FailRead(h, length, K7Q_COMPRESSION_ERR_INSUFF, kEndedText);
                    }
                }
                uint32_t crc = trailer[0] | trailer[1] << 8 | trailer[2] << 16 |
                               static_cast<uint32_t>(trailer[3]) << 24;
                uint32_t size = trailer[4] | trailer[5] << 8 | trailer[6] << 16 |
                                static_cast<uint32_t>(trailer[7]) << 24;
                // The trailer holds the length modulo 2^32, so total_out, which counts over all
                // reads of the handle, is cut to 32 bits. On a mismatch this read reports no
                // bytes, although the buffer has been written to.
                if (crc != h.gzipCrc || size != static_cast<uint32_t>(h.zlib.total_out))
                    return FailRead(h, length, K7Q_COMPRESSION_ERR_BAD_DATA, kCorruptText);
            }
            break;
        }
        if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT)
            return FailRead(h, length, K7Q_COMPRESSION_ERR_BAD_DATA, kCorruptText);
        // Inflate made no progress, has no input left and the source is over: the stream was cut
        // short.
        if (ret == Z_BUF_ERROR && h.zlib.avail_in == 0 && h.inputEnded) {
            h.cutShortBytes = *length - h.zlib.avail_out;
            return FailRead(h, length, K7Q_COMPRESSION_ERR_INSUFF, kEndedText);
        }
        return FailRead(h, length, K7Q_ERR_DEVICE, "unexpected error from inflate: %d", ret);
    }
    *length -= h.zlib.avail_out;
    return 0;
}

// Once the source is exhausted both branches leave lzmaAvail at 0, which LzmaRead takes as a sign
// of the end.
void LzmaRefill(DecompressionHandle& h) {
    if (h.lzmaAvail > 0) return;
    if (!h.read) {
        h.lzmaAvail = MemoryBorrow(h, &h.lzmaNext);
        return;
    }
    h.lzmaNext = h.lzmaInput;
    h.lzmaAvail = SourceRead(h, h.lzmaInput, kLzmaInputSize);
}

// Decodes until the buffer is full or the data ends. If the buffer fills exactly at the last byte,
// finished is not set yet; the next read finds lzmaRemaining at 0, sets it and returns zero bytes.
int32_t LzmaRead(DecompressionHandle& h, uint8_t* out, uint32_t* length) {
    size_t produced = 0;
    while (produced < *length) {
        // The header's size ends the data, so no bytes past it are ever decoded.
        if (h.lzmaRemaining == 0) {
            h.finished = true;
            break;
        }
        LzmaRefill(h);
        SizeT outLen = static_cast<SizeT>(
            std::min<uint64_t>(*length - produced, h.lzmaRemaining));
        // Both lengths work in two directions: they go in as the space and input available and
        // come back as the bytes written and consumed.
        SizeT inLen = h.lzmaAvail;
        ELzmaStatus status;
        SRes res = LzmaDec_DecodeToBuf(h.lzma, out + produced, &outLen, h.lzmaNext, &inLen,
                                       LZMA_FINISH_ANY, &status);
        h.lzmaNext += inLen;
        h.lzmaAvail -= inLen;
        produced += outLen;
        h.lzmaRemaining -= outLen;
        if (res != SZ_OK) return FailRead(h, length, K7Q_COMPRESSION_ERR_BAD_DATA, nullptr);
        // An end marker finishes the data even if the header promised more bytes.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            h.finished = true;
            break;
        }
        // Without this check a decoder that neither reads nor writes would keep the loop running
        // for ever. If input remains at that point, the data is treated as corrupt.
        if (outLen == 0 && inLen == 0) {
            // With the size not yet reached, ended input means the data was cut short.
            if (h.lzmaAvail == 0 && h.inputEnded && h.peekOffset == h.peekCount) {
                h.cutShortBytes = static_cast<uint32_t>(produced);
                return FailRead(h, length, K7Q_COMPRESSION_ERR_INSUFF, nullptr);
            }
            return FailRead(h, length, K7Q_COMPRESSION_ERR_BAD_DATA, nullptr);
        }
    }
    *length = static_cast<uint32_t>(produced);
    return 0;
}

// An earlier failure takes precedence over the finished state, and both are answered without
// touching the decoder.
int32_t DecompRead(DecompressionHandle& h, void* buffer, uint32_t* length) {
    if (h.lastError != 0) {
        if (h.lastDetail[0]) ErrorSetDetail("%s", h.lastDetail);
        else ErrorSetDetail(nullptr);
        ErrorSet(K7Q_DEVICE_COMPRESSION, h.lastError, kPriorityNormal);
        *length = 0;
        return 1;
    }
    if (h.finished) {
        *length = 0;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    switch (h.algorithm) {
        case K7Q_COMPRESSION_STORED: {
            size_t n = SourceRead(h, out, *length);
            // Stored data has no end marker, so the end shows as a read without bytes.
            // cutShortBytes is still 0 here, so the one-call form adds nothing for it.
            if (n == 0) return FailRead(h, length, K7Q_COMPRESSION_ERR_INSUFF, nullptr);
            *length = static_cast<uint32_t>(n);
            return 0;
        }
        case K7Q_COMPRESSION_LZMA:
            return LzmaRead(h, out, length);
        default:
            return ZlibRead(h, out, length);
    }
}

// A read that ran out of input counts as a success of the one-call form, with what it
// produced (the input was simply used up); false for any other failure.
bool InputUsedUp(const DecompressionHandle& h, uint32_t* length) {
    // Works from the error kept in the handle, so it must run before ReleaseHandle wipes it.
    if (h.lastError != K7Q_COMPRESSION_ERR_INSUFF) return false;
    *length = h.cutShortBytes;
    return true;
}

}  // namespace

int32_t k7qCompressionGetError() { return ErrorTake(K7Q_DEVICE_COMPRESSION); }
const char* k7qCompressionGetErrorString() { return ErrorGetText(K7Q_DEVICE_COMPRESSION); }

int32_t k7qCompressionDecompInit(int32_t algorithm, K7qCompressionReadFn read, void* userData) {
    if (algorithm < 0 || algorithm >= K7Q_COMPRESSION_ALGORITHM_COUNT || !read) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityNormal);
        return 0;
    }
    return DecompInit(algorithm, read, userData, nullptr, 0);
}

// Argument errors leave *length unchanged and do not stick to the handle, unlike failures inside
// DecompRead.
int32_t k7qCompressionDecompRead(int32_t handle, void* buffer, uint32_t* length) {
    DecompressionHandle* h = HandleFor(handle);
    if (!h) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityHigh, "Invalid k7qDecompressionStruct descriptor %#lx",
                    static_cast<unsigned long>(static_cast<uint32_t>(handle)));
        return 1;
    }
    if (!buffer || !length) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityNormal);
        return 1;
    }
    if (*length == 0) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityNormal, "*lenOut is zero");
        return 1;
    }
    h->busy = true;
    int32_t result = DecompRead(*h, buffer, length);
    h->busy = false;
    return result;
}

// The handle may be closed at any stage, including after a failed read or before the end of the
// data.
int32_t k7qCompressionDecompFinal(int32_t handle) {
    DecompressionHandle* h = HandleFor(handle);
    if (!h) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityHigh, "Invalid k7qDecompressionStruct descriptor %#lx",
                    static_cast<unsigned long>(static_cast<uint32_t>(handle)));
        return 1;
    }
    ReleaseHandle(*h);
    return 0;
}

int32_t k7qCompressionDecomp(const void* input, uint32_t inputLength, void** output,
                             uint32_t* outputLength, int32_t algorithm) {
    if (!input || !output) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityNormal, "Null ptr bufferIn or bufferOut");
        return 1;
    }
    if (algorithm < 0 || algorithm >= K7Q_COMPRESSION_ALGORITHM_COUNT) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityNormal, "Invalid compresion algorithm");
        return 1;
    }
    // The length is written back on every path, so it is required with or without a buffer.
    if (!outputLength || (*output && *outputLength == 0)) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityNormal, "valid lenOut required");
        return 1;
    }
    if (inputLength == 0) {
        RecordCompressionError(K7Q_ERR_PARAM, kPriorityNormal, "zero input length supplied");
        return 1;
    }
    int32_t id = DecompInit(algorithm, nullptr, nullptr, static_cast<const uint8_t*>(input),
                            inputLength);
    if (id == 0) return 1;
    DecompressionHandle& h = g_handles[id - 1];

    uint8_t* buffer = static_cast<uint8_t*>(*output);
    bool allocated = false;
    size_t total = 0;
    int32_t failed = 0;
    if (buffer) {
        uint32_t length = *outputLength;
        // A caller's buffer gets a single read, so no more than *outputLength bytes are written to
        // it.
        failed = DecompRead(h, buffer, &length);
        if (failed && InputUsedUp(h, &length)) failed = 0;
        total = length;
    } else {
        int32_t setting = ConfigGetK7qIntOr(kCompressionMaxOutputKey, kCompressionMaxOutputDefault);
        size_t limit = static_cast<size_t>(setting > 0 ? setting : kCompressionMaxOutputDefault);
        // One byte of room past the limit tells data of exactly the limit from a larger one.
        size_t ceiling = limit + 1;
        size_t size = inputLength;
        for (;;) {
            // Grows by half and by at least one byte: an input of 1000 gives buffers of 1500, 2250
            // and 3375, and a size of 1 becomes 2.
            size_t grown = std::max(size + size / 2, size + 1);
            if (grown > ceiling) grown = ceiling;
            // True only when a buffer of the ceiling's size is already full. With a limit of 100
            // the ceiling is 101: 100 bytes leave room and end the loop, while 101 bytes fill it
            // and fail here.
            if (grown <= total) {
                failed = 1;
                RecordCompressionError(K7Q_ERR_MEM, kPriorityNormal,
                            "Decompressed data exceeds the limit of %d bytes",
                            static_cast<int>(limit));
                break;
            }
            void* next = g_app.realloc(buffer, grown);
            // The old block is still held in buffer and is freed on the failure path below.
            if (!next) {
                failed = 1;
                RecordCompressionError(K7Q_ERR_MEM, kPriorityNormal);
                break;
            }
            buffer = static_cast<uint8_t*>(next);
            allocated = true;
            size = grown;
            uint32_t room = static_cast<uint32_t>(size - total);
            uint32_t length = room;
            failed = DecompRead(h, buffer + total, &length);
            bool usedUp = failed && InputUsedUp(h, &length);
            if (usedUp) failed = 0;
            total += length;
            // A short read means the data has ended; a full one may have more behind it. Used-up
            // input has to stop here too, as another read would repeat the stored error and count
            // cutShortBytes twice.
            if (failed || usedUp || length < room) break;
        }
        if (!failed) {
            // Trims the buffer to the result. Empty output still asks for 1 byte, as a realloc to
            // zero may free the block, and if trimming fails the larger block is kept.
            if (void* cut = g_app.realloc(buffer, total ? total : 1)) buffer = static_cast<uint8_t*>(cut);
        }
    }
    ReleaseHandle(h);
    if (failed) {
        // Frees only a buffer made here. A caller's own buffer is left allocated, though *output
        // is set to null in both cases.
        if (allocated) g_app.free(buffer);
        *output = nullptr;
        *outputLength = 0;
        return 1;
    }
    *output = buffer;
    *outputLength = static_cast<uint32_t>(total);
    return 0;
}

// Clears the table without releasing anything, so handles from an earlier run must already have
// been closed by CompressionDeviceStop.
int CompressionDeviceStart() {
    for (DecompressionHandle& h : g_handles) std::memset(static_cast<void*>(&h), 0, sizeof(h));
    g_rotate = 0;
    return 0;
}

// Releases busy handles as well. LZMA state from the application's allocator is freed through
// g_app, so the services that created it must still be set.
void CompressionDeviceStop() {
    for (DecompressionHandle& h : g_handles)
        if (h.inUse) ReleaseHandle(h);
    g_rotate = 0;
}

void CompressionSetAppServices(const CompressionAppServices* services) {
    // Starts from the defaults each time, so nothing from an earlier call carries over. Change the
    // allocator only while no open handle owns memory from the previous one, because ReleaseHandle
    // frees through the current g_app.
    g_app = kDefaultServices;
    if (!services) return;
    if (services->appRunning) g_app.appRunning = services->appRunning;
    if (services->callbackCall) g_app.callbackCall = services->callbackCall;
    // The allocator is replaced as a whole, so that no block crosses two heaps.
    if (services->malloc && services->realloc && services->free) {
        g_app.malloc = services->malloc;
        g_app.realloc = services->realloc;
        g_app.free = services->free;
    }
}

}  // namespace k7q
