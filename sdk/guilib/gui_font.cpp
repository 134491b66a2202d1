#include "sdk/guilib/gui_font.h"

#include <cstdint>

namespace qmt::guilib {

using microedition::lcdui::DGraphicsPtr;

namespace {
// Made on each use: a static counted text would be released at process exit, after the heap
// it lives in has gone.
lang::DStringPtr spaceText() { return lang::DStringPtr(u" "); }
lang::DStringPtr ellipsisText() { return lang::DStringPtr(u"..."); }
}  // namespace

GUIFont::GUIFont(const microedition::lcdui::DFontPtr& font, int32_t textColour)
    : kind(kSystem), systemFont(font), colour(textColour) {
    if (!font) lang::throwNullPointerException("DFont");
    // The system font has no glyphs here and would raise for the space it does not know.
    const util::DHashtablePtr metrics = font->getMetrics();
    spaceWidth = !metrics || metrics->containsKey(int32_t(u' ')) ? stringWidth(spaceText()) : 0;
}

GUIFont::GUIFont(const gamelib::DImageFontPtr& font) : kind(kImage), imageFont(font) {
    if (!font) lang::throwNullPointerException("DImageFont");
    spaceWidth = stringWidth(spaceText());
}

int32_t GUIFont::getHeight() const {
    if (kind == kImage) return imageFont->height;
    if (kind == kSystem) return systemFont->getHeight();
    return 0;
}

int32_t GUIFont::stringWidth(const lang::DStringPtr& text) const {
    if (!text) lang::throwNullPointerException("DString");
    if (kind == kImage) return imageFont->stringWidth(text);
    if (kind == kSystem) return systemFont->stringWidth(text);
    return 0;
}

int32_t GUIFont::stringWidth(const char16_t* text) const {
    if (!text) lang::throwNullPointerException("DString");
    if (kind == kImage) return imageFont->stringWidth(lang::DStringPtr(text));
    if (kind == kSystem) return systemFont->charsWidth(text);
    return 0;
}

void GUIFont::drawString(const DGraphicsPtr& g, const lang::DStringPtr& text, int32_t x, int32_t y, int32_t anchor,
                         int32_t maxWidth) const {
    if (!text) lang::throwNullPointerException("DString");
    if (kind == kSystem) {
        const uint32_t savedColour = g->getARGBColor();
        if (colour != -1) g->setARGBColor(uint32_t(colour));
        const microedition::lcdui::DFontPtr savedFont = g->getFont();
        g->setFont(systemFont);
        g->drawString(text, x, y, anchor);
        g->setFont(savedFont);
        if (colour != -1) g->setARGBColor(savedColour);
        return;
    }
    if (kind != kImage) return;
    // A markup face stands in for the system font with an image font and keeps its colour:
    // the glyphs are drawn tinted with it, opaque as system-font text is.
    struct Tint {
        const DGraphicsPtr& g;
        const bool on;
        uint32_t colour = 0;
        bool tint = false;
        Tint(const DGraphicsPtr& graphics, int32_t textColour) : g(graphics), on(textColour != -1) {
            if (!on) return;
            colour = g->getARGBColor(), tint = g->isImageTint();
            g->setARGBColor(uint32_t(textColour) | 0xFF000000u);
            g->setImageTint(true);
        }
        ~Tint() {
            if (!on) return;
            g->setImageTint(tint);
            g->setARGBColor(colour);
        }
    } tinted(g, colour);
    if (maxWidth == 0 || imageFont->stringWidth(text) <= maxWidth) {
        imageFont->drawString(g, text, x, y, anchor);
        return;
    }
    // The longest head that fits with the ellipsis: widths grow with the head, so a binary
    // search finds it in log n measurements instead of one per dropped character.
    const int64_t ellipsis = imageFont->stringWidth(ellipsisText());
    int lo = 0, hi = text->length();
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (ellipsis + imageFont->stringWidth(text->substring(0, mid)) > maxWidth)
            hi = mid - 1;
        else
            lo = mid;
    }
    imageFont->drawString(g, text->substring(0, lo) + ellipsisText(), x, y, anchor);
}

}  // namespace qmt::guilib
