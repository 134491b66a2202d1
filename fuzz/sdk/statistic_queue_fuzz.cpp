// The statistics queue reader over an outside file: a count, then version-2 or version-1
// records. A damaged queue reads as empty; huge counts must not make the reader reserve
// anything; every event read must store and print again. Nothing may raise.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/common/lang/exception.h"
#include "fuzz/framework/fuzz_heap.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size > 1 << 16) return 0;
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(static_cast<int>(size), reinterpret_cast<const signed char*>(data)));
    try {
        io::DDataInputStreamPtr in(new io::DDataInputStream(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes))));
        util::DVectorPtr events(new util::DVector);
        analytics::BKStatistic::readEvents(in, events);
        io::DDataOutputStreamPtr out(new io::DDataOutputStream(io::DOutputStreamPtr(new io::DByteArrayOutputStream)));
        for (int i = 0; i < events->size(); ++i) {
            auto* e = static_cast<analytics::StatisticEvent*>(events->elementAt(i));
            e->write(out);
            e->toJson();
        }
    } catch (const lang::DExceptionBase&) {
        std::abort();
    }
    return 0;
}
