/*
 * Turns a picture description into pixels and encodes them as PNG or JPEG. Paint passes the words
 * of a statement to Painter, whose Statement picks the operation, checks its arguments and changes
 * one shared Picture; an empty string means success, other text is the reason for refusal. The
 * size statement must come first because it allocates the pixels. Rectangles, gradients, frames
 * and captions go through Blend, which clips and mixes by alpha, so later statements lie over
 * earlier ones.
 */
#include "tools/picture/picture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include "tools/groupbin/group_writer.h"
#include "tools/imageset/imageset_writer.h"

namespace picture {

namespace {

constexpr const char* kFaceFolder = "/usr/share/fonts/truetype/dejavu/";
// Bounds the picture's sides and the boxes' positions and sizes. A full picture is 4096 x 4096
// pixels of four bytes, 64 MiB, and sums such as b.x + x stay far inside int32_t.
constexpr int32_t kMaxSide = 4096;

// Colours are written rrggbb or rrggbbaa in hex.
bool Colour(const std::string& text, uint32_t* out) {
    if (text.size() != 6 && text.size() != 8) return false;
    if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    // The checks above leave six or eight hex digits, so stoul can't throw and the value fits 32
    // bits. Six digits get alpha ff; with eight, the last pair moves to the top: 11223380 becomes
    // 0x80112233.
    uint32_t v = uint32_t(std::stoul(text, nullptr, 16));
    *out = text.size() == 6 ? 0xff000000u | v : (v >> 8) | (v << 24);
    return true;
}

// Accepts lo and hi themselves; on failure *out keeps its old value.
bool Int(const std::string& text, int32_t lo, int32_t hi, int32_t* out) {
    long long n = 0;
    if (!groupbin::Number(text, &n) || n < lo || n > hi) return false;
    *out = int32_t(n);
    return true;
}

// Source over destination, with coverage (0-255) scaling the source's alpha.
uint32_t Over(uint32_t dst, uint32_t src, uint32_t coverage = 255) {
    const uint32_t sa = (src >> 24) * coverage / 255;
    if (sa == 0) return dst;
    const uint32_t da = dst >> 24;
    // Colours are stored without alpha multiplied in, so the sum of weighted channels is divided
    // by the resulting alpha. Source 200 at alpha 128 over opaque 100 gives alpha 255 and (25600 +
    // 12700) / 255 = 150.
    const uint32_t oa = sa + da * (255 - sa) / 255;
    uint32_t out = oa << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (src >> shift) & 0xff, d = (dst >> shift) & 0xff;
        const uint32_t c = oa ? (s * sa + d * da * (255 - sa) / 255) / oa : 0;
        // The alpha is rounded down, so a quotient can pass 255: white at alpha 1 over white at
        // alpha 1 gives alpha 1 and channel 509. Without the limit it would spill into the next
        // channel.
        out |= std::min<uint32_t>(c, 255) << shift;
    }
    return out;
}

// Linear step from a (at 0) to b (at span), for alpha as well as colour. The channels are signed
// so that falling values work: 0 to 255 at 1 of 3 gives 85. A box one pixel long has span 0, which
// is raised to 1 to avoid dividing by zero and yields a.
uint32_t Mix(uint32_t a, uint32_t b, int32_t at, int32_t span) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t x = int32_t((a >> shift) & 0xff), y = int32_t((b >> shift) & 0xff);
        out |= uint32_t(x + (y - x) * at / std::max(span, 1)) << shift;
    }
    return out;
}

// Holds a reference, so the Picture must outlive the Painter.
class Painter {
public:
    explicit Painter(Picture* p) : p_(*p) {}

