// The archive reader over outside bytes: a ZIP or 7z archive opens or raises an I/O error,
// and every entry it lists decodes or raises an I/O error; nothing else may happen.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ostrel/src/common/io/archive.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "tests/engine/core/fake_api.h"

namespace {
// Sends each input through the framework's archive reader. LLVMFuzzerInitialize runs once
// beforehand: it starts the launcher's compression subsystem and binds a fake module table whose
// memory calls reach the C heap and whose decompression calls reach the launcher's real code. Each
// run then repairs 7z checksums in a copy of the input, opens it and requests a stream for the
// listed entries, aborting on a wrong size or an unexpected kind of exception.
void* HeapAlloc(size_t n) { return std::malloc(n); }
void* HeapRealloc(void* p, size_t n) { return std::realloc(p, n); }
void HeapFree(void* p) { std::free(p); }

// The top byte is widened to unsigned first, since a value of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Mutations would rarely get past the 7z start header's two CRCs: make them right, so that
// the header parser itself is what the input exercises.
void fixSevenZipCrcs(std::vector<uint8_t>& b) {
    static const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    if (b.size() < 32 || std::memcmp(b.data(), kSignature, 6) != 0) return;
    // Offset and size of the next header are 64-bit little-endian fields, and the offset counts
    // from the end of the 32-byte start header.
    uint64_t offset = le32(&b[12]) | static_cast<uint64_t>(le32(&b[16])) << 32;
    uint64_t size = le32(&b[20]) | static_cast<uint64_t>(le32(&b[24])) << 32;
    // Subtracting on the right side keeps huge values from wrapping. With 100 bytes of input and
    // offset 60, 60 <= 68 holds and the size may be at most 8.
    if (offset <= b.size() - 32 && size <= b.size() - 32 - offset)
        putLe32(&b[28], static_cast<uint32_t>(crc32(0, b.data() + 32 + offset, static_cast<uInt>(size))));
    // This must come last: the checksum covers bytes 12 to 31, which include the one just written
    // at 28.
    putLe32(&b[8], static_cast<uint32_t>(crc32(0, b.data() + 12, 20)));
}

void expectIoError(const qmt::lang::DExceptionBase& e) {
    if (!e.is(qmt::lang::DIOException)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    k7q::ThreadRecordCreate();
    k7q::ErrorRecordingRaise();
    k7q::ConfigDeviceStart();
    k7q::SubsystemSetHandlers(k7q::kSubsystemCompression, k7q::CompressionDeviceStart, k7q::CompressionDeviceStop);
    k7q::SubsystemsStart(k7q::kSubsystemCompression);
    // Static, so the table outlives this function and still serves the later runs.
    static zu::test::FakeApi api;
    api.Set("k7qMallocBase", &HeapAlloc).Set("k7qReallocBase", &HeapRealloc).Set("k7qFreeBase", &HeapFree);
    api.Set("k7qCompressionDecompInit", &k7q::k7qCompressionDecompInit)
        .Set("k7qCompressionDecompRead", &k7q::k7qCompressionDecompRead)
        .Set("k7qCompressionDecompFinal", &k7q::k7qCompressionDecompFinal);
    api.Bind();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size > 1 << 20) return 0;
    // libFuzzer forbids changing its buffer, so the checksums are repaired in a copy.
    std::vector<uint8_t> input(data, data + size);
    fixSevenZipCrcs(input);
    lang::DbyteArrayPtr bytes(
        new lang::DbyteArray(static_cast<int>(size), reinterpret_cast<const signed char*>(input.data())));
    io::DArchivePtr archive;
    try {
        archive = io::DArchive::open(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes)), nullptr);
    } catch (const lang::DExceptionBase& e) {
        expectIoError(e);
        return 0;
    }
    lang::DStringArrayPtr names = archive->getEntryNames();
    // At most 64 entries are tried, which bounds the time one input can take.
    for (int i = 0; names && i < names->length() && i < 64; ++i) {
        lang::DStringPtr name(names->elementAt(i));
        try {
            io::DInputStreamPtr in = archive->getEntryStream(name);
            // The stream must offer exactly the size the archive reports for that entry.
            if (in->available() != archive->getEntrySize(name)) std::abort();
        } catch (const lang::DExceptionBase& e) {
            expectIoError(e);
        }
    }
    return 0;
}
