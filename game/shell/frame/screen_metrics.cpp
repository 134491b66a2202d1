/*
 * Fits a fixed design area to the real screen and draws pictures over the strips left beside it.
 * The constructor derives the fit from pixel size and dots per inch: the device class picks a
 * design size, tunedHeight the design height that fills the short side, and scale and offset
 * follow. setBackgroundForScreen then loads the strip pictures for a screen kind, and
 * renderSidePanels draws them at bandRect's rectangles. The shared instance measures on first use,
 * so the graphics context has to exist by then.
 */
#include "game/shell/frame/screen_metrics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr int32_t kOsIdPhone = 14;
constexpr int kDesktopDpi = 96;

struct DesignSizes {
    float alternateHeight, designHeight, designWidth;
};
// Indexed by DeviceClass, so the rows must stay in the order normal, large, small.
constexpr DesignSizes kDesignSizes[] = {{752, 800, 1280}, {720, 768, 1024}, {320, 320, 480}};

// One range of screen kinds, both ends included, and the pictures it shows. The set is the first
// index into bands_, so apart from kNoSet it has to stay below 5.
struct BandRow {
    int firstKind, lastKind;
    int set;
    const char* left;
    const char* right;
    const char* bottom;
};

// Kinds not listed fall to "no set" with a trace; kind 200 without one on standard screens.
constexpr BandRow kNonStandardBands[] = {
    {1, 27, 1, "LoreBackground_left.jpg", "LoreBackground_right.jpg", nullptr},
    {29, 29, 1, "LoreBackground_left.jpg", "LoreBackground_right.jpg", nullptr},
    {102, 102, 1, "LoreBackground_left.jpg", "LoreBackground_right.jpg", nullptr},
    {104, 104, 1, "LoreBackground_left.jpg", "LoreBackground_right.jpg", nullptr},
    {106, 108, 1, "LoreBackground_left.jpg", "LoreBackground_right.jpg", nullptr},
    {28, 28, 2, "PickleaderBG_left.jpg", "PickleaderBG_right.jpg", nullptr},
    {100, 101, 4, "ManageMenu_left.jpg", "ManageMenu_right.jpg", nullptr},
    {103, 103, 4, "ManageMenu_left.jpg", "ManageMenu_right.jpg", nullptr},
    {200, 200, 4, "ManageMenu_left.jpg", "ManageMenu_right.jpg", nullptr},
};
constexpr BandRow kStandardBands[] = {
    {1, 11, 3, "wide_1.png", "wide_2.png", "paper_patch.png"},
    {104, 104, 3, "wide_1.png", "wide_2.png", "paper_patch.png"},
    {12, 29, 2, "dark_1.jpg", "dark_2.jpg", nullptr},
    {100, 101, 4, "tutorial_1.jpg", "tutorial_2.jpg", nullptr},
    {102, 102, 1, "tutorial_1.jpg", "tutorial_2.jpg", nullptr},
    {106, 108, 1, "tutorial_1.jpg", "tutorial_2.jpg", nullptr},
    {103, 103, 1, "wide_1_1.png", "wide_2_2.png", "wood_patch.png"},
    {200, 200, ScreenMetrics::kNoSet, nullptr, nullptr, nullptr},
};
constexpr char kBandFolder[] = "WyMr/textures/plashki/";

ScreenMetrics* g_metrics = nullptr;

}  // namespace

// On the phone OS id the density comes from the longer side alone: 960x640 gives 326, an unlisted
// size 163, and the extension's answer is ignored. Elsewhere a positive answer is used as it is,
// and 0 or the -1 of a missing extension falls back to 96.
int ScreenDPIFor(int32_t osId, int32_t width, int32_t height, int32_t extensionValue) {
    if (osId == kOsIdPhone) {
        switch (std::max(width, height)) {
            case 960: return 326;
            case 1024: return 132;
            case 2048: return 264;
            default: return 163;
        }
    }
    return extensionValue > 0 ? extensionValue : kDesktopDpi;
}

