// The class-wide state of the advert and news pictures' download cache: the index of cached
// pictures, the queue their downloads wait in and the prefix of their record stores. The SDK
// makes it at start and drops it at stop; no picture is asked for until adverts and news
// exist, so the index and the queue stay empty.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class AsyncImage {
public:
    static void initStatics();
    // Cancels queued downloads without telling their owners.
    static void releaseStatics();

    static inline qmt::util::DHashtablePtr cacheIndex;
    static inline qmt::util::AsyncRequestQueuePtr downloadQueue;
    static inline lang::DStringPtr storePrefix;
};

}  // namespace com::brightkeel::sdk
