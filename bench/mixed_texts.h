// Texts for the text benchmarks, the same every run: labels, sentences and paragraphs of the
// game's words; and a font over a TrueType face for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_tt.h"

namespace bench {

// count texts of 1 to maxWords words each, drawn from seed.
inline std::vector<std::string> MixedTexts(int count, uint32_t seed, uint32_t maxWords) {
    static const char* const kWords[] = {"clan", "Orlanth", "cattle", "the", "raid", "of", "Ernalda", "harvest",
                                         "Sacred", "Time", "thanes", "and", "feast", "gods", "river", "hill"};
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t words = 1 + (seed >> 16) % maxWords;
        std::string text;
        for (uint32_t w = 0; w < words; ++w) {
            seed = seed * 1103515245u + 12345u;
            text += (w ? " " : "") + std::string(kWords[(seed >> 16) % 16]);
        }
        out.push_back(text);
    }
    return out;
}

// The engine's font over the face file at points; the font library must be started.
class TrueTypeFont {
public:
    TrueTypeFont(const char* face, int32_t points) {
        file_.SetPath(face);
        font = new zu::CZuGxFont();
        font->ttFont = &file_;
        font->pointSize = points;
        font->InitTrueType();
    }
    ~TrueTypeFont() { delete font; }
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    zu::CZuGxFont* font;

private:
    zu::CZuGxFontTTFont file_;
};

}  // namespace bench
