// The server content as the SDK core calls it: the adverts, the news and the download cache
// behind the core's ContentServices. The SDK's composition root installs one.
#pragma once

#include "sdk/core/bksdk/src/com/brightkeel/sdk/content_services.h"

namespace com::brightkeel::sdk {

class ServerContent final : public ContentServices {
public:
    // The news first, then the adverts' pictures.
    void pause() override;
    void resume() override;
    // The adverts, then the news.
    void release() override;
    void update() override;
    void paint(qmt::microedition::lcdui::DGraphics* g, int32_t layer) override;
    bool takesPointer(int32_t x, int32_t y, int32_t layer, bool released) override;
    bool covers(int32_t x, int32_t y) override;
    void languageChanged() override;
    CacheServicePtr makeCache() override;
};

}  // namespace com::brightkeel::sdk
