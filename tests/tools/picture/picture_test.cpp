// The picture maker: what each statement paints, broken lines by number, and the PNG and
// JPEG files read back by libpng and libjpeg.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <string>

#include "tools/picture/picture.h"

namespace {

using picture::Picture;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the caller still gets a picture, perhaps an empty one.
Picture Painted(const std::string& source) {
    Picture p;
    std::string error;
    EXPECT_TRUE(picture::Paint(source, &p, &error)) << error;
    return p;
}

// Pixels lie row by row as 0xAARRGGBB. The index is not checked, so x and y must be inside the
// picture.
uint32_t At(const Picture& p, int32_t x, int32_t y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; }

// Statements paint in order, later ones over earlier ones: the gradient covers the frame's right
// side in row 7, and the blue rectangle covers it in row 2. The half red mixes as 255*128/255 +
// 16*127/255, which gives 135, or 0x87, with the fraction dropped. The rectangle at 18 -5 spans y
// -5..2, so 19 2 is in its last row.
TEST(Picture, StatementsPaintTheirPixels) {
    const Picture p = Painted(
        "size 20 10\n"
        "fill 102030\n"
        "rect 2 2 3 3 ff000080\n"
        "frame 10 0 10 10 2 00ff00\n"
        "gradient 0 6 20 4 horizontal 000000 ffffff\n"
        "rect 18 -5 10 8 0000ff\n");
    EXPECT_EQ(At(p, 0, 0), 0xff102030u);
    // Half red over the opaque fill.
    EXPECT_EQ(At(p, 3, 3), 0xff870f17u);
    // The red rectangle starts at 2 and is 3 wide, so it ends at 4 and leaves 5 5 untouched.
    EXPECT_EQ(At(p, 5, 5), 0xff102030u);
    EXPECT_EQ(At(p, 10, 3), 0xff00ff00u);
    EXPECT_EQ(At(p, 11, 3), 0xff00ff00u);
    EXPECT_EQ(At(p, 12, 3), 0xff102030u);
    EXPECT_EQ(At(p, 0, 7), 0xff000000u);
    EXPECT_EQ(At(p, 19, 7), 0xffffffffu);
    EXPECT_GT(At(p, 10, 7) & 0xff, 0x70u);
    // Cut at the edges.
    EXPECT_EQ(At(p, 19, 2), 0xff0000ffu);
    // A picture that only has a size starts fully transparent, with zero in the pixel.
    EXPECT_EQ(Painted("size 2 2\n").pixels[0], 0u);
}

TEST(Picture, ACaptionInDejaVuInksItsBox) {
    const Picture p = Painted("size 120 40\nfill 000000\ncaption centre 8 20 ffffff \"WyMR\"\n");
    // The start values lie outside the picture, so the first inked pixel sets both edges.
    int32_t left = p.width, right = -1, inked = 0;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            if ((At(p, x, y) & 0xff) > 0x80) {
                ++inked;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // This must hold for the margin check to mean anything: with no ink, left is 120 and right is
    // -1, and the two margins would compare as equal.
    EXPECT_GT(inked, 50);
    // Centred: the margins differ by a few pixels at most.
    EXPECT_LE(std::abs(left - (p.width - 1 - right)), 4);
    // The caption's Y is 8, so row 2 above it has to stay the plain fill.
    for (int32_t x = 0; x < p.width; ++x) EXPECT_EQ(At(p, x, 2), 0xff000000u) << x;
}

TEST(Picture, ABrokenLineIsReportedByNumber) {
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"fill ffffff\n", "line 1: the size comes first"},
        {"# nothing\n", "line 2: no size statement"},
        {"size 0 4\n", "line 1: size wants a width and a height of 1 to 4096"},
        {"size 4 5000\n", "line 1: size wants a width and a height of 1 to 4096"},
        {"size 4 4\nsize 4 4\n", "line 2: size is given once"},
        {"size 4 4\n\nfill fff\n", "line 3: fill wants a colour rrggbb[aa]"},
        {"size 4 4\nrect 0 0 2\n", "line 2: rect wants X Y W H first"},
        {"size 4 4\ngradient 0 0 2 2 diagonal 000000 ffffff\n", "line 2: gradient wants X Y W H vertical|horizontal COLOUR COLOUR"},
        {"size 4 4\nframe 0 0 2 2 0 ffffff\n", "line 2: frame wants X Y W H THICKNESS COLOUR"},
        {"size 4 4\ncaption 0 0 2 ffffff x\n", "line 2: caption wants X|centre Y PIXELS COLOUR TEXT [face FILE]"},
        {"size 4 4\ncaption 0 0 12 ffffff x face Nothing.ttf\n", "line 2: cannot open the face /usr/share/fonts/truetype/dejavu/Nothing.ttf"},
        {"size 4 4\nquality 101\n", "line 2: quality wants 1 to 100"},
        {"size 4 4\nsparkle\n", "line 2: unknown statement sparkle"},
    };
    for (const Case& c : cases) {
        Picture p;
        std::string error;
        EXPECT_FALSE(picture::Paint(c.source, &p, &error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

TEST(Picture, PngKeepsEveryPixelAndItsAlpha) {
    const Picture p = Painted("size 9 5\nfill 11223344\nrect 1 1 3 3 ffe2aa\n");
    const picture::Bytes bytes = picture::EncodePng(p);
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call. Reading the header then fills in width and height, from which the buffer is sized.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory order on little-endian
    std::vector<uint32_t> back(size_t(image.width) * image.height);
    // The row stride 0 means tightly packed rows, which matches the layout of p.pixels. No
    // background is needed because the output format keeps the alpha.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(image.width, 9u);
    EXPECT_EQ(image.height, 5u);
    EXPECT_EQ(back, p.pixels);
}

TEST(Picture, JpegHoldsTheColoursNearly) {
    const Picture p = Painted("size 32 16\nfill 204080\nrect 16 0 16 16 f0c020\nquality 95\n");
    const picture::Bytes bytes = picture::EncodeJpeg(p);
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before the decompressor is created, since creation can
    // already report through it. The standard one ends the process on a fatal error.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&d);
    EXPECT_EQ(d.output_width, 32u);
    EXPECT_EQ(d.output_height, 16u);
    // The row buffer holds 32 pixels of three bytes, so another component count must stop the test
    // before any row is read.
    ASSERT_EQ(d.output_components, 3);
    std::vector<uint8_t> row(32 * 3);
    int32_t worst = 0;
    // libjpeg advances output_scanline as rows are read, which is what ends the loop.
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
        // The two columns lie well away from the colour edge at x 16, where JPEG smears colours.
        // Row 0 serves as the reference for the whole height because both halves are plain.
        for (int32_t x : {4, 27}) {
            const uint32_t want = At(p, x, 0);
            // The shift picks red, green and blue from the pixel for c 0, 1 and 2, the order in
            // which libjpeg delivers them.
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int32_t(row[size_t(x) * 3 + size_t(c)]) - int32_t((want >> (16 - 8 * c)) & 0xff)));
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    EXPECT_LE(worst, 8);
}

}  // namespace
