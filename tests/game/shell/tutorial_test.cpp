// The tutorial over the root controller with a small step list: which step each screen,
// scene and intro page shows and which notification then moves it on, the achievement's
// share per step, the observer removed a frame later by identity, and the hint box's
// corners, folding and drawing requests.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/ui_button.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "tests/game/shell/root_fixture.h"

namespace zu::test {
namespace {

// What the tutorial reported to the achievement: its index and the percentage, in call order.
std::vector<std::pair<int, int>> reports;
void Record(int index, int percent) { reports.emplace_back(index, percent); }

// The list holds steps 0 to 70, so step 200 in a test below lies past its end.
constexpr int kListedSteps = 71;
// Steps without a text in the test's list.
constexpr int kMissingStep = 33;

// Builds the step list as a property list. Steps divisible by three carry the corner "BL", so step
// 3 sits bottom left, while step 4 names no corner and falls back to the top right.
std::string StepList() {
    std::string xml = "<plist><array>";
    for (int n = 0; n < kListedSteps; ++n) {
        xml += "<dict>";
        // The entry itself is still written without its text, because steps are found by position
        // and a left-out entry would shift the later ones.
        if (n != kMissingStep) xml += "<key>text</key><string>step " + std::to_string(n) + "</string>";
        if (n % 3 == 0) xml += "<key>corner</key><string>BL</string>";
        xml += "</dict>";
    }
    return xml + "</array></plist>";
}

class TutorialTest : public Root {
protected:
    void SetUp() override {
        Root::SetUp();
        // The boxes' properties need the UI library's defines; the root is made again over it.
        delete root;
        ZuUIInit();
        root = new RootController(false);
        // Both layouts get the same list, so the expected texts hold whichever of the two files is
        // read.
        Put(base_ / "rom" / "WyMr" / "tutorial.plist", StepList());
        Put(base_ / "rom" / "WyMr" / "tutorial_ipad.plist", StepList());
        Tutorial::release();
        Reset(0);
        reports.clear();
        // Set after Reset and the clearing of reports, so nothing from the preparation is
        // recorded.
        SetAchievementReporter(&Record);
        ScriptVars[wymr::kVarTutorial] = CScriptValue(1);
        // A date is the year times 11 plus a part below 11. 1331 * 11 = 14641 fits the 16-bit
        // date, and adding 3 in the rule test stays within the same year.
        ScriptGameDate = int16_t(1331 * 11);
    }
    void TearDown() override {
        // The tutorial goes while the root still exists, since its box may be a child of the root.
        Tutorial::release();
        SetAchievementReporter(nullptr);
        CIniFile::instance().setBool("tutorialComplete", false);
        CIniFile::instance().setBool("reviewRequested", false);
        ScriptVars[wymr::kVarTutorial] = CScriptValue(0);
        // A test may have deleted the root already and set it to null, and deleting null does
        // nothing. Clearing the pointer keeps it from dangling when the base class tears down.
        delete root;
        root = nullptr;
        while (ZuUIInitCount() > 0) ZuUITerminate();
        Root::TearDown();
    }
    // A fresh tutorial at step s, with nothing left queued from before.
    void Reset(int step) {
        Tutorial::release();
        // The old tutorial may have left deferred calls such as an observer's removal. Several
        // rounds are run, because a call that runs may queue another.
        for (int i = 0; i < 8; ++i) CDeferredCalls::instance().update();
        CIniFile::instance().setBool("tutorialComplete", false);
        // Stored after the release and before the next T(), so the newly made tutorial starts from
        // this step.
        CIniFile::instance().setInt("tutorialIndex", step);
    }
    static Tutorial& T() { return Tutorial::instance(); }
    // The text of the current box, or "-" when there is none.
    static std::string Shown() { return T().box() ? T().box()->text() : "-"; }
    // One update of the deferred calls stands for one frame.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) CDeferredCalls::instance().update();
    }
};

// The step is stored before the screen of this kind is shown in this year. The later fields tell
// the box, the step reached, and, for steps that wait, the notification and the step it leads to.
struct RuleCase {
    int kind, step, year;
    const char* shown;    // the box's text, "-" none
    int stepAfter;
    const char* waitFor;  // the notification that moves on, or null
    int next;
};

TEST_F(TutorialTest, ScreenRulesFirstMatchWins) {
    // These copies own the characters that the table's c_str pointers refer to, so they have to
    // outlive the table.
    const std::string advice = notifAdviceShow, next = notifTutorialNext;
    // The outcome depends on screen, step and year together. Screen 6 shows step 26 at step 28 but
    // step 40 at step 29. Screen 13 at step 16 shows 17 and waits for the notification that leads
    // to 18; at step 17 it shows 17 without waiting. Screen 105 at step 44 moves on to 45 with no
    // box at all.
    const RuleCase cases[] = {
        {102, 5, 1329, "step 10", 10, nullptr, 0},
        {102, 44, 1329, "step 10", 10, nullptr, 0},
        {11, 30, 1329, "step 11", 11, advice.c_str(), 12},
        {5, 3, 1330, "step 13", 13, nullptr, 0},
        {13, 3, 1329, "step 3", 3, nullptr, 0},
        {2, 3, 1330, "step 14", 14, next.c_str(), 15},
        {13, 16, 1330, "step 17", 17, next.c_str(), 18},
        {13, 17, 1330, "step 17", 17, nullptr, 0},
        {2, 24, 1331, "step 25", 25, nullptr, 0},
        {6, 25, 1331, "step 26", 26, next.c_str(), 27},
        {6, 28, 1331, "step 26", 26, next.c_str(), 27},
        {6, 29, 1331, "step 40", 40, nullptr, 0},
        {5, 20, 1331, "step 13", 13, nullptr, 0},
        {5, 21, 1331, "step 21", 21, nullptr, 0},
        {2, 20, 1331, "step 14", 14, next.c_str(), 15},
        {4, 29, 1331, "step 41", 41, nullptr, 0},
        {4, 40, 1331, "step 41", 41, nullptr, 0},
        {6, 39, 1331, "step 40", 40, nullptr, 0},
        {24, 27, 1331, "step 28", 28, nullptr, 0},
        {4, 35, 1331, "step 41", 41, nullptr, 0},
        {9, 35, 1331, "step 40", 40, nullptr, 0},
        {18, 41, 1331, "step 42", 42, nullptr, 0},
        {4, 42, 1331, "step 43", 43, nullptr, 0},
        {8, 43, 1331, "step 44", 44, nullptr, 0},
        {105, 44, 1331, "-", 45, nullptr, 0},
        {3, 44, 1331, "step 43", 43, nullptr, 0},
        {8, 45, 1331, "step 46", 46, nullptr, 0},
        {7, 46, 1331, "step 47", 47, next.c_str(), 48},
        {3, 50, 1331, "step 51", 51, nullptr, 0},
        {3, 51, 1331, "step 52", 52, next.c_str(), 69},
        {3, 52, 1331, "step 51", 51, nullptr, 0},
        {6, 52, 1331, "step 52", 52, nullptr, 0},
        {6, 69, 1331, "step 52", 52, next.c_str(), 69},
        {23, 69, 1331, "step 53", 53, nullptr, 0},
        {3, 69, 1331, "step 69", 69, nullptr, 0},
        {3, 53, 1331, "step 54", 54, nullptr, 0},
        {3, 54, 1331, "step 55", 55, nullptr, 0},
        {3, 57, 1331, "step 58", 58, nullptr, 0},
        {3, 58, 1331, "step 59", 59, nullptr, 0},
        {3, 59, 1331, "step 58", 58, nullptr, 0},
        {3, 60, 1331, "step 61", 61, nullptr, 0},
        {5, 61, 1331, "step 62", 62, nullptr, 0},
        {28, 62, 1331, "step 63", 63, nullptr, 0},
        {3, 63, 1331, "step 64", 64, nullptr, 0},
        {102, 64, 1330, "step 67", 67, nullptr, 0},
        {11, 64, 1330, "step 68", 68, nullptr, 0},
        {11, 64, 1334, "-", 64, nullptr, 0},
        {3, 64, 1331, "step 64", 64, nullptr, 0},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " step " + std::to_string(c.step) + " year " +
                     std::to_string(c.year));
        Reset(c.step);
        // For 1329 this gives 14622, a date inside that year and not on its first unit.
        ScriptGameDate = int16_t(c.year * 11 + 3);
        T().onScreenShown(c.kind);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(T().step(), c.stepAfter);
        // An observer must exist exactly when the row names a notification; one left waiting would
        // move the tutorial on at the wrong moment.
        EXPECT_EQ(T().observer() != nullptr, c.waitFor != nullptr);
        if (!c.waitFor) continue;
        // The step changes within the post itself, so no frame has to pass before the check.
        CNotificationCenter::instance().postNotification(c.waitFor);
        EXPECT_EQ(T().step(), c.next) << "after " << c.waitFor;
    }
}

