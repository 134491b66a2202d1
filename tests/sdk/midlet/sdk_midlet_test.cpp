// The SDK MIDlet as the module's own: the bridge's entries start it on the fake GL with its
// canvas, its settings read from the SDK archive, and drive frames, input, pause and resume
// (textures released and reloaded once) and shutdown.
#include <fstream>
#include <iterator>

#include "framework/ostrel/src/common/io/archive.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bk_canvas.h"
#include "sdk/app/bk_midlet.h"
#include "sdk/content/serverarticles/articles_widget_controller.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/network_services.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"
#include "framework/ostrel/gamelib/src/gamelib/image_font.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/quillcrest/networks/facebook/facebook.h"
#include "sdk/quillcrest/networks/gamecenter/game_center.h"
#include "sdk/quillcrest/networks/gpg/google_play_games.h"
#include "sdk/quillcrest/networks/vkontakte/vkontakte.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/screens/gui_controller.h"
#include "tests/framework/gles/small_pvr.h"
#include "tests/framework/midlet/midlet_fixture.h"
#include "tests/sdk/midlet/sample_archive.h"
#include "tools/zipwrite/zip_writer.h"

namespace qmt::test {

// The framework fixture's script: this program's MIDlet is the SDK's, which reads none of it.
Script& TheScript() {
    static Script script;
    return script;
}
// No extension is present here.
int MidletTest::ExtGetHash(uint32_t, void*, uint32_t) { return 1; }

namespace {

namespace bk = com::brightkeel::sdk;
namespace fs = std::filesystem;

class SdkMidlet : public MidletTest {
protected:
    void SetUp() override {
        MidletTest::SetUp();
        // Only in the archive: the start must open it to read its settings.
        const std::string archive = SampleSdkArchive();
        ASSERT_FALSE(archive.empty()) << BKSDK_SAMPLE_ARCHIVE;
        Put(fs::path(Rom()) / "bksdk.dat", archive);
        // Read on one platform only.
        const std::vector<uint8_t> raw = zipwrite::ZipWriter::write({{"raw.txt", "raw"}});
        Put(fs::path(Rom()) / "Data" / "Raw" / "bksdk.dat", std::string(raw.begin(), raw.end()));
        const pvrwrite::Bytes pvr = SmallPvr();
        Put(fs::path(Rom()) / "ui" / "t.pvr", std::string(pvr.begin(), pvr.end()));
    }
    static int32_t start() { return gameEngineInit(640, 480, nullptr, 0, 16, 1, 32, 0, false); }
};

TEST_F(SdkMidlet, TheBridgeStartsTheSdkOnItsCanvasWithTheArchive) {
    ASSERT_EQ(start(), 0);
    bk::BKMidletPtr midlet = bk::BKMidlet::getInstance();
    ASSERT_TRUE(midlet);
    EXPECT_TRUE(midlet->isStarted());
    EXPECT_EQ(midlet->resourceManager->archiveCount(), 1) << "Data/Raw/ is for platform type 6";
    EXPECT_TRUE(io::DArchive::getDefaultArchive());
    EXPECT_EQ(bk::BKLib::getGameId(), 4017) << "settings from bksdk.dat";
    EXPECT_EQ(bk::BKLib::screenWidth, 640);
    EXPECT_EQ(bk::BKLib::screenHeight, 480);
    EXPECT_FALSE(bk::BKLib::isGuiMissing()) << "the start made the SDK's GUI";
    const external::GameEngine* engine = external::GameEngine::getInstance();
    ASSERT_TRUE(engine->getDisplay());
    EXPECT_TRUE(dynamic_cast<bk::BKCanvas*>(engine->getDisplay()->getCurrent().raw()));
    ASSERT_TRUE(bk::BKCanvas::canvasGraphics);

    EXPECT_EQ(gameEngineUpdate(40), 0);
    EXPECT_EQ(gameEngineRender(0, 0), 0);
    // With no screen open and no adverts the SDK takes no input.
    EXPECT_EQ(gameEnginePointerButton(-1, 10, 20, true), 0);
    EXPECT_EQ(gameEngineKey(15, true), 0);

    midlet = nullptr;
    EXPECT_EQ(gameEngineShutdown(), 0);
    EXPECT_FALSE(bk::BKMidlet::getInstance());
    EXPECT_FALSE(bk::BKLib::isInitialized());
    EXPECT_FALSE(bk::BKCanvas::canvasGraphics);
    EXPECT_FALSE(io::DArchive::getDefaultArchive()) << "the resource manager went with the MIDlet";
    EXPECT_TRUE(fs::exists(fs::path(Ram()) / "rms" / "bk4017"));
    EXPECT_TRUE(fs::exists(fs::path(Ram()) / "rms" / "bkprop_bk4017"));
}

TEST_F(SdkMidlet, OnPlatformTypeSixTheArchiveUnderDataRawComesSecond) {
    void (*const saved)() = zu::g_api[zu::kApi_k7qDeviceGetInt].function;
    zu::g_api[zu::kApi_k7qDeviceGetInt].function =
        reinterpret_cast<void (*)()>(+[](int32_t property) -> int32_t { return property == 0 ? 14 : 0; });
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(bk::BKMidlet::getInstance()->resourceManager->archiveCount(), 2);
    EXPECT_EQ(io::DArchive::getDefaultArchive()->getEntrySize(lang::DStringPtr(u"raw.txt")), -1) << "the plain one first";
    EXPECT_EQ(bk::BKMidlet::getInstance()->getResourceSize(lang::DStringPtr(u"raw.txt")), 3);
    EXPECT_EQ(gameEngineShutdown(), 0);
    zu::g_api[zu::kApi_k7qDeviceGetInt].function = saved;
}

TEST_F(SdkMidlet, PauseReleasesTexturesOnceAndResumeReloadsThemOnce) {
    ASSERT_EQ(start(), 0);
    microedition::lcdui::DTextureGLPtr texture = microedition::lcdui::DTextureManager::getTexture(
        bk::BKMidlet::getInstance()->getResourceAsStream(lang::DStringPtr(u"ui/t.pvr")), nullptr);
    ASSERT_NE(texture->glName, 0u);
    Rec().ResetCounts();
    // The test's texture and the GUI's atlases, each once.
    EXPECT_EQ(gameEnginePause(), 0);
    const int released = Rec().Count("glDeleteTextures");
    EXPECT_GE(released, 1);
    EXPECT_EQ(gameEnginePause(), 0);
    EXPECT_EQ(texture->glName, 0u);
    EXPECT_EQ(Rec().Count("glDeleteTextures"), released);
    EXPECT_EQ(gameEngineResume(), 0);
    EXPECT_EQ(gameEngineResume(), 0);
    EXPECT_NE(texture->glName, 0u);
    EXPECT_EQ(Rec().Count("glGenTextures"), released);
    texture = nullptr;
    EXPECT_EQ(gameEngineShutdown(), 0);
}

// The sample data's SDK archive carries the screens' font and skin set; the game library
// loads both through the SDK's locator on a start that renders.
TEST_F(SdkMidlet, TheSampleArchiveHoldsTheScreensFontAndSkins) {
    ASSERT_EQ(start(), 0);
    gamelib::ImageFontPtr font(new gamelib::ImageFont);
    ASSERT_EQ(raisedCode([&] { font->load(lang::DStringPtr(u"img/QCMain")); }), 0u);
    for (char16_t c : std::u16string(u"AZaz09!~ÄÖÜßäöü")) EXPECT_GE(font->glyphIndex(c), 0) << int(c);
    EXPECT_EQ(font->glyphIndex(u';'), -1);
    EXPECT_GT(font->height, 10);
    EXPECT_GT(font->stringWidth(lang::DStringPtr(u"Bitte ausfüllen.")), font->stringWidth(lang::DStringPtr(u"Bitte")));
    gamelib::ImageManagerPtr skins(new gamelib::ImageManager);
    ASSERT_EQ(raisedCode([&] { skins->load(lang::DStringPtr(u"img/guiAnims"), nullptr); }), 0u);
    EXPECT_EQ(skins->getAnimationCount(), 14);
    EXPECT_EQ(skins->getAnimationIndex(lang::DStringPtr(u"background")), 8) << "the skin parts' order";
    EXPECT_EQ(skins->atlasWidth, 64);
    EXPECT_EQ(skins->atlasHeight, 16);
    font = nullptr;
    skins = nullptr;
    EXPECT_EQ(gameEngineShutdown(), 0);
}

// The start wires the areas above the SDK core before the core starts: this platform's network
// kinds and the networks' module, the player service's kind and the profile's client, the
// content with its cache, and the news list of the SDK screens.
TEST_F(SdkMidlet, TheStartWiresTheAreasAboveTheCore) {
    bk::NetworkServices::install(nullptr);
    bk::socialnetwork::SubNetworkType::setPlayerServiceKind(nullptr);
    bk::QCProfile::PlatformCalls::install(nullptr);
    bk::ContentServices::install(nullptr);
    bk::gui::GUIController::setArticlesListMaker(nullptr);
    ASSERT_EQ(start(), 0);
    namespace sn = bk::socialnetwork;
    const sn::ISubNetworkTypePtr kinds[] = {bk::quillcrest::Quillcrest::TYPE(), sn::VKontakte::TYPE(),
                                            sn::GooglePlayGames::TYPE(), sn::Facebook::TYPE(), sn::GameCenter::TYPE()};
    ASSERT_TRUE(bk::BKLib::registeredTypes);
    ASSERT_EQ(bk::BKLib::registeredTypes->size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bk::BKLib::registeredTypes->elementAt(i), kinds[i].raw()) << i;
    EXPECT_TRUE(sn::ActionQueue::isStarted());
    EXPECT_EQ(sn::SubNetworkType::playerServiceKind().raw(), kinds[0].raw());
    EXPECT_TRUE(bk::QCProfile::PlatformCalls::installed().create(nullptr)) << "the profile's client";
    EXPECT_TRUE(bk::CacheManager::exists()) << "the content's cache";
    const bk::gui::ArticlesInfoPtr noNews(new bk::gui::ArticlesInfo(new bk::gui::ArticleArray(0), nullptr));
    const lang::DObjectPtr list = bk::BKLib::getGUI()->showArticles(noNews, {}, false, 0, 0);
    EXPECT_TRUE(dynamic_cast<bk::gui::ArticlesWidgetController*>(list.raw())) << "the news list";
    EXPECT_EQ(gameEngineShutdown(), 0);
}

// Every start of the process hands its GUI the settings' texts, not only the first: the
// cases before this one each ran the SDK once already.
TEST_F(SdkMidlet, EachStartHandsItsGuiTheTexts) {
    ASSERT_EQ(start(), 0);
    const lang::DStringPtr key(u"QC-T-2");
    if (const util::DStringManagerPtr strings = guilib::GUIEngine::getInstance()->getStringManager())
        EXPECT_FALSE(strings->getString(key)->equals(key)) << "the OK caption from the settings";
    else
        ADD_FAILURE() << "the GUI has no texts";
    EXPECT_EQ(gameEngineShutdown(), 0);
}

}  // namespace
}  // namespace qmt::test
