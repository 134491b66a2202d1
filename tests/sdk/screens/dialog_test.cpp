// Dialogs and message boxes from the sample layouts: the content fit on three screens, the
// scroller of a long message, the button captions, the answers after the close, the dialog
// form's adapter and the ids.
#include <algorithm>
#include <string>
#include <vector>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/screens/message_box_widget_controller.h"
#include "sdk/screens/overlay_controllers.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

using MessageBox = sg::MessageBoxWidgetController;
using MessageBoxPtr = lang::DPtr<MessageBox>;
using guilib::GUIStateFlags::GUI_STATE_USER1;
using guilib::GUIStateFlags::GUI_STATE_VISIBLE;

// Every answer as "code/value".
class Answers final : public lang::DObject {
public:
    void onAnswer(int32_t code, int32_t value) { got.push_back(std::to_string(code) + "/" + std::to_string(value)); }
    void onFirst(int32_t id) { got.push_back("first " + std::to_string(id)); }
    // Records the id before it throws, so the call can still be seen when the fault is caught on
    // the way out.
    void onSecond(int32_t id) {
        got.push_back("second " + std::to_string(id));
        if (raise) lang::throwException(lang::DIllegalStateException);
    }
    sg::MessageBoxDelegate delegate() { return sg::MessageBoxDelegate::bind<&Answers::onAnswer>(this); }
    std::vector<std::string> got;
    // Read by onSecond alone; the other two handlers ignore it.
    bool raise = false;
};

// Joins n words with single blanks, so Words(3) is "word word word", 14 characters; 0 or less
// gives an empty string.
std::string Words(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += i ? " word" : "word";
    return text;
}

class DialogTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        answers_ = new Answers;
    }
    // The reverse of SetUp: the listener goes first, while the base fixture is still up.
    void TearDown() override {
        answers_ = nullptr;
        ScreensTest::TearDown();
    }
    // Null and empty are kept apart: a null caption is passed on as a null string, while u""
    // arrives as an empty one. An empty message becomes null. The value, 7 unless given, comes
    // back as the second half of the recorded answer.
    MessageBoxPtr Open(const std::string& message, const char16_t* ok = u"QC-T-2", const char16_t* cancel = u"QC-T-3",
                const char16_t* additional = nullptr, int32_t value = 7) {
        const sg::WindowControllerPtr w = gui_->showMessageBox(
            lang::DStringPtr(u"QC-T-0"), message.empty() ? nullptr : Str(message.c_str()),
            ok ? lang::DStringPtr(ok) : nullptr, cancel ? lang::DStringPtr(cancel) : nullptr,
            additional ? lang::DStringPtr(additional) : nullptr, answers_->delegate(), value);
        // The cast is unchecked and relies on showMessageBox returning a message box controller.
        return MessageBoxPtr(static_cast<MessageBox*>(w.raw()));
    }
    // A click on the button: its handler's action, then one frame.
    void Press(const MessageBoxPtr& box, const char16_t* button) {
        // The event goes straight to the named widget, so no hit test is involved and the button's
        // place on the screen does not matter.
        box->named(button)->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
        gui_->update(16);
    }
    lang::DPtr<Answers> answers_;
};

TEST_F(DialogTest, ContentFitOnThreeScreens) {
    struct Case {
        int32_t w, h, words;
        bool scrolls;
    };
    const Case cases[] = {{480, 320, 3, false}, {480, 320, 40, false}, {480, 320, 400, true},
                          {320, 480, 3, false}, {320, 480, 400, true}, {1920, 1080, 3, false},
                          {1920, 1080, 400, false}};
    for (const Case& c : cases) {
        // The boxes of this loop are not closed, so each case builds a new controller after the
        // resize instead of stacking onto the dialogs of the case before.
        Resize(c.w, c.h);
        gui_ = sg::GUIController::create();
        Start();
        const MessageBoxPtr box = Open(Words(c.words));
        // The limits follow the screen: 480 x 320 gives m = 3 and at most 457 x 297, 1920 x 1080
        // gives m = 10 and at most 1890 x 1050. That is why 400 words scroll on the small screens
        // and fit on the large one.
        const int32_t m = std::min(c.w, c.h) / 100, maxW = c.w - m - 20, maxH = c.h - m - 20;
        const guilib::GUIRect r = box->root->getRect();
        const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.words);
        EXPECT_LE(r.width, maxW) << where;
        EXPECT_LE(r.height, maxH) << where;
        EXPECT_EQ(r.x, (c.w - r.width) >> 1) << where;
        EXPECT_EQ(r.y, (c.h - r.height) >> 1) << where;
        EXPECT_EQ(box->isContentOverflowing(), c.scrolls) << where;
        EXPECT_EQ(box->isFullScreen(), c.scrolls) << where << ": only a scrolling box reaches the largest size";
        if (c.scrolls) {
            EXPECT_EQ(r.height, maxH) << where;
        }
        const guilib::GUIWidgetPtr scroller = box->named(u"scrollerPanel");
        EXPECT_EQ(scroller->allowDrag, c.scrolls) << where;
        // The user state is the opposite of the drag flag: it is set while the content fits.
        EXPECT_EQ(scroller->isInState(GUI_STATE_USER1), !c.scrolls) << where;
        EXPECT_EQ(scroller->scrollPadding[1], c.scrolls ? 8 : 0) << where << ": the fade strip's height";
        EXPECT_EQ(scroller->scrollPadding[3], c.scrolls ? 8 : 0) << where;
    }
}