// The same screen, step and year show nothing in the rule table. The stored request alone brings
// the box back.
TEST_F(TutorialTest, AReviewRequestShowsTheStepAgainInYear1334) {
    CIniFile::instance().setBool("reviewRequested", true);
    Reset(64);
    ScriptGameDate = int16_t(1334 * 11);
    T().onScreenShown(11);
    EXPECT_EQ(Shown(), "step 64");
}

TEST_F(TutorialTest, TheTutorialRaisesThePlayersMagicToOne) {
    ResetGameState();
    CClan* player = PlayerClan();
    ASSERT_TRUE(player);
    const struct {
        int kind, step, scene;
        bool tutorial;
        int magicAfter;
    } cases[] = {{7, 46, 0, true, 1}, {7, 46, 0, false, 0}, {7, 45, 0, true, 0}, {0, 3, 77, true, 1}};
    for (const auto& c : cases) {
        // Magic starts from 0 in each round, so a 1 can come from nothing but the call under test.
        player->magic = 0;
        Reset(c.step);
        // Set after Reset, which leaves the script variable alone. With it off, screen 7 at step
        // 46 leaves magic at 0.
        ScriptVars[wymr::kVarTutorial] = CScriptValue(c.tutorial ? 1 : 0);
        // A scene number other than 0 selects the scene route; the other rows go through the
        // screen route.
        if (c.scene) T().onSceneShown(c.scene);
        else T().onScreenShown(c.kind);
        EXPECT_EQ(player->magic, c.magicAfter) << c.kind << " " << c.step << " " << c.scene;
    }
    // The rule raises magic from 0 and is no plain assignment: the last case just used scene 77 to
    // set 1, and the same scene now leaves 5 as it is.
    player->magic = 5;
    T().onSceneShown(77);
    EXPECT_EQ(player->magic, 5) << "magic above 0 stays";
    ResetClans();
}

