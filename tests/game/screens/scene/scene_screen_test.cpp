// The scene screen over assembled scenes and the sample templates: the page with its text,
// responses and Done or Proceed, the map picture and the layout it grows, the raid set-up
// asked for before the page existed, the support list, the tutorial's responses, the advice
// colours, the saga overlay and the back key, and the end of a scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/clan/world/world_content.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/advice_view.h"
#include "game/screens/map/map_view.h"
#include "game/screens/saga/saga_view.h"
#include "game/screens/scene/scene_controller.h"
#include "game/shell/game/game.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/ui_button.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {
namespace {

using zu::CZuColour;
using zu::CZuUIElement;
using zu::CZuUILabel;
using zu::CZuVec2;
using zu::IDelegateQuery;
using zu::ZuStringHash;

// Each scene leads the screen to one state. The responses of 1200 leave 1 or 2 in $51, which the
// tests read back as kVarWorldClan51. Scene 1203 takes its target from $70, so a test must fill
// that variable before it opens the scene. Scenes 1204 and 1205 both set choice_parameter to -1,
// but 1204 does so before any answer and 1205 only after its response is chosen.
const char* const kScenes = R"(
.scene 1200
    text "A stranger comes."
    response 1 @greet "Greet {him}"
    response 2 @chase "Chase {him} off"
    end
greet: $51 = #1 end
chase: $51 = #2 end
.scene 1201
    text "The feast is over."
    end
.scene 1202
    picture "map"
    text "The land lies before us."
    response 1 @look "Look"
    end
look: end
.scene 1203
    text "Raiders!"
    $51 = battle_request ( $70 #0 )
    end
.scene 948
    text "The tutorial begins."
    response 1 @a "One"
    response 2 @b "Two"
    response 3 @c "Three"
    end
a: end
b: end
c: end
.scene 1204
    text "The end of us."
    choice_parameter #-1
    end
.scene 1206
    $51 = ask_deity ( "Which deity?" #1 )
    end
.scene 1205
    text "Will you fight?"
    response 1 @fight "Fight"
    end
fight: choice_parameter #-1 end
)";

// Holds the one screen a test works on. A test that opens a second scene must delete the first
// screen and null the pointer itself, because Open overwrites the pointer without freeing it and
// TearDown deletes whatever it still points to.
class SceneScreen : public ScreenTest {
protected:
    // A skip or fatal failure in the base SetUp returns only from the base function, so it is
    // checked here before scenes are loaded into a game that may not be set up.
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        LoadScenes(kScenes);
    }
    // The screen goes first, while the advice view and the base fixture's state still exist.
    // Deleting a null screen does nothing, so tests that never opened one, or already deleted it,
    // need no special case.
    void TearDown() override {
        delete screen;
        screen = nullptr;
        deleteAdviceView();
        ScreenTest::TearDown();
    }
    // Plays the part of the shell that would show the screen. The constructor already runs the
    // scene, so script variables and the tutorial flag must be set before this call. The element
    // is added to the view before the appearance calls, and the page is built during them, so the
    // widgets can be read as soon as this returns.
    SceneController* Open(int scene) {
        screen = new SceneController(scene);
        view_->AddElement(screen);
        screen->viewWillAppear(false);
        screen->viewDidLoad();
        screen->viewDidAppear(false);
        return screen;
    }
    SceneController* screen = nullptr;
};

// Pairs of layout kind and seat. Kind 2 gives seat 4, the pair that the default advisor test below
// relies on when it sets picturePlacement to 2.
TEST(SceneRules, DefaultAdvisorSeatByLayoutKind) {
    const int seats[][2] = {{0, 1}, {1, 1}, {2, 4}, {3, 7}, {4, 2}, {5, 6}, {6, 1}};
    for (const auto& s : seats) EXPECT_EQ(defaultAdvisorSeat(s[0]), s[1]) << s[0];
}

// Pairs of scene and the response kept, counted from 1, with 0 when nothing is restricted. Scene
// 948 keeps 2, so its second button, index 1, is the one left enabled in the tutorial test.
TEST(SceneRules, TheTutorialScenesKeepOneResponse) {
    const int kept[][2] = {{948, 2}, {1015, 3}, {1162, 3}, {1131, 1}, {947, 0}, {1200, 0}};
    for (const auto& k : kept) EXPECT_EQ(tutorialResponseKept(k[0]), k[1]) << k[0];
}

// The first case takes the branch that pins the right edge: t = (640 - 300 - 780) / 2 = -220, and
// -220 + 780 = 560 is less than 640, so ox = 640 - 780 + 20 = -120. Then oy = 240 - (480 - 400 -
// 826) * -0.5 = 240 - 373 = -133.
TEST(SceneRules, TheMapPictureIsOffsetByThePlayersZones) {
    // t = trunc((w - px - 780) / 2); ox = (w - 780 when t + 780 < w, else t) + 20;
    // oy = h / 2 - trunc((h - py - 826) * -0.5).
    EXPECT_EQ(scenicMapOrigin(640, 480, 300, 400), (std::pair<int32_t, int32_t>{-120, 240 - 373}));
    // The second case takes the other branch: t = (640 + 1000 - 780) / 2 = 430, and 430 + 780 is
    // past 640, so ox = 430 + 20 = 450. With py at 0, oy = 240 - 173 = 67.
    EXPECT_EQ(scenicMapOrigin(640, 480, -1000, 0), (std::pair<int32_t, int32_t>{450, 240 - 173}));
}

// The sum must be above zero after it is cut to 16 bits. 32767 + 1 wraps to -32768, 40000 alone
// reads as -25536, and -1 + 1 is 0, so all three are refused although two of them look like large
// forces.
TEST(SceneRules, RaidProceedNeedsWeaponthanesOrFootmenAsASigned16BitSum) {
    const struct {
        int thanes, footmen;
        bool enough;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 3, true}, {32767, 1, false}, {-1, 1, false}, {40000, 0, false}};
    for (const auto& c : cases) EXPECT_EQ(raidForcesEnough(c.thanes, c.footmen), c.enough) << c.thanes << "+" << c.footmen;
}

