// The download cache behind CacheManager: the known content entries (as "cache.entries"
// keeps them), whether one is ready, where the unpacked content lies, and the start of a
// load through the one cache loader. Game fibre only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/content/cache/cache_entry.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/content_services.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class CacheManagerImpl final : public CacheService {
public:
    QMT_CLASS_NAME(CacheManagerImpl)

    // The loader, the cache folder of the game and the saved entries.
    void init() override;
    void release() override;
    void pause() override;
    void resume() override;
    bool isLoaded(int32_t version, const lang::DStringPtr& set, const lang::DStringPtr& type) const override;
    // The cache folder + "/unpacked": the content root.
    lang::DStringPtr getPath() const override;
    // The result arrives later through the current profile and then the listener, or not at
    // all when the content is ready already.
    void load(int32_t version, const lang::DStringPtr& set, const lang::DStringPtr& type,
              const CacheListener& listener, bool silent);
    void request(int32_t version, const lang::DStringPtr& set, const lang::DStringPtr& type, bool silent) override {
        load(version, set, type, CacheListener{}, silent);
    }
    CacheEntry* findEntry(const lang::DStringPtr& set, const lang::DStringPtr& type) const;

    const qmt::util::DVectorPtr& getEntries() const { return entries; }

private:
    qmt::util::DVectorPtr entries = new qmt::util::DVector;
};
using CacheManagerImplPtr = lang::DPtr<CacheManagerImpl>;

}  // namespace com::brightkeel::sdk
