// Adverts: the enabled check, request URLs, loading and the slideshow reply, showing and
// cycling, placements and alignments, presses, the class-wide hooks and the ribbons.
#include <string>
#include <vector>

#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "tests/sdk/gamelib/gamelib_support.h"
#include "tests/sdk/serverad/serverad_fixture.h"

namespace qmt::test {
namespace {

using bk::RibbonServerAd;

using Advert = ServerAdTest;

// Copies the string byte for byte with no charset step, so a reply can carry malformed UTF-8 such
// as a lone 0xC3.
lang::DbyteArrayPtr bytes(const std::string& s) { return arrayOf(Bytes(s.begin(), s.end())); }

// Kinds 2 and 100 share a name, a template and the ribbon class, yet stay separate instances. The
// three lookups treat an unknown kind differently: the name is made up from the number, the
// template is null, and getInstance throws.
TEST_F(Advert, KindsNamesAndTemplates) {
    struct Case {
        int32_t kind;
        const char* name;
        const char* path;
    } cases[] = {
        {0, "simple", "/external/api/get_slideshow?"},
        {1, "fullscreen", "/external/api/get_full_banner?"},
        {2, "ribbon", "/external/api/get_ribbon_banners/?"},
        {100, "ribbon", "/external/api/get_ribbon_banners/?"},
    };
    // One query serves all four kinds, so just the path differs. The bracketed names are still raw
    // here; buildRequestUrl fills them in.
    const std::string query =
        "user_id=[uid]&game_version=[gv]&lang=[l]&game_id=[gid]&api_version=[av]&"
        "prov=[prov]&port=[port]"
        "&device_id=[device_id]&width=[width]&height=[height]";
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(ServerAd::kindName(c.kind)), c.name);
        EXPECT_EQ(utf8(ServerAd::templateOf(c.kind)), std::string("http://ads.brightkeel.invalid") + c.path + query);
        EXPECT_EQ(ServerAd::getInstance(c.kind)->kind, c.kind);
        // Raw pointers are compared, so this checks identity: a second getInstance must hand back
        // the same object, with the state the first one gathered.
        EXPECT_EQ(ServerAd::getInstance(c.kind).raw(), ServerAd::getInstance(c.kind).raw()) << "one per kind";
        // -1 is the state of an advert that has been created but not loaded.
        EXPECT_EQ(ServerAd::getState(c.kind), -1);
    }
    EXPECT_NE(dynamic_cast<RibbonServerAd*>(ServerAd::getInstance(100).raw()), nullptr);
    EXPECT_EQ(dynamic_cast<RibbonServerAd*>(ServerAd::getInstance(1).raw()), nullptr);
    EXPECT_EQ(utf8(ServerAd::kindName(7)), "unknown_7");
    EXPECT_EQ(ServerAd::templateOf(7), nullptr);
    EXPECT_EQ(raised([] { ServerAd::getInstance(3); }), lang::DIllegalArgumentException);
    set("SAD_HOST", "127.0.0.1:8080");
    // The host is looked up at the time of the call: the same kind gave the default host in the
    // loop above, before SAD_HOST was set. Host and port are replaced together, path and query
    // stay.
    EXPECT_EQ(utf8(ServerAd::templateOf(0)), "http://127.0.0.1:8080/external/api/get_slideshow?" + query);
    // Placement and the times have per-kind defaults that hold before any load.
    lang::DPtr<ServerAd> ribbon = ServerAd::getInstance(2);
    EXPECT_EQ(ribbon->placement, 1);
    EXPECT_EQ(ribbon->appearTime, 500);
    EXPECT_EQ(ServerAd::getInstance(0)->showTime, 3000);
    EXPECT_EQ(ServerAd::getInstance(1)->showTime, 600000);
}