// Tribe membership appends tabs after the common ones, so the indexes of the first five clan tabs
// are the same for both kinds of clan. The support list grows by one tab, from two to three.
TEST(SceneRules, TabsByTribeMembership) {
    EXPECT_EQ(clanTabLabels(false).size(), 5u);
    EXPECT_EQ(clanTabLabels(true).size(), 7u);
    EXPECT_EQ(clanTabLabels(true)[5], "Our Tribe");
    EXPECT_EQ(sceneClanTabLabels(false),
              (std::vector<std::string>{"Known Clans", "Alliances", "Favors we Owe", "Favors due", "Feuds"}));
    EXPECT_EQ(sceneClanTabLabels(true), (std::vector<std::string>{"Known Clans", "Alliances", "Favors we Owe",
                                                                   "Favors due", "Feuds", "Our Tribe", "All Tribes"}));
    EXPECT_EQ(supportTabLabels(false), (std::vector<std::string>{"Alliances", "Favors Due"}));
    EXPECT_EQ(supportTabLabels(true).size(), 3u);
}

// The responses themselves carry the answer back, so no button is made. proceedEventName still
// holds continueSceneWithReturnValue, the same value the prompt test finds once its button has
// been built.
TEST_F(SceneScreen, APageWithResponsesHasNoProceedButton) {
    Open(1200);
    EXPECT_EQ(Caption(screen->textLabel), "A stranger comes.");
    ASSERT_EQ(screen->responseButtons.size(), 2u);
    EXPECT_EQ(screen->primaryProceedButton, nullptr);
    EXPECT_EQ(screen->proceedEventName, "continueSceneWithReturnValue");
}

// Done when the scene has ended; Proceed while it goes on (its outcome, the next pending scene).
TEST_F(SceneScreen, DoneOrProceedByTheScenesState) {
    // Scene 1201 reaches its end directly after its text, so its untouched state gives Done. The
    // forced states show that 0 also means Done, while 1 and 2 both mean the scene goes on.
    const struct {
        int scene;
        uint32_t state;  // forced before the page is built again; 99 leaves the scene's
        const char* caption;
        const char* event;
    } cases[] = {
        {1201, 99, "Done", "tappedDone"},
        {1201, 2, "Proceed", "triggerSceneImmediate"},
        {1201, 1, "Proceed", "triggerSceneImmediate"},
        {1201, 0, "Done", "tappedDone"},
    };
    for (const auto& c : cases) {
        Open(c.scene);
        if (c.state != 99) {
            // The old page is cleared before the state is changed and the page built again,
            // because the caption and event are chosen during the build. Changing the state alone
            // would leave the earlier button in place.
            screen->clearPage();
            screen->scene()->SetStateQuietly(c.state);
            screen->initializeFromScene();
        }
        ASSERT_NE(screen->primaryProceedButton, nullptr) << c.scene << " " << c.state;
        EXPECT_EQ(Caption(screen->primaryProceedButton), c.caption) << c.state;
        EXPECT_EQ(screen->proceedEventName, c.event) << c.state;
        // Each case opens its own screen, so the previous one is freed here. The null keeps
        // TearDown from deleting it a second time if a later assertion ends the test.
        delete screen;
        screen = nullptr;
    }
}

