// The map screen over the sample data and a new game: its zoom limits by screen width, the
// scale labels, zooming about a point, the back key, the clan check boxes, and the exploration
// dialog from its opening to the variables of the party that goes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "game/clan/people/person.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/map/map_controller.h"
#include "game/screens/map/map_transform.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/segment_holder.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Each test gets a fresh MapController, built, initialised and added to the root view before its
// body runs. The queued calls and the host clock are put into a known state first, so tests can
// count the calls their own steps cause.
class MapScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // code below would go on with a fixture that was never set up.
        if (IsSkipped()) return;
        // The fake clock starts from the host's present readings, not from zero. TearDown removes
        // it before the base class tears down.
        k7q::test::FakeHostClock::Install(k7q::host::ClockMonotonicNs(), k7q::host::ClockRealtimeNs());
        // Calls queued during the base setup would otherwise be counted by tests that expect
        // exactly one queued call.
        ScreenReadBack::DropQueuedCalls();
        // The player's home as the sample world names it, on the sample map.
        if (ZoneCount() == 0) {
            // A fatal failure here ends SetUp and keeps the test body from running, but TearDown
            // still runs, with screen still null.
            ASSERT_TRUE(loadMap("rom://WyMr/Map.tirnmap")) << MapLoadError();
        }
        // The exploration dialog places its cursor by clan->zones[0], and tests index that entry
        // too, so the clan needs at least one zone.
        if (clan->zones.Empty()) clan->AddZone(zonesNamed("Stonehollow", false));
        {
            // The braces end the bucket scope straight after the construction; init and addSubview
            // run outside it.
            CZuUIElementBucketScope bucket;
            screen = new MapController();
        }
        screen->init();
        root->addSubview(screen);
        // Four frames are one more than the three after which the screen asks for its first
        // picture.
        for (int i = 0; i < 4; ++i) {
            root->OnUpdate(20);
            root->RenderContents(nullptr);
        }
    }
    void TearDown() override {
        ScreenReadBack::DropQueuedCalls();
        k7q::test::FakeHostClock::Remove();
        // Script variables outlive the screen, and the tutorial test leaves this one at 1, so it
        // is cleared here for whatever runs next.
        ScriptVarSetInt(wymr::kVarTutorial, 0);
        ScreenTest::TearDown();
    }
    // The map point under a screen point.
    CZuVec2 MapPointAt(CZuVec2 at) const {
        // The view's world transform takes map points to the screen; its inverse is applied to the
        // screen point to go the other way. Rounding to whole map units costs up to half a unit,
        // so callers should compare results with a tolerance.
        zu::CZuMat2D w;
        screen->mapView->GetWorldTransform(&w);
        Mat4 inverse;
        Mat4::fromMat2D(w).inverse(inverse);
        float p[4];
        inverse.apply(float(at.x), float(at.y), 0, 1, p);
        return {int32_t(std::lround(p[0])), int32_t(std::lround(p[1]))};
    }
    // Set in SetUp and null until then. The fixture does not delete it itself.
    MapController* screen = nullptr;
};

// The map screen over the sample data's artwork group, in the heap that ./play gives it.
class SampleArtworkMapScreen : public MapScreen {
protected:
    // Appends to the base fixture's settings instead of replacing them, so the rest of the
    // configuration stays the same.
    std::string Settings() const override { return MapScreen::Settings() + "[K7Q]\nMemSize0 = 0x1000000\n"; }
};

// Needs the group file that the build writes into the data directory beside the test binaries'
// directory. It is copied into this test's own rom directory and loaded by name, and a second
// MapView is then built over it, apart from the one in the fixture's screen.
TEST_F(SampleArtworkMapScreen, TheMapViewTakesTheMapWritersPictures) {
    namespace fs = std::filesystem;
    const fs::path art = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data" / "WyMRMap.group.bin";
    ASSERT_TRUE(fs::exists(art)) << art;
    // Without overwrite_existing, copy_file reports an error if the rom directory already holds a
    // group of this name.
    fs::copy_file(art, base_ / "rom" / "WyMRMap.group.bin", fs::copy_options::overwrite_existing);
    ASSERT_NE(ZuResManager()->LoadGroup("WyMRMap.group", false), nullptr) << ZuResLastLoadError();
    MapView* view;
    {
        CZuUIElementBucketScope bucket;
        view = new MapView();
    }
    EXPECT_EQ(view->GetSize(), (CZuVec2{810, 834}));
    view->setNeedsDisplay();
    ASSERT_NE(mapPicture("GameMapE"), nullptr);
    EXPECT_NE(mapPicture("GameMapE")->image.texels, nullptr) << "the overlay is cut from its pixels";
    // setNeedsDisplay queued a render request that refers to the view, so it must be cancelled
    // before the delete or the queue would keep a dangling pointer. The cast to const void* yields
    // the address of the complete object, whichever base class the pointer is typed as.
    CRenderToTexture::instance().cancelTarget(dynamic_cast<const void*>(view));
    delete view;
}