// Four things must hold together: a GUI, the kind's own switch, TS, and an address. The address is
// the built-in template or a SADURL setting, which is why kind 7 is off until SADURL7 exists. Kind
// 0 uses the bare SSAD name; the others append their number. Both "1" and "true" count as on.
TEST_F(Advert, EnabledNeedsTheGuiTheKindsSwitchAndTs) {
    struct Case {
        bool gui;
        const char *ssad, *ts, *url;
        int32_t kind;
        bool enabled;
    } cases[] = {
        {true, "SSAD", "1", nullptr, 0, true},
        {true, "SSAD", nullptr, nullptr, 0, false},  // TS missing
        {true, "SSAD", "0", nullptr, 0, false},
        {false, "SSAD", "1", nullptr, 0, false},
        {true, "SSAD1", "true", nullptr, 1, true},
        {true, "SSAD", "1", nullptr, 1, false},  // kind 0's switch
        {true, "SSAD2", "1", "SADURL2", 2, true},
        {true, "SSAD100", "1", nullptr, 100, true},
        {true, "SSAD7", "1", nullptr, 7, false},  // no template
        {true, "SSAD7", "1", "SADURL7", 7, true},
        {true, nullptr, "1", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh table per case, or a switch set by an earlier row would still be on and the rows
        // with a missing setting would prove nothing.
        bk::Strings::settings = new util::DHashtable(11, 75);
        if (c.ssad) set(c.ssad, "1");
        if (c.ts) set("TS", c.ts);
        if (c.url) set(c.url, "http://x/");
        bk::BKLib::gui = c.gui ? sdkgui::GUIPtr(gui_.raw()) : nullptr;
        EXPECT_EQ(ServerAd::isEnabled(c.kind), c.enabled) << (c.ssad ? c.ssad : "-") << " " << c.kind;
    }
}

// Values go into the URL as they are, so the space and the ampersand in "1.2 b&c" come out
// unchanged.
TEST_F(Advert, PlaceholdersAreFilledInUnencoded) {
    bk::BKLib::appVersion = str("1.2 b&c");
    bk::BKLib::provId = 5;
    bk::BKLib::portId = 6;
    bk::BKLib::putStoredProperty(str("device.id"), str("dev 42"));
    lang::DPtr<ServerAd> simple = ServerAd::getInstance(0), full = ServerAd::getInstance(1);
    // Nothing loads these adverts, so the size that [width] and [height] read is set by hand.
    simple->screenWidth = full->screenWidth = 320;
    simple->screenHeight = full->screenHeight = 480;
    const lang::DStringPtr all =
        str("[uid]|[gv]|[l]|[gid]|[av]|[prov]|[port]|["
            "device_id]|[width]|[height]|[gid]");
    // [uid] and [l] have no value here and become empty, not left in brackets. [gid] stands twice
    // in the input and both are replaced. [av] is the one field that differs between the two
    // kinds: 2 for kind 0, 1 for kind 1.
    EXPECT_EQ(utf8(simple->buildRequestUrl(all)), "|1.2 b&c||1234|2|5|6|dev 42|320|480|1234");
    EXPECT_EQ(utf8(full->buildRequestUrl(all)), "|1.2 b&c||1234|1|5|6|dev 42|320|480|1234");

    // Without a URL: the default address and the query without a height.
    struct Case {
        // The join depends on the default address: without a question mark it gets "/?", with no
        // second slash if one is there already; with a query it gets "&".
        const char *defaultUrl, *start;
    } cases[] = {
        {"http://d/api", "http://d/api/?user_id="},
        {"http://d/api/", "http://d/api/?user_id="},
        {"http://d/api?k=v", "http://d/api?k=v&user_id="},
    };
    for (const Case& c : cases) {
        // The default address is held as UTF-8 bytes, not as a string object, hence the
        // conversion.
        simple->defaultUrl = str(c.defaultUrl)->getBytesUTF8(false);
        const std::string url = utf8(simple->buildRequestUrl(nullptr));
        // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
        // test.
        EXPECT_EQ(url.rfind(c.start, 0), 0u) << url;
        // "&width=320" is exactly 10 characters. Finding it at the end shows that no height
        // follows the width.
        EXPECT_EQ(url.substr(url.size() - 10), "&width=320") << url;
    }
}

// Loads kind 0 as the game would, with its request held in the queue.
class Loading : public Advert {
protected:
    // The queue is put in place before load(), with a request at its head that does not finish.
    // The advert's own request therefore waits behind it, no connection is made, and the tests
    // pass replies to onReply by hand. Queue sizes in these tests include the blocker, so they
    // start from 1.
    void SetUp() override {
        Advert::SetUp();
        set("SSAD", "1");
        set("TS", "1");
        set("SADURL", "http://127.0.0.1:9/s?w=[width]&h=[height]&gid=[gid]");
        ad_ = ServerAd::getInstance(0);
        ad_->requestQueue = new util::AsyncRequestQueue;
        ad_->requestQueue->add(util::AsyncRequestPtr(new Blocker));
    }
    // The arguments after the kind are placement 2, alignment 1 and the offsets 5 and 7, which the
    // tests look for on the advert afterwards.
    void load() { ServerAd::load(0, 2, 1, 5, 7, listeners_->onVisible(), listeners_->onLoaded()); }

    lang::DPtr<ServerAd> ad_;
    // Held by the fixture because the advert's delegates do not keep their target alive.
    lang::DPtr<Listeners> listeners_{new Listeners};
};

TEST_F(Loading, WithTheSwitchesOffNothingIsRequested) {
    // An empty table takes away SSAD and TS, which SetUp had switched on.
    bk::Strings::settings = new util::DHashtable(11, 75);
    load();
    EXPECT_EQ(ad_->state, -1);
    // The one entry is the blocker.
    EXPECT_EQ(ad_->requestQueue->size(), 1);
    lang::DPtr<ServerAd> other = ServerAd::getInstance(1);
    // Kind 1 was given no queue by the fixture, so a null here shows that a refused load returns
    // before it creates one.
    ServerAd::load(1, 0, 0, 0, 0, {}, {});
    EXPECT_EQ(other->requestQueue, nullptr) << "no queue either";
}

TEST_F(Loading, ALoadQueuesOneRequestAndStoresItsSettings) {
    load();
    EXPECT_EQ(ad_->state, 0);
    // The size comes from the screen values in BKLib that the fixture sets to 320x480; load()
    // copies them to the advert before it builds the URL.
    EXPECT_EQ(utf8(ad_->requestUrl), "http://127.0.0.1:9/s?w=320&h=480&gid=1234");
    // The store name joins the game id and the kind: 1234 and 0 give bk1234SAD0. Two games or two
    // kinds thus do not share a stored list.
    EXPECT_EQ(utf8(ad_->storeName), "bk1234SAD0");
    EXPECT_EQ(ad_->placement, 2);
    EXPECT_EQ(ad_->hAlign, 1);
    EXPECT_EQ(ad_->offsetX, 5);
    EXPECT_EQ(ad_->offsetY, 7);
    // The blocker plus the request of this load.
    EXPECT_EQ(ad_->requestQueue->size(), 2);
    load();
    EXPECT_EQ(ad_->requestQueue->size(), 2) << "loading: not requested again";
    // A null reply stands for a failed request: state 2, and the load listener hears false.
    ad_->onReply(nullptr, nullptr);
    EXPECT_EQ(ad_->state, 2);
    EXPECT_EQ(listeners_->log, "l0 ");
    load();
    EXPECT_EQ(ad_->state, 0) << "a failed advert loads again";
    // The blocker and two requests. Calling onReply directly does not take the first request out
    // of the queue, so it is still counted.
    EXPECT_EQ(ad_->requestQueue->size(), 3);
}

TEST_F(Loading, AConnectionThatCannotOpenFailsTheAdvert) {
    set("SADURL", "nothing-to-open");
    // Without the blocker the advert makes its own queue and the request runs at once, so the
    // failure is handled before load() returns. That is why state and log can be checked straight
    // away.
    ad_->requestQueue = nullptr;
    // A result of 0 means nothing was thrown: the failed connection must reach the game through
    // the listener, not as an exception.
    EXPECT_EQ(raised([&] { load(); }), 0u);
    EXPECT_EQ(ad_->state, 2);
    EXPECT_EQ(listeners_->log, "l0 ");
    EXPECT_TRUE(ad_->requestQueue->isEmpty()) << "the queue is not held up";
}

// Flattens the parsed reply to one line: state and size, then per banner its id, game id, source,
// timestamp and picture URL, followed by the regions. Null and empty print differently, as
// "<null>" and nothing, because the parser tells a missing attribute from an empty one. Game id
// and source are read without a null check, so they must be set.
std::string describe(const ServerAd& ad) {
    std::string out =
        std::to_string(ad.state) + " " + std::to_string(ad.slideshowWidth) + "x" + std::to_string(ad.slideshowHeight);
    for (int i = 0; i < ad.bannerCount(); ++i) {
        ServerAdBanner* b = ad.bannerAt(i);
        out += " [" + (b->bannerId ? utf8(b->bannerId) : "<null>") + "|" + utf8(b->gameId) + "|" + utf8(b->src) + "|" +
               (b->timestamp ? utf8(b->timestamp) : "<null>") + "|" + utf8(b->image->getUrl());
        for (int r = 0; r < b->regions->size(); ++r) {
            auto* g = static_cast<ServerAdBannerRegion*>(b->regions->elementAt(r));
            out += " " + std::to_string(g->x) + "," + std::to_string(g->y) + "," + std::to_string(g->width) + "," +
                   std::to_string(g->height) + "," + (g->link ? utf8(g->link) : "<null>") + "," +
                   (g->id ? utf8(g->id) : "<null>");
        }
        out += "]";
    }
    return out;
}

// A link on the slide becomes one region over the whole slideshow, here 0,0,320,50 with an empty
// id; region elements take its place when present. Unknown elements are skipped. A foreign root or
// broken XML counts as a reply without slides and succeeds, with the size left at -1, while bad
// UTF-8, a bad or missing number, an empty picture source or an empty body fails. Sizes read
// before the failure stay, as in "2 1x1".
TEST_F(Loading, TheSlideshowReply) {
    struct Case {
        const char* name;
        std::string body;
        const char* result;
    } cases[] = {
        {"the example",
         R"(<slideshow width="320" height="50"><slide banner_id="7" link="L" src="S" timestamp="11"/></slideshow>)",
         "1 320x50 [7||S|11|S 0,0,320,50,L,]"},
        {"hexadecimal sizes",
         R"(<slideshow width="0x140" height="0x32"><slide banner_id="1" src="S" game_id="g"/></slideshow>)",
         "1 320x50 [1|g|S|<null>|S]"},
        {"regions replace the link",
         R"(<slideshow width="10" height="5"><other/><slide link="L" src="A"><region x="1" y="2" width="0x3" height="4" link="R1"/>)"
         R"(<region x="5" y="6" width="7" height="8" link="R2" id="b"/></slide><slide src="B" link="M"/></slideshow>)",
         "1 10x5 [<null>||A|<null>|A 1,2,3,4,R1,<null> 5,6,7,8,R2,b] "
         "[<null>||B|<null>|B 0,0,10,5,M,]"},
        {"another root", R"(<slides width="1" height="1"><slide src="A"/></slides>)", "1 -1x-1"},
        {"not XML", "<slideshow width=", "1 -1x-1"},
        {"not UTF-8", "<slideshow width=\"1\" height=\"1\"><slide src=\"\xC3\"/></slideshow>", "2 -1x-1"},
        {"a bad number",
         R"(<slideshow width="1" height="1"><slide src="A"><region x="a" y="1" width="1" height="1"/></slide></slideshow>)",
         "2 1x1"},
        {"a missing size", R"(<slideshow width="1"/>)", "2 1x-1"},
        {"a slide without a picture", R"(<slideshow width="1" height="1"><slide src=""/></slideshow>)", "2 1x1"},
        {"empty", "", "2 -1x-1"},
    };
    for (const Case& c : cases) {
        // One advert serves all the cases, so it goes back to the unloaded state before the next
        // load. With the sizes back at -1, a -1 in the result means this reply did not set them.
        // The banners need no reset: the cases that expect none follow one that left two.
        ad_->state = -1;
        ad_->slideshowWidth = ad_->slideshowHeight = -1;
        listeners_->log.clear();
        load();
        ad_->onReply(bytes(c.body), nullptr);
        EXPECT_EQ(describe(*ad_), c.result) << c.name;
        // State 1 is the success state, so the listener must hear true there and false otherwise,
        // once per reply.
        EXPECT_EQ(listeners_->log, ad_->state == 1 ? "l1 " : "l0 ") << c.name;
    }
    // Ten cases and the blocker make 11. A load that was silently refused would show up here.
    EXPECT_EQ(ad_->requestQueue->size(), 1 + int(std::size(cases))) << "each load queued its own request";
}

TEST_F(Loading, ASuccessfulReplyStoresTheSlideListAndSetsTheClock) {
    load();
    // Fixes the clock for the reply, so the tick it stores can be compared exactly.
    fakeUtcMs = 1700000000000;
    ad_->onReply(bytes(R"(<slideshow width="40" height="20"><slide banner_id="7" src="/p40x20.png"/></slideshow>)"),
                 nullptr);
    EXPECT_EQ(ServerAd::lastTick, 1700000000000);
    // Put back before the ASSERT lines, which leave the test at once when they fail and would let
    // the fixed time leak into later tests.
    fakeUtcMs = -1;
    // Reads the list back under the name made from game id 1234 and kind 0, through the store and
    // not through the advert.
    util::DVectorPtr stored = ServerAdBanner::loadList(str("bk1234SAD0"));
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->size(), 1);
    // The source names one of the fixture's resources, so the picture is there as soon as loading
    // starts.
    EXPECT_TRUE(ad_->bannerAt(0)->hasImage()) << "the picture started loading at once";
}

