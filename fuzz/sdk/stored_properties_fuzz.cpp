// The SDK's stored-properties reader over an outside record: a masked count, then masked
// key and value strings. A damaged record keeps what read before the fault; nothing may
// raise, and a huge count must not make the reader reserve anything.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/common/lang/exception.h"
#include "fuzz/framework/fuzz_heap.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace bk = com::brightkeel::sdk;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    bk::BKLib::initConstants();
    bk::DataOutputStreamEx::initNullMarker();
    bk::Utils::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size < 1 || size > 1 << 14) return 0;
    bk::BKLib::maskingInteger->set(data[0]);
    lang::DbyteArrayPtr bytes(
        new lang::DbyteArray(static_cast<int>(size - 1), reinterpret_cast<const signed char*>(data + 1)));
    try {
        bk::BKLib::readStoredProperties(bk::DataInputStreamExPtr(
            new bk::DataInputStreamEx(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes)))));
        bk::BKLib::getStoredBool(lang::DStringPtr(u"k"), false);
    } catch (const lang::DExceptionBase&) {
        std::abort();
    }
    return 0;
}