// As RuleCase, but with a scene in place of the screen and year. The step right after showing is
// not compared here, the box's text tells it.
struct SceneCase {
    int scene, step;
    bool tutorial;  // script variable 257
    const char* shown;
    const char* waitFor;
    int next;
};

TEST_F(TutorialTest, SceneRulesWhileTheTutorialRuns) {
    const std::string advice = notifAdviceShow, next = notifTutorialNext;
    // For most scenes the table uses step 3, but scene 948 looks at the step: from 37 or 38 it
    // shows 39, from 10 it shows 29. The step after 29 depends on the layout, 31 on the large one
    // and 30 otherwise. Scene 487 shows nothing while the tutorial variable is off, and scene 999
    // has no rule.
    const SceneCase cases[] = {
        {487, 3, true, "step 22", advice.c_str(), 23}, {487, 3, false, "-", nullptr, 0},
        {76, 3, true, "step 24", nullptr, 0},          {948, 38, true, "step 39", nullptr, 0},
        {948, 37, true, "step 39", nullptr, 0},        {948, 10, true, "step 29", next.c_str(), isLargeLayout() ? 31 : 30},
        {77, 3, true, "step 34", next.c_str(), 35},    {80, 3, true, "step 37", nullptr, 0},
        {-4, 3, true, "step 49", nullptr, 0},          {35, 3, true, "step 50", nullptr, 0},
        {1015, 3, true, "step 55", nullptr, 0},        {1141, 3, true, "step 56", nullptr, 0},
        {54, 3, true, "step 57", nullptr, 0},          {1162, 3, true, "step 60", nullptr, 0},
        {1131, 3, true, "step 65", next.c_str(), 66},  {999, 3, true, "-", nullptr, 0},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + " step " + std::to_string(c.step));
        Reset(c.step);
        ScriptVars[wymr::kVarTutorial] = CScriptValue(c.tutorial ? 1 : 0);
        T().onSceneShown(c.scene);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(T().observer() != nullptr, c.waitFor != nullptr);
        if (!c.waitFor) continue;
        CNotificationCenter::instance().postNotification(c.waitFor);
        EXPECT_EQ(T().step(), c.next) << "after " << c.waitFor;
    }
}

