// Text tables, price texts and number texts from outside bytes: the first byte picks the
// table's encoding, the rest is the table, and every name it includes opens the same bytes
// again (so include chains run to their bound). Loading may raise the framework's exceptions
// and nothing else; the price and number parsers take the decoded text too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/currency.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "fuzz/framework/fuzz_heap.h"

namespace {

class SameBytes final : public qmt::lang::DObject, public qmt::io::DResourceLocator {
public:
    explicit SameBytes(const qmt::lang::DbyteArrayPtr& bytes) : qmt::io::DResourceLocator(this), bytes_(bytes) {}
    qmt::io::DInputStreamPtr getResourceAsStream(const qmt::lang::DStringPtr&) override {
        return qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(bytes_));
    }

private:
    qmt::lang::DbyteArrayPtr bytes_;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size < 1 || size > 1 << 14) return 0;
    const int encoding = data[0] % 3;
    lang::DbyteArrayPtr bytes(
        new lang::DbyteArray(static_cast<int>(size - 1), reinterpret_cast<const signed char*>(data + 1)));
    lang::DPtr<SameBytes> locator(new SameBytes(bytes));
    lang::DPtr<util::DStringManager> manager(new util::DStringManager(1));
    manager->setResourceLocator(io::DResourceLocatorPtr(locator.raw()));
    try {
        manager->load(lang::DStringPtr(u"dir/main.txt"), encoding, true, (data[0] & 4) != 0);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) std::abort();
    }
    std::u16string units;
    for (size_t i = 1; i < size; i += 2) {
        char16_t u = static_cast<char16_t>(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0));
        if (u) units += u;
    }
    util::parsePriceText(units.c_str());
    try {
        lang::DFloat::parseFloat(lang::DStringPtr(units.c_str()));
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DNumberFormatException)) std::abort();
    }
    return 0;
}
