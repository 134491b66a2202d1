// The virtual screen's sizes, rotation, letterbox and pointer mapping, and the extension
// table built from extension strings.
#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {
namespace {

using GlScreen = GlLayerTest;

// One row of settings and what the layer must then report. A width or height of -1 leaves that
// size to be derived, rotate is in degrees while rotation counts quarter turns, and the scales are
// in thousandths, so 750 means 0.75.
struct ScreenCase {
    const char* what;
    int32_t width, height, rotate, letterbox, surfaceW, surfaceH;
    int32_t virtualW, virtualH, rotation, insetX, insetY, scaleX1000, scaleY1000;
};

TEST_F(GlScreen, VirtualScreenSizesRotationAndLetterbox) {
    // A lone size gets the other from the surface's shape: 800 * 720 / 1280 = 450. An odd number
    // of quarter turns swaps the derived sides, and -90 wraps to 270, hence 3. For 4:3 on 1920 x
    // 1080 the picture is 1080 * 4 / 3 = 1440 wide, so each bar is (1920 - 1440) / 2 = 240 and the
    // x scale is 1440 / 1920 = 0.75.
    const ScreenCase cases[] = {
        {"derived from the surface", -1, -1, 0, 0, 640, 480, 640, 480, 0, 0, 0, 1000, 1000},
        {"-90 degrees is three quarter turns", -1, -1, -90, 0, 640, 480, 480, 640, 3, 0, 0, 1000, 1000},
        {"450 degrees is one", -1, -1, 450, 0, 640, 480, 480, 640, 1, 0, 0, 1000, 1000},
        {"width only", 800, -1, 0, 0, 1280, 720, 800, 450, 0, 0, 0, 1000, 1000},
        {"height only", -1, 360, 0, 0, 1280, 720, 640, 360, 0, 0, 0, 1000, 1000},
        {"4:3 letterboxed on 16:9", 1024, 768, 0, 1, 1920, 1080, 1024, 768, 0, 240, 0, 750, 1000},
        {"16:9 letterboxed on 4:3", 1280, 720, 0, 1, 1024, 768, 1280, 720, 0, 0, 96, 1000, 750},
        {"both given, no letterbox", 1024, 768, 0, 0, 1920, 1080, 1024, 768, 0, 0, 0, 1000, 1000},
    };
    ASSERT_TRUE(StartFake());
    // The layer is started once for the whole table, so each row writes all four settings; one
    // left out would carry over from the row before.
    for (const ScreenCase& c : cases) {
        ZuGLSetInt(kZuGLVirtualWidth, c.width);
        ZuGLSetInt(kZuGLVirtualHeight, c.height);
        ZuGLSetInt(kZuGLVirtualRotate, c.rotate);
        ZuGLSetInt(kZuGLVirtualLetterbox, c.letterbox);
        ZuGLUpdateVirtualScreen(c.surfaceW, c.surfaceH, 0);
        EXPECT_EQ(ZuGLGetInt(0), c.virtualW) << c.what;
        EXPECT_EQ(ZuGLGetInt(1), c.virtualH) << c.what;
        EXPECT_EQ(ZuGLGetInt(2), c.rotation) << c.what;
        EXPECT_EQ(ZuGLGetInt(3), c.surfaceW) << c.what;
        EXPECT_EQ(ZuGLGetInt(16), c.insetX) << c.what;
        EXPECT_EQ(ZuGLGetInt(17), c.insetY) << c.what;
        EXPECT_EQ(ZuGLGetInt(18), c.scaleX1000) << c.what;
        EXPECT_EQ(ZuGLGetInt(19), c.scaleY1000) << c.what;
    }
}

TEST_F(GlScreen, PointsMapThroughRotationScaleAndInset) {
    ASSERT_TRUE(StartFake(0x200, 640, 480));
    // No ZuGLUpdateVirtualScreen follows, so setting the rotation must itself reach the mapping
    // used by the next call.
    ZuGLSetInt(kZuGLVirtualRotate, 90);  // virtual 480 x 640 on a 640 x 480 surface
    int32_t x = 0, y = 0;
    ZuGLVirtualToSurface(0, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 480);
    ZuGLVirtualToSurface(480, 640, &x, &y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 0);
    // The rotation is still 90 here, so unchanged points show that this switch turns off the whole
    // mapping.
    ZuGLSetInt(kZuGLVirtualResolution, 0);
    ZuGLVirtualToSurface(17, 23, &x, &y);
    EXPECT_EQ(x, 17) << "unchanged without the virtual screen";
    EXPECT_EQ(y, 23);
}

class GlScreenPointer : public GlLayerTest {
protected:
    std::string Settings() const override {
        return "[K7Q]\nMemSize6 = 0x100000\n[GL]\nVirtualWidth = 1024\nVirtualHeight = 768\nVirtualLetterbox = 1\n"
               "VirtualPointerFix = 1\n";
    }
};

TEST_F(GlScreenPointer, ThePointerDeviceGetsTheMapping) {
    ASSERT_TRUE(StartFake(0x200, 1920, 1080));
    // Keys 7 and 8 match the inset, 9 and 10 the virtual size. Keys 11 and 12 match the scale with
    // 4096 as one: 0.75 * 4096 = 3072. The whole map is compared, so an extra key fails too.
    const std::map<int32_t, int32_t> expected = {{5, 1},    {6, 0},    {7, 240}, {8, 0},
                                                 {9, 1024}, {10, 768}, {11, 3072}, {12, 4096}};
    EXPECT_EQ(Rec().pointer, expected);
}

TEST_F(GlScreen, ExtensionFlagsCompareWholeNames) {
    ASSERT_TRUE(StartFake(0x200, 64, 64,
                          "GL_OES_texture_float_linear GL_ATI_texture_compression_atitc GL_KHR_debug "
                          "GL_OES_framebuffer_object GL_EXT_draw_buffers_indexed"));
    EXPECT_FALSE(ZuGLHasExtension(72)) << "GL_OES_texture_float is not GL_OES_texture_float_linear";
    EXPECT_TRUE(ZuGLHasExtension(73));
    EXPECT_TRUE(ZuGLHasExtension(83)) << "ATI's name sets the AMD flag";
    EXPECT_TRUE(ZuGLHasExtension(32)) << "every GL ES 1.1 or later";
    EXPECT_TRUE(ZuGLHasExtension(91));
    EXPECT_TRUE(ZuGLHasExtension(14));
    // Index 111 is the last valid one; an index past either end must answer false.
    EXPECT_FALSE(ZuGLHasExtension(112));
    EXPECT_FALSE(ZuGLHasExtension(-1));
    EXPECT_STREQ(ZuGLExtensionName(111), "GL_EXT_debug_label");
    EXPECT_EQ(ZuGLExtensionName(112), nullptr);

    // A new context without KHR_debug and with a framebuffer function missing.
    Rec().AnswerString(GL_EXTENSIONS, "GL_OES_framebuffer_object GL_EXT_draw_buffers_indexed");
    Rec().HideProc("glGenerateMipmapOES");
    // The reload must clear old flags as well as set new ones: 91 was true for the first string.
    // Flag 100 holds in the same load, so the missing function costs only its own extension.
    ZuGLLoadExtensions();
    EXPECT_FALSE(ZuGLHasExtension(91));
    EXPECT_FALSE(ZuGLHasExtension(14)) << "one missing function makes the extension absent";
    EXPECT_TRUE(ZuGLHasExtension(100));
}

TEST_F(GlScreen, ProcAddressesAnswerTheLayersWrappers) {
    ASSERT_TRUE(StartFake(0x300, 64, 64, "GL_EXT_draw_buffers_indexed GL_OES_draw_texture"));
    void* driver = reinterpret_cast<void*>(ZU_DRIVER(eglGetProcAddress)("glEnableiEXT"));
    void* layer = ZuGLGetProcAddress("glEnableiEXT");
    ASSERT_NE(layer, nullptr);
    // A caller handed the driver's address would change GL behind the state cache, which could
    // then drop calls that are needed.
    EXPECT_NE(layer, driver) << "the layer's caching entry";
    EXPECT_EQ(ZuGLGetProcAddress("glDrawTexsOES"), reinterpret_cast<void*>(ZU_DRIVER(eglGetProcAddress)("glDrawTexsOES")));
    // Hidden after the start, so the lookup has to ask the driver at the time of the call.
    Rec().HideProc("glColorMaskiEXT");
    EXPECT_EQ(ZuGLGetProcAddress("glColorMaskiEXT"), nullptr) << "never a wrapper for what the driver lacks";
    EXPECT_EQ(ZuGLGetProcAddress(nullptr), nullptr);
}

}  // namespace
}  // namespace zu::test
