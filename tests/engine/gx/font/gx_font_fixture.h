// A font built in the test: every character of the map advances by kAdvance except '1'
// (kNarrow), lines are kLine high.
#pragma once

#include <memory>
#include <vector>

#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_text.h"
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {

constexpr int32_t kAdvance = 8, kNarrow = 4, kLine = 10;

inline std::unique_ptr<CZuGxFont> MakeFixedFont(bool utf8 = true) {
    auto font = std::make_unique<CZuGxFont>();
    font->lineHeight = kLine;
    font->descent = 2;
    font->fontFlags = utf8 ? kZuGxFontUtf8 : 0;
    auto* map = new CZuGxFontRangeMap();
    auto add = [&](uint32_t first, uint32_t last) {
        for (uint32_t c = first; c <= last; ++c) {
            ZuGxFontGlyph g;
            g.advance = uint8_t(c == '1' ? kNarrow : kAdvance);
            g.a = uint16_t(c);
            map->Add(c, uint16_t(font->glyphs.PushBack(g)));
        }
    };
    add(32, 126);
    add(0x3000, 0x30FF);
    add(0x4E00, 0x4E10);
    font->charMap = map;
    font->defaultGlyph = 0;
    font->AddBlankGlyph();
    return font;
}

// The reset state with a font and a w x h box.
inline ZuGxFontState& StateFor(CZuGxFont* font, int16_t w, int16_t h) {
    ZuGxFontResetState();
    ZuGxFontState& s = ZuGxFontGetState();
    s.font = font;
    s.width = w;
    s.height = h;
    return s;
}

// Lays out text in a box of w x h with the given flags and horizontal alignment.
inline void Lay(CZuGxFontPreparedData* d, CZuGxFont* font, const char* text, int16_t w, int16_t h = 1000,
                uint32_t flags = 0, int32_t alignH = 0) {
    ZuGxFontState& s = StateFor(font, w, h);
    s.flags = flags;
    s.alignH = alignH;
    ZuGxFontPrepareText(d, text, -1);
}

inline std::vector<int32_t> LineStarts(const CZuGxFontPreparedData& d) {
    std::vector<int32_t> out;
    for (int32_t line = 1; line < d.GetNumLines(); ++line) out.push_back(d.GetLineFirstChar(line));
    return out;
}

// The engine bound, with the fixed font and a prepared data.
class FontTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        font_ = MakeFixedFont();
        data_ = std::make_unique<CZuGxFontPreparedData>();
    }
    void TearDown() override {
        data_->Free();
        data_.reset();
        font_.reset();
        ZuGxFontGetState() = ZuGxFontState{};
        GxTest::TearDown();
    }
    std::unique_ptr<CZuGxFont> font_;
    std::unique_ptr<CZuGxFontPreparedData> data_;
};

}  // namespace zu::test
