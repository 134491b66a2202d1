// The intro and recap pages over the sample data: the answer effects per page, the stored
// answers of a run and the recap's history lines, notes and answer buttons, the clan name's
// filters and plural, and what Play, Restart and skip queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "game/clan/newgame/new_game.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/intro/intro_controller.h"
#include "game/screens/menu/menu_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/localize.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/title_screen_fixture.h"

namespace zu::test {
namespace {

// Tests the intro pages, whose answers shape the new clan, and the recap page that names it and
// starts the game. applyIntroAnswer changes the clan or a script variable and stores the answer in
// introSetupAnswers, from which the recap builds its history. Handlers queue the next step on the
// root controller: most cases read that queue, while NewGameFlow runs it from the menu to the
// recap. The stored answers are global, so the fixture zeroes them before each case; otherwise one
// case's answers would show in another's recap.
class IntroScreen : public TitleScreenTest {
protected:
    void SetUp() override {
        TitleScreenTest::SetUp();
        std::fill(std::begin(introSetupAnswers), std::end(introSetupAnswers), int16_t(0));
    }
    // Gives null when the opened screen is not an intro page, so the cases assert the result
    // before using it. They free the page with deleteScreen.
    IntroController* Page(int page) { return dynamic_cast<IntroController*>(Open(kScreenIntro, page)); }
    // Buttons the page added to its label wrapper, in order, and the notes' captions.
    static std::vector<CZuUIElement*> Buttons(IntroController* s) {
        std::vector<CZuUIElement*> out;
        // The wrapper is tested in the loop's condition, so a page without one gives an empty
        // list.
        for (uint32_t i = 0; s->labelWrapper && i < s->labelWrapper->GetNumChildren(); ++i)
            if (auto* b = dynamic_cast<CUIButton*>(s->labelWrapper->GetChild(i))) out.push_back(b);
        return out;
    }
    // Whatever in the wrapper is neither the page's main text nor a button counts as a note, in
    // the order of the children.
    static std::vector<std::string> Notes(IntroController* s) {
        std::vector<std::string> out;
        for (uint32_t i = 0; s->labelWrapper && i < s->labelWrapper->GetNumChildren(); ++i) {
            CZuUIElement* e = s->labelWrapper->GetChild(i);
            if (e != s->textLabel && !dynamic_cast<CUIButton*>(e)) out.push_back(Caption(e));
        }
        return out;
    }
    // Replaces the intro data with the given page entries, so it must run before a page is opened.
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on return.
    void WriteIntro(const std::string& pages) {
        std::ofstream(base_ / "rom" / "WyMr" / "Intro.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>pages</key><array>" << pages
            << "</array></dict></plist>";
    }
};

// The rows run in order on one clan, and each reads only what its own page sets. Page 3 sets two
// things, so its row folds them into one number, the mark times 10 plus keepsThralls: 41 is a mark
// of 4 with thralls kept, and -10300 a mark of -1030 without. Page 6 counts clan types from 0, so
// answer 1 reads back as 0.
TEST_F(IntroScreen, EachPagesAnswerShapesTheClanOrAVariable) {
    struct Case {
        int page, answer;
        std::function<int()> read;
        int expected;
    } cases[] = {
        {1, 1, [] { return ThePlayerClan()->mainDeity; }, 5},
        {1, 2, [] { return ThePlayerClan()->mainDeity; }, 15},
        {1, 3, [] { return ThePlayerClan()->mainDeity; }, 6},
        {2, 4, [] { return ThePlayerClan()->SetupChoice(); }, 4},
        {3, 1, [] { return ScriptVarGetInt(wymr::kVarNewGameMark256) * 10 + ThePlayerClan()->keepsThralls; }, 41},
        {3, 2, [] { return ScriptVarGetInt(wymr::kVarNewGameMark256) * 10 + ThePlayerClan()->keepsThralls; }, -10300},
        {4, 3, [] { return ScriptVarGetInt(wymr::kVarWorstEnemiesAnswer); }, 3},
        {6, 1, [] { return ThePlayerClan()->clanType; }, 0},
        {6, 2, [] { return ThePlayerClan()->clanType; }, 1},
        {6, 3, [] { return ThePlayerClan()->startingClanType; }, 2},
        {7, 9, [] { return ThePlayerClan()->dawnAnswer; }, 9},
        {9, 2, [] { return ScriptVarGetInt(wymr::kVarStrangersAnswer); }, 2},
        {12, 3, [] { return ThePlayerClan()->landClaim; }, 3},
        {13, 3, [] { return ScriptVarGetInt(wymr::kVarDifficulty); }, 3},
        {14, 2, [] { return ScriptVarGetInt(wymr::kVarGameLength); }, 2},
    };
    for (const Case& c : cases) {
        applyIntroAnswer(c.page, c.answer);
        EXPECT_EQ(c.read(), c.expected) << "page " << c.page << " answer " << c.answer;
        EXPECT_EQ(introSetupAnswers[c.page], c.answer);
    }
    // Continue (0) changes nothing and is stored as 1.
    ScriptVarSetInt(wymr::kVarWorstEnemiesAnswer, 2);
    applyIntroAnswer(4, 0);
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarWorstEnemiesAnswer), 2);
    EXPECT_EQ(introSetupAnswers[4], 1);
}

TEST_F(IntroScreen, AnAnswerButtonQueuesTheNextPageOnce) {
    IntroController* s = Page(1);
    ASSERT_NE(s, nullptr);
    const std::vector<CZuUIElement*> buttons = Buttons(s);
    ASSERT_EQ(buttons.size(), 3u) << "the three answers of page 1";
    EXPECT_EQ(Caption(buttons[0]), "The Warrior");
    // The third button is answer 3, which gives deity 6 as in the table of answers. The queued
    // call carries 2, the page after this one.
    ASSERT_TRUE(Fire("IntroController", "OnClickButton_Answer", buttons[2]));
    EXPECT_EQ(ThePlayerClan()->mainDeity, 6);
    EXPECT_EQ(introSetupAnswers[1], 3);
    EXPECT_EQ(Queued(&RootController::showIntro), 1);
    EXPECT_EQ(QueuedArguments(&RootController::showIntro), std::make_tuple(2));
    EXPECT_FALSE(Fire("IntroController", "OnClickButton_Answer", buttons[0])) << "the handlers are gone";
    // Calling the method directly goes round the removed handler, so this tests the page's own
    // guard against a second answer.
    s->answer(buttons[0]);
    EXPECT_EQ(Queued(&RootController::showIntro), 1) << "a decided page takes no second answer";
    deleteScreen(root, s);
}

TEST_F(IntroScreen, NotesAreNoAnswersAndAPageWithoutResponsesGetsContinue) {
    // The four pages have only notes, a note among answers, no responses key, and an empty
    // responses array. A leading ~ makes a response a note and is not shown. The last two pages
    // differ: a missing key gets a Continue button, an empty array gets no button.
    WriteIntro(
        "<dict><key>image</key><string>Intro0</string><key>text</key><string>Notes only.</string>"
        "<key>responses</key><array><string>~First note</string><string>~Second note</string></array></dict>"
        "<dict><key>image</key><string>Intro1</string><key>text</key><string>Mixed.</string>"
        "<key>responses</key><array><string>~A note</string><string>Yes</string><string>No</string></array></dict>"
        "<dict><key>image</key><string>Intro2</string><key>text</key><string>Plain.</string></dict>"
        "<dict><key>image</key><string>Intro3</string><key>text</key><string>Empty.</string>"
        "<key>responses</key><array/></dict>");
    struct Case {
        int page;
        std::vector<std::string> buttons, notes;
    } cases[] = {
        {0, {}, {"First note", "Second note"}},
        {1, {"Yes", "No"}, {"A note"}},
        {2, {"Continue"}, {}},
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        IntroController* s = Page(c.page);
        ASSERT_NE(s, nullptr);
        std::vector<std::string> captions;
        int n = 0;
        for (CZuUIElement* b : Buttons(s)) {
            captions.push_back(Caption(b));
            // The tag is the answer's number. On the mixed page the note comes first, yet Yes must
            // be 1 and No 2; counting the note would shift every answer by one.
            EXPECT_EQ(tagOf(b), ++n) << "answers count from 1, notes left out";
        }
        EXPECT_EQ(captions, c.buttons) << "page " << c.page;
        EXPECT_EQ(Notes(s), c.notes) << "page " << c.page;
        deleteScreen(root, s);
    }
}

TEST_F(IntroScreen, SkipGoesToTheRecap) {
    IntroController* s = Page(0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(Fire("IntroController", "skipButton"));
    EXPECT_EQ(QueuedArguments(&RootController::showIntro), std::make_tuple(kRecapPage));
    // After a skip the button must be hidden or absent.
    EXPECT_FALSE(s->skipOrPlay && s->skipOrPlay->IsVisible());
    deleteScreen(root, s);
}

// The answers are applied without opening their pages, since the recap reads the stored array and
// not the pages themselves. With nothing stored it shows the heading alone, and the name field
// offers the first name of the world's table.
TEST_F(IntroScreen, TheRecapShowsTheHistoryOfTheRunsStoredAnswers) {
    // The first game of a run: nothing answered yet.
    IntroController* first = Page(kRecapPage);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Caption(first->textLabel), "Your clan history:");
    EXPECT_EQ(Caption(first->nameField), World().clanNames.front().singular);
    deleteScreen(root, first);
    // A second game keeps the earlier answers; pages without lines add none.
    for (auto [page, a] : {std::pair{1, 2}, {5, 1}, {6, 1}, {12, 3}}) applyIntroAnswer(page, a);
    IntroController* second = Page(kRecapPage);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Caption(second->textLabel),
              "Your clan history:\nOur ancestors followed the Thunder King in the Gods War.\n"
              "We took the elves' treaty, and the warriors grumbled.\nWe settled near the forest of our new valley.");
    // Opening the recap sets the difficulty itself, before a box is touched, and the hard and long
    // boxes start unticked to match.
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarDifficulty), 1) << "the recap starts at the easy wealth";
    EXPECT_FALSE(second->hardBox->GetChecked());
    EXPECT_FALSE(second->longBox->GetChecked());
    deleteScreen(root, second);
}