// The box shows one step while stepAfter is already the following one. The complete flag is the
// stored setting that silences the tutorial.
struct IntroCase {
    int page, step;
    bool complete;
    const char* shown;
    int stepAfter;
};

TEST_F(TutorialTest, IntroPagesShowTheStepAndMoveOn) {
    // Page 1 at step 3 shows "step 3" and moves on to 4. Page 5 shows nothing and leaves the step
    // alone, and page 13 goes to step 9 whatever came before, so 10 is next.
    const IntroCase cases[] = {
        {1, 3, false, "step 3", 4},  {4, 3, false, "step 3", 4},  {5, 3, false, "-", 3},
        {6, 3, false, "step 3", 4},  {12, 3, false, "step 3", 4}, {13, 3, false, "step 9", 10},
        {1, 3, true, "-", 3},        {6, 3, true, "-", 3},
    };
    for (const IntroCase& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        Reset(c.step);
        // Set after Reset, because Reset turns the flag off.
        CIniFile::instance().setBool("tutorialComplete", c.complete);
        T().onIntroPage(c.page);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(T().step(), c.stepAfter);
        // The stored index has to follow the step, since a new tutorial starts from what is
        // stored.
        EXPECT_EQ(CIniFile::instance().getInt("tutorialIndex"), c.stepAfter);
    }
}

TEST_F(TutorialTest, StepsReportTheirShareUpTo68) {
    // The share is step * 100 / 68 rounded down: 34 gives 50, 67 gives 98 (98.5 before rounding)
    // and 68 gives 100. Step 68 also completes the tutorial, and step 69 reports nothing.
    const struct {
        int step;
        std::vector<std::pair<int, int>> heard;
        bool complete;
    } cases[] = {{0, {{18, 0}}, false},
                 {34, {{18, 50}}, false},
                 {67, {{18, 98}}, false},
                 {68, {{18, 100}}, true},
                 {69, {}, false}};
    for (const auto& c : cases) {
        // Reset clears the completion that step 68 stores; without it, step 69 would show no box.
        Reset(0);
        reports.clear();
        T().showStep(c.step);
        EXPECT_EQ(reports, c.heard) << c.step;
        EXPECT_EQ(CIniFile::instance().getBool("tutorialComplete"), c.complete) << c.step;
        EXPECT_EQ(Shown(), "step " + std::to_string(c.step));
    }
    // Once complete, a step shows nothing and reports nothing.
    reports.clear();
    // The flag is changed under a living tutorial whose box for step 69 is still up. The next
    // showStep has to notice it and leave no box.
    CIniFile::instance().setBool("tutorialComplete", true);
    T().showStep(12);
    EXPECT_EQ(Shown(), "-");
    EXPECT_TRUE(reports.empty());
}

TEST_F(TutorialTest, TheBoxJoinsTheRootAndGoesWithTheNextStep) {
    T().showStep(4);
    TutorialBox* first = T().box();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetParent(), root);
    // The first box is replaced here, so its pointer is not used from this line on.
    T().showStep(5);
    ASSERT_TRUE(T().box());
    EXPECT_EQ(T().box()->GetParent(), root);
    // The new box is again the last child of the root, behind whatever the root already held in
    // its list.
    EXPECT_EQ(root->GetChild(root->GetNumChildren() - 1), T().box());
    T().setBoxVisible(false);
    EXPECT_FALSE(T().box()->IsVisible());
    T().setBoxVisible(true);
    EXPECT_TRUE(T().box()->IsVisible());
    T().hideBox();
    EXPECT_EQ(T().box(), nullptr);
    EXPECT_EQ(Shown(), "-");
}

// A folding or unfolding box takes every click on its way: the root takes no input until the
// box holds still.
TEST_F(TutorialTest, TheRootTakesNoInputWhileTheBoxFolds) {
    T().showStep(4);
    ASSERT_TRUE(T().box());
    // One update with the box at rest sets the starting point: the root takes input while a still
    // box is present.
    root->OnUpdate(16);
    EXPECT_TRUE(root->takesInput());
    CZuUIEventClick press(0, true, {5, 5});
    T().box()->HandleClick(&press);
    ASSERT_NE(T().box()->animating(), TutorialBox::kStill);
    EXPECT_FALSE(root->takesInput());
    // Steps of 320 time units carry the folding to its end. The limit of 1000 rounds keeps a box
    // that does not settle from hanging the test.
    for (int frame = 0; frame < 1000 && T().box()->animating() != TutorialBox::kStill; ++frame)
        T().box()->OnUpdate(20 * 16);
    EXPECT_EQ(T().box()->animating(), TutorialBox::kStill);
    EXPECT_TRUE(root->takesInput());
    T().hideBox();
}