// The expected points follow from a 40x20 picture on a 320x480 screen with offsets 5 and 7.
// Centred x is (320-40)/2+5=145 and right-aligned x is 280+5=285. The y offset is added at the top
// (7) but subtracted at the bottom (480-20-7=453) and in the middle (230-7=223). Just off screen
// means -40 or 320 sideways, -20 or 480 vertically.
TEST_F(Advert, PlacementsAndAlignments) {
    lang::DPtr<ServerAd> ad = loadedAd(0, {banner()});
    ad->offsetX = 5;
    ad->offsetY = 7;
    // Set by hand because show() is not used here; showCurrent() works on this index.
    ad->current = 0;
    struct Case {
        int32_t kind, placement, hAlign;
        // Three points: start, shown and end. Placements 0 and 1 leave the way they came, so start
        // and end agree; 2 to 7 cross the screen and leave on the opposite side.
        int32_t sx, sy, hx, hy, ex, ey;
    } cases[] = {
        {0, 0, 2, 145, -20, 145, 7, 145, -20},
        {0, 1, 2, 145, 480, 145, 453, 145, 480},
        {0, 2, 2, -40, 7, 145, 7, 320, 7},
        {0, 3, 2, -40, 453, 145, 453, 320, 453},
        {0, 4, 2, 320, 7, 145, 7, -40, 7},
        {0, 5, 2, 320, 453, 145, 453, -40, 453},
        {0, 6, 2, -40, 223, 145, 223, 320, 223},
        {0, 7, 2, 320, 223, 145, 223, -40, 223},
        {0, 0, 0, 5, -20, 5, 7, 5, -20},
        {0, 0, 1, 285, -20, 285, 7, 285, -20},
        {0, 3, 0, -40, 453, 5, 453, 320, 453},
        {0, 4, 1, 320, 7, 285, 7, -40, 7},
        // Full screen: shown in the centre; sideways travel at the centre's height.
        {1, 0, 0, 5, -20, 140, 230, 5, -20},
        {1, 2, 2, -40, 230, 140, 230, 320, 230},
        {1, 7, 1, 320, 230, 140, 230, -40, 230},
    };
    for (const Case& c : cases) {
        // The kind is overwritten on the same advert so that the full-screen rows reuse its
        // banner. They ignore both offsets at the shown point, giving 140,230, but a vertical
        // start keeps the aligned x.
        ad->kind = c.kind;
        ad->placement = c.placement;
        ad->hAlign = c.hAlign;
        ad->showCurrent();
        const ServerAdBanner* b = ad->bannerAt(0);
        EXPECT_EQ((std::vector<int32_t>{b->startX, b->startY, b->shownX, b->shownY, b->endX, b->endY}),
                  (std::vector<int32_t>{c.sx, c.sy, c.hx, c.hy, c.ex, c.ey}))
            << c.kind << " " << c.placement << " " << c.hAlign;
    }
    ad->kind = 0;
    ad->hAlign = 3;
    // Values past the known range, alignment 3 and placement 8, throw instead of falling back to a
    // default position.
    EXPECT_EQ(raised([&] { ad->showCurrent(); }), lang::DIllegalStateException);
    ad->hAlign = 0;
    ad->placement = 8;
    EXPECT_EQ(raised([&] { ad->showCurrent(); }), lang::DIllegalStateException);
}

