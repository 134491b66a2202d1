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
#include "game/clan/record/tribe.h"
#include "game/scene/vars/script_vars.h"
#include "game/clan/world/exploration_grid.h"
#include "game/screens/map/map_view.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/ui_frame.h"
#include "game/shell/widgets/description_box.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/game/screens/map/map_screen_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// Drives the map view by hand and checks what it shows, what it tells its controller and what data
// its layers are built from. The view tests attach a view to the kit's parent element;
// setNeedsDisplay puts a request in the shared CRenderToTexture queue, RunRenderRequests composes,
// and updates of the parent then move the fade on. Owner stands in as the controller and keeps the
// taps it is told of. The layer and mark tests need no view: they change clans, tribes or script
// variables and compare the lists the map functions return. The fixtures load the map group first
// and then build the same three-clan world.
class Owner : public MapViewController {
public:
    void moveExplorationTarget(int32_t x, int32_t y) override { targets.push_back({x, y}); }
    void clanPicked(int16_t clan) override { picks.push_back(clan); }
    std::vector<CZuVec2> targets;
    std::vector<int16_t> picks;
};

// Googletest makes a new fixture object for each test, so owner_ starts with empty lists and no
// taps carry over.
class MapViewTest : public MapScreenKit {
protected:
    void SetUp() override {
        MapScreenKit::SetUp();
        LoadMapGroup();
        BuildThreeClanWorld();
    }
    // Sets the controller before the view joins view_, so a tap through the returned pointer ends
    // up in owner_. The tests don't delete the result.
    MapView* Make() {
        auto* v = new MapView();
        v->controller = &owner_;
        view_->AddElement(v);
        return v;
    }
    // Reads the fade as it reaches the screen, from the alpha of the element's image colour, so
    // the tests can compare it with the number fade() reports.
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
    // Compared by pointer: the view must hold the group's own texture, not a copy with the same
    // look.
    EXPECT_EQ(v->GetTexture(), static_cast<CZuTexture*>(group_->GetResNamed("Clear64x64", "CZuTexture", 0)));
    EXPECT_TRUE(v->hasBaseImage());
    EXPECT_FALSE(v->showRoutes);
    EXPECT_FALSE(v->showTribes);
    EXPECT_TRUE(v->showClans);
    ASSERT_NE(v->cursor, nullptr);
    EXPECT_FALSE(v->cursor->IsVisible());
    EXPECT_EQ(v->cursor->GetSize(), (CZuVec2{31, 31}));
    // With four arguments the first two become the map's origin and the last two the surface's
    // size. The element itself still takes the artwork's size, not 200 by 150.
    MapView placed(10, 20, 200, 150);
    EXPECT_EQ(placed.GetSize(), (CZuVec2{kArtWidth, kArtHeight}));
    EXPECT_EQ(placed.mapLeft(), 10);
    EXPECT_EQ(placed.mapTop(), 20);
    EXPECT_EQ(placed.surfaceHeight(), 150);
}

TEST_F(MapViewTest, TwoRequestsInAFrameComposeOnce) {
    MapView* v = Make();
    // The queue is shared by the whole program, so the test counts from its present size and
    // doesn't assume that it is empty.
    const size_t before = CRenderToTexture::instance().size();
    v->setNeedsDisplay();
    v->setNeedsDisplay();
    EXPECT_EQ(CRenderToTexture::instance().size(), before + 1);
    EXPECT_TRUE(v->renderPending());
    // The image turns fully transparent as soon as the request is made, before anything has been
    // composed.
    EXPECT_EQ(Alpha(v), 0);
    RunRenderRequests();
    EXPECT_FALSE(v->renderPending());
    ASSERT_NE(v->surface(), nullptr);
    EXPECT_EQ(v->GetTexture(), v->surface()->texture);
    EXPECT_EQ(v->fade(), MapView::kJustComposed);
    v->setNeedsDisplay();
    // The count is before + 1 again and not before + 2, because the run took the first request out
    // of the queue and cleared the pending state.
    EXPECT_EQ(CRenderToTexture::instance().size(), before + 1) << "a new cycle after a finished one";
}