TEST_F(TutorialTest, ABoxDeletedWithItsElementTreeIsForgotten) {
    T().showStep(4);
    ASSERT_TRUE(T().box());
    delete root;  // the view's element tree goes, the box with it
    // The pointer is cleared so that TearDown does not delete the root again.
    root = nullptr;
    // The tutorial did not delete this box itself, so its own pointer has to be cleared as the box
    // dies; otherwise it would lead to freed memory.
    EXPECT_EQ(T().box(), nullptr);
    T().showStep(5);
    EXPECT_EQ(Shown(), "step 5") << "a step without a root still has its box";
    T().hideBox();
}

TEST_F(TutorialTest, TheRootsSwitchesTakeTheBoxAway) {
    const struct {
        // A name for the failure message and a lambda without captures, which converts to a plain
        // function pointer.
        const char* name;
        void (*run)(RootController*);
    } switches[] = {
        {"main screen", [](RootController* r) { r->showMainScreen(1, 0); }},
        {"dialog", [](RootController* r) { r->showDialog(12); }},
        {"Sacred Time", [](RootController* r) { r->showSacredTime(); }},
        {"year end", [](RootController* r) { r->yearEnd(); }},
    };
    // The four switches run one after another on the same root, with a new box shown before each.
    for (const auto& s : switches) {
        T().showStep(4);
        ASSERT_TRUE(T().box()) << s.name;
        s.run(root);
        EXPECT_EQ(T().box(), nullptr) << s.name;
        // Lets the switch's animation finish, so the next switch does not start in the middle of
        // it.
        FramesUntilStill(1000);
    }
}

TEST_F(TutorialTest, AStepWithoutTextShowsNoBox) {
    // The tutorial still moves to the step; it just has no box to show. An index past the end of
    // the list likewise gives null from createBox.
    T().showStep(kMissingStep);
    EXPECT_EQ(Shown(), "-");
    EXPECT_EQ(T().step(), kMissingStep);
    EXPECT_EQ(T().createBox(200), nullptr) << "past the list";
}

TEST_F(TutorialTest, StepsThatWaitForNextRegisterAFrameLater) {
    // Steps whose successor is simply the next number once the notification arrives: 15 leads to
    // 16, 38 to 39.
    const int waiting[] = {15, 18, 19, 20, 30, 31, 32, 35, 37, 38};
    for (int n : waiting) {
        Reset(0);
        T().showStep(n);
        // Registration is put off through the deferred calls, so there is no observer right after
        // showStep and there is one after the frames below.
        EXPECT_EQ(T().observer(), nullptr) << n;
        Frames(2);
        ASSERT_NE(T().observer(), nullptr) << n;
        CNotificationCenter::instance().postNotification(notifTutorialNext);
        EXPECT_EQ(T().step(), n + 1);
    }
    // The counterexample: the same two frames pass after step 16 and no observer appears.
    Reset(0);
    T().showStep(16);
    Frames(2);
    EXPECT_EQ(T().observer(), nullptr) << "16 does not wait";
}

TEST_F(TutorialTest, TheOldObserverGoesAFrameLaterByIdentity) {
    T().waitForNotification(20, "Old");
    // showStep forgets the observer at once, but its removal from the notification centre is
    // merely queued.
    T().showStep(5);
    EXPECT_EQ(T().observer(), nullptr);
    // Until the queued removal runs, the old observer still answers.
    T().waitForNotification(25, "New");
    // The queued removal runs now, with "New" already registered. It has to remove the observer it
    // was queued for and not the one that is current by then.
    Frames(2);
    CNotificationCenter::instance().postNotification("Old");
    EXPECT_EQ(T().step(), 5) << "the old observer is gone";
    CNotificationCenter::instance().postNotification("New");
    EXPECT_EQ(T().step(), 25) << "one registered after the removal was queued stays";
    // An observer already replaced is not removed a second time.
    T().waitForNotification(40, "A");
    // Queues the removal of A. B is registered next and C takes its place before the queue runs,
    // so by then the current observer has changed twice.
    T().showStep(6);
    T().waitForNotification(41, "B");
    T().waitForNotification(42, "C");
    Frames(3);
    CNotificationCenter::instance().postNotification("C");
    // C still answers, so no late removal has hit the newest observer.
    EXPECT_EQ(T().step(), 42);
}

