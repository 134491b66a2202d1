// Context shadowing on a fake GL ES 2 context: what the [GX] keys install, the bucket, one
// entry per texture, and the progress bar's pace on a fake clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/memory/mem_bucket.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {
namespace {

// Checks when context shadowing is installed, where its texture copies are stored, and when
// entries appear and go. Each test hands its [GX] keys to Start, which restarts the engine with
// them, and then looks at the hooks, the bucket, the entry count or the captured errors. The
// progress test swaps in plain functions for the timer and the buffer swap. Such functions carry
// no state, so the clock and the swap counter are function statics, and these outlive a test and
// must be set before each use.
int64_t& FakeNow() {
    static int64_t now = 0;
    return now;
}
int64_t FakeClock() { return FakeNow(); }
int& Swaps() {
    static int swaps = 0;
    return swaps;
}
void CountSwap() { ++Swaps(); }

class Shadow : public GxTest {
protected:
    std::string Settings() const override {
        // gx_ comes last so that the keys of the case fall under the [GX] heading.
        return "[K7Q]\nMemSize = 0x1000000\nMemSize6 = 0x100000\n[GX]\n" + gx_;
    }
    void Start(const std::string& gx) {
        gx_ = gx;
        // gtest has already run SetUp with gx_ empty by the time a test body calls this. The
        // engine is taken down and brought up again so that it starts with the new keys.
        TearDown();
        SetUp();
        StartHardware();
    }
    std::string gx_;
};

TEST_F(Shadow, LegacyKeyInstallsBucketAndSwitchesLayerCachesOff) {
    Start("useGLContextShadow = 4000000\nuseLegacyContextShadow = 1\n");
    ASSERT_TRUE(ZuGxContextShadowActive());
    CZuMemBucket* bucket = ZuGxContextShadowBucket();
    ASSERT_NE(bucket, nullptr);
    EXPECT_STREQ(bucket->Name(), "ContextShadow");
    // The bucket offers the configured size less an overhead of 952 bytes: 4000000 - 952 =
    // 3999048.
    EXPECT_EQ(bucket->GetSize(), 3999048);
    for (int32_t slot = 11; slot <= 14; ++slot) EXPECT_EQ(ZuGLGetInt(slot), 0) << slot;
    EXPECT_EQ(g_zuGx->progressHook, &ZuGxContextShadowDrawProgress);
    // Terminating here, ahead of TearDown, lets the test see that the bucket and the installation
    // go with the graphics core.
    ZuGxTerminate();
    EXPECT_FALSE(ZuGxContextShadowInstalled());
    EXPECT_EQ(ZuGxContextShadowBucket(), nullptr);
}

TEST_F(Shadow, WithoutTheLegacyKeyNothingIsInstalled) {
    // A size alone is not enough. With the legacy key at 0 the same 4000000 bytes install nothing.
    Start("useGLContextShadow = 4000000\nuseLegacyContextShadow = 0\n");
    EXPECT_FALSE(ZuGxContextShadowInstalled());
    EXPECT_FALSE(ZuGxContextShadowActive());
    EXPECT_EQ(g_zuGx->progressHook, nullptr);
}

TEST_F(Shadow, SizeAtTheOverheadLeavesShadowingOnWithoutBucket) {
    // The limit is exclusive: 952 - 952 leaves no room for a bucket, so an error is logged and
    // shadowing carries on without one.
    Start("useGLContextShadow = 952\nuseLegacyContextShadow = 1\n");
    EXPECT_TRUE(ErrorSeen("Context shadow must be over '952'"));
    EXPECT_TRUE(ZuGxContextShadowActive());
    EXPECT_EQ(ZuGxContextShadowBucket(), nullptr);
    CZuTexture t;
    CZuImage im;
    ASSERT_TRUE(im.SetSize(RGB_565, 4, 4));
    im.SetBuffers(nullptr, 0, nullptr);
    t.CopyFromImage(im);
    t.Upload();
    EXPECT_EQ(ZuGxContextShadowEntryCount(), 1) << "entries come from the ordinary allocator";
}

TEST_F(Shadow, TextureRegisteredTwiceHasOneEntryAndGoesWithIt) {
    Start("useGLContextShadow = 200000\nuseLegacyContextShadow = 1\n");
    {
        // The inner block ends the texture's life, so the count after it shows that destruction
        // removes the entry.
        CZuTexture t;
        CZuImage im;
        ASSERT_TRUE(im.SetSize(RGB_565, 8, 8));
        im.SetBuffers(nullptr, 0, nullptr);
        std::memset(im.texels, 0x5a, im.GetDataSize());
        t.CopyFromImage(im);
        t.Upload();
        EXPECT_EQ(ZuGxContextShadowEntryCount(), 1);
        const auto* copy = static_cast<const CZuImage*>(ZuGxContextShadowTextureCopy(&t));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->texels, nullptr);
        EXPECT_TRUE(ZuGxContextShadowBucket()->Contains(copy->texels)) << "the copy lives in the shadow bucket";
        EXPECT_EQ(static_cast<const uint8_t*>(copy->texels)[0], 0x5a);
        // Upload has already registered the texture, so this second call has to leave the existing
        // entry as the single one.
        ZuGxContextShadowAddTexture(&t);
        EXPECT_EQ(ZuGxContextShadowEntryCount(), 1);
    }
    EXPECT_EQ(ZuGxContextShadowEntryCount(), 0);
}

