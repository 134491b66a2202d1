// The SDK's settings record reader over outside bytes (a settings resource, a strings
// resource, a cached server reply): the first byte picks masked or plain and the reader's
// keys, the rest are the records. Reading may end anywhere, quietly; the reply handler takes
// the same bytes. Nothing may raise.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/common/lang/exception.h"
#include "fuzz/framework/fuzz_heap.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace bk = com::brightkeel::sdk;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    bk::BKLib::initConstants();
    bk::Utils::init();
    bk::Strings::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size < 1 || size > 1 << 14) return 0;
    const uint8_t mode = data[0];
    lang::DbyteArrayPtr bytes(
        new lang::DbyteArray(static_cast<int>(size - 1), reinterpret_cast<const signed char*>(data + 1)));
    bk::BKLib::maskingInteger->set(mode >> 4);
    const lang::DStringPtr suffix = mode & 2 ? lang::DStringPtr(u"_de") : nullptr;
    const lang::DStringPtr start = mode & 4 ? lang::DStringPtr(u"eop") : nullptr;
    const lang::DStringPtr end = mode & 8 ? lang::DStringPtr(u"eop") : nullptr;
    try {
        bk::Strings::settings->clear();
        bk::Strings::readRecords(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes)), suffix, start, end,
                                 mode & 1);
        bk::Strings::onConstantsReply(bytes);
    } catch (const lang::DExceptionBase&) {
        std::abort();
    }
    return 0;
}
