// The SDK MIDlet behind the bridge's entries on Mesa's software renderer under a private Xvfb:
// start with its canvas and archive, a frame, pause and resume with a real GL texture, and
// shutdown; the frames of a message box and of an image sequence. Skipped where Xvfb cannot start.
#include "tests/engine/gx/gl/gl_x11_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "framework/ostrel/src/gles/microedition/lcdui/image.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "framework/ostrel/src/velkaro/microedition/sensor/accelerometer.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/app/bk_midlet.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/screens/image_sequence_widget_controller.h"
#include "tests/framework/gles/small_pvr.h"
#include "tests/framework/io/io_fixture.h"
#include "tests/sdk/midlet/sample_archive.h"

namespace qmt::test {
namespace {

namespace bk = com::brightkeel::sdk;
namespace fs = std::filesystem;
using k7q::test::Rgba;

class SdkMidletX11 : public zu::test::GlLayerX11 {
protected:
    void SetUp() override {
        StartLayer("SysGlesVersion = 2\n" + window_);
        if (IsSkipped() || HasFatalFailure()) return;
        startTempDrives(base_);
        if (HasFatalFailure()) return;
        const std::string archive = SampleSdkArchive();
        ASSERT_FALSE(archive.empty()) << BKSDK_SAMPLE_ARCHIVE;
        std::ofstream(base_ / "rom" / "bksdk.dat", std::ios::binary).write(archive.data(), std::streamsize(archive.size()));
        const pvrwrite::Bytes pvr = SmallPvr();
        std::ofstream(base_ / "rom" / "t.pvr", std::ios::binary)
            .write(reinterpret_cast<const char*>(pvr.data()), std::streamsize(pvr.size()));
    }
    void TearDown() override {
        if (!IsSkipped()) {
            delete external::GameEngine::getInstance();
            microedition::midlet::DMIDlet::releaseCurrent();
            microedition::lcdui::DImage::clearFactory();
            microedition::sensor::DAccelerometer::setInstance(nullptr);
            microedition::lcdui::DRender::shutdown();
            lang::DSystem::releaseStatics();
            stopTempDrives(base_);
        }
        GlLayerX11::TearDown();
    }
    fs::path base_;
    // Later keys win: a case may widen the window to its engine screen.
    std::string window_;
};

// The window as large as the engine's screen: pixels read outside the window come back unwritten.
class SdkMidletX11Wide : public SdkMidletX11 {
protected:
    SdkMidletX11Wide() { window_ = "WinWidth = 480\nWinHeight = 320\n"; }
};

TEST_F(SdkMidletX11, StartsFramesPausesAndStopsOnMesa) {
    ASSERT_EQ(gameEngineInit(200, 100, nullptr, 0, 16, 1, 32, 0, false), 0);
    bk::BKMidletPtr midlet = bk::BKMidlet::getInstance();
    ASSERT_TRUE(midlet);
    EXPECT_TRUE(midlet->isStarted());
    EXPECT_EQ(midlet->resourceManager->archiveCount(), 1);
    EXPECT_EQ(bk::BKLib::getGameId(), 4017);
    EXPECT_EQ(bk::BKLib::screenWidth, 200);
    EXPECT_EQ(gameEngineUpdate(40), 0);
    zu::ZuGLClearColor(0, 0, 1, 1);
    zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gameEngineRender(0, 0), 0);
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 0, 255, 255})) << "no screen or adverts: the SDK paints nothing";

    microedition::lcdui::DTextureGLPtr texture = microedition::lcdui::DTextureManager::getTexture(
        midlet->getResourceAsStream(lang::DStringPtr(u"t.pvr")), nullptr);
    ASSERT_NE(texture->glName, 0u);
    EXPECT_EQ(gameEnginePause(), 0);
    EXPECT_EQ(texture->glName, 0u);
    EXPECT_EQ(gameEngineResume(), 0);
    ASSERT_NE(texture->glName, 0u);
    EXPECT_EQ(gameEngineRender(0, 0), 0);
    texture = nullptr;
    midlet = nullptr;
    EXPECT_EQ(gameEngineShutdown(), 0);
    EXPECT_FALSE(bk::BKLib::isInitialized());
    EXPECT_TRUE(fs::exists(base_ / "ram" / "rms" / "bkprop_bk4017"));
}

