// A font of the GUI library: an image font of the game library, measured and drawn through
// it.
#pragma once

#include "framework/ostrel/gamelib/src/gamelib/image_set.h"
#include "framework/ostrel/src/common/lang/dstring.h"

namespace qmt::guilib {

class GUIFont final : public lang::DObject {
public:
    explicit GUIFont(const gamelib::DImageFontPtr& font) : font_(font) {}
    QMT_CLASS_NAME(GUIFont)

    // Line height in pixels.
    int32_t getHeight() const { return font_->height; }
    int32_t stringWidth(const lang::DStringPtr& text) const { return text ? font_->stringWidth(text) : 0; }
    void drawString(const microedition::lcdui::DGraphicsPtr& g, const lang::DStringPtr& text, int32_t x, int32_t y,
                    int32_t anchor) const {
        if (text) font_->drawString(g, text, x, y, anchor);
    }
    const gamelib::DImageFontPtr& imageFont() const { return font_; }

private:
    gamelib::DImageFontPtr font_;
};
using GUIFontPtr = lang::DPtr<GUIFont>;

}  // namespace qmt::guilib