// The process's first screen fixes the layout class: both are checked, whichever it is.
TEST_F(SceneScreen, AMapPictureGrowsTheAreaAndMovesThePanelsDownAndBack) {
    // A scene without a map supplies the resting positions, so the checks further down compare
    // against measured values and hold in either layout.
    Open(1200);
    const bool large = screen->largeLayout;
    ASSERT_NE(screen->statsHolder, nullptr);
    const CZuVec2 statsAt = screen->statsHolder->GetPos();
    const CZuVec2 clansAt = large ? screen->clansView->GetPos() : CZuVec2{0, 0};
    const int clansHigh = large ? screen->clansView->GetSize().y : 0;
    const int pictureHigh = screen->background->GetSize().y;
    delete screen;
    screen = nullptr;
    Open(1202);
    EXPECT_TRUE(screen->pictureIsMap);
    auto* map = dynamic_cast<MapView*>(screen->background->FindChild("mapChild", true));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->showTribes);
    EXPECT_TRUE(map->showClans);
    EXPECT_EQ(map->GetSize(), large ? (CZuVec2{640, 480}) : (CZuVec2{int32_t(getDesignSize().first), 270}));
    // Small layouts size the map to the design width by 270 and leave the statistics where they
    // were, so the panel checks that follow apply to large layouts alone.
    if (!large) {
        EXPECT_EQ(screen->statsHolder->GetPos().y, statsAt.y) << "the rule is the large layout's";
        return;
    }
    EXPECT_EQ(pictureHigh, 360);
    EXPECT_EQ(screen->background->GetSize().y, 480);
    // The picture grows by 120, from 360 to 480, but the panels move by 101. The two numbers are
    // separate and neither can be derived from the other. The clan list moves down 101 and loses
    // 101 in height, so its bottom edge stays put.
    EXPECT_EQ(screen->statsHolder->GetPos().y, statsAt.y + 101);
    EXPECT_EQ(screen->clansView->GetPos().y, clansAt.y + 101);
    EXPECT_EQ(screen->clansView->GetSize().y, clansHigh - 101);
    EXPECT_FALSE(screen->seasonName->IsVisible());
    // A second map picture keeps the grown area where it is.
    screen->showScenePicture();
    // Showing the map again must not add the shift again. A move applied on every call would put
    // the statistics at 202 below their start.
    EXPECT_EQ(screen->statsHolder->GetPos().y, statsAt.y + 101);
    // A scene picture in its place brings every panel back, the statistics too.
    std::snprintf(screen->scene()->pictureName, sizeof screen->scene()->pictureName, "%s", "feast");
    // The picture name is written straight into the running scene, so the same screen switches
    // between map and picture without a new page. This is the way back from the grown area: the
    // map child is removed and each shift is undone.
    screen->showScenePicture();
    EXPECT_FALSE(screen->pictureIsMap);
    EXPECT_EQ(screen->background->FindChild("mapChild", true), nullptr);
    EXPECT_EQ(screen->background->GetSize().y, 360);
    EXPECT_EQ(screen->statsHolder->GetPos().y, statsAt.y);
    EXPECT_EQ(screen->clansView->GetPos().y, clansAt.y);
    EXPECT_TRUE(screen->seasonName->IsVisible());
    // So does a picture that loads, whatever its own height.
    {
        namespace fs = std::filesystem;
        const fs::path pictures = base_ / "rom" / "WyMr" / "textures" / "Scenes~ipad";
        fs::create_directories(pictures);
        const fs::path sample = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data" / "WyMr" / "textures";
        // The sample is copied under the test's own data root so that the screen can load it by
        // name. Overwriting is allowed because copy_file otherwise reports an error when the
        // target is already there.
        fs::copy_file(sample / "Scenes~ipad" / "dark.jpg", pictures / "dark.jpg", fs::copy_options::overwrite_existing);
    }
    std::snprintf(screen->scene()->pictureName, sizeof screen->scene()->pictureName, "%s", "map");
    screen->showScenePicture();
    // The area must really be grown before the picture is swapped. Without this step the checks
    // that the panels came back would pass even if nothing had moved.
    ASSERT_EQ(screen->statsHolder->GetPos().y, statsAt.y + 101);
    std::snprintf(screen->scene()->pictureName, sizeof screen->scene()->pictureName, "%s", "dark");
    screen->showScenePicture();
    // Confirms that the copied file is visible to the game's own lookup, so the checks below
    // concern a picture that exists and not a failed load.
    ASSERT_TRUE(dataFileExists("WyMr/textures/Scenes~ipad/dark.jpg"));
    EXPECT_EQ(screen->background->GetSize().y, 360) << "the picture's own height";
    EXPECT_EQ(screen->statsHolder->GetPos().y, statsAt.y);
    EXPECT_EQ(screen->clansView->GetPos().y, clansAt.y);
    EXPECT_EQ(screen->clansView->GetSize().y, clansHigh);
    EXPECT_TRUE(screen->seasonName->IsVisible());
}

