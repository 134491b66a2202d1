// Server-advert tests: the SDK settings fixture with a settings table of the test's own, a
// 320x480 screen, pictures decoded from "/" resources by a factory without GL, a recording
// analytics agent, a GUI double that records the image-sequence windows it opens, and a MIDlet
// whose platform requests land in the fake platform's list.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "sdk/content/serverad/ribbon_server_ad.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/content/serverad/server_ad_banner.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/analytics/src/common/analytics/analytics_agent.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/screens/image_sequence_animation.h"
#include "sdk/screens/widget_controller.h"
#include "tests/engine/core/image/image_files.h"
#include "tests/sdk/asyncimage/decoding_factory.h"
#include "tests/sdk/core/settings_fixture.h"
#include "tests/sdk/fake_gui.h"

namespace qmt::test {

using bk::ServerAd;
using bk::ServerAdBanner;
using bk::ServerAdBannerPtr;
using bk::ServerAdBannerRegion;

// Every analytics event as "name a,b,c" (the pairs' values in order).
inline std::vector<std::string> g_events;

// Turns analytics events into text that a test can compare. Events are appended in the order they
// arrive, so a test can check that a show came before a press.
class RecordingAgent final : public ::analytics::AnalyticsAgent {
public:
    // The name matches the ANALYTICS_AGENTS setting made in SetUp.
    RecordingAgent() : AnalyticsAgent(u"Rec") {}
    using AnalyticsAgent::logEvent;
    void init(const util::DHashtablePtr&) override { enabled = true; }
    void stop() override {}
    void flush() override {}
    // The second column of each row is its value; the names are left out. Three pairs with 7, r
    // and simple give "banner_press 7,r,simple". Null pairs leave the bare event name, and a null
    // row prints as "<null>".
    void logEvent(const lang::DStringPtr& event, const ::analytics::DStringArray2dPtr& pairs) override {
        std::string text = utf8(event);
        for (int i = 0; pairs && i < pairs->length(); ++i) {
            auto* row = static_cast<lang::DStringArray*>(pairs->at(i).raw());
            text += (i ? "," : " ") + (row ? utf8(lang::DStringPtr(row->elementAt(1))) : std::string("<null>"));
        }
        g_events.push_back(text);
    }
};

// Counts the calls to close and reports no state change, so a test decides when the window has
// finished closing.
class RecordedWindow final : public sdkgui::WindowController {
public:
    void close() override { ++closes; }
    sdkgui::Point getPosition() override { return {}; }
    void setPosition(const sdkgui::Point&) override {}
    sdkgui::GUIRect getBounds() override { return {}; }
    void setBounds(const sdkgui::GUIRect&) override {}
    int closes = 0;
};

// Keeps what the last image-sequence call was given.
class SequenceGui final : public FakeGui {
public:
    // A later call overwrites what the earlier one left, and opened tells how many there were.
    // Nothing is invoked from here; tests call the stored delegates themselves.
    sdkgui::WindowControllerPtr showImageSequence(const lang::DObjectPtr& images,
                                                  const sdkgui::ImageSequenceSettings& s, bool m,
                                                  const sdkgui::Point& p, int32_t a,
                                                  sdkgui::ImageSequenceStateDelegate onState,
                                                  sdkgui::ImageSequenceTapDelegate onTap) override {
        ++opened;
        pictures = images;
        settings = s;
        modal = m;
        point = p;
        anchor = a;
        state = onState;
        tap = onTap;
        // Kept here as well as returned, so the window can still be inspected after the ribbon has
        // dropped its own reference.
        window = new RecordedWindow;
        return sdkgui::WindowControllerPtr(window.raw());
    }
    int opened = 0;
    lang::DObjectPtr pictures;
    sdkgui::ImageSequenceSettings settings;
    bool modal = false;
    sdkgui::Point point;
    int32_t anchor = 0;
    sdkgui::ImageSequenceStateDelegate state;
    sdkgui::ImageSequenceTapDelegate tap;
    lang::DPtr<RecordedWindow> window;
};

// Supplies empty bodies for the lifecycle methods, since the tests need a MIDlet object but do not
// run it.
class UrlMidlet final : public microedition::midlet::DMIDlet {
public:
    void destroyApp(bool) override {}
    void pauseApp() override {}
    void startApp() override {}
    void tick(int32_t) override {}
};

// A request that never ends: queued first, it keeps the advert's own request waiting.
class Blocker final : public util::AsyncRequest {
protected:
    void run() override {}
    void cancel(int32_t) override {}
};

// Records the listeners' calls as "v1 v0 l1 l0".
class Listeners final : public lang::DObject {
public:
    void visible(bool v) { log += v ? "v1 " : "v0 "; }
    void loaded(bool v) { log += v ? "l1 " : "l0 "; }
    // The delegate does not keep this object alive, so the test must hold it as long as calls are
    // expected.
    ServerAd::Listener onVisible() { return ServerAd::Listener::bind<&Listeners::visible>(this); }
    ServerAd::Listener onLoaded() { return ServerAd::Listener::bind<&Listeners::loaded>(this); }
    std::string log;
};

class ServerAdTest : public SettingsTest {
protected:
    static constexpr int32_t kWidth = 320, kHeight = 480;