TEST_F(MapViewTest, TheComposedImageFadesInOverTenThousandUnits) {
    MapView* v = Make();
    v->setNeedsDisplay();
    RunRenderRequests();
    // The fade is elapsed time over 10000, and alpha is the fade times 255 with the fraction
    // dropped: 2500 gives 0.25 and 63.75, so 63. The counted updates add up to 9999 at alpha 254,
    // and one more unit reaches 1.0 and 255, where the base image goes. The last 5000 show that
    // the fade stays at 1.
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
    // Through the view's update, as the frame runs it: the view must ask for its updates.
    for (const auto& s : steps) {
        view_->Update(s.update);
        // The fade is a float, so it is compared within a small tolerance; alpha is a whole number
        // and must match exactly.
        EXPECT_NEAR(v->fade(), s.fade, 1e-4) << s.update;
        EXPECT_EQ(Alpha(v), s.alpha) << s.update;
        EXPECT_EQ(v->hasBaseImage(), s.base) << s.update;
    }
    EXPECT_FALSE(v->fadeActive());
}

TEST_F(MapViewTest, WithoutARenderSurfaceTheArtworkStaysAndTheNextRequestTriesAgain) {
    // A surface size of 0 by 0 is how the test gets a view whose composition ends without a
    // surface. Make isn't used because it builds the default size.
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
    // Taken after the failed run, so the growth by one shows that the failure left no pending
    // state to block a later request.
    const size_t before = CRenderToTexture::instance().size();
    v->setNeedsDisplay();
    EXPECT_EQ(CRenderToTexture::instance().size(), before + 1);
}

TEST_F(MapViewTest, ResumingTheDeviceRedrawsTheFog) {
    MapView* v = Make();
    // Takes the flag that building the world may have left set, so the true value checked below
    // comes from renderToTexture.
    takeMapDirty();
    v->renderToTexture();
    EXPECT_TRUE(MapDirtyFlag());
    EXPECT_TRUE(v->renderPending());
    RunRenderRequests();
    EXPECT_FALSE(MapDirtyFlag()) << "the composition took the flag";
    EXPECT_NE(MapView::overlayTexture(), nullptr);
}

// The trace hook is a plain function pointer and can carry no state of its own, so the lines go to
// a global, which the test clears before use.
std::vector<std::string> g_traced;
// A null text is kept as an empty string, since building a std::string from a null pointer is
// undefined.
void TraceLine(const char* text) { g_traced.emplace_back(text ? text : ""); }

// A receiver of none of the traced classes.
class PlainReceiver : public CRenderToTextureInterface {
public:
    void renderToTexture() override { ++drawn; }
    int drawn = 0;
};

// The device's unpause has every receiver draw again, each between two lines naming its
// class, and ends with one line of its own.
TEST_F(MapViewTest, TheDeviceResumeTracesEachReceiverByItsClass) {
    // The map view, the box and the plain receiver are made in the order in which their lines are
    // expected below; changing the order here may change the trace.
    MapView* map = Make();
    auto* box = new DescriptionBox("The river clans.", 71, 40, 40, 0);
    view_->AddElement(box);
    PlainReceiver plain;
    qmt::test::ApiPatch patch;
    patch.Set("k7qDebugTraceLine", &TraceLine);
    g_traced.clear();
    onDeviceUnpause(nullptr, nullptr);
    std::vector<std::string> lines;
    // Keeps lines that start with one of the two prefixes and cuts them at the first line break. A
    // line without a break stays whole, because find then gives npos.
    for (const std::string& t : g_traced)
        if (t.rfind("OnResume", 0) == 0 || t.rfind("Finish", 0) == 0) lines.push_back(t.substr(0, t.find('\n')));
    std::vector<std::string> ours;
    // The kit may have receivers of its own in the queue, so lines naming other classes are
    // dropped before the exact comparison. The closing line names no class and is let through by
    // its prefix.
    for (const std::string& l : lines)
        if (l.find("MapView") != std::string::npos || l.find("DescriptionBox") != std::string::npos ||
            l.find("Unknow") != std::string::npos || l.rfind("Finish", 0) == 0)
            ours.push_back(l);
    // The comparison is exact in text and order. "Unknow" is the literal traced for a receiver of
    // none of the known classes.
    EXPECT_EQ(ours, (std::vector<std::string>{"OnResume Begin MapView", "OnResume END MapView",
                                              "OnResume Begin DescriptionBox", "OnResume END DescriptionBox",
                                              "OnResume Begin Unknow", "OnResume END Unknow", "Finish DeviceResume"}));
    EXPECT_EQ(plain.drawn, 1);
    // Resuming makes the map view ask for a composition but doesn't compose at once, so the
    // request is still waiting and is run before the test ends.
    EXPECT_TRUE(map->renderPending());
    TheFrameLoop() = {};
    RunRenderRequests();
}

