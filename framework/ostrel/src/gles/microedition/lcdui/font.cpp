/*
 * Measures text by adding up the widths found in a table by character code. Each getFont call
 * makes a new font whose table starts empty, so metrics must be filled before text is measured.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/font.h"

namespace qmt::microedition::lcdui {

namespace {

// MIDP's medium, small and large sizes; any other size reads as medium.
int32_t heightOfSize(int32_t size) {
    switch (size) {
        case 8: return 22;
        case 16: return 26;
        default: return 24;
    }
}

}  // namespace

// size keeps the value asked for even when the height falls back: 12 gives height 24.
DFont::DFont(int32_t face_, int32_t style_, int32_t size_)
    : height(heightOfSize(size_)), metrics(new util::DHashtable(11, 75)), face(face_), style(style_), size(size_) {}

DFont::~DFont() { metrics = nullptr; }

void DFont::reserved0() { lang::throwException(lang::DUnsupportedOperationException); }

DFontPtr DFont::getFont(int32_t face, int32_t style, int32_t size) { return DFontPtr(new DFont(face, style, size)); }

// No table gives 0, but a character missing from the table raises. Entries must be DFontMetric, as
// the cast is unchecked.
int32_t DFont::charWidth(char16_t c) const {
    if (!metrics) return 0;
    const lang::DObject* entry = metrics->get(int32_t(c));
    if (!entry) lang::throwException(lang::DUnsupportedOperationException);
    return static_cast<const DFontMetric*>(entry)->width;
}

int32_t DFont::stringWidth(const lang::DStringPtr& s) const {
    if (!s) lang::throwNullPointerException("DString");
    int32_t width = 0;
    for (int i = 0; i < s->length(); ++i) width += charWidth(s->charAt(i));
    return width;
}

// Stops at the first zero unit; one unknown character ends the whole measurement with charWidth's
// exception.
int32_t DFont::charsWidth(const char16_t* text) const {
    if (!text) lang::throwNullPointerException("DFont");
    int32_t width = 0;
    if (!metrics) return 0;
    for (; *text; ++text) width += charWidth(*text);
    return width;
}

}  // namespace qmt::microedition::lcdui