    std::string Statement(const std::vector<std::string>& t) {
        const std::string& op = t[0];
        if (op == "size") {
            // A non-zero width doubles as the mark that the size has been given.
            if (p_.width) return "size is given once";
            if (t.size() != 3 || !Int(t[1], 1, kMaxSide, &p_.width) || !Int(t[2], 1, kMaxSide, &p_.height))
                return "size wants a width and a height of 1 to 4096";
            // Zero is fully transparent black, so unpainted areas stay transparent in a PNG.
            p_.pixels.assign(size_t(p_.width) * size_t(p_.height), 0);
            return "";
        }
        if (!p_.width) return "the size comes first";
        if (op == "quality") {
            if (t.size() != 2 || !Int(t[1], 1, 100, &p_.jpegQuality)) return "quality wants 1 to 100";
            return "";
        }
        if (op == "fill") {
            uint32_t c;
            if (t.size() != 2 || !Colour(t[1], &c)) return "fill wants a colour rrggbb[aa]";
            // Replaces the pixels instead of blending, so a translucent fill also sets the
            // picture's own alpha.
            std::fill(p_.pixels.begin(), p_.pixels.end(), c);
            return "";
        }
        if (op == "rect" || op == "gradient" || op == "frame") return Area(t);
        if (op == "caption") return Caption(t);
        return "unknown statement " + op;
    }

private:
    struct Box {
        int32_t x = 0, y = 0, w = 0, h = 0;
    };

    // Negative positions are accepted because Blend clips; a width or height of 0 paints nothing.
    // The size test comes first so that t[1] to t[4] exist.
    std::string ReadBox(const std::vector<std::string>& t, Box* b) {
        if (t.size() < 5 || !Int(t[1], -kMaxSide, kMaxSide, &b->x) || !Int(t[2], -kMaxSide, kMaxSide, &b->y) ||
            !Int(t[3], 0, kMaxSide, &b->w) || !Int(t[4], 0, kMaxSide, &b->h))
            return t[0] + " wants X Y W H first";
        return "";
    }

    void Blend(int32_t x, int32_t y, uint32_t c, uint32_t coverage = 255) {
        if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return;
        uint32_t& px = p_.pixels[size_t(y) * size_t(p_.width) + size_t(x)];
        px = Over(px, c, coverage);
    }

    std::string Area(const std::vector<std::string>& t) {
        Box b;
        std::string why = ReadBox(t, &b);
        if (!why.empty()) return why;
        uint32_t c1 = 0, c2 = 0;
        // Stays 0 except for a frame, and so tells the pixel loop whether to leave the middle
        // open.
        int32_t thickness = 0;
        bool vertical = false;
        if (t[0] == "rect") {
            if (t.size() != 6 || !Colour(t[5], &c1)) return "rect wants X Y W H COLOUR";
        } else if (t[0] == "gradient") {
            if (t.size() != 8 || (t[5] != "vertical" && t[5] != "horizontal") || !Colour(t[6], &c1) || !Colour(t[7], &c2))
                return "gradient wants X Y W H vertical|horizontal COLOUR COLOUR";
            vertical = t[5] == "vertical";
        } else if (t.size() != 7 || !Int(t[5], 1, kMaxSide, &thickness) || !Colour(t[6], &c1)) {
            return "frame wants X Y W H THICKNESS COLOUR";
        }
        for (int32_t y = 0; y < b.h; ++y)
            for (int32_t x = 0; x < b.w; ++x) {
                // Skips the inside of a frame: in a 10 x 10 box with thickness 3, columns and rows
                // 3 to 6 stay untouched. A thickness of at least half a side leaves no inside and
                // paints the box solid.
                if (thickness && x >= thickness && y >= thickness && x < b.w - thickness && y < b.h - thickness) continue;
                // The span is the side less one, so the last row or column gets exactly the second
                // colour.
                const uint32_t c = t[0] == "gradient" ? (vertical ? Mix(c1, c2, y, b.h - 1) : Mix(c1, c2, x, b.w - 1)) : c1;
                Blend(b.x + x, b.y + y, c);
            }
        return "";
    }