// The second banner's source is not among the fixture's resources, so it has no picture and must
// be skipped.
TEST_F(Advert, TheSlideshowPassesOverMissingPicturesAndWraps) {
    lang::DPtr<Listeners> heard(new Listeners);
    lang::DPtr<ServerAd> ad = loadedAd(0, {banner("1"), banner("2", "/missing.png"), banner("3", "/p60x30.png")});
    ad->visibilityListener = heard->onVisible();
    ServerAd::show(0);
    EXPECT_FALSE(ad->hidden);
    EXPECT_EQ(ad->current, 0);
    EXPECT_EQ(heard->log, "v1 ");
    std::string order;
    for (int shown = 0; shown < 4; ++shown) {
        order += std::to_string(ad->current);
        ServerAdBanner* b = ad->bannerAt(ad->current);
        // Puts the banner at the end of its run without waiting: in the pause step, with zero
        // elapsed of a zero duration, the next update finds the step over and moves on even though
        // no time passes.
        b->state = ServerAdBanner::kPause;
        b->elapsed = b->stepDuration = 0;
        ad->update(0);
    }
    // The index is noted before the advance, so four rounds read 0, 2, 0, 2: banner 1 is passed
    // over, and after 2 the list wraps.
    EXPECT_EQ(order, "0202");
    // One call for show(), then false and true for each of the four changes of banner.
    EXPECT_EQ(heard->log, "v1 v0 v1 v0 v1 v0 v1 v0 v1 ");
    ad->hide();
    // The second hide finds the advert hidden already and must not call the listener again, so the
    // log below grows by one "v0 " for both.
    ServerAd::hide(0);
    EXPECT_TRUE(ad->hidden);
    EXPECT_EQ(heard->log, "v1 v0 v1 v0 v1 v0 v1 v0 v1 v0 ");
    EXPECT_TRUE(ad->bannerAt(0)->hasImage()) << "only the full-screen advert drops its pictures";
}