TEST_F(IntroScreen, ClanNamesAreFilteredCutAndMadePlural) {
    // The chosen name keeps letters and digits only, so a name of punctuation and spaces comes out
    // empty. Up to 16 characters stay whole; the 20 letters below are cut to 13 plus three dots,
    // which is 16 again.
    EXPECT_EQ(chosenClanName("!!! ..."), "");
    EXPECT_EQ(chosenClanName("Red-Elk 7"), "RedElk7");
    EXPECT_EQ(chosenClanName("Abcdefghijklmnopqrst"), "Abcdefghijklm...");
    EXPECT_EQ(chosenClanName("Abcdefghijklmnop"), "Abcdefghijklmnop");
    // A name that already ends in i or s here serves as its own plural; Elk takes an s.
    EXPECT_EQ(pluralClanName("Orlanthi"), "Orlanthi");
    EXPECT_EQ(pluralClanName("Greydogs"), "Greydogs");
    EXPECT_EQ(pluralClanName("Elk"), "Elks");
    // Filtering while typing keeps spaces but drops tabs, digits and signs. With the flag true the
    // last letter left is made a capital: el7 first loses its 7 and then becomes eL, while a space
    // in last place leaves the letters as they are.
    EXPECT_EQ(filteredClanNameInput("a\tb#1 c", false), "ab c");
    EXPECT_EQ(filteredClanNameInput("elk", true), "elK");
    EXPECT_EQ(filteredClanNameInput("el7", true), "eL") << "digits are not typed";
    EXPECT_EQ(filteredClanNameInput("el ", true), "el ");
}

