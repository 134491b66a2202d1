// The input box from the sample layouts with the text entry answered by a scripted platform:
// what the rows show (passwords as their length from the start), the entry's title, text and
// kind, the checks in order with one message box, and the results of OK and Cancel.
#include <string>
#include <vector>

#include "sdk/screens/input_box_widget_controller.h"
#include "sdk/screens/message_box_widget_controller.h"
#include "sdk/screens/text_validator.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

using sg::InputBoxWidgetController;
using sg::InputBoxWidgetControllerPtr;
using sg::TextInput;
using sg::TextInputPtr;
// Tests mask a widget's pendingState with this bit, so its other state bits do not affect the
// result.
constexpr int32_t kInputVisible = guilib::GUIStateFlags::GUI_STATE_VISIBLE;

// Answers a fixed error (null: valid) and counts its calls.
class ScriptedValidator final : public sg::TextValidator {
public:
    // The pointer is kept without a copy, so the text must outlive the validator; the tests pass
    // string literals.
    explicit ScriptedValidator(const char* error) : error(error) {}
    lang::DStringPtr validate(const lang::DStringPtr&) override {
        ++calls;
        // The choice depends on the pointer and not on the content: any non-null error counts as a
        // failed check.
        return error ? Str(error) : nullptr;
    }
    const char* error;
    int calls = 0;
};
using ScriptedValidatorPtr = lang::DPtr<ScriptedValidator>;

// Every result as "code [texts] value"; a null text as "~".
class Entries final : public lang::DObject {
public:
    // Code 1 with the texts "a", null and "pw" and value 5 gives "1 [a,~,pw] 5". A null array
    // gives "0 null 5", so it stays distinct from an empty one, which would show "[]".
    void onResult(int32_t code, const lang::DStringArrayPtr& texts, int32_t value) {
        std::string list = texts ? "[" : "null";
        for (int32_t i = 0; texts && i < texts->length(); ++i) {
            const lang::DString* t = texts->elementAt(i);
            list += (i ? "," : "") + (t ? Narrow(lang::DStringPtr(const_cast<lang::DString*>(t))) : std::string("~"));
        }
        if (texts) list += "]";
        got.push_back(std::to_string(code) + " " + list + " " + std::to_string(value));
    }
    // The delegate is bound to this object, which the fixture holds in entries_ until TearDown.
    sg::InputBoxDelegate delegate() { return sg::InputBoxDelegate::bind<&Entries::onResult>(this); }
    std::vector<std::string> got;
};

// Open must run before Row, Shown or Enter, since they all read the box it stores in box_. A test
// that opens several boxes works with the latest one.
class InputBoxTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        StartWithScriptedEntry(patch_, {{"nameId", "Your name"},
                                        {"passId", "Your password"},
                                        {"badName", "Too odd"},
                                        {"blankError", ""},
                                        {"QC-T-17", "Check this field"}});
        entries_ = new Entries;
    }
    // The box and the recorder are let go while the base fixture still stands. The fake platform's
    // state is static and would outlive the test, so it is reset last.
    void TearDown() override {
        box_ = nullptr;
        entries_ = nullptr;
        ScreensTest::TearDown();
        FakePlatform::reset();
    }
    // A null label or text is passed on as null instead of an empty string, so tests can tell the
    // two apart.
    static TextInputPtr Field(const char* label, const char* text, bool password = false,
                              const lang::DObjectPtr& validator = nullptr) {
        return TextInputPtr(new TextInput(label ? Str(label) : nullptr, text ? Str(text) : nullptr, password, false,
                                          nullptr, validator, 0));
    }
    // The array holds the caller's own TextInput objects, so a test can read edits back through
    // the pointers it passed in. The closing 5 is the value that returns as the last part of each
    // recorded result.
    void Open(const std::vector<TextInputPtr>& fields, bool withDelegate = true) {
        const lang::DObjectArrayPtr array(new lang::DArrayOf<TextInput>(int(fields.size())));
        for (size_t i = 0; i < fields.size(); ++i) array[int(i)] = fields[i];
        const sg::WindowControllerPtr w =
            gui_->showInputBox(Str("QC-T-0"), nullptr, array, Str("QC-T-2"), Str("QC-T-3"),
                               withDelegate ? entries_->delegate() : sg::InputBoxDelegate{}, 5);
        box_ = InputBoxWidgetControllerPtr(static_cast<InputBoxWidgetController*>(w.raw()));
    }
    // The index is not checked here; it must be that of a field given to Open.
    InputBoxWidgetController::InputBoxItem& Row(int i) const {
        return *static_cast<InputBoxWidgetController::InputBoxItem*>(box_->inputItems->elementAt(i));
    }
    // A missing label and a label without text both read as "", which is how a field with null
    // text shows.
    static std::string Text(const guilib::GUIWidgetPtr& w) {
        return w->label && w->label->getText() ? Narrow(w->label->getText()) : "";
    }
    std::string Shown(int i) const { return Text(Row(i).inputBoxText); }
    // A click on the widget, then one frame.
    void Tap(const guilib::GUIWidgetPtr& w) {
        w->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
        gui_->update(16);
    }
    // Taps the row and answers its entry.
    void Enter(int row, const char* text) {
        // Cleared first, so that the assertion proves this tap opened an entry and not an earlier
        // one. A failed assertion leaves only this helper; the calling test goes on.
        FakePlatform::entered = nullptr;
        Tap(Row(row).inputBox);
        ASSERT_TRUE(FakePlatform::entered) << "no entry open";
        Answer(text);
    }
    static void Answer(const char* text) {
        // The callback is copied and its slot emptied before the call, so an entry opened from
        // within the callback would not be wiped. Each opened entry can thus be answered once. The
        // text may be null.
        const auto entered = FakePlatform::entered;
        FakePlatform::entered = nullptr;
        entered(const_cast<char*>(text), FakePlatform::enteredUser);
    }
    // The message box on top, or null.
    sg::MessageBoxWidgetController* TopBox() const {
        // An empty stack is handled before elementAt could get index -1, and the cast gives null
        // when some other controller is on top.
        const int32_t n = gui_->controllerStack->size();
        return n ? dynamic_cast<sg::MessageBoxWidgetController*>(gui_->controllerStack->elementAt(n - 1)) : nullptr;
    }

    ApiPatch patch_;
    lang::DPtr<Entries> entries_;
    InputBoxWidgetControllerPtr box_;
};