// The expected values follow 2560 / width x 1.55 with a floor of 1: width 1024 gives 2.5 x 1.55 =
// 3.875, and 2048 gives 1.25 x 1.55 = 1.9375. Width 0 must give the floor and not a division by
// zero.
TEST(MapZoom, TheLargestZoomFollowsTheScreenWidth) {
    EXPECT_FLOAT_EQ(mapZoomMax(1024), 2.5f * 1.55f);
    EXPECT_NEAR(mapZoomMax(2048), 1.94f, 0.01f);
    EXPECT_FLOAT_EQ(mapZoomMax(4096), 1.0f) << "0.625 x 1.55 is below 1";
    EXPECT_FLOAT_EQ(mapZoomMax(0), 1.0f);
}

// The labels are 16 km and 10 miles divided by the zoom and rounded to the nearest whole number,
// not cut off: at 3.875, 10 / 3.875 is about 2.58 and shows as 3 mi, while 16 / 3.875 is about
// 4.13 and shows as 4 km.
TEST(MapZoom, TheScaleShowsKilometresAndMiles) {
    const struct {
        float zoom;
        const char *km, *mi;
    } cases[] = {{1, "16 km", "10 mi"}, {2, "8 km", "5 mi"}, {3, "5 km", "3 mi"}, {3.875f, "4 km", "3 mi"}};
    for (const auto& c : cases) {
        EXPECT_EQ(kilometresText(c.zoom), c.km) << c.zoom;
        EXPECT_EQ(milesText(c.zoom), c.mi) << c.zoom;
    }
}

// The round trip through m and its inverse holds whichever way the product composes, so this does
// not pin the multiplication order. A scale of 0 collapses the plane and has no inverse, which the
// false return reports.
TEST(MapZoom, AnInverseUndoesItsMatrixAndASingularOneIsRefused) {
    const Mat4 m = Mat4::translation(30, -12) * Mat4::scaling(2.5f) * Mat4::translation(-7, 4);
    Mat4 inverse;
    ASSERT_TRUE(m.inverse(inverse));
    float p[4], back[4];
    m.apply(11, 13, 0, 1, p);
    inverse.apply(p[0], p[1], 0, 1, back);
    EXPECT_NEAR(back[0], 11, 1e-4);
    EXPECT_NEAR(back[1], 13, 1e-4);
    EXPECT_FALSE(Mat4::scaling(0).inverse(inverse));
    const CZuMat2D t{8192, 0, 0, 8192, {5, -6}};
    // The 2D form must come back exactly, as its entries are compared for equality; the inverse
    // above is held only to 1e-4 because it works in floats.
    const CZuMat2D round = Mat4::fromMat2D(t).toMat2D();
    EXPECT_EQ(round.m00, 8192);
    EXPECT_EQ(round.translation, (CZuVec2{5, -6}));
}

TEST_F(MapScreen, ItIsBuiltFromItsLayout) {
    ASSERT_NE(screen->mapView, nullptr);
    ASSERT_NE(screen->mapScroll, nullptr);
    EXPECT_EQ(screen->mapView->GetParent(), screen->mapScroll);
    EXPECT_EQ(screen->halfWidth, 315) << "half of the layout's 630 x 370 scroll area";
    EXPECT_EQ(screen->halfHeight, 185);
    EXPECT_NE(screen->mapScreen, nullptr);
    EXPECT_EQ(screen->screenKind, kScreenMap);
    EXPECT_EQ(ScreenReadBack::Caption(screen, "MapCscaleInKM"), "16 km");
    EXPECT_EQ(ScreenReadBack::Caption(screen, "MapCmissions"), "We have no parties exploring.");
    // The view's flag and the box must agree from the start, because a tap on either box copies
    // the state of both into the view.
    EXPECT_TRUE(screen->mapView->showClans);
    EXPECT_TRUE(dynamic_cast<CZuUICheckbox*>(screen->clanCheckBox)->GetChecked());
}