TEST_F(MapViewTest, ExplorationTapsMoveTheCursor) {
    MapView* v = Make();
    v->setExploring(true);
    EXPECT_TRUE(v->cursor->IsVisible());
    v->tapAt(40, 30);
    v->tapAt(500, 500);  // outside every zone: the cursor still moves
    EXPECT_EQ(owner_.targets, (std::vector<CZuVec2>{{40, 30}, {500, 500}}));
    // The cursor is centred on the tap: it is 31 units wide, 31 / 2 is 15 in whole numbers, and
    // 500 - 15 is 485.
    EXPECT_EQ(v->cursor->GetPos(), (CZuVec2{485, 485}));
    EXPECT_TRUE(owner_.picks.empty());
    v->setExploring(false);
    EXPECT_FALSE(v->cursor->IsVisible());
}

TEST_F(MapViewTest, ALabelIsHitInATenUnitBandAsWideAsItsName) {
    MapView* v = Make();
    int16_t cx = 0, cy = 0;
    zonesCentre(ClanByIndex(2)->zones, cx, cy);
    // The band's width follows from the measured name, so the cases hold for whatever font the kit
    // loads.
    const int32_t half = NameWidth(ClanByIndex(2)->name) / 2;
    ASSERT_GT(half, 0);
    // Offsets from the label's centre, with the edges counted as hits: 5 up or down and half the
    // name's width sideways still find clan 2, while 6 or half + 1 give -1.
    const struct {
        int32_t dx, dy;
        int16_t clan;
    } cases[] = {{0, 0, 2}, {half, 5, 2}, {-half, -5, 2}, {0, 6, -1}, {0, -6, -1}, {half + 1, 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(v->clanLabelAt(cx + c.dx, cy + c.dy), c.clan) << c.dx << "," << c.dy;
    int16_t px = 0, py = 0;
    zonesCentre(ClanByIndex(1)->zones, px, py);
    EXPECT_EQ(v->clanLabelAt(px, py), 1) << "the player's own label";
    // Clan 1 is the player's. With no contact left towards clan 3, that clan counts as unknown,
    // though its zones are still on the map.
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
    // The observer points at counter, a local, while the notification centre is a singleton that
    // outlives the test. It must be removed before the function returns; the checks in between are
    // EXPECTs, which don't leave early.
    auto* observer = new MethodPtrHolder<Counter>(&counter, &Counter::count);
    CNotificationCenter::instance().addObserver(notifPickListHideDescription, observer);
    int16_t cx = 0, cy = 0;
    zonesCentre(ClanByIndex(2)->zones, cx, cy);
    v->tapAt(cx, cy);
    // 40 units below the centre is far outside the band of 5, so this tap picks no clan, yet it
    // still hides the descriptions. That is why hidden is 2 and picks has one entry.
    v->tapAt(cx, cy + 40);
    EXPECT_EQ(owner_.picks, (std::vector<int16_t>{2}));
    EXPECT_EQ(hidden, 2);
    CNotificationCenter::instance().removeObserver(observer);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

class MapLayers : public MapScreenKit {
protected:
    void SetUp() override {
        MapScreenKit::SetUp();
        LoadMapGroup();
        BuildThreeClanWorld();
    }
    // Membership is written on both sides, in the tribe's list and as the tribe's id in the clan,
    // and the two must agree. The tests ignore the returned pointer, as mapTribeAreas finds the
    // tribe without being handed it.
    static CTribe* Tribe(const char* name, std::initializer_list<int16_t> clans) {
        auto* t = new CTribe(name);
        for (int16_t c : clans) {
            t->AddClan(c);
            ClanByIndex(c)->tribe = t->id;
        }
        return t;
    }
};

TEST_F(MapLayers, TribesAreaAndLabelFollowTheirKnownMembers) {
    Tribe("Hill", {2, 3});
    std::vector<MapTribeArea> areas = mapTribeAreas();
    ASSERT_EQ(areas.size(), 1u);
    // In this world a clan's zone index is one less than its number, so clans 2 and 3 hold zones 1
    // and 2.
    EXPECT_EQ(areas[0].zones, (CShortList{1, 2}));
    EXPECT_EQ(areas[0].rgb, MapView::kTribeColour[0]);
    EXPECT_EQ(areas[0].label, "HILL");
    ClanByIndex(1)->Relation(3).contact = 0;
    areas = mapTribeAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].zones, (CShortList{1})) << "an unknown member's land is left out";
    EXPECT_EQ(areas[0].label, "HILL") << "the tribe still has two members";
}

TEST_F(MapLayers, ATribeOfOneClanHasItsAreaButNoLabel) {
    Tribe("Lone", {2});
    const std::vector<MapTribeArea> areas = mapTribeAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].zones, (CShortList{1}));
    EXPECT_EQ(areas[0].label, "");
}