// The scene asks for the raid while the constructor runs it; the page build carries it out.
TEST_F(SceneScreen, ARaidAskedBeforeThePageExistsIsSetUpByThePageBuild) {
    // The script reads $70 while the constructor runs, so the target clan has to be in place
    // before Open.
    ScriptVars[70] = ClanReference(2);
    CPlayerClan* clan = ThePlayerClan();
    clan->weaponthanes.healthy = 0;
    Open(1203);
    // -1 means that no request is held. The constructor stored the raid request and the page build
    // used it up, so it cannot be set up twice.
    EXPECT_EQ(screen->heldChoice, -1);
    ASSERT_EQ(screen->sliderCount, 3);
    EXPECT_EQ(screen->sliders[0]->boundVariable, SceneController::kWeaponthanesVar);
    EXPECT_EQ(screen->sliders[1]->boundVariable, SceneController::kFootmenVar);
    EXPECT_EQ(screen->sliders[2]->boundVariable, SceneController::kAuxiliariesVar);
    // A raid suggests a quarter of the auxiliaries the clan can field.
    const int auxiliaries = clan->MaxAuxiliaries();
    // With at least 8 auxiliaries the suggested quarter is at least 2, which a slider left at 0
    // cannot match. The division drops the remainder: 11 auxiliaries would suggest 2.
    ASSERT_GE(auxiliaries, 8);
    EXPECT_EQ(screen->sliders[2]->maximum, auxiliaries);
    EXPECT_EQ(screen->sliders[2]->value(), auxiliaries / 4);
    EXPECT_EQ(ScriptVarGetInt(SceneController::kAuxiliariesVar), auxiliaries / 4);
    ASSERT_NE(screen->primaryProceedButton, nullptr);
    EXPECT_EQ(screen->proceedEventName, "tappedProceedToBattle");
    EXPECT_NE(WithCaption(screen->pageHolder, "Raid the " + ClanByIndex(2)->pluralName + " with:"), nullptr);
    ASSERT_NE(screen->supportList, nullptr);
    ASSERT_NE(screen->supportListView, nullptr);
    EXPECT_FALSE(screen->supportList->keepSelection);
    // Only the first two sliders count.
    screen->sliders[0]->setMaximum(5);
    screen->sliders[1]->setMaximum(5);
    screen->sliders[2]->setMaximum(5);
    // Auxiliaries alone, as in the first case with 5 of them, do not enable the button. One
    // weaponthane or two footmen do.
    const struct {
        int thanes, footmen, aux;
        bool enabled;
    } cases[] = {{0, 0, 5, false}, {1, 0, 0, true}, {0, 2, 0, true}, {0, 0, 0, false}};
    for (const auto& c : cases) {
        screen->sliders[0]->setValue(c.thanes);
        screen->sliders[1]->setValue(c.footmen);
        screen->sliders[2]->setValue(c.aux);
        // One call passes the slider values to the script variables and the button together. The
        // last case is all zeros, which is why the variables read 0 after the loop.
        screen->raidForcesChanged();
        EXPECT_EQ(screen->primaryProceedButton->IsEnabled(), c.enabled) << c.thanes << " " << c.footmen;
    }
    EXPECT_EQ(ScriptVarGetInt(SceneController::kWeaponthanesVar), 0);
    EXPECT_EQ(ScriptVarGetInt(SceneController::kAuxiliariesVar), 0);
}

TEST_F(SceneScreen, TheSupportListSetsVariable98AndASecondTapClearsIt) {
    ScriptVars[70] = ClanReference(2);
    Open(1203);
    ASSERT_NE(screen->supportList, nullptr);
    // A row naming a clan, then the same row again.
    screen->descriptionShown(screen->supportList, 0);
    // Rows reported by the list count from 0, while supportTabClan counts from 1, so list row 0 is
    // looked up as row 1. The sample clan may have no ally, in which case the lookup gives no clan
    // and the variable must be plain 0.
    const int16_t first = supportTabClan(0, 1);
    if (first > 0) EXPECT_EQ(ScriptVars[SceneController::kSupportVar].ClanIndex(), first);
    else EXPECT_EQ(ScriptVarGetInt(SceneController::kSupportVar), 0);
    // A row of -1 is how the list reports that its selection was cleared. supportRow counts from
    // 1, so 0 stands for no row.
    screen->descriptionShown(screen->supportList, -1);
    EXPECT_EQ(screen->supportRow, 0);
    EXPECT_EQ(ScriptVarGetInt(SceneController::kSupportVar), 0);
    // A row past the list names no clan: no reference with index 0 (the player's own).
    screen->descriptionShown(screen->supportList, 40);
    EXPECT_EQ(ScriptVarGetInt(SceneController::kSupportVar), 0);
    EXPECT_EQ(ScriptVars[SceneController::kSupportVar].ClanIndex(), 0);
}