    // The order matters: the settings table is replaced before the first set(), and both the agent
    // name and the agent factory are in place before Analytics::init() uses them.
    void SetUp() override {
        SettingsTest::SetUp();
        factory_ = new DecodingFactory;
        // These two are the pictures that load. Another path, such as /missing.png, gives a banner
        // without one.
        factory_->resources["/p40x20.png"] = png(40, 20);
        factory_->resources["/p60x30.png"] = png(60, 30);
        microedition::lcdui::DImage::setFactory(factory_);
        bk::Strings::settings = new util::DHashtable(11, 75);
        set("ANALYTICS_AGENTS", "Rec");
        bk::Analytics::setAgentFactory([] {
            util::DVectorPtr out(new util::DVector);
            out->addElement(lang::DObjectPtr(new RecordingAgent));
            return out;
        });
        bk::Analytics::init();
        // Starts the test with an empty list, whatever the set-up logged.
        g_events.clear();
        bk::BKLib::gameId = 1234;
        bk::BKLib::screenWidth = kWidth;
        bk::BKLib::screenHeight = kHeight;
        gui_ = new SequenceGui;
        bk::BKLib::gui = sdkgui::GUIPtr(gui_.raw());
        bk::AsyncImage::initStatics();
        bk::AsyncImage::downloadQueue = nullptr;
        // With this on, opened links are recorded with an "exec " prefix, as the press tests
        // expect.
        FakePlatform::osExecPresent = true;
        zu::ExtStubsReset();
        bk::BKLib::wapEnabled = true;
        bk::Utils::setMidlet(lang::DPtr<microedition::midlet::DMIDlet>(new UrlMidlet));
    }
    void TearDown() override {
        // Comes first because releasing adverts reports their pending shows, which needs analytics
        // still running, and drops their pictures, which needs the image statics.
        ServerAd::releaseAll();
        bk::Utils::releaseMidlet();
        bk::BKLib::wapEnabled = false;
        bk::BKLib::gui = nullptr;
        gui_ = nullptr;
        bk::AsyncImage::releaseStatics();
        bk::Analytics::stop();
        bk::Analytics::setAgentFactory(nullptr);
        microedition::lcdui::DImage::clearFactory();
        bk::BKLib::screenWidth = bk::BKLib::screenHeight = 0;
        // Cleared after the adverts are gone, since their release may have added events.
        g_events.clear();
        SettingsTest::TearDown();
    }

    // Makes an 8-bit RGB picture in one grey: h rows of w*3 bytes, so 40x20 has 20 rows of 120
    // bytes.
    static Bytes png(uint32_t w, uint32_t h) {
        return zu::test::Png(w, h, PNG_COLOR_TYPE_RGB, 8, std::vector<Bytes>(h, Bytes(size_t(w) * 3, 0x40)));
    }
    // Writes to the settings table in use at the time; a test that swaps the table must call this
    // again.
    static void set(const char* key, const char* value) { bk::BKLib::setProperty(str(key), str(value)); }
    // Keeps null as a null pointer instead of an empty string, because a missing id or link is not
    // the same as an empty one.
    static lang::DStringPtr opt(const char* s) { return s ? str(s) : lang::DStringPtr(); }
    // A banner whose picture is a decoded 40x20 resource (or src as given), loaded.
    static ServerAdBannerPtr banner(const char* id = "7", const char* src = "/p40x20.png") {
        // The game id is empty and the timestamp fixed at 11. The picture is loaded here because
        // the slideshow passes over banners without one.
        ServerAdBannerPtr b(new ServerAdBanner(opt(id), str(""), str(src), str("11")));
        b->loadImage();
        return b;
    }
    static void addRegion(const ServerAdBannerPtr& b, int32_t x, int32_t y, int32_t w, int32_t h, const char* link,
                          const char* id) {
        // The coordinates count from the banner's top left corner, not from the screen.
        b->regions->addElement(lang::DObjectPtr(new ServerAdBannerRegion(x, y, w, h, opt(link), opt(id))));
    }
    // A loaded advert of the kind over these banners, on the test's screen.
    static lang::DPtr<ServerAd> loadedAd(int32_t kind, std::initializer_list<ServerAdBannerPtr> list) {
        // Takes the shared advert of the kind and sets by hand what a load and its reply would. A
        // second call for the same kind appends to the banners already there unless releaseAll()
        // came between.
        lang::DPtr<ServerAd> ad = ServerAd::getInstance(kind);
        ad->state = ServerAd::kStateShown;
        ad->screenWidth = kWidth;
        ad->screenHeight = kHeight;
        // The slideshow size is deliberately not the picture size of 40x20, so a mix-up of the two
        // changes the positions.
        ad->slideshowWidth = 320;
        ad->slideshowHeight = 50;
        for (const ServerAdBannerPtr& b : list) ad->banners->addElement(lang::DObjectPtr(b));
        return ad;
    }
    static std::vector<std::string> opened() { return FakePlatform::openedUrls; }

    lang::DPtr<DecodingFactory> factory_;
    lang::DPtr<SequenceGui> gui_;
};

}  // namespace qmt::test
