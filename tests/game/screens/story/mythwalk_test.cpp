// The Mythwalk screen over assembled scenes: the page from the scene, the picture with its
// lore fallback, the hint, the last page's "Done", the text-only page and the text toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/clan/world/world_content.h"
#include "game/screens/story/mythwalk_controller.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/text/localize.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "game/shell/widgets/ui_button.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {
namespace {

// The tests rely on these scene numbers and labels. In 1500, response 1 jumps to left and response
// 2 to right, and of the two branches just the right one sets the choice parameter to -1, so a
// test that wants the walk to end there takes the second answer. 1502 writes its outcome text
// before it asks for a person, and 1506 stops at a choice without offering a response.
const char* const kWalkScenes = R"(
.scene 1500
    picture "crossing"
    text "The path climbs into the mist. Two ways lead on."
    response 1 @left "Take the left path"
    response 2 @right "Take the right path"
    end
left: text "You walk in circles." end
right: text "The mist parts." choice_parameter #-1 end
.scene 1501
    picture "nowhere"
    text "The walk is over."
    choice_parameter #-1
    end
.scene 1503
    $51 = ask_treasure "Which treasure do you carry?"
    end
.scene 1502
    text "The god speaks."
    response 1 @answer "Listen"
    end
answer: text "A voice answers." $51 = ask_person ( "Who answers?" $62 ) end
.scene 1504
    short_text "WalkMusic"
    text "Drums sound from the hill."
    choice_parameter #-1
    end
.scene 1505
    $51 = ask_deity ( "Whose path do you walk?" #1 )
    end
.scene 1506
    text "The drums fall silent."
    ask_kind18
    end
)";

// Names handed to WalkAudioPlay, in call order. The play hook is a plain function that gets a name
// and a number, so the record has to be global. It outlives a test and is cleared before each page
// whose music is checked.
std::vector<std::string> g_played;
int WalkAudioPlay(const char* name, int32_t) {
    g_played.push_back(name);
    return 0;
}
// Stop, register and unregister do nothing; they take the place of the calls around the recorded
// play, and the two registration hooks report 0 as the play hook does.
void WalkAudioStop() {}
int WalkAudioRegister(int32_t, const void*, void*) { return 0; }
int WalkAudioUnRegister(int32_t, const void*) { return 0; }

class Mythwalk : public ScreenTest {
protected:
    // The base fixture runs first, and the scenes and files go on top of it. The same Text.xml is
    // put under rom and ram, so a lookup in either place finds the same strings.
    void SetUp() override {
        ScreenTest::SetUp();
        LoadScenes(kWalkScenes);
        Put(base_ / "rom" / "WyMr" / "Text.xml", SourceText("data/run/WyMr/Text.xml"));
        Put(base_ / "ram" / "WyMr" / "Text.xml", SourceText("data/run/WyMr/Text.xml"));
    }
    // The page joins the view before viewDidLoad is called by hand, so it is built with its parent
    // already in place. The caller gets a raw pointer; a test that needs the page gone before it
    // goes on deletes it, and must not touch the page or its buttons after that.
    MythwalkController* Open(int scene) {
        auto* walk = new MythwalkController(scene);
        view_->AddElement(walk);
        walk->viewDidLoad();
        return walk;
    }
};

TEST_F(Mythwalk, APageShowsTheScenesTextAndResponses) {
    MythwalkController* walk = Open(1500);
    EXPECT_EQ(Caption(walk->textLabel), "The path climbs into the mist. Two ways lead on.");
    ASSERT_EQ(walk->responseButtons.size(), 2u);
    EXPECT_EQ(Caption(walk->responseButtons[0]), "Take the left path");
    EXPECT_EQ(walk->primaryProceedButton, nullptr) << "the responses are the answers";
    EXPECT_EQ(walk->hintButton, nullptr) << "no hint asked for";
    EXPECT_EQ(walk->lastPicture, walk->largeLayout ? "WyMr/textures/Lore/crossing.jpg" : "WyMr/textures/Lore/crossing.jpg")
        << "no Mythwalk picture: the lore one";
    // The same picture name now exists in the Mythwalks folder of the current layout. Its content
    // is a mere "x", because the test compares the chosen path and not an image. The page was
    // built before the file existed, so showPicture has to choose again.
    Put(base_ / "rom" / "WyMr" / "textures" / (walk->largeLayout ? "Mythwalks~ipad" : "Mythwalks") / "crossing.jpg", "x");
    walk->showPicture();
    EXPECT_EQ(walk->lastPicture, std::string("WyMr/textures/") + (walk->largeLayout ? "Mythwalks~ipad" : "Mythwalks") +
                                     "/crossing.jpg");
}

TEST_F(Mythwalk, TheHintMarksTheResponseOnce) {
    // The first variable holds the number of the hinted response, the second how many hints are
    // left. Both are set before the page opens because the page decides while it is built whether
    // to make a hint button.
    ScriptVarSetInt(MythwalkController::kHintResponseVar, 2);
    ScriptVarSetInt(MythwalkController::kHintsLeftVar, 1);
    MythwalkController* walk = Open(1500);
    ASSERT_NE(walk->hintButton, nullptr);
    EXPECT_EQ(Caption(walk->hintButton), "Hints (1)");
    Click(walk->hintButton);
    EXPECT_EQ(ScriptVarGetInt(MythwalkController::kHintsLeftVar), 0);
    EXPECT_FALSE(walk->hintButton->IsVisible());
    zu::CZuColour marked;
    // Responses are numbered from 1 and their buttons are indexed from 0, so hinted response 2 is
    // button 1.
    zu::CZuUILabel::GetTextColour(walk->responseButtons[1], &marked);
    EXPECT_EQ(marked, (zu::CZuColour{0x32, 0x4F, 0x85, 0xFF}));
    delete walk;

    MythwalkController* next = Open(1500);
    EXPECT_EQ(next->hintButton, nullptr) << "no hints left";
    delete next;
    // With three hints left, what keeps the button away is the 7, which neither of the scene's
    // responses 1 and 2 carries. The page before had the opposite case: the hinted response was
    // still 2, but the click had taken the count from 1 to 0.
    ScriptVarSetInt(MythwalkController::kHintsLeftVar, 3);
    ScriptVarSetInt(MythwalkController::kHintResponseVar, 7);
    MythwalkController* inactive = Open(1500);
    EXPECT_EQ(inactive->hintButton, nullptr) << "the hinted response is not on offer";
}

TEST_F(Mythwalk, AStrayFormatInTheHintTextIsShownAsItStands) {
    EXPECT_TRUE(formatConversionsAre("Hints (%d)", "i"));
    const struct {
        const char* text;
        std::string shown;
    } cases[] = {{"Hints (%d)", "Hints (2)"}, {"Hints 100%", "Hints 100%"}, {"%s hints", "%s hints"}, {"Hints", "Hints"}};
    // The text is used as a format when its conversions fit the one integer argument, so "Hints
    // (%d)" with 2 gives "Hints (2)". Other texts must come back unchanged: printf would read the
    // integer as a pointer for "%s hints", and the lone "%" at the end of "Hints 100%" is no
    // complete conversion.
    for (const auto& c : cases) EXPECT_EQ(formatText("HintButton", c.text, 2), c.shown) << c.text;
    EXPECT_EQ(formatText("HintButton", nullptr, 2), "") << "a missing key";
}

TEST_F(Mythwalk, TheLastPageEndsInDone) {
    MythwalkController* walk = Open(1501);
    EXPECT_TRUE(walk->responseButtons.empty());
    ASSERT_NE(walk->primaryProceedButton, nullptr);
    EXPECT_EQ(Caption(walk->primaryProceedButton), "Done");
    EXPECT_EQ(walk->proceedEventName, "tappedDone");
    EXPECT_EQ(walk->lastPicture, "WyMr/textures/Lore/nowhere.jpg");
    // The count is read before the click and compared as a difference, so losses counted earlier
    // do not matter. The end of the scene is handled in later frames, hence Frames(3) before the
    // check.
    const int losses = CIniFile::instance().getInt("losses");
    Click(walk->primaryProceedButton);
    Frames(3);
    EXPECT_EQ(CIniFile::instance().getInt("losses"), losses + 1);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"106:-1:0"}));
}

