// The SDK canvas as the bridge's current displayable over the fake GL: pointer, touch and
// key events reach the SDK hooks and, through them, an installed GUI.
#include "framework/ostrel/src/common/microedition/rms/record_store.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bk_canvas.h"
#include "sdk/app/bk_midlet.h"
#include "sdk/app/sdk_wiring.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/framework/gles/small_pvr.h"
#include "tests/framework/midlet/midlet_fixture.h"
#include "tests/sdk/fake_gui.h"

namespace qmt::test {
namespace {

namespace bk = com::brightkeel::sdk;

class SdkCanvas : public MidletTest {
protected:
    void start(int32_t multiTouch) {
        MultiTouch() = multiTouch;
        ASSERT_EQ(Init(), 0);
        bk::installSdkWiring();
        canvas_ = new bk::BKCanvas;
        external::GameEngine::getInstance()->getDisplay()->setCurrent(
            microedition::lcdui::DDisplayablePtr(canvas_.raw()));
        bk::BKLib::initConstants();
        bk::Utils::init();
        bk::BKLib::initialized = true;
        gui_ = new FakeGui;
        gui_->takes = true;
        bk::BKLib::gui = bk::gui::GUIPtr(gui_.raw());
        g_log.clear();
    }
    void TearDown() override {
        bk::BKLib::initialized = false;
        bk::BKLib::gui = nullptr;
        bk::Utils::releaseStatics();
        bk::BKLib::releaseStatics();
        bk::BKCanvas::canvasGraphics = nullptr;
        canvas_ = nullptr;
        gui_ = nullptr;
        g_log.clear();
        MidletTest::TearDown();
    }
    // The touch id is dropped: a touch reaches the SDK exactly as the single pointer.
    void pointerReachesTheGui() {
        for (int32_t id : {3, -1}) {
            g_log.clear();
            // 1: the canvas took the event.
            EXPECT_EQ(gameEnginePointerButton(id, 10, 20, true), 1);
            EXPECT_EQ(gameEnginePointerMotion(id, 11, 21), 1);
            EXPECT_EQ(gameEnginePointerButton(id, 12, 22, false), 1);
            EXPECT_EQ(g_log, "gui.contains gui.pointer(0) gui.contains gui.pointer(2) gui.contains gui.pointer(1) ")
                << id;
            EXPECT_EQ(gui_->lastX, 12);
            EXPECT_EQ(gui_->lastY, 22);
        }
    }
    lang::DPtr<bk::BKCanvas> canvas_;
    lang::DPtr<FakeGui> gui_;
};

TEST_F(SdkCanvas, KeepsTheScreenSizeAndItsContext) {
    start(0);
    EXPECT_EQ(bk::BKCanvas::canvasWidth, 640);
    EXPECT_EQ(bk::BKCanvas::canvasHeight, 480);
    ASSERT_TRUE(bk::BKCanvas::canvasGraphics);
    microedition::lcdui::DGraphics* before = bk::BKCanvas::canvasGraphics.raw();
    canvas_->sizeChanged(640, 480);
    EXPECT_EQ(bk::BKCanvas::canvasGraphics.raw(), before);
}

TEST_F(SdkCanvas, TouchesAndThePointerReachTheSdkAlike) {
    start(1);
    pointerReachesTheGui();
}

TEST_F(SdkCanvas, WithoutMultiTouchTouchIdsGoAsThePointer) {
    start(0);
    pointerReachesTheGui();
}

TEST_F(SdkCanvas, KeysReachTheSdkOnlyWhileItAcceptsThem) {
    start(0);
    EXPECT_EQ(gameEngineKey(15, true), 1);
    EXPECT_EQ(gameEngineKey(15, false), 1);
    EXPECT_EQ(g_log, "gui.key(0,-1) gui.key(0,15) gui.key(0,-1) gui.key(1,15) ");
    g_log.clear();
    gui_->active = false;
    EXPECT_EQ(gameEngineKey(15, true), 0);
    EXPECT_EQ(gameEnginePointerButton(-1, 10, 20, true), 0);
    EXPECT_EQ(g_log, "") << "a closed GUI takes neither keys nor the pointer";
}

struct ResumeLog : lang::DObject {
    void onPause(bool paused) { g_log += paused ? "paused " : "resumed "; }
};

// A texture whose resource is gone: the SDK still resumes, the failure is reported, and the
// next resume tries the textures again.
TEST_F(SdkCanvas, AFailedTextureReloadStillResumesTheSdk) {
    start(0);
    bk::CacheManager::init();
    microedition::lcdui::DTextureGLPtr texture =
        microedition::lcdui::DTextureManager::getTexture(SmallPvrStream(u"gone.pvr"), nullptr);
    lang::DPtr<ResumeLog> listener(new ResumeLog);
    bk::BKLib::addPauseListener(bk::PauseListener::bind<&ResumeLog::onPause>(listener.raw()));
    bk::BKMidletPtr midlet = bk::BKMidlet::createMidlet(nullptr, 0, 16, 1, 32, true);
    midlet->started = true;
    midlet->pauseApp();
    EXPECT_EQ(texture->glName, 0u);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        g_log.clear();
        EXPECT_NE(raisedCode([&] { midlet->resumeApp(); }), 0u) << attempt;
        EXPECT_EQ(g_log, "resumed ") << attempt;
        EXPECT_TRUE(microedition::lcdui::managedTexturesSuspended()) << attempt;
    }
    texture = nullptr;
    g_log.clear();
    midlet->resumeApp();
    EXPECT_EQ(g_log, "resumed ");
    EXPECT_FALSE(microedition::lcdui::managedTexturesSuspended());
    // Stop releases the cache, the listeners and the MIDlet's class reference.
    raisedCode([&] { midlet->destroyApp(true); });
    EXPECT_FALSE(bk::BKMidlet::getInstance());
    EXPECT_FALSE(bk::CacheManager::exists());
    // The stores' folder name lives on the test's heap.
    microedition::rms::DRecordStore::releaseStatics();
}

}  // namespace
}  // namespace qmt::test