TEST_F(SdkMidletX11Wide, AMessageBoxFrameOnMesa) {
    ASSERT_EQ(gameEngineInit(480, 320, nullptr, 0, 16, 1, 32, 0, false), 0);
    bk::gui::GUIPtr gui = bk::BKLib::getGUI();
    ASSERT_TRUE(gui);
    gui->showMessageBox(lang::DStringPtr(u"QC-T-0"), lang::DStringPtr(u"A message on Mesa."),
                        lang::DStringPtr(u"QC-T-2"), nullptr, nullptr, {}, 0);
    EXPECT_TRUE(gui->isShowing());
    EXPECT_EQ(gameEngineUpdate(40), 0);
    zu::ZuGLClearColor(0, 0, 1, 1);
    zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gameEngineRender(0, 0), 0);
    // Around the box the fader's tint over the clear colour; the box's own opaque skin inside.
    const Rgba dimmed = ReadBack(20, 20), beside = ReadBack(100, 160);
    EXPECT_EQ(dimmed.r, 0);
    EXPECT_NEAR(dimmed.b, 255 * (255 - 0xA0) / 255, 2);
    EXPECT_EQ(beside, dimmed);
    for (const auto& [x, y] : {std::pair{240, 160}, std::pair{160, 160}, std::pair{320, 160}, std::pair{240, 110}}) {
        const Rgba box = ReadBack(x, y);
        EXPECT_NEAR(box.r, 30, 3) << x << "," << y;
        EXPECT_NEAR(box.g, 42, 3) << x << "," << y;
        EXPECT_NEAR(box.b, 58, 3) << x << "," << y;
        EXPECT_EQ(box.a, 255) << x << "," << y;
    }
    // The controller's layouts live in the framework's pools, which the shutdown frees.
    gui = nullptr;
    EXPECT_EQ(gameEngineShutdown(), 0);
}

TEST_F(SdkMidletX11Wide, AnImageSequenceFrameOnMesa) {
    ASSERT_EQ(gameEngineInit(480, 320, nullptr, 0, 16, 1, 32, 0, false), 0);
    bk::gui::GUIPtr gui = bk::BKLib::getGUI();
    ASSERT_TRUE(gui);
    {
        // Every object of the frame goes before the shutdown frees the framework's pools.
        // An opaque red picture (red in the ints' lowest byte) held at once beside one still
        // loading, which shows the placeholder.
        const int32_t w = 100, h = 60;
        const lang::DintArrayPtr red(new lang::DintArray(w * h));
        std::fill_n(red->data(), w * h, int32_t(0xFF0000FFu));
        using Pictures = lang::DArrayOf<bk::AsyncImage>;
        lang::DPtr<Pictures> pictures(new Pictures(2));
        const bk::AsyncImagePtr held =
            bk::AsyncImage::fromImage(microedition::lcdui::DImage::createRGBImage(red, w, h, true));
        const bk::AsyncImagePtr loading =
            bk::AsyncImage::create(lang::DStringPtr(u"http://ads.test/p.png"), 80, 80, nullptr);
        pictures->setElementAt(0, held.raw());
        pictures->setElementAt(1, loading.raw());
        bk::gui::ImageSequenceSettings settings;
        settings.horizontal = true;
        settings.appearDuration = 0;
        const bk::gui::WindowControllerPtr window =
            gui->showImageSequence(lang::DObjectPtr(pictures.raw()), settings, false, {240, 160}, 2, {}, {});
        auto* sequence = static_cast<bk::gui::ImageSequenceWidgetController*>(window.raw());
        EXPECT_EQ(gameEngineUpdate(40), 0);
        ASSERT_EQ(sequence->state, bk::gui::ImageSequenceWidgetController::kShown);
        // Spacing 24 and the 144 x 64 placeholder: a row 316 wide from (82, 128).
        ASSERT_EQ(sequence->rect, (microedition::lcdui::DRect{82, 128, 316, 64}));
        sequence->alpha = 128;
        zu::ZuGLClearColor(0, 0, 1, 1);
        zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(gameEngineRender(0, 0), 0);
        const Rgba clear = ReadBack(20, 20), beyond = ReadBack(380, 160);
        EXPECT_EQ(clear, (Rgba{0, 0, 255, 255}));
        EXPECT_EQ(beyond, clear) << "right of the strip";
        const Rgba picture = ReadBack(150, 160), placeholder = ReadBack(250, 140), loader = ReadBack(302, 160);
        EXPECT_NEAR(picture.r, 128, 3) << "red at half alpha over blue";
        EXPECT_NEAR(picture.b, 127, 3);
        EXPECT_EQ(picture.g, 0);
        EXPECT_EQ(placeholder.r, 0);
        EXPECT_NEAR(placeholder.b, 255 - 0x66 * 128 / 255, 2) << "black at 0x66 times half alpha";
        // The loader's grey skin centred on the placeholder: the image set draws each layer at
        // the layer's own alpha, whatever the tint's.
        EXPECT_NEAR(loader.r, 0xD0, 3);
        EXPECT_NEAR(loader.g, 0xD8, 3);
        EXPECT_NEAR(loader.b, 0xE0, 3);
        window->close();
    }
    gui = nullptr;
    EXPECT_EQ(gameEngineShutdown(), 0);
}

}  // namespace
}  // namespace qmt::test