    // caption X|centre Y PIXELS COLOUR TEXT [face FILE]: one line of text whose box starts at
    // (X, Y), in DejaVu Sans unless another face is named.
    std::string Caption(const std::vector<std::string>& t) {
        int32_t x = 0, y = 0, pixels = 0;
        uint32_t c = 0;
        const bool centred = t.size() > 1 && t[1] == "centre";
        if ((t.size() != 6 && !(t.size() == 8 && t[6] == "face")) || (!centred && !Int(t[1], -kMaxSide, kMaxSide, &x)) ||
            !Int(t[2], -kMaxSide, kMaxSide, &y) || !Int(t[3], 4, 512, &pixels) || !Colour(t[4], &c))
            return "caption wants X|centre Y PIXELS COLOUR TEXT [face FILE]";
        std::string face = t.size() == 8 ? t[7] : "DejaVuSans.ttf";
        // A bare file name is taken from the DejaVu folder; a path starting with a slash is used
        // as it stands.
        if (face.empty() || face[0] != '/') face = kFaceFolder + face;
        FT_Library lib = nullptr;
        FT_Face f = nullptr;
        if (FT_Init_FreeType(&lib)) return "FreeType does not start";
        std::string why;
        // FreeType returns non-zero on failure. The face may already be open when setting the size
        // fails, hence the test of f before it is released below.
        if (FT_New_Face(lib, face.c_str(), 0, &f) || FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixels))) {
            why = "cannot open the face " + face;
        } else {
            const std::u32string text = imageset::Utf32(t[5]);
            // Text of 40 pixels in a picture of 100 starts at 30. Text wider than the picture gets
            // a negative start and is clipped at both ends.
            if (centred) x = (p_.width - Advance(f, text)) / 2;
            // Y is the top of the line, while glyphs are placed from the baseline, so the ascender
            // is added. FreeType gives it in 64ths of a pixel; the shift leaves whole pixels.
            const int32_t baseline = y + int32_t(f->size->metrics.ascender >> 6);
            int32_t pen = x;
            for (char32_t ch : text) {
                if (FT_Load_Char(f, FT_ULong(ch), FT_LOAD_RENDER)) continue;
                const FT_GlyphSlot g = f->glyph;
                // bitmap_top counts upwards from the baseline and picture rows count downwards,
                // hence the subtraction. The glyph's grey values serve as coverage, which smooths
                // the edges.
                for (uint32_t row = 0; row < g->bitmap.rows; ++row)
                    for (uint32_t col = 0; col < g->bitmap.width; ++col)
                        Blend(pen + g->bitmap_left + int32_t(col), baseline - g->bitmap_top + int32_t(row), c,
                              g->bitmap.buffer[row * uint32_t(g->bitmap.pitch) + col]);
                pen += int32_t(g->advance.x >> 6);
            }
        }
        if (f) FT_Done_Face(f);
        FT_Done_FreeType(lib);
        return why;
    }

    // Sums the same whole-pixel advances that Caption's pen takes and skips the same characters
    // that fail to load; the two must agree or centred text shifts.
    static int32_t Advance(FT_Face f, const std::u32string& text) {
        int32_t w = 0;
        for (char32_t ch : text)
            if (!FT_Load_Char(f, FT_ULong(ch), FT_LOAD_DEFAULT)) w += int32_t(f->glyph->advance.x >> 6);
        return w;
    }

    Picture& p_;
};

}  // namespace

bool Paint(std::string_view source, Picture* out, std::string* error) {
    // Painted into a local picture, so *out is untouched when a statement fails.
    Picture p;
    Painter painter(&p);
    if (!groupbin::ParseLines(
            source, error, [&](const std::vector<std::string>& t) { return painter.Statement(t); },
            [&] { return std::string(p.width ? "" : "no size statement"); }))
        return false;
    *out = std::move(p);
    return true;
}

Bytes EncodePng(const Picture& p) { return imageset::EncodePng(p.pixels, p.width, p.height); }

// Alpha is dropped, not blended: a pixel never painted is stored as 0 and comes out black. Rows
// are converted one at a time from 0xAARRGGBB to three bytes.
Bytes EncodeJpeg(const Picture& p) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    // Nothing here can fail but memory: libjpeg's default handler would exit the program.
    jpeg_create_compress(&c);
    // A null buffer makes libjpeg allocate one itself; it belongs to the caller and is freed
    // below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(p.width);
    c.image_height = JDIMENSION(p.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; the quality comes after, since
    // the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, p.jpegQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(p.width) * 3);
    while (c.next_scanline < c.image_height) {
        const uint32_t* src = &p.pixels[size_t(c.next_scanline) * size_t(p.width)];
        for (int32_t x = 0; x < p.width; ++x) {
            row[size_t(x) * 3] = uint8_t(src[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        // Advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // The buffer and size are final only after jpeg_finish_compress, so the copy can't be taken
    // earlier.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

}  // namespace picture