// In the tutorial the raid set-up shows the step about the raid's magic, and a clan without
// magic is given a point to spend.
TEST_F(SceneScreen, TheRaidSetUpTellsTheTutorialOfTheRaidsMagic) {
    // Both variables must be set before Open, because the raid request is raised in the
    // constructor and the page build then decides whether to call on the tutorial.
    ScriptVars[70] = ClanReference(2);
    ScriptVars[wymr::kVarTutorial] = CScriptValue(1);
    CPlayerClan* clan = ThePlayerClan();
    clan->magic = 0;
    Open(1203);
    ASSERT_EQ(screen->proceedEventName, "tappedProceedToBattle");
    CDeferredCalls& calls = CDeferredCalls::instance();
    int tutorialCalls = 0;
    // The holders are searched by target, so the test finds the tutorial's waiting calls without
    // depending on which method they run or on their place in the queue.
    for (const PtrHolder* h : calls.holders())
        if (h->target() == &Tutorial::instance()) {
            calls.cancel(const_cast<PtrHolder*>(h), false);
            ++tutorialCalls;
        }
    ASSERT_GE(tutorialCalls, 1);
    calls.update();
    EXPECT_EQ(clan->magic, 1);
    // The script variables are shared by the whole process, so the tutorial flag is put back for
    // whatever runs next.
    ScriptVars[wymr::kVarTutorial] = CScriptValue(0);
}

TEST_F(SceneScreen, ProceedToBattleLetsGoAndQueuesTheRaid) {
    ScriptVars[70] = ClanReference(2);
    Open(1203);
    screen->tappedProceedToBattle(nullptr);
    // Delegates are found by the hashes of the class and method name. Finding none for tappedSaga
    // in the whole view shows that a tap can no longer reach the screen once the battle takes
    // over.
    IDelegateQuery* d = view_->FindDelegate(nullptr, true, ZuStringHash("SceneController"), ZuStringHash("tappedSaga"));
    EXPECT_EQ(d, nullptr) << "the screen's handlers are gone";
}

TEST_F(SceneScreen, TheTutorialLeavesOneResponseSelectable) {
    // The flag is read when the page is built, which is why the scene has to be opened again after
    // the flag is cleared before all three responses become selectable.
    ScriptVarSetBool(wymr::kVarTutorial, true);
    Open(948);
    ASSERT_EQ(screen->responseButtons.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<CTextButton*>(screen->responseButtons[i])->isEnabled(), i == 1) << i;
    delete screen;
    screen = nullptr;
    ScriptVarSetBool(wymr::kVarTutorial, false);
    Open(948);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(static_cast<CTextButton*>(screen->responseButtons[i])->isEnabled()) << i;
}

// Seat 0 stands for no advisor, so no response has support and all take the unsupported colour.
// The down colour keeps the saved text colour, so a pressed response still looks different from a
// resting one.
TEST_F(SceneScreen, SeatZeroGreysEveryResponse) {
    Open(1200);
    screen->highlightResponsesForAdvisor(0);
    for (CZuUIElement* b : screen->responseButtons) {
        CZuColour c;
        CZuUILabel::GetTextColour(b, &c);
        EXPECT_EQ(c, SceneController::kUnsupportedColour);
        EXPECT_EQ(static_cast<CTextButton*>(b)->downColour(), screen->savedTextColour);
    }
}

TEST_F(SceneScreen, AResponseRunsAfterTheTapAndClosesTheAdvice) {
    Open(1200);
    CZuUIElement* greet = screen->responseButtons[0];
    screen->doResponse(greet);
    // The response is only put in the deferred queue, so its code must not have run when the call
    // returns. The frames that follow let the queue reach it, and the greet branch then writes 1.
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorldClan51), 0) << "queued";
    Frames(4);
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorldClan51), 1);
}

TEST_F(SceneScreen, TheSagaOverlayOpensWithoutRestoreAndTheBackKeyClosesIt) {
    Open(1200);
    screen->tappedSaga();
    ASSERT_NE(screen->sagaOverlay, nullptr);
    Frames(1);
    // The overlay is read after one frame has passed. A restore from here would replace the game
    // in the middle of a scene, so it has to be off.
    EXPECT_FALSE(screen->sagaOverlay->restoreAllowed);
    EXPECT_TRUE(screen->onBackPressed());
    for (int frame = 0; frame < 32 && screen->sagaOverlay; ++frame) Frames(1);  // as below
    EXPECT_EQ(screen->sagaOverlay, nullptr);
    // With no overlay left there is nothing to close, yet the key is still reported as handled.
    // Returning false would hand it on to whoever is asked next.
    EXPECT_TRUE(screen->onBackPressed()) << "the back key never leaves a scene";
}

TEST_F(SceneScreen, ClosingTheSagaRemovesTheOverlay) {
    Open(1200);
    screen->tappedSaga();
    Frames(1);
    screen->sagaOverlay->closeSaga();
    // One deferred call runs a frame: one that came due before (a tutorial step's wait on the
    // real clock, on a slow machine) may take a frame first.
    for (int frame = 0; frame < 32 && screen->sagaOverlay; ++frame) Frames(1);
    EXPECT_EQ(screen->sagaOverlay, nullptr);
}

TEST_F(SceneScreen, ADefeatEndsTheGameWithItsCode) {
    Open(1204);
    ASSERT_NE(screen->primaryProceedButton, nullptr);
    EXPECT_EQ(screen->proceedEventName, "tappedDone");
    // The scene has already ended when the page opens, but the game is told only after Done is
    // tapped and the frames have run. The recorded list must hold exactly one entry, so reporting
    // the end twice would fail.
    Click(screen->primaryProceedButton);
    Frames(4);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"106:-1:0"}));
}

