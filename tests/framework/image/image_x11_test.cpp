// Read-back of mutable images on Mesa's software renderer under a private Xvfb: a cleared
// image gives zeros, and drawing at its top comes back in the first rows. Skipped where
// Xvfb cannot start.
#include "tests/engine/gx/gl/gl_x11_fixture.h"

#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;

class ImageX11 : public zu::test::GlLayerX11 {
protected:
    void SetUp() override {
        StartLayer("SysGlesVersion = 2\n");
        if (IsSkipped() || HasFatalFailure()) return;
        DRender::create(0, true);
        DImageFactoryGLES::install();
    }
    void TearDown() override {
        DImage::clearFactory();
        DRender::shutdown();
        GlLayerX11::TearDown();
    }
};

TEST_F(ImageX11, ReadBackIsTopRowFirst) {
    if (IsSkipped() || HasFatalFailure()) return;
    DImagePtr image = DImage::createImage(30, 20);
    lang::DintArrayPtr ints(new lang::DintArray(30 * 20));
    for (int i = 0; i < 30 * 20; ++i) ints->data()[i] = -1;
    image->getRGB(ints, 0, 30, 0, 0, 30, 20);
    for (int i = 0; i < 30 * 20; ++i) ASSERT_EQ(ints->data()[i], 0) << "cleared transparent, pixel " << i;

    // The image's target stays current: the renderer now draws into it.
    DRenderPtr r = DRender::get();
    auto at = [](float x, float y) { return DVertex{x, y, 0, 255, 0, 0, 255, 0, 0, 0, 0}; };
    const DVertex quad[6] = {at(0, 0), at(30, 0), at(30, 5), at(0, 0), at(30, 5), at(0, 5)};
    ASSERT_TRUE(r->addVertices(nullptr, quad, 6, kPrimTriangles));
    r->flush();
    lang::DintArrayPtr block(new lang::DintArray(4 * 10));
    image->getRGB(block, 0, 4, 3, 0, 4, 10);
    EXPECT_EQ(uint32_t(block->data()[0]), 0xFF0000FFu) << "red in the lowest byte, in the top row";
    EXPECT_EQ(uint32_t(block->data()[4 * 4]), 0xFF0000FFu) << "row 4";
    EXPECT_EQ(block->data()[4 * 5], 0) << "row 5 stays clear";
    EXPECT_EQ(block->data()[4 * 9 + 3], 0);
}

}  // namespace
}  // namespace qmt::test
