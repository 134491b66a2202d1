// The year end's screens over the sample templates and a new game's clan: the reputation
// indicator's angles and place, the Holdmark's recap and its Proceed, and Sacred Time's boxes:
// offered counts, runs of ticks with the reserve, greying by the reserve, the mysteries, and
// Proceed writing the levels and the magic left. Also both screens over layouts without
// children.
#include <gtest/gtest.h>

#include "game/scene/calendar/game_calendar.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/random/script_random.h"
#include "game/scene/file/scene_file.h"
#include "game/screens/sacred/sacred_time_controller.h"
#include "game/screens/scene/scene_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

TEST(ReputationIndicator, AnglesFollowTheReputationAndStopAtTheEnds) {
    struct Row {
        int16_t reputation;
        int angle;
    } rows[] = {{0, 90}, {1, 85}, {-1, 94}, {6, 63}, {10, 46}, {-10, 134}, {15, 24}, {16, 24}, {-15, 156}, {-16, 156}, {100, 24}, {-100, 156}};
    for (const Row& r : rows) {
        EXPECT_EQ(reputationAngle(r.reputation, false), r.angle) << r.reputation;
        EXPECT_EQ(reputationAngle(int16_t(r.reputation + 23), true), r.angle) << r.reputation << " in a tribe";
    }
}

TEST(ReputationIndicator, PlacedOnTheArcByItsAngle) {
    // At 90 degrees: x + 0.5 w - 3 across, h + y - 75 + 27 down.
    EXPECT_EQ(reputationIndicatorPlace(90, {10, 20}, {170, 90}), (CZuVec2{92, 62}));
    // At 24 degrees cos 0.9135, sin 0.4067: 68.5 right of the top, 30.5 down.
    EXPECT_EQ(reputationIndicatorPlace(24, {10, 20}, {170, 90}), (CZuVec2{160, 106}));
    EXPECT_EQ(reputationIndicatorPlace(156, {10, 20}, {170, 90}), (CZuVec2{23, 106}));
}

class SacredTime : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // This Sacred Time's omen is foretold already: the screen's first counsel draws it, and
        // an omen may move the magic the cases set (the omen's own case draws it).
        if (clan) clan->lastReportYear = int16_t(GameYear());
    }
    SacredTimeController* Open() {
        screen = Show<SacredTimeController>();
        screen->viewDidLoad();
        screen->viewLoaded = true;
        return screen;
    }
    // Makes every box of area a offered again, as a clan with three points there would see.
    void OfferAll(int area) {
        for (CCheckBox* box : screen->boxes[area - 1])
            if (box) box->SetVisible(true);
        screen->updateAvailability();
    }
    void Tap(int area, int k, bool on) {
        CCheckBox* box = screen->boxes[area - 1][k];
        ASSERT_NE(box, nullptr);
        box->SetChecked(on);
        screen->checkboxTapped(box);
    }
    bool Ticked(int area, int k) { return screen->boxes[area - 1][k]->GetChecked(); }
    bool Enabled(int area, int k) { return screen->boxes[area - 1][k]->isEnabled(); }
    std::string Reserve() { return Caption(screen->reserveLabel); }
    static bool Fire(const char* owner, const char* handler) {
        return ScreenReadBack::FireOn(CZuUIView::Get(), owner, handler);
    }
    SacredTimeController* screen = nullptr;
};

constexpr int kCrops = 2, kHealth = 4, kWar = 10, kMysteries = 7;

TEST_F(SacredTime, BoxesBeyondTheOfferedPointsAreHidden) {
    Open();
    EXPECT_EQ(Reserve(), "Reserve " + std::to_string(clan->magic));
    for (int a = 1; a <= 12; ++a) {
        const int offered = clan->MagicAreaPoints(a);
        for (int k = 0; k < 3; ++k)
            if (CCheckBox* box = screen->boxes[a - 1][k]; box && a != kMysteries) {
                EXPECT_EQ(box->IsVisible(), k < offered) << "area " << a << " box " << k;
            }
    }
    // A new game's clan has no tribe: destiny and heroism go with their labels.
    ASSERT_EQ(clan->tribe, 0);
    EXPECT_FALSE(screen->destinyLabel->IsVisible());
    EXPECT_FALSE(screen->heroismLabel->IsVisible());
    EXPECT_EQ(Caption(screen->seasonNameLabel), "Sacred Time");
    EXPECT_EQ(Caption(screen->recapHeading), clan->name + " clan, Last Year");
    EXPECT_NE(Caption(screen->forecastText), "");
}