TEST_F(Advert, AListenerWhoseTargetDiedIsDropped) {
    lang::DPtr<Listeners> heard(new Listeners);
    lang::DPtr<ServerAd> ad = loadedAd(0, {banner("1"), banner("3", "/p60x30.png")});
    ad->visibilityListener = heard->onVisible();
    ad->loadListener = heard->onLoaded();
    // Drops the last strong reference. The delegates now point to a dead object, which the advert
    // finds out when it calls them.
    heard = nullptr;
    EXPECT_EQ(raised([] { ServerAd::show(0); }), 0u);
    // The first failed call clears the delegate, so later changes of visibility have nothing to
    // call.
    EXPECT_EQ(ad->visibilityListener.function, nullptr);
    // Goes on cycling to show that the advert itself keeps working after it lost its listener.
    for (int shown = 0; shown < 3; ++shown) {
        ServerAdBanner* b = ad->bannerAt(ad->current);
        b->state = ServerAdBanner::kPause;
        b->elapsed = b->stepDuration = 0;
        EXPECT_EQ(raised([&] { ad->update(0); }), 0u) << shown;
    }
    EXPECT_EQ(raised([&] { ad->onReply(nullptr, nullptr); }), 0u);
    EXPECT_EQ(ad->loadListener.function, nullptr);
}

// Unlike the slideshow, this kind hides once a banner has run, though a second one is waiting, and
// the next show starts from the first again.
TEST_F(Advert, TheFullScreenAdvertHidesAfterABannerAndCountsItsShowings) {
    lang::DPtr<ServerAd> ad = loadedAd(1, {banner("1"), banner("2")});
    set("SSAD1_SHTIMES", "2");
    for (int round = 0; round < 2; ++round) {
        ServerAd::show(1);
        ASSERT_FALSE(ad->hidden) << round;
        EXPECT_EQ(ad->current, 0);
        EXPECT_FALSE(ad->bannerAt(0)->stay) << "two banners";
        ServerAdBanner* b = ad->bannerAt(0);
        b->state = ServerAdBanner::kPause;
        b->elapsed = b->stepDuration = 0;
        ad->update(0);
        EXPECT_TRUE(ad->hidden);
        EXPECT_FALSE(ad->bannerAt(0)->hasImage()) << "pictures dropped";
        // Hiding dropped the pictures, and banners without one are passed over, so they are loaded
        // again for the next show.
        ad->loadImages();
    }
    EXPECT_EQ(ad->showCount, 2);
    // Two showings are used up, so the third request is refused and the advert stays hidden.
    ServerAd::show(1);
    EXPECT_TRUE(ad->hidden) << "SSAD1_SHTIMES reached";
    // The values are banner id, number of shows and kind name. Two separate events of 1, not one
    // of 2, show that they are not gathered up.
    EXPECT_EQ(g_events, (std::vector<std::string>{"banner_show 1,1,fullscreen", "banner_show 1,1,fullscreen"}))
        << "kind 1 reports at every show";

    // Past its last banner it hides instead of wrapping.
    ad->hidden = false;
    // Steps by hand from the first banner: to 1, then past the end, where the index must stay at 1
    // and the advert hides.
    ad->current = 0;
    ad->showNext();
    EXPECT_EQ(ad->current, 1);
    ad->showNext();
    EXPECT_TRUE(ad->hidden);
    EXPECT_EQ(ad->current, 1);
}