TEST_F(DialogTest, AShortMessageKeepsTheFirstCandidate) {
    Start();
    const MessageBoxPtr box = Open("a short one");
    // 480 x 320: m = 3, maxW = 457, a third of it 152, and 152 / 1.618 = 93.
    EXPECT_EQ(box->root->getRect(), (guilib::GUIRect{164, 113, 152, 93}));
}

TEST_F(DialogTest, ALongMessageScrollsAndDrags) {
    Start();
    const MessageBoxPtr box = Open(Words(400));
    const guilib::GUIWidgetPtr scroller = box->named(u"scrollerPanel");
    const int32_t top = scroller->scrollPos.y;
    // Pointer events take screen coordinates, so the scroller's own rectangle is converted before
    // a point is picked from it.
    const guilib::GUIRect area = scroller->localToScreen(guilib::GUIRect{0, 0, scroller->getWidth(), scroller->getHeight()});
    // The press starts 10 above the lower edge, which leaves the height of the scroller for the 60
    // pixels of upward drag.
    const int32_t x = area.x + area.width / 2, y = area.y + area.height - 10;
    gui_->pointerEvent(0, x, y);
    gui_->update(16);
    // Type 0 is the press, 2 a move and 1 the release. Four moves of 15 pixels, with a frame after
    // each, make 60 in all; the check below asks for more than 30, so the exact gain is not pinned
    // down.
    for (int step = 1; step <= 4; ++step) {
        gui_->pointerEvent(2, x, y - 15 * step);
        gui_->update(16);
    }
    gui_->pointerEvent(1, x, y - 60);
    gui_->update(16);
    EXPECT_GT(scroller->scrollPos.y, top + 30) << "dragging up scrolls the text up";
}

TEST_F(DialogTest, ButtonsShowForTheirTexts) {
    Start();
    struct Case {
        const char16_t *ok, *cancel, *additional;
        bool okShown, cancelShown, additionalShown;
    };
    // Null hides a button, emptiness does not: in the last case the empty caption still shows the
    // OK button, while the two null ones stay hidden.
    const Case cases[] = {{u"QC-T-2", u"QC-T-3", u"x", true, true, true},
                          {nullptr, nullptr, nullptr, false, false, false},
                          {u"", nullptr, nullptr, true, false, false}};
    for (const Case& c : cases) {
        const MessageBoxPtr box = Open("text", c.ok, c.cancel, c.additional);
        EXPECT_EQ(box->named(u"okBtn")->isInState(GUI_STATE_VISIBLE), c.okShown);
        EXPECT_EQ(box->named(u"cancelBtn")->isInState(GUI_STATE_VISIBLE), c.cancelShown);
        EXPECT_EQ(box->named(u"additionalBtn")->isInState(GUI_STATE_VISIBLE), c.additionalShown);
        box->close();
    }
    const MessageBoxPtr box = Open("text");
    // The caption widgets are not named alike: "okBtnText" but "cancelBtnTxt". Open passes the key
    // QC-T-2, and the label holds the text found for it.
    EXPECT_EQ(Narrow(box->named(u"okBtnText")->label->getText()), "OK") << "through the string table";
    EXPECT_EQ(Narrow(box->named(u"cancelBtnTxt")->label->getText()), "Cancel");
    EXPECT_FALSE(box->named(u"messageSizer")->isInState(GUI_STATE_VISIBLE)) << "the box shows its text as content";
}