TEST_F(SacredTime, TicksRunFromTheFirstBoxAndTheReserveFollows) {
    clan->magic = 7;
    Open();
    OfferAll(kCrops);
    Tap(kCrops, 2, true);
    EXPECT_TRUE(Ticked(kCrops, 0) && Ticked(kCrops, 1) && Ticked(kCrops, 2));
    EXPECT_EQ(screen->areaLevel(kCrops), 3);
    EXPECT_EQ(Reserve(), "Reserve 4");
    Tap(kCrops, 1, false);
    EXPECT_TRUE(Ticked(kCrops, 0));
    EXPECT_FALSE(Ticked(kCrops, 1) || Ticked(kCrops, 2));
    EXPECT_EQ(Reserve(), "Reserve 6");
    Tap(kCrops, 2, true);
    Tap(kCrops, 0, false);
    EXPECT_EQ(screen->areaLevel(kCrops), 0);
    EXPECT_EQ(Reserve(), "Reserve 7");
}

TEST_F(SacredTime, GreyingFollowsWhatTheReserveCovers) {
    clan->magic = 4;
    Open();
    OfferAll(kCrops);
    OfferAll(kWar);
    Tap(kCrops, 2, true);
    // Reserve 1: only the next box of each row.
    EXPECT_EQ(Reserve(), "Reserve 1");
    EXPECT_TRUE(Enabled(kWar, 0));
    EXPECT_FALSE(Enabled(kWar, 1));
    EXPECT_FALSE(Enabled(kWar, 2));
    Tap(kWar, 0, true);
    // Reserve 0: every unticked box greyed; the ticked ones stay as they are.
    EXPECT_EQ(Reserve(), "Reserve 0");
    EXPECT_FALSE(Enabled(kWar, 1));
    EXPECT_FALSE(Enabled(kWar, 2));
    for (int a = 1; a <= 12; ++a)
        for (CCheckBox* box : screen->boxes[a - 1])
            if (box && !box->GetChecked()) {
                EXPECT_FALSE(box->isEnabled()) << "area " << a;
            }
    Tap(kCrops, 0, false);
    EXPECT_EQ(Reserve(), "Reserve 3");
    EXPECT_TRUE(Enabled(kCrops, 2));
    EXPECT_TRUE(Enabled(kWar, 2));
}

// Draws that always give omen 69, the clan's magic one point up.
class MagicGainOmen : public CRandom15 {
public:
    int Next() override { return 69; }
};

TEST_F(SacredTime, TheFirstCounselOfTheYearDrawsItsOmenWhichTheReserveShows) {
    clan->lastReportYear = int16_t(GameYear() - 1);
    clan->magic = 7;
    MagicGainOmen omen;
    CRandom15* before = SetScriptRandom(&omen);
    Open();
    SetScriptRandom(before);
    EXPECT_EQ(YearOmen, wymr::kOmenMagicGain);
    EXPECT_EQ(clan->magic, 8);
    EXPECT_EQ(Reserve(), "Reserve 8");
    // The year's omen is drawn once: the screen's next refresh keeps it and the magic.
    SetScriptRandom(&omen);
    screen->refreshFromClan();
    SetScriptRandom(before);
    EXPECT_EQ(clan->magic, 8);
    OfferAll(kCrops);
    Tap(kCrops, 0, true);
    EXPECT_EQ(Reserve(), "Reserve 7");
}

TEST_F(SacredTime, MysteriesGoWhenNothingIsLeftToLearn) {
    Open();
    const bool open = clan->CanLearnFromDeity(0);
    EXPECT_EQ(screen->mysteriesLabel->IsVisible(), open);
    for (int d = 0; d < kDeities; ++d)
        for (int s = 0; s < 5; ++s) clan->blessingKnowledge[d][s] = 1;
    for (int32_t& level : clan->mysteryLevel) level = 3;
    ASSERT_FALSE(clan->CanLearnFromDeity(0));
    screen->updateAvailability();
    EXPECT_FALSE(screen->mysteriesLabel->IsVisible());
    for (CCheckBox* box : screen->boxes[kMysteries - 1]) EXPECT_FALSE(box->IsVisible());
}

TEST_F(SacredTime, ProceedWithNothingTickedWritesZerosAndKeepsTheMagic) {
    clan->magic = 9;
    for (int a = 1; a <= 12; ++a) clan->SetClanFlag(int16_t(a), 2);
    Open();
    const int date = ScriptGameDate;
    ASSERT_TRUE(Fire("SacredTimeController", "proceed"));
    for (int a = 1; a <= 12; ++a) EXPECT_EQ(clan->MagicPoints(MagicArea(a)), 0) << a;
    EXPECT_EQ(clan->magic, 9);
    EXPECT_EQ(ScriptGameDate, date + 1) << "the turn advances at once";
    EXPECT_FALSE(Fire("SacredTimeController", "proceed")) << "its delegates are gone";
}

TEST_F(SacredTime, ProceedWritesTheLevelsAndLeavesTheRestWithTheClan) {
    clan->magic = 8;
    Open();
    OfferAll(kCrops);
    OfferAll(kHealth);
    Tap(kCrops, 2, true);
    Tap(kHealth, 0, true);
    screen->proceed();
    EXPECT_EQ(clan->MagicPoints(MagicArea::Crops), 3);
    EXPECT_EQ(clan->MagicPoints(MagicArea::Health), 1);
    EXPECT_EQ(clan->MagicPoints(MagicArea::Births), 0);
    EXPECT_EQ(clan->MagicPoints(MagicArea::Hunting), 0);
    EXPECT_EQ(clan->magic, 4);
}

