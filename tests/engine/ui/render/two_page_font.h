// A small bitmap font for layout tests, with no glyph images behind it.
#pragma once

#include <memory>

#include "engine/gx/core/gx_material.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_maps.h"

namespace zu::test {

// Two pages: 'A' to 'D' on the first, 'a' to 'd' on the second; glyphs 8 wide, lines 10
// high, each glyph 512 wide in its page and the line 1024 high.
inline std::unique_ptr<CZuGxFont> TwoPageFont() {
    auto font = std::make_unique<CZuGxFont>();
    font->lineHeight = 10;
    auto* map = new CZuGxFontRangeMap();
    for (const char* run : {"ABCD", "abcd"}) {
        for (int i = 0; i < 4; ++i) {
            ZuGxFontGlyph g;
            g.advance = 8;
            g.a = 512;
            g.b = uint16_t(512 * i);
            map->Add(uint32_t(run[i]), uint16_t(font->glyphs.PushBack(g)));
        }
        ZuGxFontPage page;
        page.material = new CZuMaterial();
        page.endGlyph = uint16_t(font->glyphs.Size());
        page.glyphHeight = 1024;
        font->pages.PushBack(page);
    }
    font->charMap = map;
    font->AddBlankGlyph();
    return font;
}

}  // namespace zu::test