TEST_F(MapScreen, TheThirdFrameAsksForTheFirstPicture) {
    // Works off requests left by the frames in SetUp, so a pending one at the end comes from this
    // test. The bound of 4 keeps the loop from hanging if a request is queued again each time.
    for (int i = 0; i < 4 && CRenderToTexture::instance().hasPending(); ++i) CRenderToTexture::instance().Render();
    // Starts the wait for the first picture again; frameCount ends at 3 after the three frames
    // drawn below.
    screen->viewDidLoad();
    EXPECT_TRUE(screen->firstDisplayPending);
    screen->RenderContents(nullptr);
    screen->RenderContents(nullptr);
    EXPECT_FALSE(screen->mapView->renderPending());
    screen->RenderContents(nullptr);
    EXPECT_FALSE(screen->firstDisplayPending);
    EXPECT_TRUE(screen->mapView->renderPending());
    EXPECT_EQ(screen->frameCount, 3);
}

TEST_F(MapScreen, ZoomingKeepsThePointUnderTheCursorWithinItsLimits) {
    // Set by hand so that the limits checked here do not depend on the width of the test screen.
    screen->zoomMax = 3.875f;
    const CZuVec2 at{200, 180};
    const CZuVec2 before = MapPointAt(at);
    screen->zoomIn(0.5f, at.x, at.y);
    EXPECT_FLOAT_EQ(screen->zoom, 1.5f);
    EXPECT_EQ(ScreenReadBack::Caption(screen, "MapCscaleInKM"), "11 km");
    const CZuVec2 after = MapPointAt(at);
    // One unit of slack, since both points were rounded to whole map units.
    EXPECT_LE(std::abs(after.x - before.x), 1);
    EXPECT_LE(std::abs(after.y - before.y), 1);
    screen->zoomIn(20.0f, at.x, at.y);
    EXPECT_FLOAT_EQ(screen->zoom, 3.875f) << "a step past the largest zoom stops there";
    // The argument is not a zoom difference as it is for zoomIn: -10 lowers the zoom by just 0.1,
    // from 3.875 to 3.775.
    screen->zoomBy(-10.0f, 0, 0);
    EXPECT_FLOAT_EQ(screen->zoom, 3.775f);
    screen->resetZoom(321, 123);
    EXPECT_FLOAT_EQ(screen->zoom, 1.0f);
    // The smallest zoom is 1, so a step out from there changes nothing.
    screen->zoomOut(0.02f, at.x, at.y);
    EXPECT_FLOAT_EQ(screen->zoom, 1.0f);
}

// Takes the map point under (150, 150) at zoom 1, zooms to 2 with (250, 200) as the target, and
// checks where that same map point lands. The five-argument setZoom therefore moves the point,
// where zoomIn holds it still.
TEST_F(MapScreen, ZoomingCanBringThePointToATarget) {
    screen->zoomMax = 3.0f;
    const CZuVec2 from{150, 150};
    const CZuVec2 q = MapPointAt(from);
    screen->setZoom(2.0f, from.x, from.y, 250, 200);
    zu::CZuMat2D w;
    screen->mapView->GetWorldTransform(&w);
    const CZuVec2 now = w.TransformPoint(q);
    const float s = ScreenMetrics::instance().scale();
    // The transformed point is divided by the screen scale because the target was given in
    // unscaled units.
    EXPECT_NEAR(float(now.x) / s, 250.0f, 2.0f);
    EXPECT_NEAR(float(now.y) / s, 200.0f, 2.0f);
}

TEST_F(MapScreen, TheCheckBoxesChooseTheLayersAndRedraw) {
    auto* tribes = dynamic_cast<CZuUICheckbox*>(screen->tribeCheckBox);
    auto* clans = dynamic_cast<CZuUICheckbox*>(screen->clanCheckBox);
    ASSERT_NE(tribes, nullptr);
    tribes->SetChecked(true);
    clans->SetChecked(false);
    // The sender is null, yet both flags change: the handler reads the two boxes themselves, so
    // one call carries over every change made since the last.
    screen->checkboxTapped(nullptr);
    EXPECT_TRUE(screen->mapView->showTribes);
    EXPECT_FALSE(screen->mapView->showClans);
    EXPECT_TRUE(screen->mapView->renderPending());
}