// Clan 2 allied and known, clan 3 known only: the alliances tab has one row, the feuds none.
TEST_F(SceneScreen, ClanTabsListTheirClansAndATabWithoutRowsShowsNone) {
    CPlayerClan* player = ThePlayerClan();
    player->relations[2].contact = 1;
    player->relations[2].alliance = 1;
    player->relations[3].contact = 1;
    // Rows count from 1 here, and 0 means no clan. A row past the list, a heading and an unknown
    // tab all give 0, so callers can treat them alike.
    EXPECT_EQ(clanTabClan(1, 1), 2);
    EXPECT_EQ(clanTabClan(1, 2), 0) << "past the list";
    EXPECT_EQ(clanTabClan(5, 1), 0) << "the tribe tab's heading names no clan";
    EXPECT_EQ(clanTabClan(9, 1), 0);
    EXPECT_EQ(clanTabText(9), "");
    Open(1200);
    ASSERT_NE(screen->clanList, nullptr);
    // A null filter selects tab 0, the known clans, so the row count follows the contact flags:
    // two clans in contact give 2 rows, none gives 0, and clan 2 alone gives 1.
    screen->clanFilter = nullptr;  // tab 0
    screen->clanTabChanged();
    EXPECT_EQ(screen->clanList->rows.size(), 2u);
    player->relations[2].contact = 0;
    player->relations[3].contact = 0;
    screen->clanTabChanged();
    EXPECT_TRUE(screen->clanList->rows.empty()) << "no rows naming clans of another tab";
    player->relations[2].contact = 1;
    screen->clanTabChanged();
    ASSERT_EQ(screen->clanList->rows.size(), 1u);
    // Item 1 is the first row for descriptionForItem, while descriptionShown takes row 0 for the
    // same entry and stores it as clanRow 1.
    EXPECT_EQ(screen->descriptionForItem(screen->clanList, 1), player->DescribeClan(2, 2));
    screen->descriptionShown(screen->clanList, 0);
    EXPECT_EQ(screen->clanRow, 1);
}

// A deity picker's rows are described by the deity of the selected row, not by its name.
TEST_F(SceneScreen, ADeityPickerDescribesTheSelectedRowsDeity) {
    Open(1206);
    ASSERT_NE(screen->choiceList, nullptr);
    ASSERT_EQ(screen->scene()->ChoiceKind(), 4);
    ASSERT_GE(screen->choiceList->rows.size(), 2u);
    const CPlayerClan* player = ThePlayerClan();
    // The first two rows must name different deities, and the expected text must not be empty.
    // Otherwise a description taken from the wrong row, or none at all, could still match.
    ASSERT_NE(player->DeityAtListRow(1), player->DeityAtListRow(2));
    // selectedRow counts from 0 and DeityAtListRow from 1, so selected row 1 is the deity at list
    // row 2.
    screen->choiceList->selectedRow = 1;
    const std::string description = WorldDeityDescription(player->DeityAtListRow(2));
    ASSERT_NE(description, "");
    EXPECT_EQ(screen->descriptionForItem(screen->choiceList, 1), description);
}

TEST_F(SceneScreen, TheDefaultAdvisorIsChosenLaterAndColoursTheResponses) {
    Open(1200);
    CPlayerClan* player = ThePlayerClan();
    CScene* s = screen->scene();
    // Scene 1200 brings no advice of its own, so the fields are set by hand. Placement 2 leads to
    // seat 4, and seat 4 is ring entry 3 because seats count from 1.
    s->advicePresent = 1;
    s->picturePlacement = 2;
    // Calls queued by the first page build are dropped, so the count below comes from the rebuild
    // alone.
    CDeferredCalls::instance().cancelTarget(screen);
    screen->clearPage();
    screen->initializeFromScene();
    const CPerson* seated = player->Person(player->ring[3]);
    int queued = 0;
    for (const PtrHolder* h : CDeferredCalls::instance().holders())
        if (auto* call = dynamic_cast<const MethodPtrHolder1<SceneController, void, int>*>(h))
            if (call->method() == &SceneController::selectAdvisorLater && std::get<0>(call->arguments()) == 4) ++queued;
    // The choice is queued once when somebody sits in that seat and is at home, and not at all
    // otherwise. The expected count is worked out from the clan, so the test holds for either
    // case.
    EXPECT_EQ(queued, seated && seated->IsAvailableAtHome() ? 1 : 0);
    // Called directly so that the colours are checked even when the seat is empty and nothing was
    // queued. Bit i of the mask belongs to response i: a mask of 1 supports the first response and
    // greys the second.
    screen->selectAdvisorLater(4);
    const uint32_t mask = s->AdvisorResponseMask(4) & 0xFFFF;
    for (size_t i = 0; i < screen->responseButtons.size(); ++i) {
        CZuColour c;
        CZuUILabel::GetTextColour(screen->responseButtons[i], &c);
        EXPECT_EQ(c, (mask & (1u << i)) ? SceneController::kSupportedColour : SceneController::kUnsupportedColour) << i;
    }
    if (screen->advisorPanel) {
        EXPECT_EQ(screen->advisorPanel->shownAdvisor, 4);
    }
}