int getScreenDPI() {
    // Kept for the whole run: if first called before the graphics context exists, the size is 0x0
    // and the phone branch stays at 163.
    static int dpi = [] {
        const int32_t w = zu::g_zuGx ? zu::g_zuGx->screenWidth : 0;
        const int32_t h = zu::g_zuGx ? zu::g_zuGx->screenHeight : 0;
        const int32_t ext = zu::dpiExtAvailable() ? zu::dpiExtGetDPI() : -1;
        return ScreenDPIFor(zu::api::k7qDeviceGetInt(K7Q_DEVICE_OS_ID), w, h, ext);
    }();
    return dpi;
}

ScreenMetrics& ScreenMetrics::instance() {
    if (!g_metrics)
        g_metrics = new ScreenMetrics(zu::g_zuGx ? zu::g_zuGx->screenWidth : 0, zu::g_zuGx ? zu::g_zuGx->screenHeight : 0,
                                      getScreenDPI());
    return *g_metrics;
}

void ScreenMetrics::release() { delete std::exchange(g_metrics, nullptr); }

void ScreenMetrics::useDesign(DeviceClass c) {
    alternateHeight_ = kDesignSizes[c].alternateHeight;
    designHeight_ = kDesignSizes[c].designHeight;
    designWidth_ = kDesignSizes[c].designWidth;
    deviceClass_ = c;
}

ScreenMetrics::ScreenMetrics(int32_t width, int32_t height, int dpi) : width_(width), height_(height) {
    useDesign(kDeviceNormal);
    // Below 1.43 the screen counts as large: 1024x768 is 1.33. The small class, tested later,
    // overrides either choice.
    if (height > 0 && float(width) / float(height) < 1.43f) useDesign(kDeviceLarge);
    longSide_ = std::max(width, height);
    shortSide_ = std::min(width, height);
    const float d = float(dpi > 0 ? dpi : kDesktopDpi);
    // The diagonal in inches: 960x640 at 326 dpi gives about 3.5, so small; 1024x768 at 132 dpi
    // gives about 9.7 and keeps its class.
    const float diagonal = std::sqrt((shortSide_ / d) * (shortSide_ / d) + (longSide_ / d) * (longSide_ / d));
    zu::trace("<Screen> %dx%d %ddpi detect diagonal: %.1f\"\n", longSide_, shortSide_, dpi, double(diagonal));
    if (diagonal < 5.7f) {
        useDesign(kDeviceSmall);
        // Only small screens can be nonstandard. Exactly 3:2, the shape of their 480x320 design,
        // is standard: 960x640 fits, 1136x640 does not.
        nonStandardAspect_ = shortSide_ == 0 || float(longSide_) / float(shortSide_) != 1.5f;
    }
    // Must follow the last useDesign, as tunedHeight reads the chosen design. For 1920x1080 at 96
    // dpi, 1080 / 800 gives scale 1.35, the 1280 units of width cover 1728 pixels, and the
    // remaining 192 leave an offset of 96 on each side.
    const float tuned = tunedHeight();
    scale_ = tuned > 0 ? float(shortSide_) / tuned : 1.0f;
    horizontalOffset_ = int32_t((float(longSide_) - scale_ * designWidth_) * 0.5f);
    scaledDesignWidth_ = int32_t(scale_ * designWidth_);
    scaledDesignHeight_ = int32_t(scale_ * designHeight_);
}

// The number of design units the short side stands for. A height not listed for a known width
// takes the alternate one, which narrows the side strips: in the normal class 1280x720 with 752
// gives scale 0.957 and offset 27, where 800 would give 0.9 and 64.
float ScreenMetrics::tunedHeight() const {
    const int32_t w = width_, h = height_;
    const float H = designHeight_, A = alternateHeight_;
    switch (w) {
        case 800: return h == 600 || h == 480 || h == 400 ? H : A;
        case 854: return h == 640 ? H : A;
        case 960: return h == 640 || h == 540 ? H : A;
        case 1024: return h > 768 ? float(h) : h == 768 || h == 600 ? H : A;
        case 1280: return h >= 1024 ? 820.0f : h >= 768 ? H : A;
        case 1366: return h >= 768 ? H : A;
        default: return H;
    }
}

