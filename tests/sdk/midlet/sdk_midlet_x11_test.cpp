// The SDK MIDlet behind the bridge's entries on Mesa's software renderer under a private Xvfb:
// start with its canvas and archive, a frame, pause and resume with a real GL texture, and
// shutdown. Skipped where Xvfb cannot start.
#include "tests/engine/gx/gl/gl_x11_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/ostrel/src/gles/microedition/lcdui/image.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "framework/ostrel/src/velkaro/microedition/sensor/accelerometer.h"
#include "framework/ostrel/src/velkaro/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bk_midlet.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "tests/framework/gles/small_pvr.h"
#include "tests/framework/io/io_fixture.h"
#include "tools/zipwrite/zip_writer.h"

namespace qmt::test {
namespace {

namespace bk = com::brightkeel::sdk;
namespace fs = std::filesystem;
using k7q::test::Rgba;

class SdkMidletX11 : public zu::test::GlLayerX11 {
protected:
    void SetUp() override {
        processHeap_ = true;
        StartLayer("SysGlesVersion = 2\n");
        if (IsSkipped() || HasFatalFailure()) return;
        startTempDrives(base_);
        if (HasFatalFailure()) return;
        std::ifstream in(BKSDK_SAMPLE_SETTINGS, std::ios::binary);
        const std::string settings((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(settings.empty()) << BKSDK_SAMPLE_SETTINGS;
        const std::vector<uint8_t> zip = zipwrite::ZipWriter::write({{"bksdk.cfg", settings, true}});
        std::ofstream(base_ / "rom" / "bksdk.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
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
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 0, 255, 255})) << "no GUI or adverts: the SDK paints nothing";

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

}  // namespace
}  // namespace qmt::test