TEST_F(SceneScreen, AnUntaggedFaceIsIgnored) {
    Open(1200);
    screen->highlightResponsesForAdvisor(1);
    CZuColour before;
    CZuUILabel::GetTextColour(screen->responseButtons[0], &before);
    CZuUIElement plain;
    // A bare element carries no seat, so the tap must leave the colours of seat 1 alone and not
    // fall back to seat 0, which would grey every response.
    screen->advisorTapped(&plain);
    CZuColour after;
    CZuUILabel::GetTextColour(screen->responseButtons[0], &after);
    EXPECT_EQ(before, after);
}

// Update values are 20 units a millisecond: 1000 units move a fade by one.
TEST_F(SceneScreen, FadesStepByTheUpdateTimeAndAFadeOutGreysTheResponses) {
    Open(1200);
    screen->highlightResponsesForAdvisor(1);
    screen->textHolder->SetVisible(true);
    screen->textFadeActive = true;
    screen->textAlpha = 1.0f;
    screen->textFadeDirection = 0;
    // Direction 0 fades out: 400 units take 0.4 from 1.0, leaving 0.6, and the alpha byte becomes
    // 0.6 * 255 = 153. The holder stays visible until the fade is over.
    screen->OnUpdate(400);
    EXPECT_FLOAT_EQ(screen->textAlpha, 0.6f);
    EXPECT_EQ(screen->textHolder->GetColour().a, uint8_t(0.6f * 255));
    EXPECT_TRUE(screen->textHolder->IsVisible());
    // This step would carry the value to -0.4. It is held at 0, and reaching the limit is what
    // stops the fade, hides the holder and greys the responses.
    screen->OnUpdate(1000);
    EXPECT_FALSE(screen->textFadeActive);
    EXPECT_FLOAT_EQ(screen->textAlpha, 0.0f);
    EXPECT_FALSE(screen->textHolder->IsVisible());
    for (CZuUIElement* b : screen->responseButtons) {
        CZuColour c;
        CZuUILabel::GetTextColour(b, &c);
        EXPECT_EQ(c, SceneController::kUnsupportedColour);
    }
    // The statistics fade in and stop at 1.
    screen->statsFadeActive = true;
    screen->statsAlpha = 0.0f;
    screen->statsFadeDirection = 1;
    screen->OnUpdate(700);
    EXPECT_FLOAT_EQ(screen->statsAlpha, 0.7f);
    // A second 700 would make 1.4, so the value is held at 1 and the fade ends.
    screen->OnUpdate(700);
    EXPECT_FALSE(screen->statsFadeActive);
    EXPECT_FLOAT_EQ(screen->statsAlpha, 1.0f);
}

TEST_F(SceneScreen, TheInfoPanelSlidesOpenAndClosedByTheUpdateTime) {
    Open(1200);
    screen->panelSlideActive = true;
    screen->panelSlideDirection = 0;
    screen->panelOffset = 0;
    // Opening moves 20 for every 1000 units, so 5000 gives 100, and the background moves left by
    // the same amount. The next 6000 would bring it to -220 and is held at -200, which ends the
    // slide.
    screen->OnUpdate(5000);  // 100 of 200
    EXPECT_FLOAT_EQ(screen->panelOffset, -100.0f);
    EXPECT_EQ(screen->background->GetPos().x, -100);
    screen->OnUpdate(6000);
    EXPECT_FLOAT_EQ(screen->panelOffset, -200.0f);
    EXPECT_FALSE(screen->panelSlideActive);
    screen->panelSlideActive = true;
    screen->panelSlideDirection = 1;
    // Closing moves 100 for every 1000 units, so two such updates cover the full 200 and end
    // exactly at 0.
    screen->OnUpdate(1000);  // closing runs five times as fast
    EXPECT_FLOAT_EQ(screen->panelOffset, -100.0f);
    screen->OnUpdate(1000);
    EXPECT_FLOAT_EQ(screen->panelOffset, 0.0f);
    EXPECT_FALSE(screen->panelSlideActive);
    EXPECT_EQ(screen->background->GetPos().x, 0);
}

// The scene ends after the answer: its end code goes to the game at once.
TEST_F(SceneScreen, AnAnswerThatEndsTheSceneEndsTheGameWithItsCode) {
    Open(1205);
    ASSERT_EQ(screen->responseButtons.size(), 1u);
    // Unlike scene 1204, no Done button is tapped here. The answer runs the fight branch, the
    // scene ends there, and the same single entry must be recorded.
    screen->doResponse(screen->responseButtons[0]);
    Frames(6);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"106:-1:0"}));
}

