// The SDK's static door to the downloadable-resource cache: one implementation (the content's,
// from ContentServices) between init and release; every other request without it is refused.
#pragma once

#include <cstdint>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/content_services.h"

namespace com::brightkeel::sdk {

class CacheManager {
public:
    // Once per SDK start; later calls do nothing, and so does a start without a cache.
    static void init();
    // DNullPointerException without an implementation.
    static void release();
    // The rest raise DIllegalStateException without an implementation.
    static void pause();
    static void resume();
    static bool isReady(int32_t number, const lang::DStringPtr& first, const lang::DStringPtr& second);
    static lang::DStringPtr getCacheDir();
    static void request(int32_t number, const lang::DStringPtr& first, const lang::DStringPtr& second, int32_t a,
                        int32_t b, int32_t c, int32_t d);
    static bool exists() { return static_cast<bool>(impl_); }

private:
    static CacheService& current();
    static inline CacheServicePtr impl_;
};

}  // namespace com::brightkeel::sdk
