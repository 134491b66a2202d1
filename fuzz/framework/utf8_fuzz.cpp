// Framework text decoding of outside bytes: modified UTF-8 into strings, and numbers parsed
// from the result. Malformed input must raise the framework's exceptions and nothing else;
// what decodes must survive an encode and decode round trip unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "fuzz/framework/fuzz_heap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt::lang;
    if (size > 1 << 16) return 0;
    DStringPtr text;
    try {
        text = DString::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    } catch (const DExceptionBase& e) {
        if (e.code() != DUTFDataFormatException) std::abort();
        return 0;
    }
    DbyteArrayPtr bytes = text->getBytesUTF8(false);
    DStringPtr again = DString::fromUTF8(bytes);
    if (!again->equals(text) || again->length() != text->length()) std::abort();
    try {
        DInteger::parseInt(text, size ? 2 + data[0] % 35 : 10);
    } catch (const DExceptionBase& e) {
        if (e.code() != DNumberFormatException) std::abort();
    }
    return 0;
}
