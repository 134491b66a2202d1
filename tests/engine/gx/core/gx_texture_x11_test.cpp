// A texture uploaded through the graphics library on Mesa under Xvfb, drawn and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"

namespace zu::test {
namespace {

class GxTextureX11 : public GxX11 {};

TEST_F(GxTextureX11, TexelsReadBack) {
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer's exit-time tracer crashes in this process after Mesa ran (not a leak
    // report); the normal build runs the read-back.
    GTEST_SKIP() << "leak tracer crash under ASan";
#endif
    StartGx();
    if (IsSkipped() || HasFatalFailure()) return;

    // Red, green, blue and white in RGB_565, GL's own packing.
    auto* t = new CZuTexture();
    const uint16_t texels[4] = {0xf800, 0x07e0, 0x001f, 0xffff};
    CZuImage im;
    ASSERT_TRUE(im.SetSize(RGB_565, 2, 2));
    im.SetBuffers(nullptr, 0, nullptr);
    std::memcpy(im.texels, texels, sizeof(texels));
    t->CopyFromImage(im);
    t->SetMipMapping(false);
    t->SetFiltering(false);
    t->Upload();
    ASSERT_TRUE(t->IsUploaded());
    EXPECT_EQ(t->hwFormat, RGB_565);

    // The picture goes to GL at the texture's first draw.
    ZuGxGLCompleteUpload(t);
    ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
    ZuGLDrawQuad(0, 0, 200, 100, 0, 0, 1, 1, 255, 255, 255, 255);
    std::vector<Rgba> seen = {ReadBack(50, 25), ReadBack(150, 25), ReadBack(50, 75), ReadBack(150, 75)};
    std::vector<Rgba> expected = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    auto less = [](const Rgba& a, const Rgba& b) {
        return std::tie(a.r, a.g, a.b, a.a) < std::tie(b.r, b.g, b.b, b.a);
    };
    std::sort(seen.begin(), seen.end(), less);
    std::sort(expected.begin(), expected.end(), less);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete t;
}

// A picture whose sides are not powers of two, with the flags a loaded picture keeps (mipmaps
// and filtering on): one colour, so that any complete texture draws it and an incomplete one black.
// The 640 x 320 picture is enlarged to 1024 x 512 on the fixture's 3 MiB heap, where working
// copies of it in another format do not fit.
TEST_F(GxTextureX11, ANonPowerOfTwoPictureDrawsItsColour) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan";
#endif
    StartGx();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const auto& [w, h] : {std::pair{640, 320}, std::pair{512, 256}, std::pair{100, 60}}) {
        auto* t = new CZuTexture();
        CZuImage im;
        ASSERT_TRUE(im.SetSize(RGB_565, uint32_t(w), uint32_t(h)));
        im.SetBuffers(nullptr, 0, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(im.texels) + size_t(y) * im.pitch)[x] = 0x07e0;
        t->CopyFromImage(im);
        t->Upload();
        ASSERT_TRUE(t->IsUploaded()) << w << "x" << h;
        ZuGxGLCompleteUpload(t);
        ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
        ZuGLDrawQuad(0, 0, 200, 100, 0, 0, 0.25f, 0.25f, 255, 255, 255, 255);
        EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 255, 0, 255})) << w << "x" << h;
        EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
        delete t;
    }
}

}  // namespace
}  // namespace zu::test