TEST_F(Advert, AnAdvertThatIsNotLoadedNeitherShowsNorHides) {
    lang::DPtr<ServerAd> ad = ServerAd::getInstance(0);
    // In state -1 a show is ignored altogether and leaves no request to show later.
    ServerAd::show(0);
    EXPECT_TRUE(ad->hidden);
    ad->state = ServerAd::kLoading;
    // While loading, the show is remembered by clearing hidden, but there is no banner to pick yet
    // and current stays -1.
    ServerAd::show(0);
    EXPECT_FALSE(ad->hidden) << "started while loading";
    EXPECT_EQ(ad->current, -1);
    // State and banner are set by hand in place of a reply. No second show() follows, so the
    // update has to notice the waiting start.
    ad->state = ServerAd::kStateShown;
    ad->banners->addElement(lang::DObjectPtr(banner()));
    ad->update(16);
    EXPECT_EQ(ad->current, 0) << "the first update after the reply shows the first banner";
}

TEST_F(Advert, RegionLinksThatTheSystemWouldRunAreNotOpened) {
    // Links as a slideshow reply may carry them: the press is taken and reported, nothing opens.
    for (const char* link : {"/proc/self/exe a b x://", "\"/usr/bin/xterm\" -e sh", "http://shop/setup.exe", "toolexe"}) {
        // Adverts are shared per kind, and loadedAd appends to the list it finds. Without this the
        // next link's banner would come second and the old one would take the press.
        ServerAd::releaseAll();
        ServerAdBannerPtr b = banner("7");
        addRegion(b, 0, 0, 320, 50, link, "r");
        lang::DPtr<ServerAd> ad = loadedAd(0, {b});
        ServerAd::show(0);
        // Brings the banner to its shown point: it starts above the screen, where a press does not
        // hit it.
        b->update(0);
        b->setState(ServerAdBanner::kShown);
        // Emptied before the press, so the check sees what this link opened and nothing older.
        FakePlatform::openedUrls.clear();
        EXPECT_TRUE(ad->onPointer(145 + 5, 5, true)) << link;
        EXPECT_TRUE(opened().empty()) << link << ": " << opened().front();
    }
}

// The banner has two regions side by side, a close link and a shop link, so the result of a press
// depends on where it lands.
TEST_F(Advert, PressesOpenTheRegionLinkOrClose) {
    ServerAdBannerPtr b = banner("7");
    addRegion(b, 0, 0, 10, 10, "bksdk://close", "c");
    addRegion(b, 10, 0, 30, 20, "http://shop/", "r");
    lang::DPtr<ServerAd> ad = loadedAd(0, {b});
    ServerAd::show(0);
    EXPECT_FALSE(ad->onPointer(25, 5, true)) << "offscreen while appearing from the top";
    b->update(0);
    b->setState(ServerAdBanner::kShown);  // at the shown point (145, 0)
    // Clears what was reported so far, so the list below holds what the press caused.
    g_events.clear();
    EXPECT_FALSE(ad->onPointer(145 + 45, 5, true)) << "no region";
    // Moving over a region takes the event but opens nothing; the last argument must be true for a
    // press.
    EXPECT_TRUE(ad->onPointer(145 + 25, 5, false)) << "a region, not pressed";
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(ad->onPointer(145 + 25, 5, true));
    // A kind 0 show is counted and held back. The press sends the pending count first, then
    // itself, so show comes before press.
    EXPECT_EQ(g_events, (std::vector<std::string>{"banner_show 7,1,simple", "banner_press 7,r,simple"}));
    EXPECT_EQ(opened(), (std::vector<std::string>{"exec http://shop/"}));
    EXPECT_FALSE(ad->hidden);
    g_events.clear();
    EXPECT_TRUE(ad->onPointer(145 + 5, 5, true));
    EXPECT_TRUE(ad->hidden) << "the close link";
    EXPECT_TRUE(g_events.empty()) << "no banner_press for closing";
    // The same point was taken a moment ago; the hidden flag alone makes the difference.
    EXPECT_FALSE(ad->onPointer(145 + 25, 5, true)) << "hidden";

    lang::DPtr<ServerAd> full = loadedAd(1, {banner("8")});
    ServerAd::show(1);
    EXPECT_TRUE(full->bannerAt(0)->stay) << "the only banner stays";
    // This banner has no regions and (0,0) is far from its picture, yet the event is taken, so
    // nothing below the advert receives it.
    EXPECT_TRUE(full->onPointer(0, 0, true)) << "full screen takes every event while current";
}