TEST_F(TutorialTest, CornersPlaceTheBox) {
    const struct {
        const char* text;
        int W, H;
        CZuVec2 at;
    } cases[] = {
        {"TL", 1280, 800, {2, 2}},     {"TR", 1280, 800, {846, 2}},   {"", 1280, 800, {846, 2}},
        {"xx", 1280, 800, {846, 2}},   {"BL", 1280, 800, {2, 698}},   {"BR", 1280, 800, {846, 698}},
        {"CR", 1280, 800, {846, 349}}, {"CR", 1280, 801, {846, 350}}, {"BC", 1280, 800, {423, 698}},
        {"BC", 1281, 800, {423, 698}}, {"br", 1280, 800, {846, 2}},
    };
    for (const auto& c : cases) {
        const CZuVec2 at = tutorialCornerPosition(tutorialCornerOf(c.text), 432, 100, c.W, c.H);
        EXPECT_EQ(at, c.at) << c.text << " on " << c.W << "x" << c.H;
    }
}

// Where the box shows on the screen, through its parent's transform: left, top, right, bottom.
std::array<float, 4> OnScreen(const CZuUIElement* box) {
    // 4096 is 1.0 in the matrix's fixed-point form, so this is the identity used when the box has
    // no parent.
    CZuMat2D world{4096, 0, 0, 4096, {0, 0}};
    if (const CZuUIElement* parent = box->GetParent()) parent->GetWorldTransform(&world);
    const float s = float(world.m00) / 4096.0f;
    const float x = float(world.translation.x) + float(box->GetPos().x) * s;
    const float y = float(world.translation.y) + float(box->GetPos().y) * s;
    return {x, y, x + float(box->GetSize().x) * s, y + float(box->GetSize().y) * s};
}

TEST_F(TutorialTest, CornersAreTheScreensWhateverTheRootsScale) {
    // A 432 x 100 box on a 640 x 480 screen that shows 1024 x 768 (scale 0.625), and on a wide
    // screen whose design is shifted 80 pixels right.
    const struct {
        // W, H and offset are in screen pixels, while the expected place is in the root's design
        // units.
        TutorialCorner corner;
        int W, H;
        float scale, offset;
        CZuVec2 at;
    } cases[] = {
        {kCornerTopLeft, 640, 480, 0.625f, 0, {3, 3}},         {kCornerTopRight, 640, 480, 0.625f, 0, {589, 3}},
        {kCornerBottomRight, 640, 480, 0.625f, 0, {589, 664}}, {kCornerBottomCentre, 640, 480, 0.625f, 0, {294, 664}},
        {kCornerTopLeft, 960, 480, 0.625f, 80, {-125, 3}},     {kCornerTopRight, 960, 480, 0.625f, 80, {973, 3}},
        {kCornerTopRight, 1280, 800, 1.0f, 0, {846, 2}},       {kCornerTopRight, 1280, 800, 0.0f, 0, {846, 2}},
    };
    for (const auto& c : cases) {
        const CZuVec2 at = tutorialDesignPosition(c.corner, 432, 100, c.W, c.H, c.scale, c.offset);
        EXPECT_EQ(at, c.at) << int(c.corner) << " on " << c.W << "x" << c.H << " at " << c.scale;
        // Without a scale there is no way back to the screen, so that row ends with the place
        // itself.
        if (c.scale <= 0) continue;
        // On the screen the box keeps two pixels from the edges of its corner.
        const float left = float(at.x) * c.scale + c.offset, right = left + 432.0f * c.scale;
        if (c.corner == kCornerTopLeft) {
            // Design units are whole numbers, so the way back misses by a fraction: -125 * 0.625 +
            // 80 = 1.875. Hence the tolerance of one pixel.
            EXPECT_NEAR(left, 2.0f, 1.0f);
        } else if (c.corner == kCornerTopRight || c.corner == kCornerBottomRight) {
            EXPECT_NEAR(right, float(c.W) - 2.0f, 1.0f);
        }
    }
}

