// The archive reader over outside bytes: a ZIP or 7z archive opens or raises an I/O error,
// and every entry it lists decodes or raises an I/O error; nothing else may happen.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/common/io/archive.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "tests/engine/core/fake_api.h"

namespace {
void* HeapAlloc(size_t n) { return std::malloc(n); }
void* HeapRealloc(void* p, size_t n) { return std::realloc(p, n); }
void HeapFree(void* p) { std::free(p); }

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
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(static_cast<int>(size), reinterpret_cast<const signed char*>(data)));
    io::DArchivePtr archive;
    try {
        archive = io::DArchive::open(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes)), nullptr);
    } catch (const lang::DExceptionBase& e) {
        expectIoError(e);
        return 0;
    }
    lang::DStringArrayPtr names = archive->getEntryNames();
    for (int i = 0; names && i < names->length() && i < 64; ++i) {
        lang::DStringPtr name(names->elementAt(i));
        try {
            io::DInputStreamPtr in = archive->getEntryStream(name);
            if (in->available() != archive->getEntrySize(name)) std::abort();
        } catch (const lang::DExceptionBase& e) {
            expectIoError(e);
        }
    }
    return 0;
}
