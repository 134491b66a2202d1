// The map view on the software graphics library: what it is made with, one composition per
// request however often asked, the fade-in, the view without a render surface, and taps in
// both modes with the clan label hit test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/exploration_grid.h"
#include "game/screens/map/map_view.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/globals/game_globals.h"
#include "tests/game/screens/map_screen_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// Runs a MapView through its whole drawing cycle and both tap modes, with a recording controller
// in place of the real screen. A request only joins the CRenderToTexture queue, nothing is
// composed until RunRenderRequests, and OnUpdate then moves the fade on, so the tests make these
// calls in that order. Taps come back through Owner, whose two vectors keep each target and pick
// in order, so a test can compare the whole sequence and also see that the other mode reported
// nothing.
class Owner : public MapViewController {
public:
    void moveExplorationTarget(int32_t x, int32_t y) override { targets.push_back({x, y}); }
    void clanPicked(int16_t clan) override { picks.push_back(clan); }
    std::vector<CZuVec2> targets;
    std::vector<int16_t> picks;
};

class MapViewTest : public MapScreenKit {
protected:
    void SetUp() override {
        MapScreenKit::SetUp();
        LoadMapGroup();
        BuildThreeClanWorld();
    }
    // The controller is set before the view is handed out because tapAt reports through it. The
    // tests keep using the pointer after AddElement and do not delete it themselves.
    MapView* Make() {
        auto* v = new MapView();
        v->controller = &owner_;
        view_->AddElement(v);
        return v;
    }
    static uint8_t Alpha(MapView* v) {
        CZuColour c{};
        v->GetProperty("imageColour", &c, false);
        return c.a;
    }
    Owner owner_;
};

TEST_F(MapViewTest, ItIsMadeTheArtworksSizeWithAClearImage) {
    MapView* v = Make();
    EXPECT_EQ(v->GetSize(), (CZuVec2{kArtWidth, kArtHeight}));
    EXPECT_EQ(v->surfaceWidth(), kArtWidth);
    EXPECT_EQ(v->mapLeft(), 0);
    EXPECT_EQ(v->GetTexture(), static_cast<CZuTexture*>(group_->GetResNamed("Clear64x64", "CZuTexture", 0)));
    EXPECT_TRUE(v->hasBaseImage());
    EXPECT_FALSE(v->showRoutes);
    EXPECT_FALSE(v->showTribes);
    EXPECT_TRUE(v->showClans);
    ASSERT_NE(v->cursor, nullptr);
    EXPECT_FALSE(v->cursor->IsVisible());
    EXPECT_EQ(v->cursor->GetSize(), (CZuVec2{31, 31}));
    // The four numbers place the map and size its surface, but the element itself keeps the
    // artwork's size: 200 x 150 shows up in surfaceHeight and not in GetSize.
    MapView placed(10, 20, 200, 150);
    EXPECT_EQ(placed.GetSize(), (CZuVec2{kArtWidth, kArtHeight}));
    EXPECT_EQ(placed.mapLeft(), 10);
    EXPECT_EQ(placed.mapTop(), 20);
    EXPECT_EQ(placed.surfaceHeight(), 150);
}

TEST_F(MapViewTest, TwoRequestsInAFrameComposeOnce) {
    MapView* v = Make();
    // Counted as a difference, so requests already in the queue do not matter.
    const size_t before = CRenderToTexture::instance().size();
    v->setNeedsDisplay();
    v->setNeedsDisplay();
    EXPECT_EQ(CRenderToTexture::instance().size(), before + 1);
    EXPECT_TRUE(v->renderPending());
    EXPECT_EQ(Alpha(v), 0);
    RunRenderRequests();
    EXPECT_FALSE(v->renderPending());
    ASSERT_NE(v->surface(), nullptr);
    EXPECT_EQ(v->GetTexture(), v->surface()->texture);
    EXPECT_EQ(v->fade(), MapView::kJustComposed);
    v->setNeedsDisplay();
    // The count is before + 1 again and not before + 2, so the finished request has left the queue
    // and the view may ask anew.
    EXPECT_EQ(CRenderToTexture::instance().size(), before + 1) << "a new cycle after a finished one";
}

TEST_F(MapViewTest, TheComposedImageFadesInOverTenThousandUnits) {
    MapView* v = Make();
    v->setNeedsDisplay();
    RunRenderRequests();
    // The steps add up on one view. After the starting update, 2500 of 10000 units give 0.25 and
    // alpha 63 (63.75 cut down), and 9999 units still give 254. The last single unit completes the
    // fade, and only then is the base image dropped. The final row shows that more time changes
    // nothing.
    const struct {
        int32_t update;
        float fade;
        uint8_t alpha;
        bool base;
    } steps[] = {
        {400, 0.0f, 0, true},  // the first update after the composition only starts the count
        {2500, 0.25f, 63, true}, {2500, 0.5f, 127, true}, {4999, 0.9999f, 254, true}, {1, 1.0f, 255, false},
        {5000, 1.0f, 255, false},
    };
    for (const auto& s : steps) {
        v->OnUpdate(s.update);
        EXPECT_NEAR(v->fade(), s.fade, 1e-4) << s.update;
        EXPECT_EQ(Alpha(v), s.alpha) << s.update;
        EXPECT_EQ(v->hasBaseImage(), s.base) << s.update;
    }
    EXPECT_FALSE(v->fadeActive());
}