// The page covers the screen: the hint box of the screen before is put away while it shows
// and comes back when it goes.
TEST_F(Mythwalk, TheHintBoxWaitsUnderNoPage) {
    // A tutorial of one step, written under both list names so that the test holds for either
    // layout.
    for (const char* list : {"tutorial.plist", "tutorial_ipad.plist"})
        Put(base_ / "rom" / "WyMr" / list, "<plist><array><dict><key>text</key><string>A hint.</string></dict></array></plist>");
    // The tutorial is a shared instance. It is released after the lists are written and before
    // instance() is used again, so that step 0 comes from the list above and not from an earlier
    // test.
    Tutorial::release();
    CIniFile::instance().setBool("tutorialComplete", false);
    Tutorial::instance().showStep(0);
    TutorialBox* box = Tutorial::instance().box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsVisible());
    MythwalkController* walk = Open(1500);
    EXPECT_FALSE(box->IsVisible());
    view_->GetRoot()->RemoveChild(walk);
    delete walk;
    EXPECT_TRUE(box->IsVisible());
}

// The page holder ends 10 below the last control, or at the scroll view's foot: with answers
// as without.
TEST_F(Mythwalk, ThePageHolderEndsTenBelowItsLastControl) {
    for (int scene : {1500, 1501}) {
        MythwalkController* walk = Open(scene);
        ASSERT_NE(walk->pageHolder, nullptr);
        int bottom = 0;
        for (uint32_t i = 0; i < walk->pageHolder->GetNumChildren(); ++i) {
            const zu::CZuUIElement* c = walk->pageHolder->GetChild(i);
            // The lowest edge among the holder's direct children. If it is 200, the expected end
            // is 210 for scene 1500 and 200 + 3 + 30 + 10 = 243 for scene 1501. With a scroll view
            // 300 high both give 300.
            bottom = std::max(bottom, c->GetPos().y + c->GetSize().y);
        }
        // The "Done" button keeps 3 below it and 30 more.
        const int end = (scene == 1501 ? bottom + 3 + 30 : bottom) + 10;
        const int view = walk->pageScroll ? walk->pageScroll->GetSize().y : 0;
        EXPECT_EQ(walk->pageHolder->GetSizeMax().y, std::max(view, end)) << scene;
        // Minimum and maximum are the same, so the holder's height is fixed and a layout pass
        // cannot stretch or shrink it.
        EXPECT_EQ(walk->pageHolder->GetSizeMin().y, std::max(view, end)) << scene;
        delete walk;
    }
}