TEST_F(MapLayers, ThePlayersTribeAndTheScriptsClanSetAreWhite) {
    CScriptValue set;
    // The value must be made a set before clans can be added to it.
    set.MakeSet();
    set.AddClan(2);
    set.AddClan(3);
    ScriptVars[kVarMapPseudoTribeClans] = set;
    ScriptVarSetText(kVarMapPseudoTribeText, "League of the fens");
    std::vector<MapTribeArea> areas = mapTribeAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].rgb, MapView::kOwnTribeColour);
    EXPECT_EQ(areas[0].zones, (CShortList{1, 2}));
    EXPECT_EQ(areas[0].label, "LEAGUE OF THE FENS");
    // Clan 1 makes this the player's own tribe. Its area replaces the script's set, so zones 0 and
    // 1 come from its members and the script's label no longer has an area.
    Tribe("Own", {1, 2});
    Tribe("Other", {3});
    areas = mapTribeAreas();
    ASSERT_EQ(areas.size(), 2u) << "the player's own tribe takes the set's place";
    EXPECT_EQ(areas[0].rgb, MapView::kOwnTribeColour);
    EXPECT_EQ(areas[0].zones, (CShortList{0, 1}));
    // The player's tribe fills place 0 without using kTribeColour[0], so the tribe in place 1
    // takes entry 1.
    EXPECT_EQ(areas[1].rgb, MapView::kTribeColour[1]) << "colours go by place in the sorted list";
}

