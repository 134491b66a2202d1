// The end of the game releases its lasting objects in order; a second start in the same
// process finds each of them fresh and working. Survivors of the release do not make the
// texture cache or the touch registry again. The metrics go with them, which the other cases
// keep from their first screen: these cases run in a process of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "game/scene/scene/current_scene.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/game/game.h"
#include "game/shell/lasting_objects.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/quit_alert.h"
#include "game/shell/settings/ini_file.h"
#include "tests/engine/gx/core/gx_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

constexpr char kLastingPicture[] = "WyMr/textures/none.png";
constexpr char kLastingNote[] = "Lasting:Probe";

struct StartMarks {
    std::vector<std::string> seen;
    void first() { seen.push_back("first"); }
    void second() { seen.push_back("second"); }
};

class IdleDrawer : public CRenderToTextureInterface {
public:
    void renderToTexture() override {}
    void draw() {}
};

class CountingToucher : public CTouchEventInterface {
public:
    void queueTouch(int32_t, bool, int32_t, int32_t, bool) override { ++touches; }
    int touches = 0;
};

class LastingObjects : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        StartSoftware();
    }
    void TearDown() override {
        releaseLastingObjects();
        GxTest::TearDown();
    }
    // One start's worth of use: a setting, a picture, a queued call, an observer, a drawing
    // request, the game and its scene, and the metrics' band set.
    void Start(StartMarks& calls, void (StartMarks::*mark)(), CTextureMngr& pictures, IdleDrawer& drawer) {
        CIniFile::instance().setInt("lastingProbe", 7);
        pictures.loadTexture(kLastingPicture, false, false);
        CDeferredCalls::instance().add(new MethodPtrHolder<StartMarks>(&calls, mark), 0);
        CNotificationCenter::instance().addObserver(kLastingNote, new MethodPtrHolder<StartMarks>(&calls, mark));
        CRenderToTexture::instance().add(new MethodPtrHolder<IdleDrawer>(&drawer, &IdleDrawer::draw), &drawer);
        Game::instance();
        ScreenMetrics::instance().setBackgroundForScreen(1);
        TheQuitHandler();
    }
};

TEST_F(LastingObjects, ASecondStartAfterTheReleaseFindsThemFreshAndWorking) {
    StartMarks calls;
    {
        CTextureMngr pictures;
        IdleDrawer drawer;
        Start(calls, &StartMarks::first, pictures, drawer);
        EXPECT_NE(CurrentScene(), nullptr) << "the game makes the current scene";
        EXPECT_NE(ScreenMetrics::instance().currentSet(), ScreenMetrics::kNoSet);
    }
    releaseLastingObjects();
    EXPECT_EQ(CurrentScene(), nullptr) << "the game's scene went with it";
    EXPECT_EQ(CTextureCache::existing(), nullptr);
    EXPECT_EQ(CTouchRegistry::existing(), nullptr);
    EXPECT_EQ(existingQuitHandler(), nullptr);

    CTextureMngr pictures;
    IdleDrawer drawer;
    EXPECT_EQ(CIniFile::instance().getInt("lastingProbe"), 7) << "the settings are read again";
    EXPECT_EQ(ScreenMetrics::instance().currentSet(), ScreenMetrics::kNoSet);
    EXPECT_EQ(CDeferredCalls::instance().size(), 0u);
    EXPECT_FALSE(CRenderToTexture::instance().hasPending());
    EXPECT_EQ(CTextureCache::instance().size(), 0u);
    Start(calls, &StartMarks::second, pictures, drawer);
    EXPECT_NE(CurrentScene(), nullptr);
    CZuTexture* picture = pictures.textures().at(0);
    EXPECT_EQ(picture->useCount, 1);
    EXPECT_EQ(CTextureCache::instance().find(kLastingPicture), picture);
    CDeferredCalls::instance().update();
    CNotificationCenter::instance().postNotification(kLastingNote);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"second", "second"})) << "the first start's calls never ran";
    EXPECT_TRUE(CRenderToTexture::instance().hasPending());
    CRenderToTexture::instance().Render();
    EXPECT_FALSE(CRenderToTexture::instance().hasPending());
    CountingToucher toucher;
    CTouchRegistry::instance().touchEvent(1, true, 4, 4);
    EXPECT_EQ(toucher.touches, 1);
}

TEST_F(LastingObjects, SurvivorsLeaveTheCacheAndTheRegistryReleased) {
    auto* pictures = new CTextureMngr();
    pictures->loadTexture(kLastingPicture, false, false);
    auto* toucher = new CountingToucher();
    auto* drawer = new IdleDrawer();
    // Left over from a screen that did not go: its pictures are deleted with the cache,
    // while the graphics still run.
    releaseLastingObjects();
    delete pictures;
    delete toucher;
    delete drawer;
    EXPECT_EQ(CTextureCache::existing(), nullptr);
    EXPECT_EQ(CTouchRegistry::existing(), nullptr);
}

}  // namespace
}  // namespace zu::test
