#include "game/shell/text/measure_text.h"

#include <algorithm>

#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_text.h"

namespace wymr {

namespace {

// Callers ask for unbounded heights such as 0xFFF6; the box is int16, so they must not wrap.
int16_t LayoutExtent(int32_t value) { return int16_t(std::clamp<int32_t>(value, 0, INT16_MAX)); }

}  // namespace

zu::CZuVec2 measureText(const char* text, zu::CZuGxFont* font, int32_t width, int32_t height, int32_t mode,
                        uint32_t flags) {
    zu::ZuGxFontState& st = zu::ZuGxFontGetState();
    st.font = font;
    if (font) {
        st.charSpacing = font->charSpacing;
        st.lineSpacing = font->lineSpacing;
    }
    st.x = st.y = 0;
    st.width = LayoutExtent(width);
    st.height = LayoutExtent(height);
    st.alignH = mode;
    st.flags |= flags;
    zu::CZuGxFontPreparedData laidOut;
    zu::ZuGxFontPrepareText(&laidOut, text ? text : "", -1);
    st.flags &= ~flags;
    const zu::CZuVec2 size{laidOut.width, laidOut.height};
    laidOut.Free();
    return size;
}

}  // namespace wymr
