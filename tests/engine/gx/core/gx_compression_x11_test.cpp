// Compressed blocks uploaded natively on Mesa under Xvfb, drawn and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_compression.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"
#include "tools/ctexwrite/ctex_writer.h"

namespace zu::test {
namespace {

using ctexwrite::Bytes;
using ctexwrite::Rgb;

// Both families store colours in fewer than eight bits a channel, so a drawn colour may be up to 8
// steps off per channel. Alpha is not compared.
bool Near(const Rgba& seen, Rgb want) {
    return std::abs(seen.r - want.r) <= 8 && std::abs(seen.g - want.g) <= 8 && std::abs(seen.b - want.b) <= 8;
}

class GxCompressionX11 : public GxX11 {
protected:
    // Uploads the block as a texture and draws it over the window; null when it did not go.
    CZuTexture* Draw(const Bytes& block) {
        auto* t = new CZuTexture();
        // The copy comes from the engine's own allocator and is not freed here once attached. The
        // null path below deletes only the texture.
        auto* record = static_cast<ZuCompressedRecord*>(zu::malloc(block.size()));
        std::memcpy(record, block.data(), block.size());
        t->image.AttachCompressed(record);
        t->SetMipMapping(false);
        t->SetFiltering(false);
        t->Upload();
        // An uncompressed placeholder would draw just as well, so the format is checked before
        // drawing to be sure the block itself went to GL.
        if (t->hwFormat != COMPRESSED) {
            delete t;
            return nullptr;
        }
        ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
        ZuGLDrawQuad(0, 0, 200, 100, 0, 0, 1, 1, 255, 255, 255, 255);
        return t;
    }
};

TEST_F(GxCompressionX11, Dxt1AndEtc1BlocksSampleToTheirColours) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    StartGx();
    // GoogleTest's skip and fatal failure only leave the function they occur in, so a StartGx that
    // gave up has to be noticed here.
    if (IsSkipped() || HasFatalFailure()) return;

    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    struct Family {
        int32_t format;
        uint32_t glFormat;
        Bytes (*solid)(Rgb);
        Bytes split;  // red on the left half, blue on the right
    };
    // The mask has one bit a texel and four a row. 0xc is binary 1100, which gives the two
    // right-hand columns of each row the second colour, blue.
    const Family families[] = {
        {DXT1, ctexwrite::kGlDxt1Rgb, [](Rgb c) { return ctexwrite::Dxt1Block(c); },
         ctexwrite::Dxt1Block(red, blue, 0xcccc)},
        {ETC, ctexwrite::kGlEtc1, [](Rgb c) { return ctexwrite::Etc1Block(c); }, ctexwrite::Etc1Block(red, blue)},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.format);
        ASSERT_TRUE(ZuGxFindCompressionHandler(f.format)->IsSupported(f.format)) << "Mesa takes the family";
        ctexwrite::Header h;
        h.format = uint16_t(f.format);
        h.glFormat = f.glFormat;
        h.width = h.height = 4;
        CZuTexture* t = Draw(ctexwrite::Write(h, {f.solid({0, 255, 0})}));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(Near(ReadBack(100, 50), {0, 255, 0}));
        delete t;

        t = Draw(ctexwrite::Write(h, {f.split}));
        ASSERT_NE(t, nullptr);
        // Across 200 pixels each of the 4 texels is 50 wide: x = 40 falls in texel 0 and x = 160
        // in texel 3, both clear of the colour edge at 100.
        EXPECT_TRUE(Near(ReadBack(40, 50), red));
        EXPECT_TRUE(Near(ReadBack(160, 50), blue));
        delete t;

        // An 8 x 8 checker of four solid blocks: diagonal quadrants match whichever way up.
        h.width = h.height = 8;
        t = Draw(ctexwrite::Write(h, {ctexwrite::Tiles({f.solid(red), f.solid(blue), f.solid(blue), f.solid(red)})}));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(Near(ReadBack(50, 25), red) || Near(ReadBack(50, 25), blue));
        // One point from the middle of each quadrant. Turning the picture upside down swaps a with
        // c and b with d, which leaves the three relations below true.
        Rgba a = ReadBack(50, 25), b = ReadBack(150, 25), c = ReadBack(50, 75), d = ReadBack(150, 75);
        EXPECT_TRUE(Near(a, {d.r, d.g, d.b}));
        EXPECT_TRUE(Near(b, {c.r, c.g, c.b}));
        EXPECT_FALSE(Near(a, {b.r, b.g, b.b}));
        delete t;
    }
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace zu::test
