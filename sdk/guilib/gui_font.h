// A font of the GUI library: an image font of the game library, or a system font with a
// colour (-1 keeps the graphics colour). The system font has no glyphs on this platform, so
// visible text comes from image fonts.
#pragma once

#include "framework/ostrel/gamelib/src/gamelib/image_set.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/gles/microedition/lcdui/font.h"

namespace qmt::guilib {

class GUIFont final : public lang::DObject {
public:
    enum Kind : int32_t { kSystem = 0, kImage = 1 };

    GUIFont(const microedition::lcdui::DFontPtr& font, int32_t colour);
    explicit GUIFont(const gamelib::DImageFontPtr& font);
    QMT_CLASS_NAME(GUIFont)

    // Line height in pixels.
    int32_t getHeight() const;
    // DNullPointerException for a null text.
    int32_t stringWidth(const lang::DStringPtr& text) const;
    int32_t stringWidth(const char16_t* text) const;
    // An image font cuts a text wider than a non-zero maxWidth and ends it with "...".
    void drawString(const microedition::lcdui::DGraphicsPtr& g, const lang::DStringPtr& text, int32_t x, int32_t y,
                    int32_t anchor, int32_t maxWidth = 0) const;
    const gamelib::DImageFontPtr& getImageFont() const { return imageFont; }

    int32_t kind;
    gamelib::DImageFontPtr imageFont;
    microedition::lcdui::DFontPtr systemFont;
    int32_t colour = -1;
    int32_t spaceWidth = 0;
};
using GUIFontPtr = lang::DPtr<GUIFont>;

}  // namespace qmt::guilib
