/*
 * Drives the SDK MIDlet through start, tick, pause, resume and stop without rendering, once
 * directly and once through the gameEngine functions, and checks the statics, record-store files
 * and console lines each step leaves. A case puts a settings file into rom() before startApp,
 * because the start reads it there; files the SDK writes are looked for under ram(). The BKLib
 * flags, the agent factory and the captured lines are process-wide, so they have to be reset
 * between cases. raised() gives the code of the exception a call throws, or 0 if it throws none.
 */
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/app/bk_midlet.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/socialnetwork/network_statics.h"
#include "tests/sdk/core/settings_fixture.h"

namespace qmt::test {
namespace {

using bk::BKLib;
using bk::BKMidlet;
using bk::socialnetwork::ActionQueue;
using bk::socialnetwork::User;

// The SDK MIDlet without rendering, as the shell starts it, over the data folder's files.
class SdkStartup : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // BKLib accepts one start per process. Without clearing the flags a former case left
        // behind, the next startApp would raise DIllegalStateException.
        BKLib::initialized = BKLib::initializedOnce = BKLib::postStartDone = false;
        lines.clear();
        // Both hooks append to the same vector, so the order between console lines and traces is
        // kept. They are plain function pointers and cannot capture the fixture, which is why
        // lines is static.
        patch_.Set("k7qDebugOutputString", +[](const char* line) { lines.emplace_back(line); });
        patch_.Set("k7qDebugTraceLine", +[](const char* line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        midlet_ = nullptr;
        // A finished destroyApp has already released the cache, so the release happens only where
        // a case ended with the cache still up.
        if (bk::CacheManager::exists()) bk::CacheManager::release();
        BKLib::initialized = BKLib::initializedOnce = BKLib::postStartDone = false;
        SettingsTest::TearDown();
    }
    // Copies the sample byte for byte to the resource name the start reads. A failing ASSERT
    // returns from this helper alone; the calling case carries on.
    void sampleSettings() {
        std::ifstream in(BKSDK_SAMPLE_SETTINGS, std::ios::binary);
        ASSERT_TRUE(in) << BKSDK_SAMPLE_SETTINGS;
        put(rom() / utf8(bk::Strings::settingsResourceName()), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // Creates the MIDlet without starting it. The settings are not needed until startApp, so a
    // case may write them after this call.
    void startMidlet() { midlet_ = BKMidlet::createMidlet(nullptr, 0, 16, 1, kMaskKey, true); }
    // Counts regular files at any depth below ram(). The error_code overload turns a folder that
    // does not exist into an empty walk, so "nothing written" gives 0 and no exception.
    int storeFiles() const {
        int n = 0;
        std::error_code ec;
        for (const auto& f : fs::recursive_directory_iterator(ram(), ec)) n += f.is_regular_file();
        return n;
    }
    lang::DPtr<BKMidlet> midlet_;

public:
    // The console's lines and the traces, as the debug output receives them.
    static inline std::vector<std::string> lines;
};

TEST_F(SdkStartup, StartBringsUpTheSdkAndStopReleasesIt) {
    sampleSettings();
    startMidlet();
    ASSERT_EQ(raised([&] { midlet_->startApp(); }), 0u);
    EXPECT_TRUE(midlet_->isStarted());
    EXPECT_TRUE(BKLib::isInitialized());
    EXPECT_TRUE(BKLib::postStartDone);
    EXPECT_TRUE(BKLib::isGuiMissing());
    EXPECT_EQ(BKLib::screenWidth, 0);
    EXPECT_EQ(BKLib::getGameId(), 4017);
    // The settings name five agents but four are created, so a listed name does not guarantee an
    // agent.
    EXPECT_EQ(setting("ANALYTICS_AGENTS"), "Google;Flurry;BK;MAT;FB");
    ASSERT_TRUE(bk::Analytics::agents());
    EXPECT_EQ(bk::Analytics::agents()->size(), 4);
    // The start stores its own API level and version; they are the 12 and 1.3.0 of the console
    // line "pelsk 1.3.0-12-96 " that the order test expects.
    EXPECT_EQ(BKLib::getStoredInt(str("LAST_LIB_AL"), 0), 12);
    EXPECT_EQ(utf8(BKLib::getStoredProperty(str("LAST_LIB_VER"))), "1.3.0");
    EXPECT_EQ(utf8(lang::DStringPtr(BKLib::settingNames->elementAt(6))), "LANG_ID");
    // The network kinds and the social-network statics, the cache and the Utils MIDlet.
    ASSERT_TRUE(BKLib::registeredTypes);
    EXPECT_EQ(BKLib::registeredTypes->size(), 5);
    EXPECT_EQ(BKLib::getSupportedSubNetworkTypes()->length(), 0);
    EXPECT_TRUE(ActionQueue::isStarted());
    EXPECT_TRUE(User::registry());
    // Asking for progress explicitly still yields false here, while default-built parameters keep
    // true.
    EXPECT_FALSE(bk::socialnetwork::ActionParams(true, true).isShowProgress()) << "no GUI";
    EXPECT_TRUE(bk::socialnetwork::ActionParams().isShowProgress());
    EXPECT_TRUE(bk::CacheManager::exists());
    // The picture cache works: clearing it writes its empty index.
    ASSERT_TRUE(bk::AsyncImage::cacheIndex);
    bk::AsyncImage::clearCache();
    // The store is named YTXP2879 in the SDK, but its file under rms has the name in lower case.
    EXPECT_TRUE(fs::exists(ram() / "rms" / "ytxp2879"));
    // The first run has no players yet; the game adds the first one.
    EXPECT_EQ(bk::ProfileManager::getPlayerCount(), 0);
    // The MIDlet itself is the resource locator. The cast gives the address of that base, which
    // may differ from the address of the whole object.
    EXPECT_EQ(BKLib::getResourceLocator().get(), static_cast<io::DResourceLocator*>(midlet_.raw()));
    // The frame hook runs through the MIDlet's tick.
    bk::Utils::getInstance()->lastUpdateTime = 5;
    // The 5 set above is a marker: if tick did not reach the Utils MIDlet, the value would still
    // be 5 afterwards.
    midlet_->tick(40);
    EXPECT_NE(bk::Utils::getInstance()->lastUpdateTime, 5);
    midlet_->paint();
    // Pause saves the stored properties (start saved them once with the device id); pause
    // and resume reach the cache.
    fs::remove(ram() / "rms" / "bkprop_bk4017");
    // The file was removed just before, so finding it again proves that the pause wrote it. Pause
    // and resume are each called twice in a row, and the repeat has to be tolerated.
    midlet_->pauseApp();
    midlet_->pauseApp();
    EXPECT_TRUE(fs::exists(ram() / "rms" / "bkprop_bk4017"));
    midlet_->resumeApp();
    midlet_->resumeApp();

    midlet_->destroyApp(true);
    EXPECT_FALSE(BKLib::isInitialized());
    EXPECT_FALSE(bk::Analytics::agents());
    EXPECT_FALSE(bk::CacheManager::exists());
    EXPECT_FALSE(bk::AsyncImage::cacheIndex);
    EXPECT_FALSE(bk::AsyncImage::downloadQueue);
    // With the profile statics released, the count raises instead of answering 0 as it did before
    // the first player.
    EXPECT_EQ(raised([] { bk::ProfileManager::getPlayerCount(); }), lang::DNullPointerException);
    EXPECT_FALSE(ActionQueue::isStarted());
    EXPECT_FALSE(User::registry());
    EXPECT_FALSE(BKLib::registeredTypes);
    EXPECT_FALSE(BKLib::getResourceLocator());
    EXPECT_FALSE(BKMidlet::getInstance());
    EXPECT_GE(storeFiles(), 2) << "both stores are written at stop";

    // One start per process.
    startMidlet();
    // A fresh MIDlet object does not help, because the record of the earlier start is static in
    // BKLib. The refused start builds nothing, so the destroyApp below fails on a null pointer.
    EXPECT_EQ(raised([&] { midlet_->startApp(); }), lang::DIllegalStateException);
    EXPECT_FALSE(midlet_->isStarted());
    EXPECT_EQ(raised([&] { midlet_->destroyApp(true); }), lang::DNullPointerException);
}

// Notes its start, stop and the events that reach it among the console's lines; at app_stop
// also whether both stores are on disk.
class EventNames final : public analytics::AnalyticsAgent {
public:
    EventNames() : AnalyticsAgent(u"BK") {}
    void init(const util::DHashtablePtr&) override { enabled = true, note("agent init"); }
    void stop() override { note("agent stop"); }
    using AnalyticsAgent::logEvent;
    // Notes the event name, followed by the length of the pair array if there is one: "app_start
    // 1" has one item, "AppFirstStart" a null array. For app_stop it also calls stores, which must
    // be set by then, since calling an empty std::function throws.
    void logEvent(const lang::DStringPtr& event, const analytics::DStringArray2dPtr& pairs) override {
        std::string line = utf8(event) + (pairs ? " " + std::to_string(pairs->length()) : "");
        if (line == "app_stop") line += stores();
        note(line);
    }
    void flush() override { note("flush"); }
    // The brackets tell the agent's notes from the console's lines in the shared vector.
    static void note(const std::string& line) { SdkStartup::lines.push_back("[" + line + "]"); }
    // Holds a lambda that refers to a local array of the case, so it has to be reset before that
    // case returns.
    static inline std::function<std::string()> stores;
};

// What the MIDlet's start and stop do, in order, as far as the console and an analytics
// agent see it (the MIDlet creates no GUI here). No device id here, so the start reports it.
TEST_F(SdkStartup, StartAndStopRunInTheirOrder) {
    sampleSettings();
    // Replaces the agents named in the settings by the single recording one. The factory is
    // static, so it is set back to null after the stop; otherwise later cases would get this agent
    // too.
    bk::Analytics::setAgentFactory([] {
        util::DVectorPtr out(new util::DVector);
        out->addElement(analytics::AnalyticsAgentPtr(new EventNames));
        return out;
    });
    const fs::path stores[] = {ram() / "rms" / "bkprop_bk4017", ram() / "rms" / "bk4017"};
    EventNames::stores = [&] { return fs::exists(stores[0]) && fs::exists(stores[1]) ? " stored" : " unstored"; };
    startMidlet();
    ASSERT_EQ(raised([&] { midlet_->startApp(); }), 0u);
    // Removes what the start wrote. "[app_stop stored]" can then appear only if the stop writes
    // both stores before it logs the event.
    for (const fs::path& f : stores) fs::remove(f);
    midlet_->destroyApp(true);
    bk::Analytics::setAgentFactory(nullptr);
    EventNames::stores = nullptr;
    // app_start carries the connection text as one item and is a flush event.
    EXPECT_EQ(lines, (std::vector<std::string>{"pelsk 1.3.0-12-96 ", "[agent init]", "[AppFirstStart]",
                                               "[app_start 1]", "[flush]", "[debug 3]", "pelsk aid 4017 ",
                                               "pelsk did <null> ", "[app_stop stored]", "[agent stop]"}));
}

// The expected level is 12. A lower and a higher one are refused alike, and settings without an
// APILEVEL line are reported as -999.
TEST_F(SdkStartup, AWrongApiLevelStopsTheStartBeforeTheCache) {
    struct Case {
        const char* line;
        const char* level;
    } cases[] = {{"APILEVEL: 11\n", "11"}, {"APILEVEL: 13\n", "13"}, {"", "-999"}};
    for (const Case& c : cases) {
        // Each round has to count as a first start in order to reach the level check.
        BKLib::initialized = BKLib::initializedOnce = false;
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(bksettings::Compile(std::string("@mask 32\n") + c.line + "GAME_ID: 9\n@eop\n", &bytes, &error))
            << error;
        put(rom() / utf8(bk::Strings::settingsResourceName()), bytes);
        startMidlet();
        // Drops the lines of the former round and of the creation, so that the comparison sees the
        // output of startApp alone.
        lines.clear();
        EXPECT_EQ(raised([&] { midlet_->startApp(); }), lang::DIllegalArgumentException) << c.line;
        EXPECT_EQ(lines, (std::vector<std::string>{"pelsk 1.3.0-12-96 ", "Wrong 'pelsk' ver: " + std::string(c.level) +
                                                                             " (12)"}));
        // The platform's error text names only the level found, while the console line also gives
        // the expected 12.
        EXPECT_EQ(FakePlatform::errorText, "ERROR: 'pelsk' ver=" + std::string(c.level));
        EXPECT_FALSE(midlet_->isStarted());
        EXPECT_FALSE(BKLib::isInitialized());
        EXPECT_EQ(BKLib::getGameId(), 9) << "the settings stay loaded";
        // Pause before a finished start writes nothing; stop fails at the missing cache.
        midlet_->pauseApp();
        EXPECT_EQ(raised([&] { midlet_->destroyApp(true); }), lang::DNullPointerException) << c.line;
        // Counted after both the pause and the failed stop, so it covers the two of them.
        EXPECT_EQ(storeFiles(), 0) << c.line;
    }
}

// The shell's road in: the bridge's entries without rendering, over the sample settings.
TEST_F(SdkStartup, TheBridgeStartsPausesAndStopsTheSdk) {
    sampleSettings();
    // The bridge returns an exception's code instead of raising it, and 0 on success.
    ASSERT_EQ(gameEngineInit(0, 0, nullptr, 0, 16, 1, kMaskKey, 0, true), 0);
    ASSERT_TRUE(BKMidlet::getInstance());
    EXPECT_TRUE(BKMidlet::getInstance()->isStarted());
    EXPECT_TRUE(BKLib::isInitialized());
    EXPECT_EQ(BKMidlet::getInstance()->resourceManager->searchFlags, 3);
    EXPECT_EQ(BKMidlet::getInstance()->resourceManager->archiveCount(), 0) << "no archives without rendering";
    EXPECT_EQ(gameEngineUpdate(40), 0);
    EXPECT_EQ(gameEngineRender(0, 0), 0);
    const fs::path properties = ram() / "rms" / "bkprop_bk4017";
    fs::remove(properties);
    EXPECT_EQ(gameEnginePause(), 0);
    EXPECT_TRUE(fs::exists(properties));
    EXPECT_EQ(gameEngineResume(), 0);
    // The pause has just written this file; it is removed again so that its return can be credited
    // to the shutdown.
    fs::remove(properties);
    EXPECT_EQ(gameEngineShutdown(), 0);
    EXPECT_TRUE(fs::exists(properties)) << "stop writes the stores";
    EXPECT_TRUE(fs::exists(ram() / "rms" / "bk4017"));
    EXPECT_FALSE(BKLib::isInitialized());
    EXPECT_FALSE(BKMidlet::getInstance());
    // Shutdown ended the framework for the C layer's run: the later cases get a run of their own.
    zu::CrtEnd();
    zu::CrtStart();
}

TEST_F(SdkStartup, TheBridgeReportsAWrongApiLevelAndLeavesTheStoresAlone) {
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(bksettings::Compile("@mask 32\nAPILEVEL: 11\nGAME_ID: 9\n@eop\n", &bytes, &error)) << error;
    put(rom() / utf8(bk::Strings::settingsResourceName()), bytes);
    // The bridge returns a signed integer, while exception codes are compared as unsigned; hence
    // the cast.
    EXPECT_EQ(uint32_t(gameEngineInit(0, 0, nullptr, 0, 16, 1, kMaskKey, 0, true)), lang::DIllegalArgumentException);
    EXPECT_EQ(FakePlatform::errorText, "ERROR: 'pelsk' ver=11");
    EXPECT_EQ(storeFiles(), 0);
}

// Notes its pause and resume and the images an advert drops and loads again.
struct Recorder : lang::DObject {
    // One log shared by both listeners and the advert, so that their order relative to each other
    // shows. "A+" is listener A paused, "A-" resumed; "ad-" is images dropped, "ad+" loaded again.
    static inline std::string log;
    char name = '?';
    void onPause(bool paused) { log += name, log += paused ? '+' : '-'; }
};
// Logs the two image calls instead of doing image work, and is in the shown state from its
// construction.
struct RecordingAd final : bk::ServerAd {
    RecordingAd() : ServerAd(1) { state = kStateShown; }
    void unloadImages() override { Recorder::log += "ad-"; }
    void loadImages() override { Recorder::log += "ad+"; }
};

// Pause runs the listeners from the last added to the first and then drops the advert images;
// resume mirrors this, images first and then the listeners in the order they were added.
TEST_F(SdkStartup, PauseAndResumeReachListenersAdvertsAndTexturesInOrder) {
    sampleSettings();
    startMidlet();
    ASSERT_EQ(raised([&] { midlet_->startApp(); }), 0u);
    // The listeners are bound through raw pointers; a and b keep the objects alive until
    // destroyApp has emptied the list.
    lang::DPtr<Recorder> a(new Recorder), b(new Recorder);
    a->name = 'A', b->name = 'B';
    bk::BKLib::addPauseListener(bk::PauseListener::bind<&Recorder::onPause>(a.raw()));
    bk::BKLib::addPauseListener(bk::PauseListener::bind<&Recorder::onPause>(b.raw()));
    bk::ServerAd::addToList(lang::DPtr<bk::ServerAd>(new RecordingAd));
    const fs::path store = ram() / "rms" / "bkprop_bk4017";
    // The second round shows that a resume leaves everything ready for another pause.
    for (int round = 0; round < 2; ++round) {
        Recorder::log.clear();
        fs::remove(store);
        midlet_->pauseApp();
        EXPECT_TRUE(microedition::lcdui::managedTexturesSuspended());
        midlet_->pauseApp();
        EXPECT_TRUE(fs::exists(store)) << "pause writes the stored properties";
        // Two pauses in a row give the whole sequence twice: a repeated pause is carried out
        // again, not skipped.
        EXPECT_EQ(Recorder::log, "B+A+ad-B+A+ad-");
        Recorder::log.clear();
        midlet_->resumeApp();
        // Two pauses came before, yet a single resume lifts the suspension, so pauses are not
        // counted.
        EXPECT_FALSE(microedition::lcdui::managedTexturesSuspended());
        midlet_->resumeApp();
        EXPECT_EQ(Recorder::log, "ad+A-B-ad+A-B-");
    }
    midlet_->destroyApp(true);
    EXPECT_FALSE(bk::ServerAd::hasList());
    EXPECT_TRUE(bk::BKLib::pauseListeners().empty());
}

TEST_F(SdkStartup, ResourcesAreFoundByCandidateAndImageName) {
    startMidlet();
    EXPECT_EQ(raised([&] { midlet_->getResourceAsStream(str("a.png")); }), lang::DNullPointerException)
        << "no resource manager before the start";
    sampleSettings();
    ASSERT_EQ(raised([&] { midlet_->startApp(); }), 0u);
    // The three files have different lengths (3, 4 and 5 bytes), so the size of a stream tells
    // which file was opened.
    put(rom() / "a.png", std::string("png"));
    put(rom() / "b.jpg", std::string("jpg!"));
    put(rom() / "c.PNG.jpg", std::string("upper"));
    struct Case {
        const char* name;
        int32_t size;  // -1: DIOException
    } cases[] = {{"a.png", 3}, {"a", 3}, {"a.jpg", -1}, {"b", 4}, {"b.png", -1}, {"c.PNG", 5}, {"/a.png", 3}};
    // A name without a known extension is tried with one added: "a" opens a.png, "b" opens b.jpg.
    // A name ending in .png or .jpg is taken as it is, so "a.jpg" and "b.png" fail. The upper-case
    // "c.PNG" counts as having no extension and opens c.PNG.jpg. A leading slash makes no
    // difference.
    for (const Case& c : cases) {
        if (c.size < 0) {
            EXPECT_EQ(raised([&] { midlet_->getImageResourceAsStream(str(c.name)); }), lang::DIOException) << c.name;
            continue;
        }
        EXPECT_EQ(midlet_->getImageResourceAsStream(str(c.name))->available(), c.size) << c.name;
    }
    EXPECT_EQ(midlet_->getResourceSize(str("b.jpg")), 4);
    // A missing resource gives size -1 here, whereas opening a missing image raises DIOException.
    EXPECT_EQ(midlet_->getResourceSize(str("none")), -1);
    EXPECT_FALSE(midlet_->resourceExists(str("none")));
    EXPECT_TRUE(midlet_->resourceExists(str("a.png")));
    midlet_->destroyApp(true);
}

}  // namespace
}  // namespace qmt::test