// An empty name in the table stands for the first name of the world's table, and an empty plural
// is not checked. Scene 1703 is expected only in the long game with the tutorial complete, so the
// short game and the tutorial game are its two counter-cases.
TEST_F(IntroScreen, PlayNamesTheClanSetsTheWorldUpAndQueuesTheYearEnd) {
    struct Case {
        bool tutorialComplete;
        const char* typed;
        bool shortGame;
        std::string name, plural;
        bool welcome;
    } cases[] = {
        {true, "Elk", false, "Elk", "Elks", true},
        {true, "Elk", true, "Elk", "Elks", false},
        // Only punctuation: the tutorial game keeps the first name of the table.
        {false, "...", false, "", "", false},
    };
    for (const Case& c : cases) {
        // The rounds share global state, so the game, the pending scenes and the scene's seen mark
        // are reset. Otherwise a scene left over from the first round could pass for one queued in
        // the second.
        ResetGameState();
        ClearPendingScenes();
        CIniFile::instance().setBool("tutorialComplete", c.tutorialComplete);
        CIniFile::instance().setBool(sceneSeenKey(1703), false);
        IntroController* s = Page(kRecapPage);
        ASSERT_NE(s, nullptr);
        CZuUILabel::SetCaption(s->nameField, c.typed);
        // Setting the caption stands for typing; selectClanName then takes the name over, which
        // has to happen before Play reads it.
        s->selectClanName(s->nameField, true);
        s->shortBox->SetChecked(c.shortGame);
        // Both length boxes are set, so the case does not rely on one clearing the other.
        s->longBox->SetChecked(!c.shortGame);
        ASSERT_TRUE(Fire("IntroController", "RecapButton_Play"));
        const std::string name = c.name.empty() ? World().clanNames.front().singular : c.name;
        EXPECT_EQ(ThePlayerClan()->name, name);
        if (!c.plural.empty()) {
            EXPECT_EQ(ThePlayerClan()->pluralName, c.plural);
        }
        EXPECT_TRUE(NewGameState.worldSetUp);
        EXPECT_EQ(IsScenePending(1703), c.welcome) << c.shortGame;
        EXPECT_EQ(Queued(&RootController::yearEnd), 1);
        // The queued year end is dropped before the page goes, which also lets the next round
        // count from 0.
        DropQueued();
        deleteScreen(root, s);
    }
}

