// Record-store files from outside (a copied or damaged "rms/" folder): the bytes in either
// form. A file is read whole or refused with DRecordStoreException, never taken for fewer
// records than it holds; what is read is written back in the current form and reads again
// as the same records.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/rms/record_store.h"
#include "fuzz/framework/fuzz_heap.h"

namespace {

using namespace qmt;

bool SameRecords(const util::DHashtablePtr& a, const util::DHashtablePtr& b) {
    if (a->size() != b->size()) return false;
    for (int i = 0; i < a->size(); ++i) {
        auto* x = static_cast<lang::DbyteArray*>(a->valueAt(i));
        auto* y = static_cast<lang::DbyteArray*>(b->get(a->hashAt(i)));
        if (a->keyAt(i) || !y || x->length() != y->length() ||
            (x->length() > 0 && std::memcmp(x->data(), y->data(), size_t(x->length())) != 0))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(static_cast<int>(size), reinterpret_cast<const signed char*>(data)));
    util::DHashtablePtr records(new util::DHashtable(11, 75));
    int32_t nextId = 0;
    try {
        nextId = microedition::rms::parseRecordStoreFile(bytes, records);
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DRecordStoreException)) std::abort();
        return 0;
    }
    util::DHashtablePtr reread(new util::DHashtable(11, 75));
    try {
        microedition::rms::parseRecordStoreFile(microedition::rms::recordStoreFileBytes(records), reread);
    } catch (const lang::DExceptionBase&) {
        std::abort();
    }
    if (nextId < 1 && records->isEmpty()) std::abort();
    if (!SameRecords(records, reread)) std::abort();
    return 0;
}