TEST_F(TutorialTest, TheBoxSizesToItsTextAndSitsInItsCorner) {
    T().showStep(3);  // "BL"
    TutorialBox* box = T().box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->cornerType(), kCornerBottomLeft);
    EXPECT_EQ(box->collapsedSize(), isLargeLayout() ? 60 : 40);
    // The width depends on the layout alone; the height is left to the text and is compared
    // through expandedSize below.
    const int width = isLargeLayout() ? 432 : 234;
    EXPECT_EQ(box->GetSize().x, width);
    EXPECT_EQ(box->GetSize(), box->expandedSize());
    const std::array<float, 4> at = OnScreen(box);
    // Checked on the screen and not in design units, so the result holds for whatever scale the
    // root has.
    EXPECT_NEAR(at[0], 2.0f, 1.0f);
    EXPECT_NEAR(at[3], float(g_zuGx->screenHeight) - 2.0f, 1.0f);
    EXPECT_TRUE(box->renderPending()) << "the frame is drawn through the queue";
}

// On a screen taller than the design the metrics leave a band below the screens: a bottom corner
// is the screens' area's, not the window's.
TEST_F(TutorialTest, ABottomCornerKeepsAboveTheBand) {
    const auto savedScreen = std::make_pair(g_zuGx->screenWidth, g_zuGx->screenHeight);
    g_zuGx->screenWidth = 1280;
    g_zuGx->screenHeight = 1024;
    // The metrics are a shared instance worked out from the screen size. They are released after
    // each size change, here and at the end, so that the next instance() sees the new size.
    ScreenMetrics::release();
    const ScreenMetrics& metrics = ScreenMetrics::instance();
    ASSERT_LT(metrics.scaledDesignHeight(), 1024) << "a band below the design";
    T().showStep(3);  // "BL"
    TutorialBox* box = T().box();
    ASSERT_TRUE(box);
    // The root was set up with the earlier metrics. Its transform has to be renewed before the box
    // is placed, or OnScreen would measure with the wrong scale and offset.
    box->GetParent()->SetTransform(ScreenMetrics::instance().rootTransform());
    box->SetPos(box->cornerPlace(kCornerBottomLeft, box->GetSize().x, box->GetSize().y), false);
    const std::array<float, 4> at = OnScreen(box);
    // The bottom edge is measured against the scaled design height, which lies above the window's
    // 1024, and the left edge against the design's horizontal offset.
    EXPECT_NEAR(at[3], float(metrics.scaledDesignHeight()) - 2.0f, 1.0f);
    EXPECT_NEAR(at[0], float(metrics.horizontalOffset()) + 2.0f, 1.0f);
    g_zuGx->screenWidth = savedScreen.first;
    g_zuGx->screenHeight = savedScreen.second;
    ScreenMetrics::release();
}

// The box's place is its step's corner whatever the screen shows there (the step list chooses a
// corner free on the screens the step shows on), folded or not.
TEST_F(TutorialTest, TheBoxKeepsItsStepsCornerOverTheScreensButtons) {
    const auto savedScreen = std::make_pair(g_zuGx->screenWidth, g_zuGx->screenHeight);
    g_zuGx->screenWidth = 1024;
    g_zuGx->screenHeight = 768;
    T().showStep(3);  // "BL"
    TutorialBox* box = T().box();
    ASSERT_TRUE(box);
    CZuUIElement* screen = box->GetParent();
    ASSERT_TRUE(screen);
    const CZuVec2 size = box->GetSize();
    // The corner is asked for with the box's present size, so the comparison does not depend on
    // how tall the text makes it.
    const CZuVec2 corner = box->cornerPlace(kCornerBottomLeft, size.x, size.y);
    EXPECT_EQ(box->GetPos(), corner);
    CZuUIButton* button;
    {
        CZuUIElementBucketScope bucket;
        button = new CZuUIButton();
    }
    // 20 units inside the box's corner, so the button and the box share the same spot.
    button->SetPos({corner.x + 20, corner.y + 20}, false);
    button->SetSize({80, 40}, false);
    screen->AddChild(button);
    // An update is where the box could move; it has to stay although a button now lies at its
    // place.
    box->Update(16);
    EXPECT_EQ(box->GetPos(), corner) << "the box stays in its corner over a button";
    // Taken out of the parent before it is deleted, so the screen keeps no pointer to it.
    screen->RemoveChild(button);
    delete button;
    g_zuGx->screenWidth = savedScreen.first;
    g_zuGx->screenHeight = savedScreen.second;
}