TEST_F(Advert, TheHooksWalkLoadedAdvertsOnly) {
    lang::DPtr<ServerAd> simple = loadedAd(0, {banner("1")});
    lang::DPtr<ServerAd> full = loadedAd(1, {banner("2")});
    ServerAd::show(0);
    fakeUtcMs = 1700000000000;
    // updateAll works from the difference between the clock and lastTick, so this makes the pass
    // count 300 ms.
    ServerAd::lastTick = fakeUtcMs - 300;
    ServerAd::updateAll();
    EXPECT_EQ(simple->bannerAt(0)->elapsed, 300);
    EXPECT_EQ(full->bannerAt(0)->elapsed, 0) << "hidden";

    // Constructing an advert zeroes the clock: the pass after it counts the whole range, so
    // the one after that ends the step. A clock that went back counts nothing.
    ServerAd::getInstance(100);
    // The clock minus zero is about 1.7e12, too large for 32 bits, so the step is cut to
    // 0x7fffffff; adding it to the 300 already elapsed must stop there and not wrap to a negative
    // number.
    ServerAd::updateAll();
    EXPECT_EQ(simple->bannerAt(0)->elapsed, 0x7fffffff);
    // Still appearing, because the end of a step is noticed in the pass after the time was added.
    EXPECT_EQ(simple->bannerAt(0)->state, ServerAdBanner::kAppearing);
    // A last tick 5 seconds ahead gives a negative difference, which counts as 0. The pass still
    // ends the full step, and the new step starts at 0.
    ServerAd::lastTick = fakeUtcMs + 5000;
    ServerAd::updateAll();
    EXPECT_EQ(simple->bannerAt(0)->state, ServerAdBanner::kShown);
    EXPECT_EQ(simple->bannerAt(0)->elapsed, 0);
    fakeUtcMs = -1;

    simple->unloadImages();
    EXPECT_FALSE(simple->bannerAt(0)->hasImage());
    // Marks the second advert as failed while its picture is loaded, so a hook that ignored the
    // state would drop that picture below.
    full->state = ServerAd::kFailed;
    ServerAd::loadAllImages();
    EXPECT_TRUE(simple->bannerAt(0)->hasImage());
    ServerAd::unloadAllImages();
    EXPECT_FALSE(simple->bannerAt(0)->hasImage());
    EXPECT_TRUE(full->bannerAt(0)->hasImage()) << "not loaded: left alone";

    // Leaves a show waiting to be reported, which releaseAll has to send before the advert goes.
    full->bannerAt(0)->addShow();
    ServerAd::releaseAll();
    EXPECT_FALSE(ServerAd::hasList());
    EXPECT_EQ(g_events.back(), "banner_show 2,1,fullscreen") << "pending shows reported at stop";
    EXPECT_EQ(ServerAd::getInstance(0)->state, -1) << "a new advert after the stop";
}

TEST_F(Advert, PaintDrawsTheCurrentBannerOfShownAdvertsOfTheKind) {
    lang::DPtr<ServerAd> simple = loadedAd(0, {banner("1")});
    lang::DPtr<ServerAd> full = loadedAd(1, {banner("2")});
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    ServerAd::paintAll(g.raw(), 0);
    EXPECT_TRUE(g->log.empty()) << "hidden";
    ServerAd::show(0);
    simple->bannerAt(0)->setState(ServerAdBanner::kShown);
    // The kind 1 advert is loaded but hidden and must add nothing, so the one log entry comes from
    // the kind 0 call.
    ServerAd::paintAll(g.raw(), 1);
    ServerAd::paintAll(g.raw(), 0);
    // x is 140, the centre for a 40 wide picture on a 320 wide screen.
    EXPECT_EQ(g->log, (std::vector<std::string>{"imageAlpha 140,0 alpha255 a0 m0"}));
    ServerAd::show(1);
    full->state = ServerAd::kFailed;
    // Both adverts are shown now, but the second has failed, so the log grows by one entry, from 1
    // to 2.
    ServerAd::paintAll(g.raw(), ServerAd::kAnyKind);
    EXPECT_EQ(g->log.size(), 2u) << "only loaded adverts";
}

// Placements 0 and 1 take their side from the alignment and sit at half height; from 2 on the
// alignment is ignored and x is the middle. Offsets 3 and 4 are added at every edge, so the bottom
// gives 480+4, unlike the plain advert, which subtracts there. The anchor changes with the point:
// 6 at the left, 10 at the right, 17 at the top, 33 at the bottom, 3 in the middle.
TEST_F(Advert, RibbonAnchors) {
    struct Case {
        int32_t placement, hAlign;
        int32_t x, y, anchor;
        bool horizontal;
    } cases[] = {
        // The side edges show a column, the top and bottom edges a row.
        {1, 2, 160 + 3, 240 + 4, 3, false},  {0, 0, 0 + 3, 240 + 4, 6, false},  {1, 1, 320 + 3, 240 + 4, 10, false},
        {2, 0, 160 + 3, 0 + 4, 17, true},    {4, 2, 160 + 3, 0 + 4, 17, true},  {3, 1, 160 + 3, 480 + 4, 33, true},
        {5, 2, 160 + 3, 480 + 4, 33, true},  {6, 0, 160 + 3, 240 + 4, 3, true}, {7, 1, 160 + 3, 240 + 4, 3, true},
    };
    ServerAdBannerPtr b = banner();
    lang::DPtr<ServerAd> ad = loadedAd(2, {b});
    ad->offsetX = 3;
    ad->offsetY = 4;
    for (const Case& c : cases) {
        ad->placement = c.placement;
        ad->hAlign = c.hAlign;
        // No window opens while another is open, so the previous case's window is closed first;
        // otherwise the GUI double would still hold the old values.
        static_cast<RibbonServerAd*>(ad.raw())->hide();
        ad->start();
        ad->update(0);
        EXPECT_EQ(gui_->point.x, c.x) << c.placement << " " << c.hAlign;
        EXPECT_EQ(gui_->point.y, c.y) << c.placement << " " << c.hAlign;
        EXPECT_EQ(gui_->anchor, c.anchor) << c.placement << " " << c.hAlign;
        EXPECT_EQ(gui_->settings.horizontal, c.horizontal) << c.placement;
    }
}