zu::CZuMat2D ScreenMetrics::rootTransform() {
    if (!transformBuilt_) {
        // Fixed point with 4096 as one: scale 1.35 becomes 5529. The matrix is built once, since
        // the scale does not change after construction.
        const int32_t s = int32_t(scale_ * 4096.0f);
        transform_ = {s, 0, 0, s, {0, 0}};
        transformBuilt_ = true;
    }
    transform_.translation = {horizontalOffset_, 0};
    return transform_;
}

ScreenMetrics::BandSet ScreenMetrics::bandSetFor(int kind) const {
    auto pick = [kind](const auto& rows) -> BandSet {
        for (const BandRow& r : rows)
            if (kind >= r.firstKind && kind <= r.lastKind) return {r.set, {r.left, r.right, r.bottom}};
        return {-1, {}};
    };
    const BandSet found = nonStandardAspect_ ? pick(kNonStandardBands) : pick(kStandardBands);
    return found.set < 0 ? BandSet{-1, {}} : found;
}

void ScreenMetrics::setBackgroundForScreen(int kind) {
    const BandSet b = bandSetFor(kind);
    if (b.set < 0) {
        currentSet_ = kNoSet;
        zu::printf("Not Found !Screen %d\n", kind);
        return;
    }
    currentSet_ = b.set;
    // kNoSet is a valid answer here but lies past the end of bands_, so it must not reach the
    // loop.
    if (b.set == kNoSet) return;
    for (int slot = 0; slot < 3; ++slot) {
        if (!b.files[slot] || bands_[b.set][slot]) continue;
        std::string path = std::string(kBandFolder) + b.files[slot];
        bands_[b.set][slot] = loadTexture(path.c_str(), false, false);
    }
}

void ScreenMetrics::releaseBands() {
    for (auto& set : bands_)
        for (zu::CZuTexture*& t : set)
            if (t) releaseTexture(std::exchange(t, nullptr));
    // renderSidePanels draws nothing until setBackgroundForScreen runs again, and the emptied
    // slots make that call load its pictures anew.
    currentSet_ = kNoSet;
}

bool ScreenMetrics::bandRect(Slot slot, Rect* out) const {
    if (nonStandardAspect_) {
        // The side pictures keep a width of at least 60 pixels and run off the screen edge: with
        // an offset of 20 the left one spans -40 to 20.
        const int32_t b = horizontalOffset_ > 60 ? horizontalOffset_ : 60;
        switch (slot) {
            case kLeft: *out = {horizontalOffset_ - b, 0, horizontalOffset_, shortSide_}; return true;
            case kRight:
                *out = {scaledDesignWidth_ + horizontalOffset_, 0, scaledDesignWidth_ + horizontalOffset_ + b, shortSide_};
                return true;
            default: return false;
        }
    }
    switch (slot) {
        case kLeft: *out = {0, 0, horizontalOffset_, shortSide_}; return true;
        case kRight: *out = {scaledDesignWidth_ + horizontalOffset_, 0, longSide_, shortSide_}; return true;
        // The part below the scaled design. At 1920x1080 it is empty, from 1080 to 1080; a
        // large-class 1280x1024 screen has scale 1.249 for 768 units, so it runs from 959 to 1024.
        default: *out = {0, scaledDesignHeight_, longSide_, shortSide_}; return true;
    }
}

