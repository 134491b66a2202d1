/*
 * Tests decompression through both public forms: the single k7qCompressionDecomp call, and a
 * handle that is opened with DecompInit, read with DecompRead and closed with DecompFinal. Sample
 * text is packed by real zlib and LZMA encoders, and kFormats ties each packer to its algorithm
 * number so that one test body can loop over the formats. Streamed input is pulled by the library
 * through FeedRead, which walks a Feed over a byte vector. The fixture brings up configuration and
 * memory before the compression device for each test and takes them down in the opposite order.
 * Errors are checked by code and by message text, both read after the failing call.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <lzma/LzmaEnc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/k7q_compression.h"
#include "launcher/core/config/config.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"

using namespace k7q;
using Bytes = std::vector<uint8_t>;

namespace {

// Text that compresses well but is not trivial.
Bytes SampleData(size_t size) {
    // The seed is fixed, so a given size gives the same bytes in each run, and a shorter sample is
    // a prefix of a longer one. The word is picked from bits 16 and up because the low bits of
    // this kind of generator repeat after a short period.
    static const char* words[] = {"fox ", "lantern ", "quay ", "ember ", "7 ", "drift ", "\n"};
    Bytes out;
    uint32_t seed = 12345;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const char* w = words[(seed >> 16) % 7];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    // The loop ends on a whole word and so may overshoot; this cuts back to the exact size. The
    // size must be at least 1, since the next line writes to the first byte.
    out.resize(size);
    out[0] = 'P';  // a first byte that no signature starts with
    return out;
}

Bytes ZlibOf(const Bytes& data) {
    // compressBound gives the worst case, so compress2 cannot run out of room. The call takes the
    // capacity in `size` and leaves the real length there, which the resize then uses.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 6), Z_OK);
    out.resize(size);
    return out;
}

// A gzip member with every optional header field: extra, name, comment and header CRC.
Bytes GzipOf(const Bytes& data) {
    z_stream zs{};
    // A window value of 31 is 15 (a 32 KB window) plus 16, which makes zlib write a gzip wrapper
    // in place of its own.
    EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header header{};
    // One extra subfield: a two-byte id, the length 3 as a little-endian pair, then three data
    // bytes. A reader has to skip 7 bytes here to reach the name.
    Bytef extra[] = {'k', '7', 3, 0, 1, 2, 3};
    header.extra = extra;
    header.extra_len = sizeof(extra);
    char name[] = "data.txt", comment[] = "made by the test";
    header.name = reinterpret_cast<Bytef*>(name);
    header.comment = reinterpret_cast<Bytef*>(comment);
    header.hcrc = 1;
    // Must come after deflateInit2 and before the first deflate call. zlib keeps the pointer and
    // reads the header while it writes output, so the header and the arrays it points to have to
    // live until deflate is done.
    deflateSetHeader(&zs, &header);
    Bytes out(deflateBound(&zs, data.size()) + 64);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // A single Z_FINISH call reaches Z_STREAM_END only if all the output fits, which is why the
    // buffer was sized from deflateBound.
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Allocator callbacks for the LZMA encoder. The first argument is the ISzAlloc object itself,
// which is ignored because malloc and free need no state.
void* EncAlloc(void*, size_t size) { return std::malloc(size); }
void EncFree(void*, void* address) { std::free(address); }

// 5 property bytes, the 8-byte little-endian size, then the stream (no end mark).
Bytes LzmaOf(const Bytes& data, bool endMark = false) {
    ISzAlloc alloc = {EncAlloc, EncFree};
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 1;
    props.dictSize = 1 << 16;
    // Holds the capacity before the call and the number of bytes written after it. Half as much
    // again plus 1024 leaves room for input that does not shrink.
    SizeT outSize = data.size() + data.size() / 2 + 1024;
    Bytes out(13 + outSize);
    SizeT propsSize = 5;
    // The stream is written from offset 13 and the 5 property bytes at offset 0, which leaves
    // bytes 5 to 12 for the size filled in below.
    EXPECT_EQ(LzmaEncode(out.data() + 13, &outSize, data.data(), data.size(), &props, out.data(),
                         &propsSize, endMark ? 1 : 0, nullptr, &alloc, &alloc),
              SZ_OK);
    // 50000 is 0xC350, so out[5] becomes 0x50, out[6] becomes 0xC3 and the other six bytes 0. The
    // widening to 64 bits keeps shifts of up to 56 defined where size_t has 32 bits. The real size
    // is stored even when an end mark is written.
    for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(uint64_t{data.size()} >> (8 * i));
    out.resize(13 + outSize);
    return out;
}

// Read position over a byte vector that it does not own, so the vector must outlive the handle
// that reads it. The offset is never rewound: a new stream needs a new Feed. `calls` lets a test
// prove that the callback was not entered again.
struct Feed {
    const Bytes* data;
    size_t offset = 0;
    int calls = 0;
};

// Hands out at most request->length bytes and returns how many were copied. With 5000 bytes of
// data, an offset of 4096 and a request for 4096, it copies the last 904; the next call returns 0,
// which marks the end of the input.
int32_t FeedRead(K7qCompressionReadRequest* request, void* user) {
    auto* feed = static_cast<Feed*>(user);
    ++feed->calls;
    size_t n = std::min(static_cast<size_t>(request->length), feed->data->size() - feed->offset);
    std::memcpy(request->buffer, feed->data->data() + feed->offset, n);
    feed->offset += n;
    return static_cast<int32_t>(n);
}

// Buffers made by the one-call form come from the memory device's heaps.
class Compression : public ::testing::Test {
protected:
    // The memory handlers have to be registered before SubsystemsStart, which is what runs them.
    // If that start fails, the assertion leaves SetUp early and GoogleTest skips the test body but
    // still runs TearDown.
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        ConfigDeviceStart();
        SubsystemSetHandlers(kSubsystemMemory, MemoryStart, MemoryStop);
        ASSERT_EQ(SubsystemsStart(kSubsystemMemory), 0);
        CompressionDeviceStart();
        k7qCompressionGetError();
    }
    void TearDown() override {
        CompressionDeviceStop();
        SubsystemsStop(kSubsystemMemory | kSubsystemDeviceCore);
        // Takes the handlers out again so that nothing registered here carries over into the next
        // test.
        SubsystemSetHandlers(kSubsystemMemory, nullptr, nullptr);
        ConfigDeviceStop();
        ErrorRecordingLower();
        ThreadRecordRelease();
    }

    // Returns a copy, so a text kept by a test stays the same while later calls fail and change
    // the library's own string.
    static std::string ErrorText() { return k7qCompressionGetErrorString(); }

    // One-call decompression into a buffer of the call's own; empty on failure.
    static bool Decompress(const Bytes& in, int32_t algorithm, Bytes* out) {
        // A null buffer with length 0 asks the call to allocate the output itself. On failure both
        // must come back unchanged, so there is nothing to free.
        void* buffer = nullptr;
        uint32_t length = 0;
        int32_t r = k7qCompressionDecomp(in.data(), static_cast<uint32_t>(in.size()), &buffer,
                                         &length, algorithm);
        if (r != 0) {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(length, 0u);
            return false;
        }
        // The result is copied out before k7qFree, because the buffer belongs to the library's
        // heap. `out` is replaced on success and left alone on failure.
        out->assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
        k7qFree(buffer);
        return true;
    }

    // Streams the whole input through one handle in reads of `chunk` bytes.
    static bool Stream(const Bytes& in, int32_t algorithm, size_t chunk, Bytes* out) {
        Feed feed{&in};
        int32_t h = k7qCompressionDecompInit(algorithm, FeedRead, &feed);
        if (h == 0) return false;
        Bytes part(chunk);
        bool ok = true;
        // A read shorter than `chunk` ends the loop. If the output is an exact multiple of
        // `chunk`, one more read is made that must answer 0 bytes: 3000 bytes in chunks of 1000
        // take four reads. Stored data reports an error on that extra read, so its size must not
        // be a multiple of the chunk.
        for (;;) {
            uint32_t length = static_cast<uint32_t>(chunk);
            if (k7qCompressionDecompRead(h, part.data(), &length) != 0) {
                ok = false;
                break;
            }
            out->insert(out->end(), part.begin(), part.begin() + length);
            if (length < chunk) break;
        }
        // Runs after a failed read too: a failed handle still occupies its slot until it is
        // closed.
        EXPECT_EQ(k7qCompressionDecompFinal(h), 0);
        return ok;
    }
};

// One row per packed form. `make` turns plain data into the input under test, and `algorithm` is
// the number that detection should agree with.
struct FormatCase {
    const char* name;
    int32_t algorithm;
    Bytes (*make)(const Bytes&);
    size_t smallestLosingCut;  // bytes cut from the end that always lose output or a check
};

Bytes StoredOf(const Bytes& data) { return data; }
Bytes LzmaWithMark(const Bytes& data) { return LzmaOf(data, true); }
Bytes LzmaNoMark(const Bytes& data) { return LzmaOf(data, false); }

// LZMA appears twice because the same header can be followed by a stream with or without an end
// mark. The cut of 0 for stored data is not used, since the truncation test skips that row.
const FormatCase kFormats[] = {
    {"stored", K7Q_COMPRESSION_STORED, StoredOf, 0},
    {"zlib", K7Q_COMPRESSION_ZLIB, ZlibOf, 1},
    {"gzip", K7Q_COMPRESSION_GZIP, GzipOf, 1},
    {"lzma", K7Q_COMPRESSION_LZMA, LzmaNoMark, 1},
    // The data is complete once the header's size is reached; the mark after it may go.
    {"lzma with end mark", K7Q_COMPRESSION_LZMA, LzmaWithMark, 8},
};

TEST_F(Compression, EveryFormatDecompressesInOneCallDetectedOrNamed) {
    const Bytes data = SampleData(300000);
    for (const FormatCase& c : kFormats) {
        const Bytes in = c.make(data);
        // Runs each input twice, first letting the library detect the format and then naming it,
        // so that both paths must agree on the result.
        for (int32_t algorithm : {int32_t{K7Q_COMPRESSION_DETECT}, c.algorithm}) {
            SCOPED_TRACE(std::string(c.name) + " as " + std::to_string(algorithm));
            Bytes out;
            ASSERT_TRUE(Decompress(in, algorithm, &out)) << ErrorText();
            EXPECT_EQ(out, data);  // exactly the decompressed size
        }
    }
}

TEST_F(Compression, EveryFormatStreamsThroughACallbackInSmallReads) {
    const Bytes data = SampleData(700000);  // more than one LZMA input buffer when stored
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        Bytes in = c.make(data);
        Bytes out;
        // 700000 is not a multiple of 4093: 171 full reads give 699903 bytes and the last gives
        // 97. That short read ends the loop in Stream before stored data can report its end as an
        // error.
        EXPECT_TRUE(Stream(in, K7Q_COMPRESSION_DETECT, 4093, &out)) << ErrorText();
        EXPECT_EQ(out, data);
    }
}

TEST_F(Compression, FinishedStreamAnswersZeroBytesAfterItsEnd) {
    const Bytes data = SampleData(5000);
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const Bytes in = c.make(data);
        Feed feed{&in};
        int32_t h = k7qCompressionDecompInit(K7Q_COMPRESSION_DETECT, FeedRead, &feed);
        ASSERT_NE(h, 0);
        Bytes out(data.size());
        // Asks for exactly the size of the data, so the first read is full and gives no hint that
        // the stream is over. Only the second read shows how each format answers at its end.
        uint32_t length = static_cast<uint32_t>(out.size());
        ASSERT_EQ(k7qCompressionDecompRead(h, out.data(), &length), 0) << ErrorText();
        EXPECT_EQ(length, data.size());
        EXPECT_EQ(out, data);
        length = 100;
        if (c.algorithm == K7Q_COMPRESSION_STORED) {
            // Stored data has no end of its own: the read after the last byte reports it.
            EXPECT_EQ(k7qCompressionDecompRead(h, out.data(), &length), 1);
            EXPECT_EQ(k7qCompressionGetError(), K7Q_COMPRESSION_ERR_INSUFF);
        } else {
            EXPECT_EQ(k7qCompressionDecompRead(h, out.data(), &length), 0);
        }
        EXPECT_EQ(length, 0u);
        k7qCompressionDecompFinal(h);
    }
}

TEST_F(Compression, CallerBufferGetsOneRead) {
    const Bytes data = SampleData(20000);
    const Bytes in = GzipOf(data);
    Bytes out(30000);
    void* buffer = out.data();
    // In: the capacity, 30000. Out: the bytes written, 20000. The caller's pointer must come back
    // unchanged, which shows that no buffer was allocated in its place.
    uint32_t length = static_cast<uint32_t>(out.size());
    ASSERT_EQ(k7qCompressionDecomp(in.data(), static_cast<uint32_t>(in.size()), &buffer, &length,
                                   K7Q_COMPRESSION_DETECT),
              0);
    EXPECT_EQ(buffer, out.data());
    ASSERT_EQ(length, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
}

TEST_F(Compression, WrongNamedAlgorithmIsRefused) {
    const Bytes in = ZlibOf(SampleData(1000));
    Feed feed{&in};
    // The input is already read and compared with the named algorithm when the handle is opened,
    // so the mismatch shows here and not at the first read.
    EXPECT_EQ(k7qCompressionDecompInit(K7Q_COMPRESSION_LZMA, FeedRead, &feed), 0);
    EXPECT_NE(ErrorText().find(
                  " - Wrong algorithm 2 detected when decompression data (user specified 4)"),
              std::string::npos)
        << ErrorText();
    EXPECT_EQ(k7qCompressionGetError(), K7Q_COMPRESSION_ERR_BAD_DATA);
    // The handle was given back: four can still be opened.
    for (int i = 0; i < K7Q_COMPRESSION_HANDLE_COUNT; ++i) {
        Feed f{&in};
        EXPECT_NE(k7qCompressionDecompInit(K7Q_COMPRESSION_DETECT, FeedRead, &f), 0);
    }
}

TEST_F(Compression, FifthHandleIsRefusedAndStopClosesTheOthers) {
    const Bytes in = SampleData(100);
    Feed feeds[5] = {{&in}, {&in}, {&in}, {&in}, {&in}};
    std::vector<int32_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(k7qCompressionDecompInit(0, FeedRead, &feeds[i]));
    // Ids count from 1, which leaves 0 free to mean failure.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(k7qCompressionDecompInit(0, FeedRead, &feeds[4]), 0);
    EXPECT_EQ(k7qCompressionGetError(), K7Q_ERR_TOO_MANY);
    EXPECT_NE(ErrorText().find("Out of k7qDecompressionHandle handles"), std::string::npos);

    // A freed slot is found from the rotating start.
    EXPECT_EQ(k7qCompressionDecompFinal(2), 0);
    // Slot 2 is the only free one, so it must be found wherever the search begins.
    EXPECT_EQ(k7qCompressionDecompInit(0, FeedRead, &feeds[4]), 2);

    CompressionDeviceStop();
    CompressionDeviceStart();
    uint8_t b[4];
    uint32_t length = sizeof(b);
    // Id 1 was open before the restart. The read must fail, as the stop closed it, and the next
    // open gets id 1 again.
    EXPECT_EQ(k7qCompressionDecompRead(1, b, &length), 1);
    EXPECT_EQ(k7qCompressionDecompInit(0, FeedRead, &feeds[0]), 1);
}

// The one-call form counts input that ran out as used up, for every format: success, with
// the output that the data given could produce (a start of the whole).
TEST_F(Compression, TruncatedStreamsInOneCallGiveWhatTheyHold) {
    const Bytes data = SampleData(50000);
    for (const FormatCase& c : kFormats) {
        if (c.algorithm == K7Q_COMPRESSION_STORED) continue;
        SCOPED_TRACE(c.name);
        Bytes in = c.make(data);
        // Two cuts: half of the input, and the smallest cut listed for the format. For zlib and
        // gzip the latter removes one byte of the trailing check, so the data may be whole while
        // the check cannot be completed.
        for (size_t keep : {in.size() / 2, in.size() - c.smallestLosingCut}) {
            Bytes cut(in.begin(), in.begin() + keep);
            Bytes out;
            ASSERT_TRUE(Decompress(cut, K7Q_COMPRESSION_DETECT, &out)) << keep;
            EXPECT_LE(out.size(), data.size()) << keep;
            EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << keep;
            // Only the half cut is required to give some output, so an implementation that
            // answered success with nothing would fail here.
            if (keep == in.size() / 2) {
                EXPECT_GT(out.size(), 0u);
            }
            // Into a caller buffer: one read, the same rule.
            Bytes fixed(data.size() + 16);
            void* buffer = fixed.data();
            uint32_t length = static_cast<uint32_t>(fixed.size());
            ASSERT_EQ(k7qCompressionDecomp(cut.data(), static_cast<uint32_t>(cut.size()), &buffer, &length,
                                           K7Q_COMPRESSION_DETECT), 0) << keep;
            EXPECT_LE(length, data.size());
            EXPECT_TRUE(std::equal(fixed.begin(), fixed.begin() + length, data.begin())) << keep;
        }
    }
}

// Unlike the one-call form, a streamed read treats input that ran out as an error and reports
// length 0, even though part of the output could be decoded. The error stays with the handle: a
// second read gives the same code and text without asking the callback for more, which the
// unchanged call count proves.
TEST_F(Compression, TruncatedZlibStreamReportsTheEndAndKeepsFailing) {
    const Bytes data = SampleData(50000);
    const Bytes full = ZlibOf(data);
    const Bytes in(full.begin(), full.begin() + full.size() / 2);
    Feed feed{&in};
    int32_t h = k7qCompressionDecompInit(K7Q_COMPRESSION_ZLIB, FeedRead, &feed);
    ASSERT_NE(h, 0);
    Bytes out(data.size());
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(k7qCompressionDecompRead(h, out.data(), &length), 1);
    EXPECT_EQ(length, 0u);
    const std::string text = ErrorText();
    EXPECT_NE(text.find(" - Input stream ended before all output data could be produced"),
              std::string::npos)
        << text;
    EXPECT_EQ(k7qCompressionGetError(), K7Q_COMPRESSION_ERR_INSUFF);
    int calls = feed.calls;
    length = 10;
    EXPECT_EQ(k7qCompressionDecompRead(h, out.data(), &length), 1);
    EXPECT_EQ(k7qCompressionGetError(), K7Q_COMPRESSION_ERR_INSUFF);
    EXPECT_EQ(ErrorText(), text);
    EXPECT_EQ(feed.calls, calls);
    k7qCompressionDecompFinal(h);
}

TEST_F(Compression, CorruptStreamsReportBadData) {
    const Bytes data = SampleData(50000);
    struct Case {
        const char* name;
        Bytes in;
        size_t at;  // byte to flip, counted from the end when negative
    };
    Bytes zlib = ZlibOf(data), gzip = GzipOf(data), lzma = LzmaOf(data);
    // The zlib file ends in a 4-byte checksum; gzip ends in a 4-byte CRC and then a 4-byte length,
    // hence the offsets 8 and 4 from the end. Byte 2 of gzip is the method, after the two
    // signature bytes that detection needs. For LZMA only the first stream byte, at 13 behind the
    // header, is damaged: it must be 0, whereas the format has no checksum that would catch every
    // other change.
    const Case cases[] = {
        {"zlib body", zlib, zlib.size() / 2},
        {"zlib checksum", zlib, zlib.size() - 1},
        {"gzip body", gzip, gzip.size() / 2},
        {"gzip crc", gzip, gzip.size() - 8},
        {"gzip length", gzip, gzip.size() - 4},
        {"gzip method", gzip, 2},
        {"lzma first range byte", lzma, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes in = c.in;
        // XOR with a nonzero value always changes the byte, whatever it was.
        in[c.at] ^= 0x5a;
        Bytes out;
        EXPECT_FALSE(Decompress(in, K7Q_COMPRESSION_DETECT, &out));
        EXPECT_EQ(k7qCompressionGetError(), K7Q_COMPRESSION_ERR_BAD_DATA) << ErrorText();
    }
    Bytes out;
    Bytes bad = zlib;
    bad[bad.size() / 2] ^= 0x5a;
    // The result is ignored because the loop above already covers it; only the message matters
    // here.
    Decompress(bad, K7Q_COMPRESSION_ZLIB, &out);
    EXPECT_NE(ErrorText().find(" - incorrect data format or corrupt data"), std::string::npos);
}

TEST_F(Compression, UnknownDataIsReturnedUnchangedAsStored) {
    struct Case {
        const char* name;
        Bytes in;
    };
    // Near misses that detection must turn down. The second byte of gzip is 0x8b, not 0x8c. In the
    // first LZMA-like row the top byte of the 8-byte size is 1, which claims over 2^56 bytes; in
    // the second the dictionary field is 0x01000000, or 16 MB, with a size of 1.
    const Case cases[] = {
        {"one byte", {0x1f}},
        {"gzip magic missing its second byte", {0x1f, 0x8c, 1, 2}},
        {"lzma-like with a large size", {0x5d, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 9}},
        {"lzma-like with a large dictionary", {0x5d, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 9}},
        {"text", SampleData(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        ASSERT_TRUE(Decompress(c.in, K7Q_COMPRESSION_DETECT, &out)) << ErrorText();
        EXPECT_EQ(out, c.in);
    }
}

TEST_F(Compression, GrowingOutputStopsAtTheConfiguredLimit) {
    // 1 << 20 is 1048576 bytes. A limit of 1048575 is one short and must fail with the memory
    // error, while 1048576 must pass: the limit itself is still allowed.
    const Bytes zeros(1 << 20, 0);
    const Bytes in = ZlibOf(zeros);
    Bytes out;
    ConfigSet("K7Q", kCompressionMaxOutputKey, "1048575", true);
    EXPECT_FALSE(Decompress(in, K7Q_COMPRESSION_DETECT, &out));
    EXPECT_EQ(k7qCompressionGetError(), K7Q_ERR_MEM);
    ConfigSet("K7Q", kCompressionMaxOutputKey, "1048576", true);
    ASSERT_TRUE(Decompress(in, K7Q_COMPRESSION_DETECT, &out)) << ErrorText();
    EXPECT_EQ(out, zeros);
}

TEST_F(Compression, GrowingOutputNeedsTheMemoryDevice) {
    // With the memory device down, the output buffer cannot be allocated. Both devices must then
    // report it, each with its own code: out of memory for compression, unavailable for memory.
    SubsystemsStop(kSubsystemMemory);
    const Bytes in = ZlibOf(SampleData(1000));
    Bytes out;
    EXPECT_FALSE(Decompress(in, K7Q_COMPRESSION_DETECT, &out));
    EXPECT_EQ(k7qCompressionGetError(), K7Q_ERR_MEM);
    EXPECT_EQ(k7qMemoryGetError(), K7Q_ERR_UNAVAIL);
}

TEST_F(Compression, ParameterErrorsOfOneCallDecompression) {
    const uint8_t in[4] = {1, 2, 3, 4};
    uint8_t target[8];
    // `outputPointer` and `lengthPointer` tell whether the address of the variable or a null
    // pointer is passed, so a row can test a missing argument apart from a bad value.
    struct Case {
        const char* text;
        const void* input;
        uint32_t inputLength;
        bool outputPointer;
        void* buffer;
        uint32_t length;
        bool lengthPointer;
        int32_t algorithm;
    };
    // The texts are matched as the library writes them, spelling included. Length 0 is an error
    // only together with a caller's buffer; with a null buffer it is the normal request for an
    // allocated one, as the other rows use it.
    const Case cases[] = {
        {"Null ptr bufferIn or bufferOut", nullptr, 4, true, nullptr, 0, true, 0},
        {"Null ptr bufferIn or bufferOut", in, 4, false, nullptr, 0, true, 0},
        {"Invalid compresion algorithm", in, 4, true, nullptr, 0, true, 5},
        {"Invalid compresion algorithm", in, 4, true, nullptr, 0, true, -1},
        {"valid lenOut required", in, 4, true, target, 0, true, 0},
        {"valid lenOut required", in, 4, true, target, 8, false, 0},
        {"zero input length supplied", in, 0, true, nullptr, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        void* buffer = c.buffer;
        uint32_t length = c.length;
        EXPECT_EQ(k7qCompressionDecomp(c.input, c.inputLength, c.outputPointer ? &buffer : nullptr,
                                       c.lengthPointer ? &length : nullptr, c.algorithm),
                  1);
        EXPECT_NE(ErrorText().find(std::string(" - ") + c.text), std::string::npos)
            << ErrorText();
        EXPECT_EQ(k7qCompressionGetError(), K7Q_ERR_PARAM);
    }
}

TEST_F(Compression, ParameterErrorsOfTheStream) {
    const Bytes in = SampleData(10);
    Feed feed{&in};
    EXPECT_EQ(k7qCompressionDecompInit(5, FeedRead, &feed), 0);
    EXPECT_EQ(k7qCompressionGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qCompressionDecompInit(0, nullptr, &feed), 0);
    EXPECT_EQ(k7qCompressionGetError(), K7Q_ERR_PARAM);

    uint8_t out[16];
    uint32_t length = sizeof(out);
    // Neither 9 nor 3 was ever returned by an open call here, so both the read and the close must
    // refuse them.
    EXPECT_EQ(k7qCompressionDecompRead(9, out, &length), 1);
    EXPECT_NE(ErrorText().find(" - Invalid k7qDecompressionStruct descriptor 0x9"),
              std::string::npos)
        << ErrorText();
    EXPECT_EQ(k7qCompressionDecompFinal(3), 1);
    EXPECT_EQ(k7qCompressionGetError(), K7Q_ERR_PARAM);

    int32_t h = k7qCompressionDecompInit(0, FeedRead, &feed);
    ASSERT_NE(h, 0);
    length = 0;
    EXPECT_EQ(k7qCompressionDecompRead(h, out, &length), 1);
    EXPECT_NE(ErrorText().find(" - *lenOut is zero"), std::string::npos);
    EXPECT_EQ(k7qCompressionDecompRead(h, nullptr, &length), 1);
    EXPECT_EQ(k7qCompressionGetError(), K7Q_ERR_PARAM);
    // Parameter errors leave the handle usable.
    length = sizeof(out);
    // The request for 16 bytes succeeds with the 10 that exist. Stored data fails only when a read
    // can give nothing at all.
    EXPECT_EQ(k7qCompressionDecompRead(h, out, &length), 0);
    EXPECT_EQ(length, in.size());
}

TEST_F(Compression, ApplicationReadCallbacksGoThroughTheCallbackCall) {
    // Static, because a lambda can become a plain function pointer only if it captures nothing. It
    // is reset on entry so that a repeated run in the same process starts from 0.
    static int carried = 0;
    carried = 0;
    CompressionAppServices services = {
        [] { return true; },
        [](K7qCompressionReadFn read, K7qCompressionReadRequest* request, void* user) {
            // Counts the call and then passes it on to the real callback, so the data still
            // arrives and the count shows which way the read went.
            ++carried;
            return read(request, user);
        },
        nullptr, nullptr, nullptr,
    };
    CompressionSetAppServices(&services);
    const Bytes data = SampleData(3000);
    Bytes out;
    EXPECT_TRUE(Stream(LzmaOf(data), 0, 1000, &out)) << ErrorText();
    EXPECT_EQ(out, data);
    EXPECT_GT(carried, 0);
    // The one-call form reads its memory itself.
    carried = 0;
    EXPECT_TRUE(Decompress(ZlibOf(data), 0, &out));
    EXPECT_EQ(carried, 0);
    // `services` is a local variable, so its address must be withdrawn before the test returns.
    // The checks above are all EXPECTs, which do not leave early and skip this line.
    CompressionSetAppServices(nullptr);
}

// A callback that tries to close or read its own handle while it is being read.
struct MeddlingFeed {
    Feed feed;
    int32_t handle = 0;
    int closeAnswer = -1, readAnswer = -1;
};

int32_t MeddlingRead(K7qCompressionReadRequest* request, void* user) {
    auto* m = static_cast<MeddlingFeed*>(user);
    // The handle is still 0 while the stream is being opened, since opening already reads input
    // before the id is returned. The second condition makes the attempt happen once, so the nested
    // read cannot start another round.
    if (m->handle != 0 && m->closeAnswer < 0) {
        m->closeAnswer = k7qCompressionDecompFinal(m->handle);
        uint8_t b[8];
        uint32_t length = sizeof(b);
        m->readAnswer = k7qCompressionDecompRead(m->handle, b, &length);
    }
    return FeedRead(request, &m->feed);
}

TEST_F(Compression, HandleCannotBeClosedOrReadFromItsOwnCallback) {
    const Bytes data = SampleData(100000);
    const Bytes in = ZlibOf(data);
    MeddlingFeed m{{&in}};
    m.handle = k7qCompressionDecompInit(0, MeddlingRead, &m);
    ASSERT_NE(m.handle, 0);
    Bytes out(data.size());
    uint32_t length = static_cast<uint32_t>(out.size());
    // The refused close and read must leave the outer read undisturbed: it has to deliver all the
    // data, and the close afterwards must work.
    ASSERT_EQ(k7qCompressionDecompRead(m.handle, out.data(), &length), 0) << ErrorText();
    EXPECT_EQ(m.closeAnswer, 1);
    EXPECT_EQ(m.readAnswer, 1);
    EXPECT_EQ(out, data);
    EXPECT_EQ(k7qCompressionDecompFinal(m.handle), 0);
}

// Damaged input of every format ends in a clean answer: an error, or output that the
// format's checks accepted, never more than the stream claims.
TEST_F(Compression, RandomlyDamagedStreamsEndCleanly) {
    const Bytes data = SampleData(4000);
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const FormatCase& c : kFormats) {
        if (c.algorithm == K7Q_COMPRESSION_STORED) continue;
        const Bytes in = c.make(data);
        for (int round = 0; round < 100; ++round) {
            Bytes damaged = in;
            // One to four changes per round, each an XOR with 1 to 255, so a single change never
            // leaves its byte as it was.
            for (int flips = 1 + next() % 4; flips > 0; --flips)
                damaged[next() % damaged.size()] ^= static_cast<uint8_t>(1 + next() % 255);
            // Cut 0 to 2 bytes off the end; a shrinking resize here makes GCC warn of a huge fill.
            damaged.erase(damaged.end() - next() % 3, damaged.end());
            Bytes out;
            // Success is allowed: damage to the signature, for instance, can make the input count
            // as stored and come back as it is. The check is then only on size: 1000 damaged bytes
            // may give at most 1032000. A failure must leave an error code behind.
            if (Decompress(damaged, K7Q_COMPRESSION_DETECT, &out))
                EXPECT_LE(out.size(), damaged.size() * 1032u);
            else
                EXPECT_NE(k7qCompressionGetError(), 0);
        }
    }
}

}  // namespace