TEST_F(DialogTest, EachButtonAnswersOnceAfterTheClose) {
    Start();
    // The first number is the button's code, 1 for OK, 0 for cancel and 2 for the additional one;
    // the second is the 7 that Open passes by default.
    const struct {
        const char16_t* button;
        const char* answer;
    } cases[] = {{u"okBtn", "1/7"}, {u"cancelBtn", "0/7"}, {u"additionalBtn", "2/7"}};
    for (const auto& c : cases) {
        // One listener serves all three rounds, so the earlier answer has to be dropped before the
        // comparison.
        answers_->got.clear();
        const MessageBoxPtr box = Open("text", u"QC-T-2", u"QC-T-3", u"more");
        Press(box, c.button);
        EXPECT_EQ(answers_->got, std::vector<std::string>{c.answer});
        EXPECT_EQ(Stack(), "") << "closed before it answered";
        EXPECT_FALSE(box->root);
        // A further frame shows that the answer is not delivered a second time.
        gui_->update(16);
        EXPECT_EQ(answers_->got.size(), 1u);
    }
}

TEST_F(DialogTest, ShowMessageWithOneButtonPutsItInTheCancelPlace) {
    Start();
    // With false as the third argument the single button sits in the cancel place although it
    // reads "OK". Its press therefore answers with code 0, not 1, and a caller that waits for 1
    // would miss it.
    const MessageBoxPtr box(static_cast<MessageBox*>(
        gui_->showMessage(Str("QC-T-0"), Str("text"), false, answers_->delegate(), 3).raw()));
    EXPECT_FALSE(box->named(u"okBtn")->isInState(GUI_STATE_VISIBLE));
    EXPECT_EQ(Narrow(box->named(u"cancelBtnTxt")->label->getText()), "OK");
    Press(box, u"cancelBtn");
    EXPECT_EQ(answers_->got, std::vector<std::string>{"0/3"});
}

TEST_F(DialogTest, TheDialogFormAdapterReportsByIdAndSwallowsFrameworkFaults) {
    Start();
    // An empty delegate is enough here, since this box is opened just to use up an id.
    const sg::MessageBoxDelegate none{};
    EXPECT_EQ(gui_->dialogCounter, 0);
    gui_->showMessageBox(nullptr, Str("first"), Str("QC-T-2"), nullptr, nullptr, none, 0);
    EXPECT_EQ(gui_->dialogCounter, 1) << "the first dialog has id 1";
    gui_->showInformBox(Str("no id"));
    // The counter stood at 1 and the inform box left it alone, so the form gets 2. Its handlers
    // are given this id instead of a code and a value.
    const int32_t id = gui_->showDialogForm(Str("QC-T-0"), Str("sure?"), Str("QC-T-2"),
                                            sg::DialogDelegate::bind<&Answers::onFirst>(answers_.raw()),
                                            Str("QC-T-3"), sg::DialogDelegate::bind<&Answers::onSecond>(answers_.raw()));
    EXPECT_EQ(id, 2) << "an inform box takes no id";
    // showDialogForm returns the id and not the controller, so the form is taken from the top of
    // the stack.
    const MessageBoxPtr form(static_cast<MessageBox*>(gui_->controllerStack->lastElement().raw()));
    EXPECT_EQ(form->dialogId, 2);
    // The handler now throws after recording. If the adapter let the exception through, Press
    // would not return and the test would fail there.
    answers_->raise = true;
    Press(form, u"cancelBtn");
    EXPECT_EQ(answers_->got, std::vector<std::string>{"second 2"}) << "its fault went no further";
}

