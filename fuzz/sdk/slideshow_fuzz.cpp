// The server adverts' reader of the advert service's reply: a "slideshow" document whose
// slides become banners with regions. It may refuse a body only with the three faults it
// names (not UTF-8, a bad number, a slide without a picture URL); every banner it keeps has a
// picture URL.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/common/lang/exception.h"
#include "fuzz/framework/fuzz_heap.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/content/serverad/server_ad_banner.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

namespace bk = com::brightkeel::sdk;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    bk::BKLib::initConstants();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size > 1 << 16) return 0;
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(static_cast<int>(size), reinterpret_cast<const signed char*>(data)));
    lang::DPtr<bk::ServerAd> ad(new bk::ServerAd(0));
    try {
        ad->readSlideshow(bytes);
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DUTFDataFormatException) && !e.is(lang::DNumberFormatException) &&
            !e.is(lang::DIllegalArgumentException))
            std::abort();
    }
    for (int32_t i = 0; i < ad->bannerCount(); ++i)
        if (!ad->bannerAt(i)->src || ad->bannerAt(i)->src->length() == 0) std::abort();
    return 0;
}
