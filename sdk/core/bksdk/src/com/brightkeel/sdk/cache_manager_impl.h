// The downloadable-resource cache behind CacheManager. This build carries no downloader:
// the cache holds no entries, so nothing is ever loaded and a request starts nothing.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class CacheManagerImpl final : public lang::DObject {
public:
    QMT_CLASS_NAME(CacheManagerImpl)

    void startUp() {}
    void shutdown() {}
    void pause() {}
    void resume() {}
    bool isLoaded(int32_t, const lang::DStringPtr&, const lang::DStringPtr&) const { return false; }
    // No cache folder exists without the downloader.
    lang::DStringPtr getPath() const { return lang::DStringPtr(new lang::DString("")); }
    void load(int32_t, const lang::DStringPtr&, const lang::DStringPtr&, int32_t, int32_t, int32_t, int32_t) {}
};
using CacheManagerImplPtr = lang::DPtr<CacheManagerImpl>;

}  // namespace com::brightkeel::sdk
