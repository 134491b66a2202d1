// The graphics context: stage choice, counted start-up, dispatch slots and the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/crt/crt.h"
#include "engine/core/geom/geom.h"
#include "engine/core/image/image.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {
namespace {

// Calls counted by component and candidate. The counts are global, so GxContextTest clears them
// before each test; CallbackA and CallbackB further down borrow the first two cells of component
// 0.
int g_hookCalls[kZuGxComponentCount][kZuGxCandidateCount];
uint32_t g_clearFlags;

template <int K, int I>
void Record() {
    ++g_hookCalls[K][I];
}
// Clear passes its flags, so candidate 0 of the two rasterisers needs this signature. The table
// holds it through a cast, and it must be called as a function taking uint32_t.
template <int K>
void RecordClear(uint32_t flags) {
    ++g_hookCalls[K][0];
    g_clearFlags = flags;
}

// The array is static for each K, so the pointers stay valid after ZuGxProvideComponent and later
// calls return the same entries for comparison.
template <int K>
const ZuGxHook* Table() {
    static const ZuGxHook table[kZuGxCandidateCount] = {
        (K == kZuGxSwRaster || K == kZuGxHwRaster) ? reinterpret_cast<ZuGxHook>(&RecordClear<K>) : &Record<K, 0>,
        &Record<K, 1>, &Record<K, 2>, &Record<K, 3>, &Record<K, 4>, &Record<K, 5>};
    return table;
}

void ProvideAll() {
    ZuGxProvideComponent(kZuGxSwTransform, Table<kZuGxSwTransform>());
    ZuGxProvideComponent(kZuGxHwTransform, Table<kZuGxHwTransform>());
    ZuGxProvideComponent(kZuGxSwLighting, Table<kZuGxSwLighting>());
    ZuGxProvideComponent(kZuGxHwLighting, Table<kZuGxHwLighting>());
    ZuGxProvideComponent(kZuGxSwRaster, Table<kZuGxSwRaster>());
    ZuGxProvideComponent(kZuGxHwRaster, Table<kZuGxHwRaster>());
}

TEST(GxStages, OptionsCapabilityAndPreferenceGiveTheSelection) {
    // The masks use one bit per choice: raster 0x10 software and 0x80 hardware, transform 0x04 and
    // 0x20, lighting 0x08 and 0x40. The default result 0x8c is 0x80 + 0x04 + 0x08, and 0x1c is the
    // three software bits together.
    struct Case {
        const char *raster, *transform, *lighting;
        uint8_t capability, effective, swRaster, swTransform, swLighting;
    } cases[] = {
        {"", "", "", 0xfc, 0x8c, 0, 1, 1},           // defaults: HW raster, SW transform and lighting
        {"SW", "", "", 0xfc, 0x1c, 1, 1, 1},         // SW raster: all software
        {"hw", "HW", "", 0xfc, 0xa8, 0, 0, 1},       // HW transform with HW raster
        {"SW", "HW", "HW", 0xfc, 0x1c, 1, 1, 1},     // SW raster wins over the rest
        {"HW", "HW", "HW", 0x1c, 0x1c, 1, 1, 1},     // no GL: software whatever is asked
        {"SW or HW", "", "", 0xfc, 0x8c, 0, 1, 1},   // "OR" permits hardware only
        {"HW or SW", "HW", "HW", 0xfc, 0xe0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The three parse calls add to the same masks, so each row starts with a new one. The
        // second argument is the choice that stands when the option is empty.
        ZuGxMasks m;
        ZuGxParseOption(c.raster, "HW", 0x10, 0x80, &m);
        ZuGxParseOption(c.transform, "SW", 0x04, 0x20, &m);
        ZuGxParseOption(c.lighting, "SW", 0x08, 0x40, &m);
        ZuGxStages s = ZuGxChooseStages(c.capability, m);
        SCOPED_TRACE(std::string(c.raster) + "/" + c.transform + "/" + c.lighting);
        EXPECT_EQ(s.effective, c.effective);
        EXPECT_EQ(s.swRaster, c.swRaster);
        EXPECT_EQ(s.swTransform, c.swTransform);
        EXPECT_EQ(s.swLighting, c.swLighting);
    }
}

TEST(GxStages, RendererStringsSetQuirksOrRefuseHardware) {
    struct Case {
        const char *vendor, *renderer;
        int32_t os;
        bool allowed;
        uint32_t quirks;
        uint8_t preferred;
    } cases[] = {
        {"ARM", "Mali-400", 3, true, (~0u & ~0x100u), 0},
        {"Imagination", "PowerVR SGX VGP", 3, true, ~0u, 0x20},
        {"x", "Hybrid Rasteroid", 3, false, ~0x1000u, 0},
        {"x", "MSM7500", 2, true, ~0x1000u & ~0x8u, 0},
        {"x", "MSM7500", 3, true, ~0x1000u & ~0x2u, 0},
        {"x", "Android PixelFlinger 1.0", 3, false, ~0x1000u, 0},
        {"x", "ANGLE (DX11)", 3, true, ~0x1000u & ~0x4000u, 0},
        {"Nokia", "llvmpipe", 3, false, ~0x1000u, 0},
        {"Mesa", "llvmpipe", 3, true, ~0x1000u, 0},
    };
    for (const Case& c : cases) {
        // Every bit but 0x1000 starts set, so the rows can show both a bit being set (PowerVR ends
        // with ~0) and one being cleared (Mali also loses 0x100). A refused renderer leaves the
        // quirks as they were.
        uint32_t quirks = ~0x1000u;
        uint8_t preferred = 0;
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(ZuGxRendererQuirks(c.vendor, c.renderer, c.os, false, &quirks, &preferred), c.allowed);
        EXPECT_EQ(quirks, c.quirks);
        EXPECT_EQ(preferred, c.preferred);
    }
}

TEST(GxFrame, FrameRateTextAndBrightness) {
    char text[32];
    // The argument is the frame time with 4096 units to a millisecond, so the rate is 4096000 /
    // time. 67584 gives 60.606, and the text shows 60.60: the third decimal is cut, not rounded.
    ZuGxFrameRateText(4096000, text, sizeof(text));
    EXPECT_STREQ(text, "`aFPS: 1.00");
    ZuGxFrameRateText(65536, text, sizeof(text));
    EXPECT_STREQ(text, "`aFPS: 62.50");
    ZuGxFrameRateText(67584, text, sizeof(text));
    EXPECT_STREQ(text, "`aFPS: 60.60");
    // Settings out of range land on the ends, 0 and 15, and the scale runs backwards. It is not a
    // plain 15 - n, as 7 gives 10 and not 8.
    EXPECT_EQ(ZuGxBrightnessFromSetting(20), 0);
    EXPECT_EQ(ZuGxBrightnessFromSetting(-3), 15);
    EXPECT_EQ(ZuGxBrightnessFromSetting(7), 10);
}

TEST(GxFrame, RotationHelpers) {
    EXPECT_EQ(ZuGxInverseRotation(1), 3);
    EXPECT_EQ(ZuGxInverseRotation(2), 2);
    int16_t r[4] = {10, 20, 30, 40};
    // The rectangle is x, y, width, height. A quarter turn on a 320 x 240 screen makes the new x
    // 240 - (20 + 40) = 180, the old x becomes y, and width and height change places.
    ZuGxRotateRect(r, 1, 320, 240);
    EXPECT_EQ(r[0], 240 - 60);
    EXPECT_EQ(r[1], 10);
    EXPECT_EQ(r[2], 40);
    EXPECT_EQ(r[3], 30);
    // 4096 stands for 1.0, so 8192 doubles each channel: 0x40, 0x20 and 0x10 become 0x80, 0x40 and
    // 0x20, while 0x80 would become 0x100 and is held at 0xff.
    EXPECT_EQ(ZuGxScaleColour(0x80402010, 8192), 0xff804020u);
}

// The stage tables are provided in SetUp, before a test calls ZuGxInit, because the start fills
// the dispatch slots from them. A derived class adds keys to the [GX] section by overriding Gx.
class GxContextTest : public GlLayerTest {
protected:
    std::string Settings() const override { return GlLayerTest::Settings() + "[GX]\n" + Gx(); }
    virtual std::string Gx() const { return ""; }
    void SetUp() override {
        GlLayerTest::SetUp();
        std::memset(g_hookCalls, 0, sizeof(g_hookCalls));
        ProvideAll();
    }
    // Start-up is counted, so a test may leave more than one start open. The loop ends them all
    // before the GL layer beneath is taken down.
    void TearDown() override {
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        GlLayerTest::TearDown();
    }
    // The faked answers must be given before ZuGxInit asks for them. A test that calls ZuGxInit
    // without them gets the software stages.
    void StartOnFakeGL() {
        Rec().FakeContext(0x200, "OpenGL ES 2.0 fake", "");
        Rec().AnswerString(GL_RENDERER, "Mali-T760");
        Rec().AnswerSurface(640, 480);
        ZuGxInit();
    }
    // The build style a resource manager started now takes when no setting names one.
    static std::string BuildStyle() {
        ZuResManagerInit();
        std::string directory = ZuResManager()->BuildStyleDirectory();
        ZuResManagerTerminate();
        return directory;
    }
};

TEST_F(GxContextTest, HardwareIsChosenOnGlAndTheSlotsComeFromTheCandidates) {
    StartOnFakeGL();
    ASSERT_NE(g_zuGx, nullptr);
    EXPECT_EQ(g_zuGx->capability, 0x8c);  // "HW" permits no software rasteriser
    EXPECT_EQ(g_zuGx->selSwRaster, 0);
    EXPECT_EQ(BuildStyle(), "data-gles1");
    EXPECT_EQ(g_zuGx->backEndKind, 3);
    EXPECT_TRUE(g_zuGx->quirks & kZuGxTBDR);
    EXPECT_FALSE(g_zuGx->quirks & kZuGxRGB888Surfaces);
    EXPECT_EQ(g_zuGx->modeFlags & kZuGxModeHwRaster, kZuGxModeHwRaster);
    EXPECT_EQ(g_zuGxDispatch[kZuGxFlushHook], Table<kZuGxHwRaster>()[5]);  // the GL ES 2 flush
    EXPECT_EQ(g_zuGxDispatch[kZuGxSwapHook], Table<kZuGxHwRaster>()[1]);
    EXPECT_EQ(g_zuGxDispatch[kZuGxDrawPrimsHook], Table<kZuGxSwTransform>()[0]);
    EXPECT_EQ(g_zuGxDispatch[kZuGxStreamHook0], Table<kZuGxSwTransform>()[1]);
    EXPECT_EQ(g_zuGxDispatch[kZuGxLightingHookA], Table<kZuGxSwLighting>()[0]);
    // Goes through the dispatch slot to candidate 0 of the hardware rasteriser, which records the
    // flags it was handed.
    ZuGxClear(0x4100);
    EXPECT_EQ(g_hookCalls[kZuGxHwRaster][0], 1);
    EXPECT_EQ(g_clearFlags, 0x4100u);
    EXPECT_EQ(gl::Layer().initCount, 1);

    ZuGxInit();  // counts only
    ZuGxTerminate();
    EXPECT_NE(g_zuGx, nullptr);
    // The second end matches the first start, and only now are the context, the slots and the GL
    // layer released.
    ZuGxTerminate();
    EXPECT_EQ(g_zuGx, nullptr);
    EXPECT_EQ(BuildStyle(), "data-sw");
    EXPECT_EQ(g_zuGxDispatch[kZuGxFlushHook], nullptr);
    EXPECT_EQ(gl::Layer().initCount, 0);
}

TEST_F(GxContextTest, WithoutGlEverythingIsSoftware) {
    ZuGxInit();
    ASSERT_NE(g_zuGx, nullptr);
    EXPECT_EQ(g_zuGx->capability, 0x1c);
    EXPECT_EQ(g_zuGx->selSwRaster, 1);
    // Flush is candidate 2 of the software rasteriser, where the hardware one used 5. Drawing
    // primitives now comes from the rasteriser's table too, not from the software transform's.
    EXPECT_EQ(g_zuGxDispatch[kZuGxFlushHook], Table<kZuGxSwRaster>()[2]);
    EXPECT_EQ(g_zuGxDispatch[kZuGxDrawPrimsHook], Table<kZuGxSwRaster>()[1]);
    EXPECT_EQ(gl::Layer().initCount, 0);
}


int g_crtAllocations;
void* FailingAlloc(size_t) { return nullptr; }
// Counts and passes the request on, so the start gets real memory and can finish.
void* CountingAlloc(size_t size) {
    ++g_crtAllocations;
    return api::k7qMallocBase(size);
}

// The context's memory comes from the module's C layer: a refusing allocator stops the start.
TEST_F(GxContextTest, TheContextIsAllocatedThroughTheModulesCLayer) {
    MemoryFunctions saved{};
    crt_get_memory_functions(&saved);
    // Only the allocation function is replaced; the others stay as saved. The saved set goes back
    // right after ZuGxInit, before the checks, so nothing later runs on the refusing allocator.
    MemoryFunctions failing = saved;
    failing.alloc = &FailingAlloc;
    crt_set_memory_functions(&failing);
    bool started = ZuGxInit();
    crt_set_memory_functions(&saved);
    EXPECT_FALSE(started);
    EXPECT_EQ(g_zuGx, nullptr);
    // The failed start must not be counted, or the second ZuGxInit below would only raise the
    // count and allocate nothing.
    EXPECT_EQ(ZuGxInitCount(), 0);

    g_crtAllocations = 0;
    MemoryFunctions counting = saved;
    counting.alloc = &CountingAlloc;
    crt_set_memory_functions(&counting);
    started = ZuGxInit();
    crt_set_memory_functions(&saved);
    EXPECT_TRUE(started);
    EXPECT_GE(g_crtAllocations, 3);  // the context, its index list and its print buffers at least
}

// The UI's drag speeds and the scene's directions normalise vectors after the graphics start.
TEST_F(GxContextTest, StartUpBuildsTheGeometryTables) {
    ZuGxInit();
    // 4096 is 1.0 in this fixed-point format, so a normalised vector has a length of 4096. The
    // tolerance of 8 is about 0.2 per cent.
    EXPECT_EQ(ZuMat2DIdentity.m00, 4096);
    CZuVec2 n = CZuVec2{0, 3000}.GetNormalised();
    EXPECT_EQ(n.x, 0);
    EXPECT_NEAR(n.y, 4096, 8);
}

TEST_F(GxContextTest, FlushCallsTheHookOnlyWithPendingDrawingAndSwapCounts) {
    ZuGxInit();
    // Start-up may already have called the hook, so later counts are taken from here. Candidate 2
    // is the software flush and candidate 3 the swap.
    int before = g_hookCalls[kZuGxSwRaster][2];
    ZuGxFlush();
    EXPECT_EQ(g_hookCalls[kZuGxSwRaster][2], before);
    ASSERT_NE(ZuGxFrameAlloc(64), nullptr);
    ZuGxFlush();
    EXPECT_EQ(g_hookCalls[kZuGxSwRaster][2], before + 1);
    EXPECT_EQ(ZuGxFrameAlloc(g_zuGx->frameDataSize + 1), nullptr);
    ZuGxPrintString(0, 0, "x", false);
    ZuGxFlush();
    EXPECT_EQ(g_hookCalls[kZuGxSwRaster][2], before + 2);
    // All three flushes are counted, including the first, which had nothing to draw and did not
    // call the hook. Frame memory and printed text each count as something to draw.
    EXPECT_EQ(g_zuGx->flushCount, 3);
    for (int i = 0; i < 10; ++i) ZuGxSwapBuffers();
    EXPECT_EQ(g_hookCalls[kZuGxSwRaster][3], 10);
    EXPECT_EQ(g_zuGx->frameCount, 10u);
    EXPECT_EQ(g_zuGx->frameCursor, 0u);
}

void CallbackA() { ++g_hookCalls[0][0]; }
void CallbackB() { ++g_hookCalls[0][1]; }

TEST_F(GxContextTest, FlushCallbacksRunByKeyAndRemoveClosesTheGap) {
    ZuGxInit();
    ZuGxAddFlushCallback(&CallbackA);
    ZuGxAddFlushCallback(&CallbackB);
    ZuGxAddFlushCallback(&CallbackA);
    ZuGxRunFlushCallbacks(1);
    EXPECT_EQ(g_hookCalls[0][0], 2);
    EXPECT_EQ(g_hookCalls[0][1], 1);
    // A was added twice, and one removal takes out both entries: the next run leaves its count at
    // 2. B, which stood between them, still runs once.
    ZuGxRemoveFlushCallback(&CallbackA);
    ZuGxRunFlushCallbacks(1);
    EXPECT_EQ(g_hookCalls[0][0], 2);
    EXPECT_EQ(g_hookCalls[0][1], 2);
    // The callbacks were added without naming a key and ran for 1, so a run for 2 passes them by.
    ZuGxRunFlushCallbacks(2);
    EXPECT_EQ(g_hookCalls[0][1], 2);
}

TEST_F(GxContextTest, DebugTextIsDroppedWhenTheBufferIsFull) {
    ZuGxInit();
    std::string big(static_cast<size_t>(g_zuGx->printNumChars), 'a');
    // A string as long as the whole character buffer is dropped, not shortened, and uses up no
    // entry: the next one becomes entry 0.
    ZuGxPrintString(0, 0, big.c_str(), false);
    EXPECT_EQ(g_zuGx->printCount, 0);
    ZuGxPrintString(0, 0, "ok", false);
    EXPECT_EQ(g_zuGx->printCount, 1);
    EXPECT_STREQ(g_zuGx->printEntries[0].text, "ok");
}

// The fake GL is still there for this class, so the software result comes from the key and not
// from a missing context.
class GxSoftwareOption : public GxContextTest {
    std::string Gx() const override { return "Rasterisation = SW\nTBDR = 0\nDisplayFramerate = 1\n"; }
};

TEST_F(GxSoftwareOption, SwStopsTheGlLayerAgain) {
    StartOnFakeGL();
    EXPECT_EQ(g_zuGx->selSwRaster, 1);
    EXPECT_EQ(BuildStyle(), "data-sw");
    EXPECT_EQ(g_zuGx->capability, 0x1c);
    EXPECT_FALSE(g_zuGx->quirks & kZuGxTBDR);  // the key overrides the renderer
    EXPECT_EQ(gl::Layer().initCount, 0);
    EXPECT_TRUE(g_zuGx->modeFlags & kZuGxModeShowFrameRate);
}

// Overrides Settings and not Gx, so DispBright is written without the [GX] heading.
class GxBrightSetting : public GxContextTest {
    std::string Settings() const override { return GlLayerTest::Settings() + "DispBright = 20\n"; }
};

TEST_F(GxBrightSetting, DispBrightIsClamped) {
    ZuGxInit();
    EXPECT_EQ(g_zuGx->brightness, 0);
}

class GxColourReductionSetting : public GxContextTest {
    std::string Gx() const override { return "ColourReduction = 1\nColourReductionThreshold = 5\n"; }
    // The image converter keeps its setting outside the context, so ending the graphics does not
    // reset it and later tests would inherit it.
    void TearDown() override {
        GxContextTest::TearDown();
        ZuImageSetColourReduction(false, 0);
    }
};

TEST_F(GxColourReductionSetting, StartUpHandsTheSettingsToTheImageConverter) {
    ZuImageSetColourReduction(false, 0);
    ZuGxInit();
    EXPECT_EQ(ZuImageColourReductionThreshold(), 31);  // (1 << 5) - 1
}

}  // namespace
}  // namespace zu::test