TEST_F(DialogTest, AFaderStaysRightBelowTheTopScreen) {
    Start();
    const PlainScreenPtr button = Plain("button", false);
    gui_->addController(button);
    EXPECT_EQ(Stack(), "button") << "no engine window: no fader";
    const MessageBoxPtr first = Open("one");
    EXPECT_EQ(Stack(), "button,FaderWidgetController,DialogWidgetController");
    ASSERT_TRUE(gui_->fader);
    EXPECT_EQ(uint32_t(gui_->fader->colour), 0xA0000000u) << "black at alpha 160";
    // The one fader moves up to sit directly below the newest dialog, leaving the first dialog
    // under it; no second fader is added.
    const MessageBoxPtr second = Open("two");
    EXPECT_EQ(Stack(), "button,DialogWidgetController,FaderWidgetController,DialogWidgetController");
    // Two dialogs and one fader; the plain screen has no engine window and does not count.
    EXPECT_EQ(engine_->getWindowCount(), 3);
    EXPECT_TRUE(GUIEngine::getInstance()->getTopWindow().sameOrEqual(second->root));
    // Closing the upper dialog puts the fader back below the first one. When that closes too, the
    // fader goes with it and no window remains.
    Press(second, u"okBtn");
    EXPECT_EQ(Stack(), "button,FaderWidgetController,DialogWidgetController");
    Press(first, u"okBtn");
    EXPECT_EQ(Stack(), "button");
    EXPECT_EQ(GUIEngine::getInstance()->getWindowCount(), 0);
}

TEST_F(DialogTest, ACoveredDialogClosesOnceItIsOnTopAgain) {
    Start();
    const MessageBoxPtr below = Open("below"), above = Open("above");
    // A covered dialog is merely marked: it stays in the stack but stops answering hits, even at
    // 240,160, the middle of the screen.
    below->close();
    EXPECT_TRUE(below->closePending);
    EXPECT_FALSE(below->containsPoint(240, 160));
    EXPECT_EQ(Stack(), "DialogWidgetController,FaderWidgetController,DialogWidgetController");
    // This close takes effect at once, as the dialog is on top. The pending one below waits for
    // the next frame, which removes it and clears its mark.
    above->close();
    EXPECT_EQ(Stack(), "FaderWidgetController,DialogWidgetController");
    gui_->update(16);
    EXPECT_EQ(Stack(), "");
    EXPECT_FALSE(below->closePending);
}

TEST_F(DialogTest, FitToMessageGrowsUntilTheTextFitsAtSevenEighths) {
    Start();
    // A short, a medium and a very long text; the last may end at the full 480 x 320 without
    // fitting.
    for (int words : {5, 120, 2000}) {
        const lang::DPtr<sg::DialogWidgetController> d(new sg::DialogWidgetController(
            gui_.raw(), gui_->nextDialogId(), Str("QC-T-0"), Str(Words(words).c_str()), Str("QC-T-2"), {}, nullptr,
            {}, nullptr, {}));
        gui_->addController(d);
        d->fitToMessage();
        const guilib::GUIRect r = d->root->getRect();
        const guilib::GUIWidgetPtr label = d->named(u"messageLabel");
        EXPECT_GE(r.width, 240) << words << ": half the longer side at least";
        EXPECT_LE(r.width, 480) << words;
        EXPECT_LE(r.height, 320) << words;
        EXPECT_EQ(r.x, (480 - r.width) >> 1) << words;
        EXPECT_EQ(r.y, (320 - r.height) >> 1) << words;
        // The text is measured at seven eighths of the label's width, so a label 400 wide has to
        // hold it when wrapped at 350.
        const bool fits = label->label->getHeight(label->getWidth() - (label->getWidth() >> 3)) <= label->getHeight();
        EXPECT_TRUE(fits || (r.width == 480 && r.height == 320)) << words << ": fits, or the whole screen is used";
        // Closed so that the next round starts without a dialog below it.
        d->close();
    }
}

TEST_F(DialogTest, TheStartLoadsTheSharedResourcesAndTexts) {
    Start();
    EXPECT_TRUE(GUIEngine::getInstance()->getDefaultFont());
    EXPECT_EQ(guilib::GUILoader::loaderCache->size(), 12) << "the preloaded layouts";
    EXPECT_EQ(com::brightkeel::sdk::BKLib::pauseListeners().size(), 1u);
    // The call is made again by hand before counting; the sizes are exact, so entries added on top
    // of the expected ones would show.
    gui_->preloadResources();
    EXPECT_EQ(gui_->getFontHash()->size(), 5);
    EXPECT_EQ(gui_->getImageManagerHash()->size(), 2);
    ASSERT_TRUE(gui_->getGuiAnims());
    // Index 0 is a valid hit, so the check is for zero or more and not for a non-zero value.
    EXPECT_GE(gui_->getGuiAnims()->getAnimationIndex(Str("loader")), 0);
    EXPECT_GE(gui_->getGuiAnims()->getAnimationIndex(Str("icon_delete")), 0);
}

}  // namespace
}  // namespace qmt::test
