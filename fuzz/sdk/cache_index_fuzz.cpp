// The download cache's readers of downloaded and stored bytes: an index payload, an entry
// list and an archive state. The index parse answers null for anything it cannot take and
// every archive name it keeps stays inside the cache folder; the entry list keeps what it
// read. Nothing may raise but the state's end of data.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/common/lang/exception.h"
#include "fuzz/framework/fuzz_heap.h"
#include "sdk/content/cache/cache_archive.h"
#include "sdk/content/cache/cache_index.h"
#include "sdk/content/cache/cache_loader.h"

namespace bk = com::brightkeel::sdk;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size > 1 << 16) return 0;
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(static_cast<int>(size), reinterpret_cast<const signed char*>(data)));
    try {
        bk::CacheIndexPtr index = bk::CacheIndex::parse(bytes, lang::DStringPtr(u"all"), lang::DStringPtr(u"data"),
                                                        lang::DStringPtr(u""));
        if (index) {
            if (index->getArchiveCount() != index->archives->size()) std::abort();
            for (int i = 0; i < index->getArchiveCount(); ++i)
                if (!bk::CacheLoader::isContainedName(index->getArchiveInfo(i)->name)) std::abort();
        }
        util::DVectorPtr records(new util::DVector);
        try {
            bk::CacheLoader::readEntryRecords(
                new io::DDataInputStream(new io::DByteArrayInputStream(bytes)), records, size & 1);
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) std::abort();
        }
        if (size >= bk::CacheArchiveState::kFileSize) bk::CacheArchiveState::fromBytes(bytes);
    } catch (const lang::DExceptionBase&) {
        std::abort();
    }
    return 0;
}
