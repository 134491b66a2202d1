/*
 * Drives the modal alert from its show call to the answer its delegate hears, with button clicks
 * and back dismissals as input. A click or a back dismissal only queues the answer; it arrives
 * when the deferred calls are updated, so the tests pump a few rounds before they read what the
 * asker recorded. The base fixture loads a small alert template and sets up a view with a root
 * controller. The back key fixture builds on it, adding the keyboard subsystem and the frame loop,
 * and swaps in a root that can take the key itself.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/ui_frame.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/media/input/keyboard.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/engine/ui/uires_group.h"

using namespace wymr;

namespace zu::test {
namespace {

// Both buttons start at throwaway spots, 1 1 and 2 2, so the positions the tests expect can only
// come from the alert's own layout. The sizes do matter: the expected coordinates follow from the
// 484 by 160 alert and the 155 by 40 buttons.
const char* const kAlertTemplate = R"(
group WyMR flags 1
element AlertView size 484 160
element title class CZuUILabel parent AlertView size 464 30 pos 10 10
element caption class CZuUILabel parent AlertView size 464 60 pos 10 45
element Button1 class CZuUIButton parent AlertView size 155 40 pos 1 1
prop OnButtonClick [ class:CMessageView.didDismissWithButtonIndex ]
element Button2 class CZuUIButton parent AlertView size 155 40 pos 2 2
prop OnButtonClick [ class:CMessageView.didDismissWithButtonIndex ]
)";

// Expects a null view because the alert has already closed by the time its delegate is told.
// Answers are appended rather than overwritten, so a second answer would show up as an extra
// entry.
struct Asker : CUIAlertViewDelegate {
    void didDismissWithButtonIndex(CMessageView* view, int index) override {
        EXPECT_EQ(view, nullptr);
        answers.push_back(index);
    }
    std::vector<int> answers;
};

class MessageView : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Calls other tests left queued run before there is an alert to act on.
        Frames(32);
        controller_ = new CZuUIController();
        view_ = new CZuUIView();
        uires::Resources res;
        const groupbin::Bytes bytes = UiresGroupBytes(kAlertTemplate, &res);
        // The group has to be on disk under the test's base folder before LoadGroup is asked for
        // it by name.
        Put(base_ / "rom" / "WyMR.group.bin", std::string(bytes.begin(), bytes.end()));
        ASSERT_NE(ZuResManager()->LoadGroup("WyMR.group", false), nullptr) << ZuResLastLoadError();
        root_ = new CUIController();
        rootController = root_;
        view_->AddElement(root_);
        view_->Reactivate();
    }
    void TearDown() override {
        // The elements go first, while the view still exists, and that covers the root controllers
        // added to it, which the fixture does not delete itself. The view and then the controller
        // follow, in the reverse of their creation.
        view_->DestroyElements();
        rootController = nullptr;
        delete view_;
        delete controller_;
        UITest::TearDown();
    }
    // Needs an alert to be showing, since the current one is dereferenced. A hidden button is
    // still found, which the one-button test relies on; a name that belongs to something other
    // than a button gives null.
    static CZuUIButton* Button(const char* name) {
        return dynamic_cast<CZuUIButton*>(CMessageView::current()->FindChild(name, true));
    }
    // A click is a press followed by a release; the pair fires the OnButtonClick handler named in
    // the template.
    static void Click(CZuUIButton* b) {
        b->SetPressed(true);
        b->SetPressed(false);
    }
    // Each round is one update of the deferred queue and does not run the frame loop, unlike
    // RunFrame in the back key tests.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) CDeferredCalls::instance().update();
    }
    CUIController* root_ = nullptr;
    CZuUIController* controller_ = nullptr;
    CZuUIView* view_ = nullptr;
};

TEST_F(MessageView, TheQuitQuestionPutsYesLeftAnsweringOne) {
    Asker asker;
    CMessageView::show("Really Quit?", "Are you really want to exit this game?", &asker, "Cancel", "Yes");
    ASSERT_NE(CMessageView::current(), nullptr);
    EXPECT_STREQ(CZuUILabel::GetCaption(Button("Button1")), "Yes");
    EXPECT_EQ(Button("Button1")->GetPos().x, 10);
    EXPECT_EQ(Button("Button1")->GetPos().y, 110);
    EXPECT_STREQ(CZuUILabel::GetCaption(Button("Button2")), "Cancel");
    // 484 - 155 - 10 = 319, so the right button keeps the same margin of 10 as the left one. The
    // row's y of 110 comes the same way from the height: 160 - 40 - 10.
    EXPECT_EQ(Button("Button2")->GetPos().x, 319);
    EXPECT_STREQ(CZuUILabel::GetCaption(CMessageView::current()->FindChild("title", true)), "Really Quit?");
    Click(Button("Button1"));
    EXPECT_TRUE(asker.answers.empty()) << "after the click's signal has returned";
    Frames(3);
    EXPECT_EQ(asker.answers, std::vector<int>{1});
    EXPECT_EQ(CMessageView::current(), nullptr);
}

TEST_F(MessageView, OneButtonIsCentredAndTheOtherHidden) {
    Asker asker;
    CMessageView::show("Error", "Unable to load game", &asker, "Quit", nullptr);
    EXPECT_FALSE(Button("Button2")->IsVisible());
    // Centred means (484 - 155) / 2 = 164.5, expected here as 164.
    EXPECT_EQ(Button("Button1")->GetPos().x, 164);
    Click(Button("Button1"));
    Frames(3);
    // The single button answers 1 although its caption was passed where the other tests pass
    // "Cancel". The index belongs to the button that was clicked, not to the caption's place in
    // the call.
    EXPECT_EQ(asker.answers, std::vector<int>{1});
}

TEST_F(MessageView, ASecondShowOnlyChangesWhoHearsTheAnswer) {
    Asker first, second;
    CMessageView::show("A", "a", &first, "Cancel", "Yes");
    CMessageView* shown = CMessageView::current();
    // This asks for one button, yet the alert already showing keeps its title and both buttons.
    // Only the delegate changes, so the click on Button2 below sends its 0 to the second asker.
    CMessageView::show("B", "b", &second, "No", nullptr);
    EXPECT_EQ(CMessageView::current(), shown);
    EXPECT_STREQ(CZuUILabel::GetCaption(shown->FindChild("title", true)), "A");
    Click(Button("Button2"));
    Frames(3);
    EXPECT_TRUE(first.answers.empty());
    EXPECT_EQ(second.answers, std::vector<int>{0});
}

// The first dismissal settles the answer as 0, the same index the "Cancel" button gives. The
// second dismissal and the click arrive before the queue runs and must add nothing. The second
// alert then checks that no leftover call is still waiting to close it.
TEST_F(MessageView, TheBackKeyAnswersZeroAndDoubleActionsAnswerOnce) {
    Asker asker, later;
    CMessageView::show("Q", "q", &asker, "Cancel", "Yes");
    CMessageView::dismissByBack();
    CMessageView::dismissByBack();
    Click(Button("Button1"));
    Frames(3);
    EXPECT_EQ(asker.answers, std::vector<int>{0});
    CMessageView::show("R", "r", &later, "Cancel", "Yes");
    Frames(3);
    EXPECT_NE(CMessageView::current(), nullptr) << "nothing left over closes the newer alert";
    EXPECT_TRUE(later.answers.empty());
    CMessageView::dismissByBack();
    Frames(3);
    EXPECT_EQ(later.answers, std::vector<int>{0});
}

// A root screen that may take the back key itself.
class BackRoot : public CUIController {
public:
    // Counts the question even when it declines, so the tests can tell a root that refused the key
    // from one that was never asked.
    bool onBackPressed() override {
        ++asked;
        return handles;
    }
    bool handles = false;
    int asked = 0;
};

class BackKey : public MessageView {
protected:
    void SetUp() override {
        MessageView::SetUp();
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemKeyboard), 0);
        back_ = new BackRoot();
        view_->AddElement(back_);
        // From here the back key is put to this root instead of the plain one from the base
        // fixture, which stays in the view as an ordinary element.
        rootController = back_;
        // The loop's state is shared by the whole process, so it is reset on both sides of a test;
        // otherwise a quit requested in one test would still be set in the next.
        TheFrameLoop() = {};
    }
    void TearDown() override {
        // Lets answers that are still queued run while the view and its elements exist.
        Frames(3);
        TheFrameLoop() = {};
        k7q::SubsystemsStop(k7q::kSubsystemKeyboard);
        MessageView::TearDown();
    }
    // The key goes down on the window's side; the frame after the one that latched it sees it.
    void Press(int32_t key) {
        k7q::KeyboardKeyEvent(key, true);
        RunFrame();
        RunFrame();
        k7q::KeyboardKeyEvent(key, false);
        // One more frame with the key up, so that the next Press starts from a released key.
        RunFrame();
    }
    BackRoot* back_ = nullptr;
};

TEST_F(BackKey, TheRootTakesItOrTheGameAsksToQuit) {
    const int32_t keys[] = {126, 1};  // "Back", "Esc"
    for (int32_t key : keys) {
        back_->handles = true;
        back_->asked = 0;
        Press(key);
        // The key was down over two frames, yet the root is asked exactly once: holding the key
        // does not repeat the question.
        EXPECT_EQ(back_->asked, 1) << key;
        EXPECT_EQ(CMessageView::current(), nullptr) << "the root took it";
        back_->handles = false;
        Press(key);
        EXPECT_EQ(back_->asked, 2) << key;
        ASSERT_NE(CMessageView::current(), nullptr) << key;
        EXPECT_STREQ(CZuUILabel::GetCaption(CMessageView::current()->FindChild("title", true)), "Really Quit?");
        // With the question showing, the key answers it with "Cancel" and asks nobody else.
        Press(key);
        Frames(3);
        EXPECT_EQ(back_->asked, 2) << key;
        EXPECT_EQ(CMessageView::current(), nullptr) << key;
        EXPECT_FALSE(TheFrameLoop().quitRequested) << key;
    }
}

TEST_F(BackKey, YesOnTheQuestionEndsTheLoop) {
    // The root declines by default, so this press brings up the quit question.
    Press(1);
    ASSERT_NE(CMessageView::current(), nullptr);
    Click(Button("Button1"));
    Frames(3);
    EXPECT_TRUE(TheFrameLoop().quitRequested);
}

// Stands in the memory of an asker that died, to tell whether the alert still calls it.
struct Successor : CUIAlertViewDelegate {
    void didDismissWithButtonIndex(CMessageView*, int) override { called = true; }
    bool called = false;
};

TEST_F(MessageView, AnAskerThatDiedIsNotAnswered) {
    // Big enough and aligned for either type, so both can live in turn at the same address.
    alignas(Asker) alignas(Successor) unsigned char storage[sizeof(Asker) > sizeof(Successor) ? sizeof(Asker)
                                                                                               : sizeof(Successor)];
    auto* asker = new (storage) Asker;
    CMessageView::show("Really Quit?", "q", asker, "Cancel", "Yes");
    // The test tells the alert nothing; the end of the asker's life has to be enough to detach it.
    // The click must then still close the alert, with nobody left to answer.
    asker->~Asker();
    auto* successor = new (storage) Successor;
    Click(Button("Button1"));
    Frames(3);
    EXPECT_EQ(CMessageView::current(), nullptr);
    EXPECT_FALSE(successor->called);
    successor->~Successor();
}

// Asks again from inside its answer, as a failed load reports itself after its question.
struct AskingAgain : CUIAlertViewDelegate {
    void didDismissWithButtonIndex(CMessageView*, int index) override {
        answers.push_back(index);
        shownWhenAnswered = CMessageView::current();
        // Asks again on the first answer only; without the size check each answer would open
        // another alert.
        if (answers.size() == 1) CMessageView::show("Error", "Unable to load game", this, "OK", nullptr);
    }
    std::vector<int> answers;
    CMessageView* shownWhenAnswered = nullptr;
};

TEST_F(MessageView, AnAlertAskedInTheAnswerShows) {
    AskingAgain asker;
    CMessageView::show("Restore?", "r", &asker, "Cancel", "Yes");
    Click(Button("Button1"));
    Frames(3);
    EXPECT_EQ(asker.shownWhenAnswered, nullptr) << "the first alert closed before it answered";
    ASSERT_NE(CMessageView::current(), nullptr);
    EXPECT_STREQ(CZuUILabel::GetCaption(CMessageView::current()->FindChild("title", true)), "Error");
    Click(Button("Button1"));
    Frames(3);
    EXPECT_EQ(asker.answers, (std::vector<int>{1, 1}));
    EXPECT_EQ(CMessageView::current(), nullptr);
}

}  // namespace
}  // namespace zu::test
