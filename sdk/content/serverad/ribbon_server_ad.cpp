/*
 * Shows all banners of an advert together in one image sequence window. start only allows showing;
 * a later update opens the window once there are banners, and ribbonWindow being set keeps further
 * updates from opening a second. Taps go to the base class with the chosen banner, and the closing
 * event hides the ribbon and unloads the pictures, after which start is needed again.
 */
#include "sdk/content/serverad/ribbon_server_ad.h"

#include "sdk/content/serverad/server_ad_banner.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/screens/image_sequence_animation.h"
#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk {

using lang::DStringPtr;

RibbonServerAd::RibbonServerAd(int32_t kind) : ServerAd(kind) {
    // With placement 1 and hAlign 2, anchorOf picks no edge, so the ribbon sits at the screen's
    // centre plus the offsets.
    placement = 1;
    hAlign = 2;
    appearTime = 500;
    disappearTime = 500;
}

RibbonServerAd::~RibbonServerAd() { ribbonWindow = nullptr; }

void RibbonServerAd::start() { hidden = false; }

void RibbonServerAd::hide() {
    hidden = true;
    if (ribbonWindow) {
        const gui::WindowControllerPtr window = ribbonWindow;
        // Cleared before close, so that if closing leads back through onEvent into hide, the
        // second call finds no window. The local pointer keeps the window alive meanwhile.
        ribbonWindow = nullptr;
        window->close();
    }
}

void RibbonServerAd::update(int32_t) {
    if (hidden || ribbonWindow || bannerCount() == 0) return;
    setVisible(true);
    ribbonWindow = showRibbon();
}

// Starts from the centre and moves one axis to an edge. Placements 0 and 1 look at hAlign alone;
// the others ignore it. With height 480, placement 3 gives y = 480 and a bottom anchor, while x
// stays in the middle. The offsets are added last, so they apply to every case.
RibbonServerAd::Anchor RibbonServerAd::anchorOf(int32_t width, int32_t height) const {
    Anchor a{screenWidth / 2, screenHeight / 2, kHCenter | kVCenter};
    const bool vertical = placement != 0 && placement != 1;
    if (!vertical) {
        if (hAlign == 0) a.x = 0, a.anchor = kLeft | kVCenter;
        if (hAlign == 1) a.x = width, a.anchor = kRight | kVCenter;
    } else {
        if (placement == 2 || placement == 4) a.y = 0, a.anchor = kTop | kHCenter;
        if (placement == 3 || placement == 5) a.y = height, a.anchor = kBottom | kHCenter;
    }
    a.x += offsetX;
    a.y += offsetY;
    return a;
}

gui::WindowControllerPtr RibbonServerAd::showRibbon() {
    ++showCount;
    const int32_t n = bannerCount();
    AsyncImageArrayPtr pictures(new AsyncImageArray(n));
    for (int32_t i = 0; i < n; ++i) {
        ServerAdBanner* banner = bannerAt(i);
        // A missing banner gets an empty picture instead of being left out, so the index of a
        // tapped picture stays the index of its banner.
        pictures[i] = banner ? lang::DObjectPtr(banner->image) : lang::DObjectPtr(AsyncImage::fromImage(nullptr));
        static_cast<AsyncImage*>(pictures[i].raw())->load();
    }
    for (int32_t i = 0; i < n; ++i) {
        if (ServerAdBanner* banner = bannerAt(i)) {
            // Every banner counts as shown when the ribbon opens, whether or not it is in view
            // yet.
            banner->addShow();
            banner->reportShows(getKindName());
        }
    }
    // A news ribbon is modal whatever the property says; for other kinds the property decides,
    // with false as default.
    const bool modal = kind == kNewsRibbon || BKLib::getBoolProperty(DStringPtr(u"SSAD2_FRCMDL"), false);
    gui::ImageSequenceSettings settings;
    // The ribbon's "vertical" placements (the top and bottom edges) lie along an edge that
    // runs across the screen: they take the window's row; the side edges take its column.
    settings.horizontal = placement != 0 && placement != 1;
    settings.spacing = -1;
    settings.appearDuration = appearTime;
    settings.disappearDuration = disappearTime;
    // The caller's "modal" lands in the close icon's place, as the window's record has it.
    settings.showCloseIcon = modal;
    settings.showLoader = true;
    settings.centred = true;
    const Anchor a = anchorOf(BKLib::screenWidth, BKLib::screenHeight);
    return BKLib::getGUI()->showImageSequence(lang::DObjectPtr(pictures), settings, modal, gui::Point{a.x, a.y},
                                              a.anchor,
                                              gui::ImageSequenceStateDelegate::bind<&RibbonServerAd::onEvent>(this),
                                              gui::ImageSequenceTapDelegate::bind<&RibbonServerAd::onTap>(this));
}

void RibbonServerAd::onTap(const lang::DObjectPtr&, int32_t index, gui::Point point) {
    // Set before onPointer, which receives the point but not the index.
    current = index;
    onPointer(point.x, point.y, true);
}

void RibbonServerAd::onEvent(const lang::DObjectPtr&, int32_t code) {
    if (code != 3) return;
    // The window is closed before the pictures it displays are unloaded; the next showRibbon loads
    // them again.
    hide();
    unloadBannerImages();
    setVisible(false);
}

void RibbonServerAd::unloadBannerImages() {
    for (int32_t i = 0; i < bannerCount(); ++i)
        if (ServerAdBanner* banner = bannerAt(i)) banner->unloadImage();
}

}  // namespace com::brightkeel::sdk
