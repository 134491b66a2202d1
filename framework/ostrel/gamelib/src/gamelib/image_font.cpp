/*
 * Builds a font from an image set and a character table, then measures and draws text with it.
 * load fills two parallel arrays, the sorted characters and their animation indexes, and derives
 * spacing and line height from the glyph animations. glyphIndex searches these arrays, and
 * measuring and drawing both rest on it, so load has to come first.
 */
#include "framework/ostrel/gamelib/src/gamelib/image_font.h"

#include <algorithm>

#include "framework/ostrel/gamelib/src/gamelib/image_locator.h"


namespace qmt::gamelib {

using lang::DString;
using lang::DStringPtr;

void ImageFont::load(const DStringPtr& fontName) {
    letterSpacing = 0;
    height = 0;
    spaceWidth = 0;
    name = fontName;
    imageManager = new ImageManager;
    imageManager->load(fontName, DImageFontPtr(this));

    lang::DPtr<util::DStringManager> table(new util::DStringManager(0));
    table->setResourceLocator(imageResourceLocator());
    table->load(DString::concat(fontName.get(), u".txt"), 2, true, false);
    const util::DHashtable& keys = *table->getTable();

    glyphChars.clear();
    glyphChars.reserve(size_t(keys.size()));
    for (int i = 0; i < keys.size(); ++i) {
        auto* key = dynamic_cast<DString*>(keys.keyAt(i));
        if (!key || key->length() == 0) continue;
        const char16_t c = key->charAt(0);
        // Before the first greater one: equal characters keep their table order.
        glyphChars.insert(std::upper_bound(glyphChars.begin(), glyphChars.end(), c), c);
    }
    // Entry i belongs to glyphChars[i]. A character whose one-letter key is not in the image set's
    // name table gets -1.
    glyphAnimations.assign(glyphChars.size(), -1);
    for (size_t i = 0; i < glyphChars.size(); ++i)
        glyphAnimations[i] = imageManager->getAnimationIndex(DStringPtr(new DString(&glyphChars[i], 1)));
    // glyphIndex refuses to work until this is set, so it must precede the lookup of 'A' below.
    loaded = true;

    // The letter A sets the width of a space; without it animation 0 does, and a set with no
    // animations raises an index error here.
    int32_t a = glyphIndex(u'A');
    if (a < 0) a = 0;
    spaceWidth = imageManager->getAnimation(a)->width;
    // An A of width 20 gives a spacing of 2, so a space advances by 22.
    letterSpacing = spaceWidth >> 3;

    int32_t top = -1, bottom = -1;
    for (int32_t i = 0; i < imageManager->getAnimationCount(); ++i) {
        const DAnimationPtr& anim = imageManager->animations[size_t(i)];
        if (anim.isNull()) continue;
        if (top == -1 || anim->minY < top) top = anim->minY;
        if (bottom == -1 || anim->maxBottom > bottom) bottom = anim->maxBottom;
    }
    // Height counts from the drawing origin unless glyphs reach above it: 2 to 12 gives 12, and -3
    // to 12 gives 15.
    height = top < 0 ? bottom - top : bottom;
}

// The values are dropped, but the reads still move the stream past the string and the number.
void ImageFont::readExtra(const lang::DPtr<io::DDataInputStream>& in) {
    DStringPtr text = in->readUTF();
    text->charAt(0);
    text->charAt(text->length() - 1);
    in->readInt();
}

// Binary search over the half-open range low to high. It does not matter which of several equal
// characters is hit, as load looked up the same animation for each.
int32_t ImageFont::glyphIndex(char16_t c) const {
    if (!loaded) lang::throwNullPointerException();
    size_t low = 0, high = glyphChars.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (glyphChars[mid] == c) return glyphAnimations[mid];
        if (glyphChars[mid] < c)
            low = mid + 1;
        else
            high = mid;
    }
    return -1;
}

int32_t ImageFont::advance(char16_t c) const {
    if (c == u' ') return letterSpacing + spaceWidth;
    const int32_t g = glyphIndex(c);
    if (g < 0) return 0;
    return imageManager->getAnimation(g)->width + letterSpacing;
}

// The spacing after the last character is included: widths 10 and 8 with spacing 1 give 20.
int32_t ImageFont::stringWidth(const DStringPtr& text) {
    const DString& t = *text;
    int32_t width = 0;
    for (int i = 0; i < t.length(); ++i) width += advance(t.text()[i]);
    return width;
}

int32_t ImageFont::stringWidth(const char16_t* text) {
    if (!text) lang::throwNullPointerException();
    int32_t width = 0;
    for (; *text; ++text) width += advance(*text);
    return width;
}

void ImageFont::drawString(const microedition::lcdui::DGraphicsPtr& g, const DStringPtr& text, int32_t x, int32_t y,
                           int32_t anchor) {
    // The anchor bits are tested one by one: 1 centres, 8 aligns right, 64 lifts by half the
    // height and 32 by all of it.
    if (anchor & 1) x -= stringWidth(text) >> 1;
    if (anchor & 8) x -= stringWidth(text);
    if (anchor & 64) y -= height >> 1;
    if (anchor & 32) y -= height;
    if (y + height < 0) return;
    const DString& t = *text;
    for (int i = 0; i < t.length(); ++i) {
        const char16_t c = t.text()[i];
        if (c == u' ') {
            x += advance(c);
            continue;
        }
        const int32_t glyph = glyphIndex(c);
        if (glyph < 0) continue;
        // Mask 0 leaves out layers that carry group bits.
        imageManager->drawAnimationByIndex(g, glyph, x, y, 0, 0, 0, 255);
        x += imageManager->animations[size_t(glyph)]->width + letterSpacing;
    }
}

}  // namespace qmt::gamelib
