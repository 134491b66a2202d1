// Banners: the cache key, the six steps on a stepped clock, hit tests, the show reports and
// the slide list store.
#include <string>
#include <vector>

#include "tests/sdk/asyncimage/cache_trees.h"
#include "tests/sdk/serverad/serverad_fixture.h"

namespace qmt::test {
namespace {

using Banner = ServerAdTest;

// The key is the Java string hash of the parts joined together. For "11" it is 49 * 31 + 49 =
// 1568. Null id and game add nothing, but with the timestamp null too the text "null" is hashed.
TEST_F(Banner, CacheKeyHashesIdGameAndTimestamp) {
    struct Case {
        const char *id, *game, *stamp, *key;
    } cases[] = {
        {"7", "", "11", "54423"},  // "711"
        {nullptr, nullptr, "11", "1568"},
        {nullptr, nullptr, nullptr, "3392903"},  // "null"
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(ServerAdBanner::cacheKeyOf(opt(c.id), opt(c.game), opt(c.stamp))), c.key) << c.key;
    // The third argument is the picture's address, and a banner with an empty one is refused on
    // construction.
    EXPECT_EQ(raised([] { ServerAdBanner b(str("1"), str(""), str(""), str("2")); }), lang::DIllegalArgumentException);
}

// An update first moves to the next step if the time so far has reached the step's length, then
// places the banner for that time, and adds dt last. Positions therefore lag one update behind,
// and an update of 0 ms shows the current time's values.
TEST_F(Banner, StepsEaseWithSmoothstepAndDropTheOvershoot) {
    ServerAdBannerPtr b = banner();
    b->setTimings(100, 50, 40, 40);
    b->setPositions(-100, 50, 20, 10, 320, 50);
    EXPECT_EQ(b->state, ServerAdBanner::kIdle);
    b->update(30);
    EXPECT_EQ(b->elapsed, 0) << "idle does not count time";
    ASSERT_TRUE(b->start());
    // In row 2, f = 10 / 40 = 0.25 and s = 3f² - 2f³ = 0.15625. x moves 120 * s = 18.75, cut to
    // 18, from -100 to -82, and alpha is 255 * s = 39.84, cut to 39. When leaving, the same 39 is
    // taken from 255 and gives 216.
    struct Step {
        int32_t dt, state, x, y, alpha, elapsed;
    } steps[] = {
        {10, 1, -100, 50, 0, 10},  // the values for the time before this update
        {10, 1, -82, 44, 39, 20},  // f 0.25: s 0.15625; -6.25 truncates to -6
        {25, 1, -40, 30, 127, 45},
        {7, 2, 20, 10, 255, 7},  // snapped; the 5 ms beyond the step are lost
        {93, 2, 20, 10, 255, 100},
        {10, 3, 20, 10, 255, 10},
        {0, 3, 66, 16, 216, 10},
        {30, 3, 66, 16, 216, 40},
        {0, 4, -100, 50, 0, 0},
        {50, 4, -100, 50, 0, 50},
        {5, 5, -100, 50, 0, 5},
        {100, 5, -100, 50, 0, 5},
    };
    for (const Step& s : steps) {
        b->update(s.dt);
        EXPECT_EQ(b->state, s.state) << s.dt;
        EXPECT_EQ(b->x, s.x) << s.dt;
        EXPECT_EQ(b->y, s.y) << s.dt;
        EXPECT_EQ(b->alpha, s.alpha) << s.dt;
        EXPECT_EQ(b->elapsed, s.elapsed) << s.dt;
        // The banner counts as gone from step 4 on, the pause after leaving, before isDone()
        // becomes true in step 5.
        EXPECT_EQ(b->hasLeftScreen(), s.state >= 4) << s.dt;
    }
    EXPECT_TRUE(b->isDone());
    EXPECT_EQ(b->showCount, 1);
    ASSERT_TRUE(b->start());
    EXPECT_EQ(b->state, 1);
    EXPECT_FALSE(b->hasLeftScreen());
    EXPECT_EQ(b->elapsed, 5) << "a restart keeps the step time";
    EXPECT_EQ(b->showCount, 2);
}

TEST_F(Banner, StayHoldsTheShownStepAndARunningStartOnlyCounts) {
    ServerAdBannerPtr b = banner();
    b->setTimings(100, 50, 40, 40);
    b->setPositions(0, -20, 0, 10, 0, -20);
    ASSERT_TRUE(b->start());
    b->update(20);
    // 20 + 20 reaches the 40 ms of the appearing step but does not end it; the change comes with
    // the next update.
    b->update(20);
    ASSERT_TRUE(b->start()) << "appearing: counted only";
    EXPECT_EQ(b->elapsed, 40);
    EXPECT_EQ(b->showCount, 2);
    b->update(0);  // into the shown step
    b->stay = true;
    // 1000 ms pass in a step that lasts 100. With stay set, the banner keeps its place, its alpha
    // and its show count.
    for (int i = 0; i < 10; ++i) b->update(100);
    EXPECT_EQ(b->state, 2);
    EXPECT_EQ(b->y, 10);
    EXPECT_EQ(b->alpha, 255);
    EXPECT_EQ(b->showCount, 2);
    b->stay = false;
    // The step's time ran out long ago, so the first update without stay moves on to leaving.
    b->update(100);
    EXPECT_EQ(b->state, 3);
    // Unlike a start while appearing, this one goes back to the first position with alpha 0.
    ASSERT_TRUE(b->start()) << "leaving: starts over";
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(b->y, -20);
    EXPECT_EQ(b->alpha, 0);
    EXPECT_FALSE(b->stay);
}

// A picture that cannot be loaded makes start() return false without counting a show, so no such
// banner gets into the show reports.
TEST_F(Banner, WithoutADecodedPictureNothingStartsOrDraws) {
    ServerAdBannerPtr b = banner("7", "/missing.png");
    EXPECT_FALSE(b->hasImage());
    EXPECT_FALSE(b->start());
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(b->showCount, 0);
    EXPECT_EQ(b->getWidth(), -1);
    EXPECT_FALSE(b->isActive());
    b->paint(nullptr);  // draws nothing, so needs no graphics
    // The steps are numbered 0 to 5, and a number outside them raises.
    EXPECT_EQ(raised([&] { b->setState(6); }), lang::DIllegalStateException);
}

// Regions are relative to the banner's position at 100,200. "whole" thus covers x 100 to 140 and y
// 200 to 220, both ends included. 115,210 lies in "whole" and "inner" and goes to the one added
// first, so the order of the regions matters.
TEST_F(Banner, HitEdgesAreInclusiveAndTheFirstRegionWins) {
    ServerAdBannerPtr b = banner();
    b->setPositions(100, 200, 100, 200, 100, 200);
    addRegion(b, 0, 0, 40, 20, "whole", "");
    addRegion(b, 10, 5, 10, 10, "inner", "i");
    addRegion(b, 30, 10, 30, 30, "beyond", "b");
    struct Case {
        int32_t x, y;
        const char* link;
    } cases[] = {
        {100, 200, "whole"}, {140, 220, "whole"}, {115, 210, "whole"},  {141, 220, "beyond"},
        {141, 241, nullptr}, {99, 200, nullptr},  {160, 240, "beyond"}, {161, 240, nullptr},
    };
    for (const Case& c : cases) {
        const ServerAdBannerRegion* r = b->hitTest(c.x, c.y);
        EXPECT_EQ(r ? utf8(r->link) : "<none>", c.link ? c.link : "<none>") << c.x << "," << c.y;
    }
    EXPECT_EQ(banner()->hitTest(0, 0), nullptr) << "no regions";
}

// A report sends the count and sets it back to 0, so the second call in a row sends nothing. A
// null id is sent as NULL and a null kind as an empty text.
TEST_F(Banner, ShowReportsCarryIdCountAndKindOnce) {
    ServerAdBannerPtr b = banner();
    b->reportShows(str("simple"));
    EXPECT_TRUE(g_events.empty()) << "nothing to report";
    b->addShow();
    b->addShow();
    b->reportShows(str("simple"));
    b->reportShows(str("simple"));
    ServerAdBannerPtr anonymous = banner(nullptr);
    anonymous->addShow();
    anonymous->reportShows(nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"banner_show 7,2,simple", "banner_show NULL,1,"}));
    EXPECT_EQ(b->showCount, 0);
}

