// The screen's class and design size, the transform that maps the design area onto the real
// screen, the pictures of the bands beside it, the small layout metrics, and the shared fonts
// and colours.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/geom/geom.h"
#include "game/shell/frame/texture_cache.h"

namespace zu {
class CZuGxFont;
class CZuTexture;
}  // namespace zu

namespace wymr {

enum DeviceClass : int32_t { kDeviceNormal = 0, kDeviceLarge = 1, kDeviceSmall = 2 };

// Dots per inch of the screen, computed once.
int getScreenDPI();
// The same from given values (OS id, screen size, the "dpiExt" answer or -1 when missing).
int ScreenDPIFor(int32_t osId, int32_t width, int32_t height, int32_t extensionValue);

class ScreenMetrics : public CTextureMngr {
public:
    static constexpr int kNoSet = 5;
    enum Slot { kLeft, kRight, kBottom };

    // Built from the graphics context and getScreenDPI on the first call.
    static ScreenMetrics& instance();
    // Gives the band pictures back to the cache; the next instance() measures again.
    static void release();
    ScreenMetrics(int32_t width, int32_t height, int dpi);

    std::pair<int, int> designSize() const { return {int(designWidth_), int(tunedHeight())}; }
    float tunedHeight() const;
    zu::CZuMat2D rootTransform();
    void setBackgroundForScreen(int kind);
    void renderSidePanels();
    // The set and file names setBackgroundForScreen picks, without loading (null: no picture).
    struct BandSet {
        int set;
        const char* files[3];
    };
    BandSet bandSetFor(int kind) const;

    int32_t deviceClass() const { return deviceClass_; }
    bool nonStandardAspect() const { return nonStandardAspect_; }
    float scale() const { return scale_; }
    int32_t horizontalOffset() const { return horizontalOffset_; }
    int currentSet() const { return currentSet_; }
    int32_t longSide() const { return longSide_; }
    int32_t shortSide() const { return shortSide_; }
    int32_t scaledDesignWidth() const { return scaledDesignWidth_; }
    int32_t scaledDesignHeight() const { return scaledDesignHeight_; }
    zu::CZuTexture* band(int set, Slot slot) const { return bands_[set][slot]; }
    // Lets the band pictures go (their graphics session ends before the metrics do); the next
    // screen loads its own again.
    void releaseBands();
    // The screen rectangles (left, top, right, bottom) of the set's pictures.
    struct Rect {
        int32_t left, top, right, bottom;
    };
    bool bandRect(Slot slot, Rect* out) const;

private:
    void useDesign(DeviceClass c);

    zu::CZuTexture* bands_[5][3] = {};
    float scale_ = 1.0f;
    int32_t horizontalOffset_ = 0;
    int currentSet_ = kNoSet;
    int32_t longSide_ = 0, shortSide_ = 0;
    int32_t scaledDesignWidth_ = 0, scaledDesignHeight_ = 0;
    int32_t deviceClass_ = kDeviceNormal;
    bool nonStandardAspect_ = false;
    int32_t width_, height_;
    float alternateHeight_ = 752, designHeight_ = 800, designWidth_ = 1280;
    bool transformBuilt_ = false;
    zu::CZuMat2D transform_ = {};
};

bool isLargeLayout();
float layoutMargin();
float layoutPadding();
float layoutGap();
float layoutColumnWidth();
float proceedButtonTextSize();
std::pair<int, int> scenePictureSize();
std::pair<int, int> getDesignSize();

extern zu::CZuGxFont* fontTrebuchet19;
extern zu::CZuGxFont* fontLorenzo19pt;
extern zu::CZuGxFont* fontTrebuchet19B;
extern zu::CZuGxFont* fontLorenzo22;
extern zu::CZuGxFont* fontBookBold20;
extern zu::CZuGxFont* fontBook24;
extern zu::CZuGxFont* fontMediaeval21;
extern zu::CZuGxFont* fontMediaeval21A;
extern zu::CZuGxFont* fontMediaeval21C;
extern zu::CZuGxFont* fontMediaeval21B;
extern zu::CZuColour colourDescription, colourAccent2, colourAccent3, colourText, colourAccent1;
void initColours();
// A colour given as the engine's 32-bit colour word, 0xAABBGGRR.
zu::CZuColour colourFromWord(uint32_t word);
void initFonts();
// Takes the alpha test off the page materials of the screen groups' fonts.
void adjustFontMaterials();

// Draws a texture stretched over a screen rectangle with the current frame's material.
void DrawTextureRect(zu::CZuTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace wymr