TEST_F(MapScreen, TheExplorationDialogIsBuiltOnceAndResetEachTime) {
    screen->showExploreDialog(nullptr);
    ASSERT_NE(screen->exploreDialog, nullptr);
    // Kept to compare with the pointer after the second opening, which shows that cancelling hides
    // the dialog and does not destroy it.
    zu::CZuUIElement* dialog = screen->exploreDialog;
    EXPECT_TRUE(screen->exploreDialogShown());
    EXPECT_FALSE(ScreenReadBack::Visible(screen, "MapCExploreBut"));
    EXPECT_TRUE(screen->mapView->exploring);
    EXPECT_TRUE(screen->mapView->cursor->IsVisible());
    ASSERT_NE(screen->footmenSlider, nullptr);
    ASSERT_NE(screen->weaponthanesSlider, nullptr);
    ASSERT_NE(screen->speedControl, nullptr);
    ASSERT_FALSE(clan->zones.Empty());
    EXPECT_LE(screen->footmenSlider->maximum, MapController::kFootmenCap);
    EXPECT_EQ(screen->weaponthanesSlider->maximum, clan->weaponthanes.healthy);
    const int16_t suggested = screen->footmenSlider->value();
    // Opening the dialog already writes the suggested number to the script variable; the player
    // need not touch the slider first.
    EXPECT_EQ(ScreenReadBack::Var(MapController::kVarFootmen), suggested);
    // Slider and speed are moved off their starting values so that the second opening has
    // something to reset.
    screen->footmenSlider->setValue(0);
    screen->speedControl->setSelected(2);
    // The cursor starts on the label of the clan's home zone.
    const CMapZone* home = MapZone(clan->zones[0]);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(screen->explorationTarget(), (CZuVec2{home->labelX, home->labelY}));
    screen->cancelExploreDialog(nullptr);
    EXPECT_FALSE(screen->exploreDialogShown());
    EXPECT_TRUE(ScreenReadBack::Visible(screen, "MapCExploreBut"));
    EXPECT_FALSE(screen->mapView->exploring);
    screen->showExploreDialog(nullptr);
    EXPECT_EQ(screen->exploreDialog, dialog) << "built once";
    EXPECT_EQ(screen->footmenSlider->value(), suggested);
    EXPECT_EQ(screen->speedControl->selected(), 0);
}

TEST_F(MapScreen, TheTutorialMovesTheCursorStartAndStepsOnLater) {
    // Both variables are set before the dialog opens, since the cursor is placed during the
    // opening: in this state it starts 150 map units to the right of the home label.
    ScriptVarSetInt(wymr::kVarTutorial, 1);
    ScriptVarSetInt(wymr::kVarSafeExploration, 1);
    screen->showExploreDialog(nullptr);
    const CMapZone* home = MapZone(clan->zones[0]);
    EXPECT_EQ(screen->explorationTarget(), (CZuVec2{home->labelX + 150, home->labelY}));
    // The notice is queued, not sent during the call. The count is exact because SetUp emptied the
    // queue.
    EXPECT_EQ(ScreenReadBack::Queued(&CNotificationCenter::postNotification), 1);
    // Reset here because TearDown clears the tutorial variable but not this one.
    ScriptVarSetInt(wymr::kVarSafeExploration, 0);
}