// A ribbon shows its banners in a GUI window instead of painting them, and the window reports back
// through two delegates, one for taps and one for its state. The test plays the window's part by
// invoking both.
TEST_F(Advert, ARibbonOpensOneWindowAndTurnsTapsIntoPresses) {
    ServerAdBannerPtr first = banner("7"), second = banner("8", "/p60x30.png");
    addRegion(second, 0, 0, 60, 15, "http://shop/", "top");
    addRegion(second, 0, 16, 60, 14, "bksdk://close", nullptr);
    lang::DPtr<ServerAd> ad = loadedAd(2, {first, second});
    auto* ribbon = static_cast<RibbonServerAd*>(ad.raw());
    lang::DPtr<Listeners> heard(new Listeners);
    ad->visibilityListener = heard->onVisible();
    ad->update(0);
    EXPECT_EQ(gui_->opened, 0) << "not started";
    ServerAd::show(2);
    // show() just starts the ribbon; the window is opened by the update that follows.
    ad->update(0);
    ad->update(0);
    ASSERT_EQ(gui_->opened, 1) << "one window while it is open";
    EXPECT_EQ(heard->log, "v1 ");
    EXPECT_FALSE(gui_->modal);
    EXPECT_FALSE(gui_->settings.showCloseIcon);
    EXPECT_EQ(gui_->settings.appearDuration, 500);
    EXPECT_EQ(gui_->settings.spacing, -1);
    auto* pictures = static_cast<lang::DArrayOf<bk::AsyncImage>*>(gui_->pictures.raw());
    ASSERT_EQ(pictures->length(), 2);
    // The window gets the banners' own picture objects, not copies, so a picture that finishes
    // loading later appears in it.
    EXPECT_EQ(pictures->elementAt(1), second->image.raw());
    // Opening the window shows all pictures at once, so both banners are reported there and then.
    EXPECT_EQ(g_events, (std::vector<std::string>{"banner_show 7,1,ribbon", "banner_show 8,1,ribbon"}));
    EXPECT_FALSE(ServerAd::dispatchPointer(10, 10, ServerAd::kAnyKind, true)) << "its window takes its input";

    g_events.clear();
    // The tap names the picture by index and gives a point inside it. Index 1 is the second
    // banner, and y 5 lies in its region from 0 to 15.
    gui_->tap.invoke(lang::DObjectPtr(gui_->window.raw()), 1, sdkgui::Point{30, 5});
    EXPECT_EQ(g_events, (std::vector<std::string>{"banner_press 8,top,ribbon"}));
    EXPECT_EQ(opened(), (std::vector<std::string>{"exec http://shop/"}));
    // y 20 falls in the lower region, which starts at 16 and carries the close link.
    gui_->tap.invoke(lang::DObjectPtr(gui_->window.raw()), 1, sdkgui::Point{30, 20});
    EXPECT_TRUE(ad->hidden);
    EXPECT_EQ(gui_->window->closes, 1) << "the close link closes the window";
    // The ribbon lets go of the window at once but keeps the pictures, which the window may still
    // draw while it closes.
    EXPECT_EQ(ribbon->ribbonWindow, nullptr);
    EXPECT_TRUE(first->hasImage()) << "until the window has closed";
    // The double does not send state changes by itself, so the test does. The pictures are gone
    // after these two.
    gui_->state.invoke(lang::DObjectPtr(gui_->window.raw()), 2);
    gui_->state.invoke(lang::DObjectPtr(gui_->window.raw()), 3);
    EXPECT_FALSE(first->hasImage());
    // Closing by link and the window's own state changes together give one "v0 ".
    EXPECT_EQ(heard->log, "v1 v0 ");

    // Modal: always for the news ribbon, and for kind 2 by its setting.
    set("SSAD2_FRCMDL", "1");
    ServerAd::show(2);
    ad->update(0);
    // The first window was not modal, so true here also proves that a second one was opened after
    // the first had closed.
    EXPECT_TRUE(gui_->modal);
    EXPECT_TRUE(gui_->settings.showCloseIcon);
    bk::Strings::settings->remove(str("SSAD2_FRCMDL"));
    loadedAd(100, {banner()});
    ServerAd::show(100);
    ServerAd::getInstance(100)->update(0);
    EXPECT_TRUE(gui_->modal);
}

}  // namespace
}  // namespace qmt::test