// A prompt asked while the constructor ran the scene waits for the page and is shown on it.
TEST_F(SceneScreen, APromptAskedBeforeThePageIsShownByThePageBuild) {
    // The steps of Open are written out so that the prompt can be raised between the constructor
    // and the page build. newChoice has no page to draw on yet, so it keeps the kind in
    // heldChoice.
    screen = new SceneController(1201);
    // The text the scene wrote after an answer and before its next choice.
    screen->scene()->SetOutputBits(1);
    screen->scene()->AppendSceneText("The elders wait for your word.");
    screen->newChoice(10);
    EXPECT_EQ(screen->heldChoice, 10);
    view_->AddElement(screen);
    screen->viewWillAppear(false);
    screen->viewDidLoad();
    EXPECT_EQ(screen->heldChoice, -1);
    EXPECT_NE(WithCaption(screen->pageHolder, "The elders wait for your word."), nullptr);
    ASSERT_NE(screen->primaryProceedButton, nullptr);
    EXPECT_TRUE(screen->primaryProceedButton->IsEnabled());
    EXPECT_EQ(screen->proceedEventName, "continueSceneWithReturnValue") << "back after the button";
    // Scene 1201 has ended and would otherwise get a Done button. Two buttons would let the player
    // leave without answering the prompt.
    EXPECT_EQ(WithCaption(screen->pageHolder, "Done"), nullptr) << "the prompt's Proceed is the page's one button";
}

// Large layouts keep the text; small ones fade it out for the statistics when the picture
// leaves room, and the info panel takes its place.
TEST_F(SceneScreen, TheTextToggleAndTheInfoPanelOfSmallLayouts) {
    Open(1200);
    if (screen->largeLayout) {
        screen->toggleText();
        EXPECT_FALSE(screen->textFadeActive) << "large layouts keep the text";
        return;
    }
    // Minimum, maximum and size are all set to the same value, so layout cannot stretch the
    // picture and take away the room the statistics need.
    screen->background->SetSizeMin({480, 270});
    screen->background->SetSizeMax({480, 270});
    screen->background->SetSize({480, 270}, false);
    screen->textHolder->SetVisible(true);
    screen->toggleText();
    EXPECT_TRUE(screen->textFadeActive);
    EXPECT_EQ(screen->textFadeDirection, 0);
    EXPECT_TRUE(screen->statsFadeActive);
    EXPECT_EQ(screen->statsFadeDirection, 1);
    EXPECT_TRUE(screen->statsHolder->IsVisible());
    // One update of 1000 units completes the fade, so the text is hidden before the info panel is
    // opened.
    screen->OnUpdate(1000);
    EXPECT_FALSE(screen->textHolder->IsVisible());
    // The panel opens with the text hidden; closing it brings the text back later.
    screen->toggleInfoPanel();
    ASSERT_NE(screen->infoPanel, nullptr);
    EXPECT_TRUE(screen->infoPanelOpen);
    // The panel is placed at the design width, just past the right edge, and comes into view as
    // the slide moves the page left.
    EXPECT_EQ(screen->infoPanel->GetPos().x, getDesignSize().first);
    screen->toggleInfoPanel();
    // The open flag drops at once, while the slide back, direction 1, still has to run through
    // later updates.
    EXPECT_FALSE(screen->infoPanelOpen);
    EXPECT_EQ(screen->panelSlideDirection, 1);
}

TEST_F(SceneScreen, TheAdviceButtonOpensTheAdvisorOnSeatOneAndClosesTheInfoPanel) {
    Open(1200);
    if (screen->largeLayout) GTEST_SKIP() << "the advice button is the small layouts'";
    // The info panel is opened first so that the advice button has something to close. The two
    // must not be open together.
    screen->toggleInfoPanel();
    ASSERT_TRUE(screen->infoPanelOpen);
    screen->tappedAdvice(nullptr);
    EXPECT_FALSE(screen->infoPanelOpen);
    ASSERT_NE(screen->advisorPanel, nullptr);
    // The advice view knows its owner as an Advisable, so the screen is converted to that base
    // before the pointers are compared.
    EXPECT_EQ(screen->advisorPanel->owner, static_cast<Advisable*>(screen));
    EXPECT_EQ(screen->advisorPanel->shownAdvisor, 1);
    EXPECT_TRUE(screen->scrollerGrowth);
    EXPECT_FALSE(screen->adviceButton->IsVisible()) << "hidden while the panel shows";
    // A response closes the panel first.
    screen->setAdviceHidden(true);
    EXPECT_TRUE(screen->adviceButton->IsVisible());
    // The advice view outlives the page, so leaving must clear both links. An owner left set would
    // point at a deleted screen.
    screen->viewWillDisappear(false);
    EXPECT_EQ(screen->advisorPanel, nullptr);
    EXPECT_EQ(theAdviceView->owner, nullptr);
}

}  // namespace
}  // namespace screens_test