// Saves and loads a list of two banners, then replaces it with one that lacks the first picture
// and looks at what is left in the picture cache.
TEST_F(Banner, SlideListRoundTripAndAVanishedPictureLeavesTheCache) {
    const lang::DStringPtr store = str("bk1234SAD0");
    EXPECT_EQ(ServerAdBanner::loadList(store), nullptr) << "no store";
    ServerAdBannerPtr a = banner(nullptr, "http://p/old.png");
    // A null region id here, with "r1" and "" below, gives the round trip the three forms an id
    // can take.
    addRegion(a, 1, 2, 3, 4, "L", nullptr);
    ServerAdBannerPtr b(new ServerAdBanner(str("9"), str("g"), str("http://p/kept.png"), nullptr));
    addRegion(b, 5, 6, 7, 8, "bksdk://close", "r1");
    addRegion(b, 0, 0, 1, 1, "M", "");
    util::DVectorPtr list(new util::DVector);
    list->addElement(lang::DObjectPtr(a));
    list->addElement(lang::DObjectPtr(b));
    ServerAdBanner::saveList(store, list);

    util::DVectorPtr back = ServerAdBanner::loadList(store);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), 2);
    std::string seen;
    for (int i = 0; i < back->size(); ++i) {
        auto* s = static_cast<ServerAdBanner*>(back->elementAt(i));
        seen += utf8(s->bannerId) + "|" + utf8(s->gameId) + "|" + utf8(s->src) + "|" + utf8(s->timestamp) + "|";
        // The list stores where a picture comes from, not the picture, so loaded slides begin
        // without one.
        EXPECT_FALSE(s->image->isLoaded());
        for (int r = 0; r < s->regions->size(); ++r) {
            auto* g = static_cast<ServerAdBannerRegion*>(s->regions->elementAt(r));
            seen += std::to_string(g->x) + " " + std::to_string(g->y) + " " + std::to_string(g->width) + " " +
                    std::to_string(g->height) + " " + utf8(g->link) + " " + (g->id ? utf8(g->id) : "<null>") + ";";
        }
        seen += "\n";
    }
    // A missing id or timestamp is stored as the empty text; a region's null id stays null.
    EXPECT_EQ(seen,
              "||http://p/old.png|11|1 2 3 4 L <null>;\n"
              "9|g|http://p/kept.png||5 6 7 8 bksdk://close r1;0 0 1 1 M ;\n");

    const lang::DStringPtr now = WriteTime(1700000000000);
    // Both pictures are entered in the index with the time the fake clock is set to below, so they
    // have no age when the list is replaced.
    WriteIndex({{now, "http://p/old.png", "0"}, {now, "http://p/kept.png", "1"}});
    WritePicture("0", "k", {1});
    WritePicture("1", "k", {1});
    fakeUtcMs = 1700000000000;
    // A new run reads the index again.
    bk::AsyncImage::releaseStatics();
    // The statics are released and set up again after the index is written; otherwise the cache
    // would go on with what it held before.
    bk::AsyncImage::initStatics();
    bk::AsyncImage::downloadQueue = nullptr;
    util::DVectorPtr next(new util::DVector);
    // The same address comes back with another game and timestamp, and its picture is kept. The
    // address decides which pictures are still in use.
    next->addElement(lang::DObjectPtr(new ServerAdBanner(str("9"), str(""), str("http://p/kept.png"), str("12"))));
    ServerAdBanner::replaceList(store, next);
    // Puts the fake clock back before the checks, so that a failure in them cannot leave it set
    // for later tests.
    fakeUtcMs = -1;
    EXPECT_FALSE(StoreExists("YTXP28790")) << "the vanished slide's picture";
    EXPECT_TRUE(StoreExists("YTXP28791"));
    ASSERT_NE(ServerAdBanner::loadList(store), nullptr);
    EXPECT_EQ(ServerAdBanner::loadList(store)->size(), 1);

    // Three bytes cannot hold a list. Loading then answers null, as it does for a store that does
    // not exist, and does not raise.
    bk::Utils::writeRecordStore(store, lang::DbyteArrayPtr(new lang::DbyteArray(3)));
    EXPECT_EQ(ServerAdBanner::loadList(store), nullptr) << "a short record";
}

}  // namespace
}  // namespace qmt::test