TEST_F(IntroScreen, TheBoxesSetDifficultyAndLength) {
    IntroController* s = Page(kRecapPage);
    ASSERT_NE(s, nullptr);
    s->hardBox->SetChecked(true);
    // The handler is given a box that is already ticked, as after a tap; it then clears the other
    // box and sets the variable, 3 for hard and, below, 2 for long.
    s->difficultyTapped(s->hardBox, true);
    EXPECT_FALSE(s->easyBox->GetChecked());
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarDifficulty), 3);
    s->longBox->SetChecked(true);
    s->lengthTapped(s->longBox, true);
    EXPECT_FALSE(s->shortBox->GetChecked());
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarGameLength), 2);
    EXPECT_EQ(Caption(s->lengthCaption), localizeString("LongGame"));
    ASSERT_TRUE(Fire("IntroController", "RecapButton_Restart"));
    // Restart goes to the menu with the arguments -1 and 0, and puts the tutorial back to step 0.
    EXPECT_EQ(QueuedArguments(&RootController::showMenu), std::make_tuple(-1, 0));
    EXPECT_EQ(Tutorial::instance().step(), 0);
    deleteScreen(root, s);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// The root's start-up over a fresh user folder to the year end: the menu, Play, every page's
// first answer, the recap's Play.
class NewGameFlow : public IntroScreen {
protected:
    // The fade to the waiting screen and back, the new screen's first frame, the queue's turn.
    void Settle() {
        // The order matters: the update moves the fade on, the render gives the screen its frame,
        // and then the queue runs. A call run at the end of one round can start a screen change
        // that needs the next rounds to finish, hence the repeat.
        for (int i = 0; i < 3; ++i) {
            root->OnUpdate(3000);
            view_->Render();
            CDeferredCalls::instance().update();
        }
    }
};

// Each step queues a call on the root controller, and Settle() runs it, so the next screen exists
// only after Settle() returns.
TEST_F(NewGameFlow, FromTheMenuThroughTheIntroToTheYearEnd) {
    CIniFile::instance().setBool("tutorialComplete", true);
    root->viewDidLoad();
    Settle();
    auto* menu = dynamic_cast<MenuController*>(root->currentScreen);
    ASSERT_NE(menu, nullptr) << "a fresh start opens the menu";
    EXPECT_EQ(menu->mode, kMenuNewGame);
    EXPECT_EQ(root->currentKind, kScreenMenu);
    ASSERT_TRUE(Fire("MenuController", "OnClickButton_Play"));
    Settle();
    for (int page = 0; page < kRecapPage; ++page) {
        // Each answer replaces the screen, so the page is fetched from the root again and its
        // number checked; a page shown twice or passed over would stop the walk here.
        auto* intro = dynamic_cast<IntroController*>(root->currentScreen);
        ASSERT_NE(intro, nullptr) << "page " << page;
        ASSERT_EQ(intro->page, page);
        EXPECT_EQ(root->currentKind, kScreenIntro);
        std::vector<CZuUIElement*> buttons = Buttons(intro);
        // front() on an empty list is undefined, so the list is asserted first. The first button
        // is an answer, or Continue on a page without responses.
        ASSERT_FALSE(buttons.empty()) << "page " << page;
        ASSERT_TRUE(Fire("IntroController", "OnClickButton_Answer", buttons.front())) << "page " << page;
        Settle();
    }
    auto* recap = dynamic_cast<IntroController*>(root->currentScreen);
    ASSERT_NE(recap, nullptr);
    EXPECT_EQ(recap->page, kRecapPage);
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // later history lines open. The first answer on page 1 was the Warrior.
    EXPECT_EQ(Caption(recap->textLabel).rfind("Your clan history:\nOur ancestors fought beside the Warrior", 0), 0u);
    CZuUILabel::SetCaption(recap->nameField, "Ravens");
    recap->selectClanName(recap->nameField, true);
    ASSERT_TRUE(Fire("IntroController", "RecapButton_Play"));
    EXPECT_EQ(ThePlayerClan()->name, "Ravens");
    // The name already ends in s, so the plural is the same word.
    EXPECT_EQ(ThePlayerClan()->pluralName, "Ravens");
    EXPECT_TRUE(NewGameState.worldSetUp);
    // No Settle() follows Play, so the year end stays queued and is counted without being run.
    EXPECT_EQ(Queued(&RootController::yearEnd), 1);
}

}  // namespace
}  // namespace zu::test