TEST_F(InputBoxTest, RowsShowLabelsTextsAndPasswordsAsTheirLength) {
    Open({Field("nameId", "r<b>"), Field("plain label", nullptr), Field("passId", "secret", true)});
    const guilib::GUIWidgetPtr row = box_->namedGrid(u"contentContainer")->getItemWidget(0);
    EXPECT_EQ(Text(sg::GUILibWidgetController::findWidget(row, box_->itemVariables, Str("inputBoxLabel"))),
              "Your name");
    EXPECT_EQ(Shown(0), "r<b>") << "typed text shows as typed";
    // With markup off, the "<b>" in the text is shown and not read as a tag.
    EXPECT_FALSE(Row(0).inputBoxText->labelMarkup);
    EXPECT_EQ(Shown(1), "");
    EXPECT_EQ(Shown(2), "6 CHARS") << "a pre-filled password never shows";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Row(i).inputBoxError->pendingState & kInputVisible, 0) << i;
}

TEST_F(InputBoxTest, AnEntryWritesTheFieldAndTheRow) {
    const TextInputPtr name = Field("nameId", "ragnar"), pass = Field("passId", "old", true);
    Open({name, pass});
    // The cases share one box and build on each other: the password goes from "old" to "seven77"
    // (7 CHARS) to empty (0 CHARS), and each entry must start with what the last one left. The
    // title is the raw key "nameId", although the row shows "Your name".
    const struct {
        int row;
        const char* typed;
        const char* title;
        const char* initial;
        uint32_t kind;
        const char* shown;
    } cases[] = {
        {0, "bjorn", "nameId", "ragnar", 0, "bjorn"},
        {1, "seven77", "passId", "old", 1, "7 CHARS"},
        {1, "", "passId", "seven77", 1, "0 CHARS"},
        {0, nullptr, "nameId", "bjorn", 0, ""},
    };
    for (const auto& c : cases) {
        Enter(c.row, c.typed);
        EXPECT_EQ(FakePlatform::askedTitle, c.title);
        EXPECT_EQ(FakePlatform::askedText, c.initial);
        EXPECT_EQ(FakePlatform::askedFlags, c.kind);
        EXPECT_EQ(Shown(c.row), c.shown);
        const TextInputPtr& field = c.row ? pass : name;
        // Null is written as "~", so a null answer must leave the field's text null and not merely
        // empty.
        EXPECT_EQ(field->text ? Narrow(field->text) : "~", c.typed ? c.typed : "~");
    }
    EXPECT_TRUE(entries_->got.empty()) << "entries report nothing";
}

TEST_F(InputBoxTest, ANullLabelOrTextGoesToTheEntryAsEmpty) {
    Open({Field(nullptr, nullptr)});
    Enter(0, "x");
    EXPECT_EQ(FakePlatform::askedTitle, "");
    EXPECT_EQ(FakePlatform::askedText, "");
    EXPECT_EQ(Shown(0), "x");
}

TEST_F(InputBoxTest, OkStopsAtTheFirstInvalidFieldWithOneMessageBox) {
    const ScriptedValidatorPtr first(new ScriptedValidator(nullptr)), second(new ScriptedValidator("badName")),
        third(new ScriptedValidator("badName"));
    Open({Field("nameId", "a", false, first), Field("nameId", "b", false, second), Field("passId", "c", true, third)});
    Tap(box_->named(u"okBtn"));
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(third->calls, 0) << "the third field is not checked";
    EXPECT_TRUE(entries_->got.empty());
    ASSERT_TRUE(TopBox());
    EXPECT_EQ(Narrow(TopBox()->title), "Sign in");
    EXPECT_EQ(Narrow(TopBox()->getMessage()), "Your name: Too odd");
    EXPECT_EQ(Narrow(TopBox()->okText), "OK");
    EXPECT_FALSE(TopBox()->cancelText);
    EXPECT_FALSE(TopBox()->additionalText);
    // The input box stays open at the bottom, with the fader between it and the message box.
    EXPECT_EQ(Stack(), "InputBoxWidgetController,FaderWidgetController,DialogWidgetController");
    EXPECT_EQ(Shown(1), "b");
    EXPECT_EQ(Shown(2), "1 CHARS");
}

