// FreeType's own rendering of a character as the glyph cache should hold it: the bitmap
// taken to 4 bits and placed in a cell of the font's size.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zu::test {

inline const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FreeTypeFace {
public:
    FreeTypeFace(const char* path, int32_t points) {
        if (FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, path, 0, &face_) == 0)
            FT_Set_Char_Size(face_, 0, points * 64, 160, 160);
    }
    ~FreeTypeFace() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    bool Ok() const { return face_ != nullptr; }

    // Index values 0..15 of a w x h cell; empty when FreeType cannot render the character.
    std::vector<uint8_t> Cell(uint32_t character, int32_t w, int32_t h) const {
        std::vector<uint8_t> cell(size_t(w * h), 0);
        if (FT_Load_Char(face_, character, FT_LOAD_DEFAULT) || FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL))
            return {};
        const FT_Bitmap& bm = face_->glyph->bitmap;
        int32_t ox = std::max(std::min(std::max(face_->glyph->bitmap_left, 0), w - int32_t(bm.width)), 0);
        int32_t oy = std::max(int32_t(face_->size->metrics.ascender >> 6) - face_->glyph->bitmap_top, 0);
        for (int32_t y = 0; y < int32_t(bm.rows); ++y)
            for (int32_t x = 0; x < int32_t(bm.width); ++x)
                if (ox + x < w && oy + y < h) cell[size_t((oy + y) * w + ox + x)] = bm.buffer[y * bm.pitch + x] >> 4;
        return cell;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace zu::test