TEST_F(MapLayers, PlaceLabelsWaitForTheirVariableAndNeedTheirZone) {
    mapbuild::Map m;
    for (const char* name : {"Mossdeep", "Salt Marsh", "Frost Fells"}) {
        // The size is read before the push, so the boxes start at x 0, 50 and 100. The label lines
        // read it after the push, which gives 20, 70 and 120, the middle of each 40-wide box.
        m.zones.push_back(mapbuild::BoxZone(name, int(m.zones.size()) * 50, 0, 40, 40));
        m.zones.back().labelX = int(m.zones.size()) * 50 - 30;
        m.zones.back().labelY = 20;
    }
    game.Map(m);
    // Writes x with its decimals so that a left-over fraction would show: 70 less 2.5 is 67.5, and
    // the expected 67.000000 has the half dropped.
    auto texts = [] {
        std::vector<std::string> out;
        for (const MapPlaceLabel& l : mapPlaceLabels())
            out.push_back(l.text + " " + std::to_string(l.x) + "," + std::to_string(int(l.y)));
        return out;
    };
    // Grey Wastes, always shown, bears no zone here; Salt Marsh sits 2.5 pixels left.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Salt Marsh 67.000000,20", "Frost Fells 120.000000,20"}));
    // The label appears once its variable is set. It stands at 20,20, the label point of the zone
    // Mossdeep, although its own text is different.
    ScriptVarSetInt(kVarTribeRoute2, 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"The Deep Pool 20.000000,20", "Salt Marsh 67.000000,20",
                                                 "Frost Fells 120.000000,20"}));
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

class MapMarks : public MapScreenKit {
protected:
    void SetUp() override {
        MapScreenKit::SetUp();
        LoadMapGroup();
        BuildThreeClanWorld();
    }
};

TEST_F(MapMarks, RoutesRunFromEachTradePartnerToThePlayer) {
    int16_t px = 0, py = 0;
    ClanByIndex(1)->MapPosition(px, py);
    std::vector<MapSegment> routes = mapRoutes();
    // An ASSERT, because the lines below index the first route and would read past the end of an
    // empty list.
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_FLOAT_EQ(routes[0].x0, 55);
    EXPECT_FLOAT_EQ(routes[0].y0, 80);
    EXPECT_FLOAT_EQ(routes[0].x1, px);
    EXPECT_FLOAT_EQ(routes[0].y1, py);
    ScriptVarSetInt(kVarSafeExploration, 1);
    routes = mapRoutes();
    ASSERT_EQ(routes.size(), 1u);
    // The script variable moves the partner's end by -18 and -15, from 55,80 to 37,65. This
    // differs from the shift of the label at the same point, which the next test expects at 58,65.
    EXPECT_FLOAT_EQ(routes[0].x0, 55 - 18);
    EXPECT_FLOAT_EQ(routes[0].y0, 80 - 15);
}

TEST_F(MapMarks, ClanLabelsTakeTheirRelationsColourAndTheScriptsShift) {
    // Expected positions in list order, the player's clan first. With the variable set, the
    // player's label moves by -100,-100, the second by -12,-10 and the third by +3,-15.
    const struct {
        bool shifted;
        std::vector<float> xs, ys;
    } cases[] = {{false, {30, 80, 55}, {25, 25, 80}}, {true, {-70, 80 - 12, 55 + 3}, {-75, 25 - 10, 80 - 15}}};
    for (const auto& c : cases) {
        // Written in both cases, 0 or 1, so the result doesn't depend on a value left by an
        // earlier case.
        ScriptVarSetInt(kVarSafeExploration, c.shifted);
        const std::vector<MapClanLabel> labels = mapClanLabels();
        ASSERT_EQ(labels.size(), 3u);
        EXPECT_TRUE(labels[0].highlighted);
        EXPECT_EQ(labels[0].text, ClanByIndex(1)->name);
        EXPECT_EQ(labels[1].colourIndex, 4) << "an ally";
        EXPECT_EQ(labels[2].colourIndex, 2) << "neither liked nor disliked";
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(labels[i].x, c.xs[i]) << c.shifted << " " << i;
            EXPECT_FLOAT_EQ(labels[i].y, c.ys[i]) << c.shifted << " " << i;
        }
    }
    // Nothing but the feud is changed, so the clan that was shown as an ally with colour 4 now
    // takes colour 0: the feud is judged before the alliance.
    ClanByIndex(1)->Relation(2).feud = 1;
    EXPECT_EQ(mapClanLabels()[1].colourIndex, 0) << "a feud";
}

}  // namespace
}  // namespace zu::test
