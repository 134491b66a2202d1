// The ribbon adverts (kinds 2 and 100): instead of drawing their banners they hand all the
// pictures to one image-sequence window of the SDK GUI, opened at the first frame after the
// advert is loaded and started, and turn its taps into banner presses. Game fibre only.
#pragma once

#include <cstdint>

#include "sdk/content/serverad/server_ad.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"

namespace com::brightkeel::sdk {

class RibbonServerAd final : public ServerAd {
public:
    // MIDP anchor bits.
    static constexpr int32_t kHCenter = 1, kVCenter = 2, kLeft = 4, kRight = 8, kTop = 16, kBottom = 32;

    explicit RibbonServerAd(int32_t kind);
    ~RibbonServerAd() override;
    QMT_CLASS_NAME(RibbonServerAd)

    void start() override;
    void hide() override;
    void update(int32_t elapsedMs) override;

    // Opens the window over every banner's picture and reports one show per banner.
    gui::WindowControllerPtr showRibbon();
    void onTap(const lang::DObjectPtr& sender, int32_t index, gui::Point point);
    // Only code 3, the window closed, counts.
    void onEvent(const lang::DObjectPtr& sender, int32_t code);
    void unloadBannerImages();

    // The window's point and anchor for the advert's placement and alignment on a screen.
    struct Anchor {
        int32_t x, y, anchor;
    };
    Anchor anchorOf(int32_t width, int32_t height) const;

    gui::WindowControllerPtr ribbonWindow;
};

}  // namespace com::brightkeel::sdk