TEST_F(InputBoxTest, TheErrorMessageResolvesItsTexts) {
    const struct {
        const char* label;
        const char* error;
        const char* message;
    } cases[] = {
        {"nameId", "badName", "Your name: Too odd"},
        {"nameId", "blankError", "Your name: Check this field"},
        {"nameId", "", "Your name: Check this field"},
        {"", "badName", "Too odd"},
        {"plain", "not a key", "plain: not a key"},
    };
    // Each pass closes the message box and then cancels the input box, so the next starts with
    // neither open. Labels and errors are looked up as keys: "nameId" becomes "Your name", while
    // "plain" has no setting and shows as it is.
    for (const auto& c : cases) {
        Open({Field(c.label, "t", false, ScriptedValidatorPtr(new ScriptedValidator(c.error)))});
        box_->confirm();
        ASSERT_TRUE(TopBox()) << c.error;
        EXPECT_EQ(Narrow(TopBox()->getMessage()), c.message);
        TopBox()->close();
        box_->cancel();
    }
}

TEST_F(InputBoxTest, TheErrorBoxKeepsItsButtonWithoutTheCaptionSetting) {
    // Removed before the box opens, so the caption lookup finds nothing and the key itself becomes
    // the button's text.
    com::brightkeel::sdk::Strings::settings->remove(lang::DObjectPtr(Str("QC-T-2")));
    Open({Field("nameId", "t", false, ScriptedValidatorPtr(new ScriptedValidator("badName")))});
    box_->confirm();
    ASSERT_TRUE(TopBox());
    EXPECT_EQ(Narrow(TopBox()->okText), "QC-T-2") << "a box without a button could not be closed";
    Tap(TopBox()->named(u"okBtn"));
    // Closing the message box puts the fader back beneath the input box, which is still open for
    // another try.
    EXPECT_EQ(Stack(), "FaderWidgetController,InputBoxWidgetController");
}

TEST_F(InputBoxTest, OkWithEveryFieldValidHandsBackTheTexts) {
    Open({Field("nameId", "a", false, ScriptedValidatorPtr(new ScriptedValidator(nullptr))), Field("x", nullptr),
          Field("passId", "pw", true)});
    Tap(box_->named(u"okBtn"));
    // The null text keeps its place in the array, the field without a validator passes, and the
    // password comes back in full although its row shows only a length.
    EXPECT_EQ(entries_->got, std::vector<std::string>{"1 [a,~,pw] 5"});
    EXPECT_EQ(Stack(), "");
}

// An entry writes to the field at once, so cancelling undoes nothing; it only reports code 0 with
// a null array.
TEST_F(InputBoxTest, CancelHandsBackNoTextsButTheFieldsKeepTheirEdits) {
    const TextInputPtr name = Field("nameId", "a");
    Open({name});
    Enter(0, "edited");
    Tap(box_->named(u"cancelBtn"));
    EXPECT_EQ(entries_->got, std::vector<std::string>{"0 null 5"});
    EXPECT_EQ(Narrow(name->text), "edited");
    EXPECT_EQ(Stack(), "");
}

TEST_F(InputBoxTest, AnEntryAnsweredAfterCancelOnlyKeepsTheText) {
    const TextInputPtr name = Field("nameId", "a");
    Open({name});
    // The entry is left open here on purpose, so its callback runs after the box has closed. It
    // must still write the field but add no second result.
    Tap(Row(0).inputBox);
    box_->cancel();
    Answer("late");
    EXPECT_EQ(Narrow(name->text), "late");
    EXPECT_EQ(entries_->got, std::vector<std::string>{"0 null 5"});
}

// Both ways out are tried with an unbound delegate, and each must still close the box and leave
// the stack empty.
TEST_F(InputBoxTest, AnEmptyResultDelegateIsNotCalled) {
    Open({Field("nameId", "a")}, false);
    box_->cancel();
    Open({Field("nameId", "a")}, false);
    box_->confirm();
    EXPECT_EQ(Stack(), "");
    EXPECT_TRUE(entries_->got.empty());
}

TEST_F(InputBoxTest, FitToMessageTakesTheWholeScreen) {
    Open({Field("nameId", "a")});
    box_->fitToMessage();
    const guilib::GUIRect r = box_->root->getRect();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 480);
    EXPECT_EQ(r.height, 320);
    EXPECT_TRUE(box_->isFullScreen());
}

}  // namespace
}  // namespace qmt::test
