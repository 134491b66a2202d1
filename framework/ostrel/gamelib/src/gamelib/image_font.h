// Text drawn with the animations of an image set, one per glyph. The character table
// "N.txt" maps each glyph's character (the key's first character; "==" for the equals
// sign) to its animation index in N.bin.
#pragma once

#include <vector>

#include "framework/ostrel/gamelib/src/gamelib/image_manager.h"

namespace qmt::gamelib {

class ImageFont final : public DImageFont {
public:
    QMT_CLASS_NAME(ImageFont)

    void load(const lang::DStringPtr& name) override;
    // The trailer's string must not be empty; what it sets is replaced by load.
    void readExtra(const lang::DPtr<io::DDataInputStream>& in) override;
    void drawString(const microedition::lcdui::DGraphicsPtr& g, const lang::DStringPtr& text, int32_t x, int32_t y,
                    int32_t anchor) override;
    int32_t stringWidth(const lang::DStringPtr& text) override;
    // A NUL-terminated text.
    int32_t stringWidth(const char16_t* text);
    // The animation of c, -1 when the table has none; DNullPointerException before load.
    int32_t glyphIndex(char16_t c) const;
    // Space takes a fixed advance; a character without glyph advances 0.
    int32_t advance(char16_t c) const;

    lang::DStringPtr name;
    int32_t spaceWidth = 0;
    int32_t letterSpacing = 0;
    ImageManagerPtr imageManager;
    std::vector<char16_t> glyphChars;
    std::vector<int32_t> glyphAnimations;
    bool loaded = false;
};
using ImageFontPtr = lang::DPtr<ImageFont>;

}  // namespace qmt::gamelib