TEST_F(Shadow, ATextureReplacedInPlaceKeepsItsEntryAtItsNewAddress) {
    Start("useGLContextShadow = 200000\nuseLegacyContextShadow = 1\n");
    auto made = [] {
        auto* t = static_cast<CZuTexture*>(ZuClassFactoryCreate(ZuStringHash("CZuTexture")));
        t->CreateImage(4, 4, RGB_565, 0, nullptr, nullptr);
        t->image.SetBuffers(nullptr, 0, nullptr);
        std::memset(t->image.texels, 0x33, t->image.GetDataSize());
        t->Upload();
        return t;
    };
    CZuTexture* kept = made();
    CZuTexture* replacement = made();
    ASSERT_EQ(ZuGxContextShadowEntryCount(), 2);
    // The replacement is not used or deleted by the test after this call. Two entries become one,
    // and that one must be found under kept's address, because the lookup goes by texture pointer.
    kept->Replace(replacement);
    EXPECT_EQ(ZuGxContextShadowEntryCount(), 1);
    EXPECT_NE(ZuGxContextShadowTextureCopy(kept), nullptr);
    delete kept;
    EXPECT_EQ(ZuGxContextShadowEntryCount(), 0);
}

TEST_F(Shadow, ExhaustedBucketAddsNoEntryAndSaysWhy) {
    // 4000 - 952 leaves 3048 bytes, less than the 64 * 64 * 2 = 8192 that the copy needs.
    Start("useGLContextShadow = 4000\nuseLegacyContextShadow = 1\n");
    CZuTexture t;
    CZuImage im;
    ASSERT_TRUE(im.SetSize(RGB_565, 64, 64));  // 8 KB of texels, more than the bucket holds
    im.SetBuffers(nullptr, 0, nullptr);
    t.CopyFromImage(im);
    // Proves that the picture has texels, so the missing entry below comes from the full bucket
    // and not from an empty image.
    ASSERT_NE(t.image.texels, nullptr);
    t.Upload();
    EXPECT_EQ(ZuGxContextShadowEntryCount(), 0);
    EXPECT_TRUE(ErrorSeen("GL Context Shadow has run out of memory"));
    EXPECT_TRUE(ErrorSeen("Increase [GX] useGLContextShadow (currently 4000)"));
    EXPECT_TRUE(ErrorSeen("no memory for the image copy"));
}

TEST_F(Shadow, ProgressBarAtZeroThenAtMostOnceASecond) {
    Start("useGLContextShadow = 200000\nuseLegacyContextShadow = 1\n");
    g_api[kApi_k7qTimerGetMs].function = reinterpret_cast<void (*)()>(&FakeClock);
    g_zuGxDispatch[kZuGxSwapHook] = &CountSwap;
    // A draw needs 1000 ms since the last one, or a progress of 0. After the draw at 5000, 5999 is
    // 1 ms short and 6000 is just enough. 6500 draws because its progress is 0, and 6600 is then
    // 100 ms after that draw.
    const struct {
        int64_t now;
        int32_t progress;
        bool drawn;
    } steps[] = {{5000, 0, true}, {5100, 1000, false}, {5999, 2000, false}, {6000, 3000, true},
                 {6500, 0, true}, {6600, 4000, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now);
        FakeNow() = s.now;
        Swaps() = 0;
        ZuGxContextShadowDrawProgress(s.progress);
        EXPECT_EQ(Swaps(), s.drawn ? 1 : 0);
    }
}

}  // namespace
}  // namespace zu::test