// Without answers, a choice still to come goes on to it ("Proceed"); only a scene with
// nothing pending ends in "Done".
TEST_F(Mythwalk, APageWithoutAnswersProceedsWhileAChoiceIsPending) {
    MythwalkController* walk = Open(1506);
    ASSERT_NE(walk->scene(), nullptr);
    // A state other than 0 means that the scene still waits for a choice, here the one asked by
    // ask_kind18. Without it the test would check the "Done" case instead.
    ASSERT_NE(walk->scene()->State(), 0u);
    ASSERT_TRUE(walk->responseButtons.empty());
    ASSERT_NE(walk->primaryProceedButton, nullptr);
    EXPECT_EQ(walk->proceedEventName, "triggerSceneImmediate");
    EXPECT_EQ(Caption(walk->primaryProceedButton), "Proceed");
    delete walk;
}

TEST_F(Mythwalk, AResponseLeadsToItsOutcome) {
    MythwalkController* walk = Open(1500);
    // Button 1 is response 2, which jumps to the right branch and so reaches the choice parameter
    // -1 that the last check depends on.
    Click(walk->responseButtons[1]);
    EXPECT_EQ(walk->responseButtons.size(), 2u) << "the answer runs after the press";
    Frames(1);
    EXPECT_EQ(Caption(walk->textLabel), "Take the right path");
    EXPECT_NE(WithCaption(walk->pageHolder, "The mist parts."), nullptr) << "the outcome is on the page";
    zu::CZuUIElement* done = WithCaption(walk->pageHolder, "Done");
    ASSERT_NE(done, nullptr) << "the outcome is followed by a Done button";
    Click(done);
    Frames(3);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"106:-1:0"}));
}

TEST_F(Mythwalk, TextOnlyPagesAndTheTextToggle) {
    ScriptVars[wymr::kVarFirstTribe].Clear();
    MythwalkController* walk = Open(1502);
    // The text written before the person choice comes first, on a page of its own.
    Click(walk->responseButtons[0]);
    Frames(1);
    EXPECT_NE(WithCaption(walk->pageHolder, "A voice answers."), nullptr);
    EXPECT_EQ(walk->leaderPicker, nullptr) << "the choice waits for the text";
    ASSERT_NE(walk->primaryProceedButton, nullptr);
    // The button is enabled although nobody has been picked, because on this page it leads on from
    // the text and does not confirm a choice.
    EXPECT_TRUE(walk->primaryProceedButton->IsEnabled());

    ASSERT_NE(walk->scroller, nullptr);
    // The starting state is read and not assumed; the test requires that one toggle flips it and a
    // second brings it back.
    const bool shown = walk->scroller->IsVisible();
    walk->toggleText(nullptr);
    EXPECT_NE(walk->scroller->IsVisible(), shown);
    EXPECT_EQ(walk->whiteImg->IsVisible(), walk->scroller->IsVisible());
    walk->toggleText(nullptr);
    EXPECT_EQ(walk->scroller->IsVisible(), shown) << "twice restores the text";
}