void ScreenMetrics::renderSidePanels() {
    if (currentSet_ == kNoSet) return;
    for (int slot = 0; slot < 3; ++slot) {
        Rect r;
        zu::CZuTexture* t = bands_[currentSet_][slot];
        if (t && bandRect(Slot(slot), &r)) DrawTextureRect(t, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

void DrawTextureRect(zu::CZuTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Empty rectangles end here, among them a band of zero width when the design fills the screen.
    if (!zu::g_zuGx || !texture || w <= 0 || h <= 0) return;
    zu::CZuMaterial* m = zu::ZuGxAllocFrameMaterial();
    if (!m) return;
    m->ambient = 0xffffffffu;
    m->textures[0] = texture;
    // No restore of the material before: it may be an earlier frame's, whose memory is gone.
    zu::ZuGxSetMaterial(m);
    zu::ZuGxDrawRect({int16_t(x), int16_t(y)}, {int16_t(w), int16_t(h)});
}

// The normal and the large class share the large layout.
bool isLargeLayout() { return ScreenMetrics::instance().deviceClass() != kDeviceSmall; }
float layoutMargin() { return isLargeLayout() ? 13 : 10; }
float layoutPadding() { return isLargeLayout() ? 7 : 5; }
float layoutGap() { return isLargeLayout() ? 5 : 3; }
float layoutColumnWidth() { return isLargeLayout() ? 256 : 206; }
float proceedButtonTextSize() { return isLargeLayout() ? 33 : 28; }
std::pair<int, int> scenePictureSize() { return {640, 400}; }
std::pair<int, int> getDesignSize() { return ScreenMetrics::instance().designSize(); }

zu::CZuGxFont* fontTrebuchet19 = nullptr;
zu::CZuGxFont* fontLorenzo19pt = nullptr;
zu::CZuGxFont* fontTrebuchet19B = nullptr;
zu::CZuGxFont* fontLorenzo22 = nullptr;
zu::CZuGxFont* fontBookBold20 = nullptr;
zu::CZuGxFont* fontBook24 = nullptr;
zu::CZuGxFont* fontMediaeval21 = nullptr;
zu::CZuGxFont* fontMediaeval21A = nullptr;
zu::CZuGxFont* fontMediaeval21C = nullptr;
zu::CZuGxFont* fontMediaeval21B = nullptr;
zu::CZuColour colourDescription, colourAccent2, colourAccent3, colourText, colourAccent1;

// The lowest byte becomes the first component: 0xff000099 gives 0x99, 0, 0, 0xff, an opaque dark
// red.
zu::CZuColour colourFromWord(uint32_t w) { return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)}; }

void initColours() {
    colourDescription = colourFromWord(0xff828282);
    colourAccent2 = colourFromWord(0xff000099);
    colourAccent3 = colourFromWord(0xff854f32);
    colourText = colourFromWord(0xff213868);
    colourAccent1 = colourFromWord(0xff557ba1);
}

void adjustFontMaterials() {
    // Without the alpha test, text dimmed below the test's reference (a disabled row's
    // caption) still shows. The large screens take their fonts from their own group.
    zu::CZuResManager* res = zu::ZuResManager();
    for (const char* name : {"WyMR", "WyMR1024"}) {
        zu::CZuResGroup* group = res ? res->GetGroupNamed(name) : nullptr;
        zu::CZuResList* list = group ? group->GetListNamed("CZuGxFont") : nullptr;
        if (!list) continue;
        for (uint32_t i = 0; i < list->resources.Size(); ++i) {
            // The list only yields the name hash here; the font itself is fetched from the manager
            // by that hash, and entries without one are passed over.
            zu::CZuResource* entry = list->Res(i);
            const uint32_t hash = entry ? entry->NameHash() : 0;
            if (hash == 0) continue;
            auto* font = static_cast<zu::CZuGxFont*>(res->GetResHashed(hash, "CZuGxFont", 0));
            if (!font || !font->GetMaterial(0)) continue;
            for (int32_t m = 0; m < font->GetNumMaterials(); ++m)
                if (zu::CZuMaterial* material = font->GetMaterial(m)) material->SetAlphaTest(0);
        }
    }
}

// The font variables are null until this has run, and it sets them to null again when there is no
// resource manager. Several of them ask for the same resource name.
void initFonts() {
    struct Row {
        zu::CZuGxFont** font;
        const char* name;
    };
    const Row rows[] = {
        {&fontTrebuchet19, "Trebuchet19"},      {&fontLorenzo19pt, "Lorenzo19pt"},
        {&fontTrebuchet19B, "Trebuchet19"},     {&fontLorenzo22, "Lorenzo22"},
        {&fontBookBold20, "DutchMediaevalBookBold20"}, {&fontBook24, "DutchMediaevalBook24"},
        {&fontMediaeval21, "DutchMediaeval21"}, {&fontMediaeval21A, "DutchMediaeval21"},
        {&fontMediaeval21C, "DutchMediaeval21"}, {&fontMediaeval21B, "DutchMediaeval21"},
    };
    zu::CZuResManager* res = zu::ZuResManager();
    for (const Row& r : rows)
        *r.font = res ? static_cast<zu::CZuGxFont*>(res->GetResNamed(r.name, "CZuGxFont", 0)) : nullptr;
}

}  // namespace wymr