TEST_F(TutorialTest, FoldingAndUnfoldingIgnoreTapsWhileRunning) {
    // This step names no corner in the list, so the box folds towards the top right.
    T().showStep(4);  // top right
    TutorialBox* box = T().box();
    ASSERT_TRUE(box);
    const CZuVec2 open = box->GetPos(), openSize = box->GetSize();
    const int c = box->collapsedSize();
    // The second argument separates a press from a release; the box reacts to the press.
    CZuUIEventClick press(0, true, {0, 0}), release(0, false, {0, 0});
    box->HandleClick(&release);
    EXPECT_EQ(box->animating(), TutorialBox::kStill) << "a release does nothing";
    box->HandleClick(&press);
    EXPECT_EQ(box->animating(), TutorialBox::kFolding);
    // collapsed() changes as the folding starts, not when it ends, so animating() is what tells
    // whether the box is at rest.
    EXPECT_TRUE(box->collapsed());
    // If this second press counted, it would turn the folding round and collapsed() would be false
    // again.
    box->HandleClick(&press);
    EXPECT_TRUE(box->collapsed()) << "a tap while folding is ignored";
    // The folding is still running after 1500 time units and has ended after 3016 in three
    // updates.
    box->OnUpdate(1500);
    EXPECT_EQ(box->animating(), TutorialBox::kFolding);
    box->OnUpdate(1500);
    box->OnUpdate(16);
    EXPECT_EQ(box->animating(), TutorialBox::kStill);
    EXPECT_EQ(box->GetSize(), (CZuVec2{c, c}));
    const std::array<float, 4> folded = OnScreen(box);
    // A folded box keeps its step's corner: its top and right edges stay two pixels from the
    // screen's.
    EXPECT_NEAR(folded[1], 2.0f, 1.0f);
    EXPECT_NEAR(folded[2], float(g_zuGx->screenWidth) - 2.0f, 1.0f);
    CZuPropertyString caption;
    ASSERT_TRUE(box->Properties().GetProperty("caption", &caption, true, false));
    // Folded, the box shows a centred question mark with a small margin in place of the step's
    // text.
    EXPECT_STREQ(caption.Text(), "?");
    ZuUIAlignmentH align = kZuUIAlignLeft;
    ASSERT_TRUE(box->Properties().GetProperty("alignH", &align, true, false));
    EXPECT_EQ(align, kZuUIAlignCentre);
    CZuSVec2 margin{};
    ASSERT_TRUE(box->Properties().GetProperty("margin", &margin, true, false));
    EXPECT_EQ(margin, (CZuSVec2{2, 2}));
    box->HandleClick(&press);
    EXPECT_EQ(box->animating(), TutorialBox::kUnfolding);
    EXPECT_FALSE(box->collapsed());
    // Four long updates outlast the unfolding; the box then has to be back at exactly the place
    // and size it had before.
    for (int i = 0; i < 4; ++i) box->OnUpdate(1000);
    EXPECT_EQ(box->animating(), TutorialBox::kStill);
    EXPECT_EQ(box->GetPos(), open);
    EXPECT_EQ(box->GetSize(), openSize);
    ASSERT_TRUE(box->Properties().GetProperty("caption", &caption, true, false));
    EXPECT_EQ(std::string(caption.Text()), "step 4");
    ASSERT_TRUE(box->Properties().GetProperty("alignH", &align, true, false));
    EXPECT_EQ(align, kZuUIAlignLeft);
    ASSERT_TRUE(box->Properties().GetProperty("margin", &margin, true, false));
    EXPECT_EQ(margin, (CZuSVec2{12, 12})) << "an unfolded box keeps the margin of its unfolding";
}

TEST_F(TutorialTest, ABoxDyingOrResumedRedoesItsRequests) {
    // The render queue is shared, so the test compares against the count found at the start and
    // not against fixed numbers.
    const size_t before = CRenderToTexture::instance().size();
    T().showStep(4);
    EXPECT_EQ(CRenderToTexture::instance().size(), before + 1);
    // Asking again while a request is waiting must not add a second one, or the count would grow
    // with each resume.
    T().box()->renderToTexture();
    EXPECT_EQ(CRenderToTexture::instance().size(), before + 1) << "the pending request is replaced";
    EXPECT_EQ(TutorialBox::frameSurface(), nullptr);
    T().hideBox();
    // A request that outlived its box would later draw through a dead pointer, so the count has to
    // fall back to where it began.
    EXPECT_EQ(CRenderToTexture::instance().size(), before) << "deleting the box cancels its requests";
}

}  // namespace
}  // namespace zu::test