TEST_F(SacredTime, TheHoldmarkRecapsTheYearAndProceedsToSacredTime) {
    clan->clanType = wymr::kClanWar;
    clan->standing = 0;
    auto* holdmark = Show<HoldmarkController>();
    holdmark->viewDidLoad();
    EXPECT_EQ(holdmark->screenKind, kScreenHoldmark);
    EXPECT_EQ(Caption(holdmark->recapHeading), clan->name + " clan, Last Year");
    EXPECT_NE(Caption(holdmark->recapText), "");
    ASSERT_NE(holdmark->reputationIndicator, nullptr);
    EXPECT_EQ(holdmark->reputationIndicator->GetParent(), holdmark->clanTypeImage);
    EXPECT_EQ(holdmark->reputationIndicator->GetPos(),
              reputationIndicatorPlace(90, holdmark->reputationArc->GetPos(), holdmark->reputationArc->GetSizeMax()));
    ASSERT_TRUE(Fire("HoldmarkController", "proceed"));
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::showSacredTime), 1);
    EXPECT_FALSE(Fire("HoldmarkController", "proceed"));
    ScreenReadBack::DropQueuedCalls();
}

// The year's last page (the storms, without advice) hides the advisor strip; Sacred Time
// shows it again, in its own place.
TEST_F(SacredTime, TheAdvisorStripShowsAfterAPageWithoutAdvice) {
    if (!isLargeLayout()) GTEST_SKIP() << "small layouts show the advice behind a button";
    ASSERT_TRUE(LoadSceneFile("rom://WyMr/scenes.dat"));
    SceneController* page;
    {
        CZuUIElementBucketScope bucket;
        page = new SceneController(1131);
    }
    view_->GetRoot()->AddChild(page);
    page->viewWillAppear(false);
    page->viewDidLoad();
    page->viewDidAppear(false);
    ASSERT_NE(theAdviceView, nullptr);
    ASSERT_FALSE(theAdviceView->IsVisible()) << "the page keeps its advisors out of sight";
    page->viewWillDisappear(false);
    view_->GetRoot()->RemoveChild(page);
    delete page;
    Open();
    screen->viewDidAppear(false);
    EXPECT_TRUE(theAdviceView->IsVisible());
    EXPECT_TRUE(theAdviceView->IsDescendantOf(screen->contentChild("SacredAdviceView")));
}

TEST_F(SacredTime, InATribeTheScaleTakesTheWorldsNames) {
    clan->tribe = 1;
    clan->standing = 29;
    auto* holdmark = Show<HoldmarkController>();
    holdmark->viewDidLoad();
    EXPECT_EQ(Caption(holdmark->reputationMaxLabel), WorldLore("reputation_scale_high"));
    EXPECT_EQ(Caption(holdmark->reputationMinLabel), WorldLore("reputation_scale_low"));
    EXPECT_EQ(holdmark->reputationIndicator->GetPos(),
              reputationIndicatorPlace(63, holdmark->reputationArc->GetPos(), holdmark->reputationArc->GetSizeMax()));
}

TEST_F(SacredTime, TheScreenTableMakesBothScreens) {
    CUIController* holdmark = createScreen(kScreenHoldmark, 1);
    EXPECT_NE(dynamic_cast<HoldmarkController*>(holdmark), nullptr);
    delete holdmark;
    CUIController* sacred = createScreen(kScreenSacredTime, 0);
    EXPECT_NE(dynamic_cast<SacredTimeController*>(sacred), nullptr);
    delete sacred;
}

// Layouts without a single child: every step that needs one is skipped.
class EmptyYearEndLayouts : public ScreenKit {};

TEST_F(EmptyYearEndLayouts, BothScreensRunWithoutTheirChildren) {
    ASSERT_NE(LoadScreenGroup("element HoldmarkController size 480 320\nelement SacredTimeController size 480 320\n"),
              nullptr);
    game.World(3);
    auto* holdmark = Show(new HoldmarkController());
    holdmark->viewDidLoad();
    EXPECT_EQ(holdmark->reputationIndicator, nullptr);
    holdmark->proceed();
    DropQueuedCalls();
    auto* sacred = Show(new SacredTimeController());
    sacred->viewDidLoad();
    sacred->viewDidAppear(false);
    sacred->checkboxTapped(nullptr);
    sacred->updateAvailability();
    EXPECT_EQ(sacred->areaLevel(2), 0);
    DropQueuedCalls();
    // The shared advisor panel outlives the screens: it must not reach the next test.
    view_->DestroyElements();
    deleteAdviceView();
}

}  // namespace
}  // namespace zu::test