TEST_F(MapScreen, GoingExploringSetsTheMissionsVariablesAndContinuesTheSeason) {
    screen->showExploreDialog(nullptr);
    ASSERT_NE(screen->speedControl, nullptr);
    // The control counts from 0 and the mission's variable from 1, so selection 1 arrives below as
    // speed 2.
    screen->speedControl->setSelected(1);
    screen->mapView->tapAt(123, 45);
    EXPECT_EQ(screen->explorationTarget(), (CZuVec2{123, 45}));
    // As if picked in the leader panel.
    if (clan->persons.empty()) {
        // The leader set below is person 1, which needs at least one person in the clan.
        const double skills[7] = {3, 3, 3, 3, 3, 3, 3};
        clan->persons.emplace_back(int16_t(clan->index), "Orlaf", 'm', 30, "noble2", 7, 0u, 0u, skills);
    }
    screen->chosenLeader = 1;
    const int leader = screen->chosenLeader;
    screen->goExploring(nullptr);
    EXPECT_EQ(ScreenReadBack::Var(MapController::kVarLeader), leader);
    EXPECT_EQ(ScreenReadBack::Var(MapController::kVarSpeed), 2);
    EXPECT_EQ(ScreenReadBack::Var(MapController::kVarTargetX), 123);
    EXPECT_EQ(ScreenReadBack::Var(MapController::kVarTargetY), 45);
    // The season goes on through a queued call, so goExploring returns, with the dialog closed and
    // the variables set, before any of it runs.
    EXPECT_EQ(ScreenReadBack::Queued(&Game::continueAfterDecision), 1);
    EXPECT_FALSE(screen->exploreDialogShown());
    EXPECT_FALSE(screen->mapView->cursor->IsVisible());
    EXPECT_TRUE(ScreenReadBack::Visible(screen, "MapCExploreBut"));
}

// A false return says the key was not used. The key closes the exploration dialog once, and the
// next press finds nothing open and is again left unused.
TEST_F(MapScreen, BackClosesAnOpenDialogOnly) {
    EXPECT_FALSE(screen->onBackPressed());
    screen->showExploreDialog(nullptr);
    EXPECT_TRUE(screen->onBackPressed());
    EXPECT_FALSE(screen->exploreDialogShown());
    EXPECT_FALSE(screen->onBackPressed());
}

TEST_F(MapScreen, AnExplorationChoiceOpensTheDialogAtTheNextRefresh) {
    // The request is static and so is held apart from any screen. The refresh that opens the
    // dialog must also clear it, or later refreshes would open the dialog again.
    MapController::requestExploreDialog();
    EXPECT_TRUE(MapController::exploreDialogRequested());
    screen->refreshFromClan();
    EXPECT_TRUE(screen->exploreDialogShown());
    EXPECT_FALSE(MapController::exploreDialogRequested());
}

TEST_F(MapScreen, TheLeaderPickerListsTheCandidatesAndTakesThePick) {
    const double skills[7] = {3, 3, 3, 3, 3, 3, 3};
    // Tops the clan up to three people, since the test needs two candidates at least: the leader
    // chosen by default and another to pick instead.
    while (clan->persons.size() < 3)
        clan->persons.emplace_back(int16_t(clan->index), clan->persons.empty() ? "Orlaf" : "Brannoc", 'm', 30,
                                   "noble2", 7, 0u, 0u, skills);
    CScriptValue candidates;
    screen->leaderCandidates(candidates);
    const std::vector<int16_t> ids = candidates.PersonIdsByName();
    ASSERT_GE(ids.size(), 2u);
    screen->showExploreDialog(nullptr);
    // Person numbers start at 1, so 0 stands for no choice and makes the picker fall back on a
    // default leader.
    screen->chosenLeader = 0;
    screen->chooseLeader();
    ChooseLeader* picker = screen->leaderPicker;
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->personList, nullptr);
    EXPECT_TRUE(picker->personList->persons.empty()) << "filled on the next turn of the deferred calls";
    // The picker fills its list in a deferred call; until this runs, the list has no persons to
    // check or select.
    ScreenReadBack::RunDueCalls();
    EXPECT_EQ(ScreenReadBack::Caption(picker, "QestionLabel"), "Who leads the exploration party?");
    EXPECT_TRUE(ScreenReadBack::Visible(picker, "ChooseBut"));
    EXPECT_EQ(picker->personList->persons, ids);
    EXPECT_EQ(picker->personList->cards.size(), ids.size());
    EXPECT_GE(screen->chosenLeader, 1) << "the default kind's leader when none was chosen";
    EXPECT_EQ(picker->personList->selectedPerson, screen->chosenLeader);
    // A card picked in the list, then the choose button: the map screen's handler takes it.
    const std::vector<int16_t> shown = picker->personList->sortedPersons();
    // Rows follow the sorted order, which may differ from the order of ids. Row 0 is taken unless
    // it holds the present leader, then row 1, so the pick is a real change.
    const size_t other = shown[0] == screen->chosenLeader ? 1 : 0;
    picker->personList->selectRow(int(other));
    // The handler is found by the hashes of its class and method names, so renaming either one on
    // one side only makes the lookup fail.
    auto* handler = dynamic_cast<IDelegateN<CZuUIElement*>*>(
        view_->FindDelegate(nullptr, true, ZuStringHash("MapController"), ZuStringHash("leaderPicked")));
    ASSERT_NE(handler, nullptr);
    handler->Invoke(nullptr);
    EXPECT_EQ(screen->chosenLeader, shown[other]);
    EXPECT_FALSE(picker->IsVisible());
    EXPECT_EQ(ScreenReadBack::Caption(screen, "ExpleaderName"), clan->Person(shown[other])->name);
    // A second opening replaces the panel.
    screen->chooseLeader();
    // The earlier picker pointer may be stale after the reopening, so the checks read the screen's
    // member afresh.
    EXPECT_NE(screen->leaderPicker, nullptr);
    ScreenReadBack::RunDueCalls();
    EXPECT_EQ(screen->leaderPicker->personList->selectedPerson, shown[other]);
}