TEST_F(MapViewTest, WithoutARenderSurfaceTheArtworkStaysAndTheNextRequestTriesAgain) {
    // A map of no width and height is how the test gets a view without a render surface.
    MapView* v = new MapView(0, 0, 0, 0);
    view_->AddElement(v);
    CZuTexture* clear = v->GetTexture();
    v->setNeedsDisplay();
    RunRenderRequests();
    EXPECT_EQ(v->surface(), nullptr);
    EXPECT_EQ(v->GetTexture(), clear) << "no texture of a surface that is not there";
    EXPECT_TRUE(v->hasBaseImage());
    EXPECT_FALSE(v->renderPending());
    EXPECT_FALSE(v->fadeActive());
    // The failed composition cleared its pending mark. If it stayed set, this request would be
    // taken for a repeat and the queue would not grow.
    const size_t before = CRenderToTexture::instance().size();
    v->setNeedsDisplay();
    EXPECT_EQ(CRenderToTexture::instance().size(), before + 1);
}

TEST_F(MapViewTest, ResumingTheDeviceRedrawsTheFog) {
    MapView* v = Make();
    // Takes the flag down first, so that finding it up below proves renderToTexture raised it.
    takeMapDirty();
    v->renderToTexture();
    EXPECT_TRUE(MapDirtyFlag());
    EXPECT_TRUE(v->renderPending());
    RunRenderRequests();
    EXPECT_FALSE(MapDirtyFlag()) << "the composition took the flag";
    EXPECT_NE(MapView::overlayTexture(), nullptr);
}

TEST_F(MapViewTest, ExplorationTapsMoveTheCursor) {
    MapView* v = Make();
    v->setExploring(true);
    EXPECT_TRUE(v->cursor->IsVisible());
    v->tapAt(40, 30);
    v->tapAt(500, 500);  // outside every zone: the cursor still moves
    // The controller gets the tapped point itself, while the cursor's position is its top left
    // corner: half of 31 is 15, so a tap at 500 puts it at 485.
    EXPECT_EQ(owner_.targets, (std::vector<CZuVec2>{{40, 30}, {500, 500}}));
    EXPECT_EQ(v->cursor->GetPos(), (CZuVec2{485, 485}));
    EXPECT_TRUE(owner_.picks.empty());
    v->setExploring(false);
    EXPECT_FALSE(v->cursor->IsVisible());
}

TEST_F(MapViewTest, ALabelIsHitInATenUnitBandAsWideAsItsName) {
    MapView* v = Make();
    int16_t cx = 0, cy = 0;
    zonesCentre(ClanByIndex(2)->zones, cx, cy);
    const int32_t half = NameWidth(ClanByIndex(2)->name) / 2;
    // With a half width of 0 the cases at the label's ends would fall together with the one at its
    // centre and say nothing about the width.
    ASSERT_GT(half, 0);
    // The edges belong to the label: half the name's width to either side and 5 units up or down
    // still hit, one unit more in either direction gives -1.
    const struct {
        int32_t dx, dy;
        int16_t clan;
    } cases[] = {{0, 0, 2}, {half, 5, 2}, {-half, -5, 2}, {0, 6, -1}, {0, -6, -1}, {half + 1, 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(v->clanLabelAt(cx + c.dx, cy + c.dy), c.clan) << c.dx << "," << c.dy;
    int16_t px = 0, py = 0;
    zonesCentre(ClanByIndex(1)->zones, px, py);
    EXPECT_EQ(v->clanLabelAt(px, py), 1) << "the player's own label";
    // Contact is read from the player's relation to the clan, so clearing it there is enough to
    // take away clan 3's label while its zones stay on the map.
    ClanByIndex(1)->Relation(3).contact = 0;
    int16_t ux = 0, uy = 0;
    zonesCentre(ClanByIndex(3)->zones, ux, uy);
    EXPECT_EQ(v->clanLabelAt(ux, uy), -1) << "an unknown clan has no label";
}

TEST_F(MapViewTest, APickTapTellsTheClanAndHidesDescriptions) {
    MapView* v = Make();
    int hidden = 0;
    struct Counter {
        int* n;
        void count() { ++*n; }
    } counter{&hidden};
    auto* observer = new MethodPtrHolder<Counter>(&counter, &Counter::count);
    // The observer points at a local counter, so it has to be removed before the test returns; a
    // later notification would otherwise reach a counter that is gone.
    CNotificationCenter::instance().addObserver(notifPickListHideDescription, observer);
    int16_t cx = 0, cy = 0;
    zonesCentre(ClanByIndex(2)->zones, cx, cy);
    v->tapAt(cx, cy);
    // 40 units below the centre is outside the label's band: no clan is picked, yet the
    // descriptions are hidden again, which makes two notifications for one pick.
    v->tapAt(cx, cy + 40);
    EXPECT_EQ(owner_.picks, (std::vector<int16_t>{2}));
    EXPECT_EQ(hidden, 2);
    CNotificationCenter::instance().removeObserver(observer);
}

}  // namespace
}  // namespace zu::test
