/*
 * Checks the shell's frame logic: the UI delta and its cap, the low-memory screen limit, the
 * splash timing and the hold on the UI after an unpause. The first two call plain functions with
 * edge values. The resume test drives the shared frame loop and render queue, so it resets the
 * loop before and after itself.
 */
#include <gtest/gtest.h>

#include "engine/gx/core/gx_texture.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/ui_frame.h"
#include "tests/engine/gx/core/gx_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// The frame time is capped before it is multiplied: 16 gives 320, while 51 counts as 50 and gives
// 1000. A negative time also gives 1000.
TEST(GameUIDelta, TwentyTimesTheFrameTimeAtMostFiftyMs) {
    struct Case {
        int64_t dt;
        int32_t delta;
    } cases[] = {{0, 0}, {16, 320}, {50, 1000}, {51, 1000}, {-1, 1000}, {int64_t(1) << 40, 1000}};
    for (const Case& c : cases) EXPECT_EQ(UIFrameDelta(c.dt), c.delta) << c.dt;
}

TEST(GameLowMemory, SmallScreensUpTo384000Pixels) {
    EXPECT_TRUE(LowMemScreen(800, 480));
    EXPECT_FALSE(LowMemScreen(801, 480));
    EXPECT_TRUE(LowMemScreen(480, 320));
}

using GameSplash = GxTest;

// One step a frame of 0.016 s: the first logo until the steps reach 2.0, then the second as
// long, then the splash is done.
TEST_F(GameSplash, ShowsEachLogoForTwoSecondsOfFrameSteps) {
    StartSoftware();
    SplashLogos splash("WyMr/none_a.png", "WyMr/none_b.png");
    int frames = 0, firstFrames = 0;
    // The limit of 1000 ends the loop if the splash never finishes. At 0.016 a step, 2.0 takes 125
    // steps, and the tolerances allow for float rounding.
    while (!splash.update(SplashLogos::kFrameStep) && frames < 1000) {
        ++frames;
        if (splash.index() == 0) ++firstFrames;
    }
    EXPECT_TRUE(splash.finished());
    EXPECT_NEAR(firstFrames, 125, 1);
    EXPECT_NEAR(frames, 250, 2);
    EXPECT_TRUE(splash.update(SplashLogos::kFrameStep)) << "a finished splash stays finished";
}

class Receiver : public CRenderToTextureInterface {
public:
    void renderToTexture() override {
        ++drawn;
        CRenderToTexture::instance().add(new MethodPtrHolder<Receiver>(this, &Receiver::draw), this);
    }
    void draw() { ++redrawn; }
    int drawn = 0, redrawn = 0;
};

using GameResume = GxTest;

// After an unpause no UI draws until every receiver has drawn again, one a frame.
TEST_F(GameResume, UnpauseHoldsTheUIUntilTheRenderQueueIsEmpty) {
    Receiver a, b;
    TheFrameLoop() = {};
    TheFrameLoop().lastFrameTime = 1234;
    onDevicePause(nullptr, nullptr);
    EXPECT_EQ(TheFrameLoop().lastFrameTime, 0);
    onDeviceUnpause(nullptr, nullptr);
    EXPECT_TRUE(TheFrameLoop().resumePending);
    EXPECT_EQ(a.drawn + b.drawn, 2);
    EXPECT_EQ(CRenderToTexture::instance().size(), 2u);
    // Each Render call runs one queued draw, in the order added, so b waits for the second call.
    CRenderToTexture::instance().Render();
    EXPECT_EQ(a.redrawn, 1);
    EXPECT_EQ(b.redrawn, 0);
    CRenderToTexture::instance().Render();
    EXPECT_EQ(b.redrawn, 1);
    EXPECT_FALSE(CRenderToTexture::instance().hasPending());
    TheFrameLoop() = {};
}

}  // namespace
}  // namespace zu::test
