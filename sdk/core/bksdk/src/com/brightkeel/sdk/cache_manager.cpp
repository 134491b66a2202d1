#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"

#include "framework/ostrel/src/common/lang/exception.h"

namespace com::brightkeel::sdk {

void CacheManager::init() {
    if (impl_) return;
    CacheServicePtr impl = ContentServices::installed().makeCache();
    if (!impl) return;
    impl->init();
    impl_ = impl;
}

void CacheManager::release() {
    if (!impl_) lang::throwNullPointerException("CacheManager");
    CacheServicePtr impl = impl_;
    impl_ = nullptr;
    impl->release();
}

CacheService& CacheManager::current() {
    if (!impl_) lang::throwException(lang::DIllegalStateException);
    return *impl_.raw();
}

void CacheManager::pause() { current().pause(); }
void CacheManager::resume() { current().resume(); }

bool CacheManager::isReady(int32_t number, const lang::DStringPtr& first, const lang::DStringPtr& second) {
    return current().isLoaded(number, first, second);
}

lang::DStringPtr CacheManager::getCacheDir() { return current().getPath(); }

void CacheManager::request(int32_t number, const lang::DStringPtr& first, const lang::DStringPtr& second, int32_t a,
                           int32_t b, int32_t c, int32_t d) {
    // The first three words carried the listener's target, function and handle, which no
    // int holds here: requests through the facade have none. The fourth is the silent flag.
    (void)a, (void)b, (void)c;
    current().request(number, first, second, d != 0);
}

}  // namespace com::brightkeel::sdk