TEST_F(Mythwalk, ListRowsDescribeTheirTreasure) {
    MythwalkController* walk = Open(1503);
    ASSERT_NE(walk->choiceList, nullptr);
    ASSERT_FALSE(walk->scene()->choiceList.empty());
    // Two countings meet here. Rows passed to descriptionForItem start at 1, so row 1 is
    // choiceList[0]. The entry found there is a treasure number that also starts at 1, so treasure
    // 4 has its description at index 3.
    const int16_t treasure = walk->scene()->choiceList[0];
    EXPECT_EQ(walk->descriptionForItem(walk->choiceList, 1), World().treasureDescriptions[size_t(treasure - 1)]);
    EXPECT_EQ(walk->descriptionForItem(walk->choiceList, 99), "") << "past the list";
    EXPECT_EQ(walk->descriptionForItem(nullptr, 1), "") << "another list";
}

TEST_F(Mythwalk, APageStartsTheScenesMusic) {
    // The hooks and the adventureMusic setting must be in place before a page opens, since the
    // music starts while the page is built.
    patch_.Set("k7qAudioPlay", &WalkAudioPlay).Set("k7qAudioStop", &WalkAudioStop);
    patch_.Set("k7qAudioRegister", &WalkAudioRegister).Set("k7qAudioUnRegister", &WalkAudioUnRegister);
    CIniFile::instance().setValueBool(CIniFile::kGameSection, "adventureMusic", true);
    g_played.clear();
    // The scene's short_text names the track: "WalkMusic" becomes "WyMr/sound/WalkMusic.mp3". The
    // page can be deleted at once because the play call has been recorded by then.
    delete Open(1504);
    EXPECT_EQ(g_played, (std::vector<std::string>{"WyMr/sound/WalkMusic.mp3"}));
    g_played.clear();
    delete Open(1501);
    EXPECT_TRUE(g_played.empty()) << "a scene without music leaves the music as it is";
    MusicReset();
}

// Tapping a deity row shows the deity's description beside it.
TEST_F(Mythwalk, DeityRowsGetTheirDescriptionBox) {
    MythwalkController* walk = Open(1505);
    ASSERT_NE(walk->choiceList, nullptr);
    ASSERT_FALSE(walk->choiceList->rows.empty());
    const std::string description = WorldDeityDescription(ThePlayerClan()->DeityAtListRow(1));
    // An empty description would let the comparisons below pass without showing anything, so the
    // deity must have one.
    ASSERT_NE(description, "");
    EXPECT_EQ(walk->descriptionForItem(walk->choiceList, 1), description);
    PickListItm* row = walk->choiceList->rows[0];
    // A tap is a press followed by a release at the same point; the box is expected after both
    // have been handled. Row 1 of the list is rows[0].
    zu::CZuUIEventClick press(0, true, {5, 5}), release(0, false, {5, 5});
    row->HandleClick(&press);
    row->HandleClick(&release);
    ASSERT_NE(row->descriptionBox, nullptr);
    EXPECT_EQ(row->descriptionBox->text, description);
    EXPECT_EQ(row->descriptionBox->GetParent(), walk) << "the box goes beside the list, on the screen";
    delete walk;
}

// With the base controller's button anchor set, the button goes on the screen, its top centre
// on the anchor; without it, into the page.
TEST_F(Mythwalk, TheButtonAnchorPlacesTheProceedButton) {
    MythwalkController* walk = Open(1501);
    ASSERT_NE(walk->primaryProceedButton, nullptr);
    EXPECT_EQ(walk->primaryProceedButton->GetParent(), walk->pageHolder);
    // The page was built without an anchor, so it is cleared and built again from the same scene
    // once the anchor is set. Pointers to the old page's buttons must not be used after this.
    walk->clearPage();
    walk->buttonAnchor = {300, 250};
    walk->initializeFromScene();
    zu::CZuUIButton* done = walk->primaryProceedButton;
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(Caption(done), "Done");
    EXPECT_EQ(done->GetParent(), walk);
    const zu::CZuVec2 size = done->GetSize();
    EXPECT_GT(size.x, 0);
    // The anchor gives the top centre: a button 120 wide would start at x = 300 - 60 = 240, with
    // its top at y = 250. The check for a width above 0 makes sure that the centring is really
    // tested.
    EXPECT_EQ(done->GetPos(), (zu::CZuVec2{300 - size.x / 2, 250}));
    EXPECT_EQ(done->GetSizeMin(), size);
    EXPECT_EQ(done->GetSizeMax(), size);
    delete walk;
}

TEST_F(Mythwalk, DeltaAnchorByLayout) {
    MythwalkController* walk = Open(1501);
    // The layout flag is set by hand, so both results are checked whatever layout the test runs
    // under.
    walk->largeLayout = true;
    EXPECT_EQ(walk->deltaAnchor().first.x, 320);
    EXPECT_EQ(walk->deltaAnchor().second, 2);
    walk->largeLayout = false;
    EXPECT_EQ(walk->deltaAnchor().first.x, 640);
    EXPECT_EQ(walk->deltaAnchor().second, 0);
}

}  // namespace
}  // namespace screens_test
