#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"

#include "framework/ostrel/src/common/lang/exception.h"

namespace com::brightkeel::sdk {

void CacheManager::init() {
    if (impl_) return;
    CacheManagerImplPtr impl(new CacheManagerImpl());
    impl->startUp();
    impl_ = impl;
}

void CacheManager::release() {
    if (!impl_) lang::throwNullPointerException("CacheManager");
    CacheManagerImplPtr impl = impl_;
    impl_ = nullptr;
    impl->shutdown();
}

CacheManagerImpl& CacheManager::current() {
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
    current().load(number, first, second, a, b, c, d);
}

}  // namespace com::brightkeel::sdk
