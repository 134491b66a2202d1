// What the SDK core calls in the server content (adverts, news and the download cache), which
// stands above it in sdk/content: the SDK's start and stop, pause and resume, each frame's
// update, paint and input, the language switch, and the cache behind CacheManager. The content
// implements it and the SDK's composition root installs it; until then nothing is called and
// there is no cache.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/installed.h"

namespace qmt::microedition::lcdui {
class DGraphics;
}

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

// The download cache behind CacheManager: one between its init and release. Game fibre only.
class CacheService : public lang::DObject {
public:
    // The loader, the cache folder of the game and the saved entries.
    virtual void init() = 0;
    virtual void release() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool isLoaded(int32_t version, const lang::DStringPtr& set, const lang::DStringPtr& type) const = 0;
    // The content root.
    virtual lang::DStringPtr getPath() const = 0;
    // A load without a listener of its own; the result reaches the current profile.
    virtual void request(int32_t version, const lang::DStringPtr& set, const lang::DStringPtr& type,
                         bool silent) = 0;
};
using CacheServicePtr = lang::DPtr<CacheService>;

class ContentServices : public Installed<ContentServices> {
public:
    virtual ~ContentServices() = default;
    // SDK pause, resume and stop (the adverts and the news; the cache has its own calls).
    virtual void pause() {}
    virtual void resume() {}
    virtual void release() {}
    // Each frame, before the SDK screens.
    virtual void update() {}
    // The adverts of one layer: 0 under the SDK screens, 1 over them.
    virtual void paint(qmt::microedition::lcdui::DGraphics* g, int32_t layer) {}
    // True when an advert of that layer took the pointer.
    virtual bool takesPointer(int32_t x, int32_t y, int32_t layer, bool released) { return false; }
    // True when an advert of either layer lies under the point.
    virtual bool covers(int32_t x, int32_t y) { return false; }
    // The news follow a new language.
    virtual void languageChanged() {}
    // A new download cache; null without one.
    virtual CacheServicePtr makeCache() { return nullptr; }
};

}  // namespace com::brightkeel::sdk