// A dialog with three rows of clans.
class ListedMap : public MapController {
public:
    ListedMap() : MapController(DialogForm{}) {}
    int rowCount() override { return 3; }
    // Rows 0, 1 and 2 hold clans 4, 5 and 6.
    int16_t clanAt(int row) override { return int16_t(row + 4); }
    void selectRow(int row) override { selected = row; }
    int selected = -1;
};

TEST(MapRows, ATappedClanSelectsItsRowOrNothing) {
    ListedMap dialog;
    // Clan 9 is in no row, so selected keeps its initial -1, which shows that selectRow was not
    // called.
    dialog.clanPicked(9);
    EXPECT_EQ(dialog.selected, -1) << "a clan not in the list";
    dialog.clanPicked(6);
    EXPECT_EQ(dialog.selected, 1);
}

TEST_F(MapScreen, TheBackKeyClosesAMapDialog) {
    ListedMap dialog;
    // A dialog form always uses the key and queues the return to the main screen, unlike the map
    // screen, which leaves the key unused when nothing is open.
    EXPECT_TRUE(dialog.onBackPressed());
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::backToMainScreen), 1);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

TEST_F(MapScreen, TheLeadersFaceNameAndDescription) {
    if (clan->persons.empty()) {
        const double skills[7] = {3, 3, 3, 3, 3, 3, 3};
        clan->persons.emplace_back(int16_t(clan->index), "Orlaf", 'm', 30, "noble2", 7, 0u, 0u, skills);
    }
    screen->showExploreDialog(nullptr);
    ASSERT_NE(screen->leaderName, nullptr);
    screen->chosenLeader = 1;
    // Guards the normal case: a leader who was away would bring out the no-candidate colour
    // instead.
    ASSERT_TRUE(clan->Person(1)->IsAvailableAtHome());
    screen->showLeaderFace();
    CZuColour colour{};
    CZuUILabel::GetTextColour(screen->leaderName, &colour);
    EXPECT_EQ(ScreenReadBack::Caption(screen, "ExpleaderName"), clan->Person(1)->name);
    EXPECT_EQ(colour, colourText);
    // The whole list is copied so that each person's own status can be put back after everyone has
    // been marked as away.
    std::vector<CPerson> everyone = clan->persons;
    for (CPerson& p : clan->persons) p.status = kPersonAwayForGood;
    screen->showLeaderFace();
    CZuUILabel::GetTextColour(screen->leaderName, &colour);
    EXPECT_EQ(colour, colourAccent1) << "no candidate: the light text colour";
    // Restored before the tap, so that the chosen leader is again someone at home whose
    // description can be shown.
    clan->persons = everyone;
    screen->handleLeaderTap(nullptr);
    ASSERT_NE(screen->leaderDescription, nullptr);
    EXPECT_EQ(screen->leaderDescription->style, 80);
    EXPECT_EQ(screen->leaderDescription->size.x, DescriptionBox::wrapWidth(80, screen->large) + 10);
    // This post takes effect during the call: no deferred calls are run before the pointer is
    // checked.
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
    EXPECT_EQ(screen->leaderDescription, nullptr) << "the hide-descriptions notice takes it away";
}

}  // namespace
}  // namespace zu::test
