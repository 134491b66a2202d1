/*
 * Checks how a text field, the text input and an on-screen keyboard stay in step: a press and
 * release start an edit, text input events change the caption and fire signals, and the caret
 * scrolls the text. Pointer events are queued and reach the field when the controller is updated,
 * while some key and text events are handed straight to it. Both signals end up as strings in one
 * list, so a single comparison checks their order, number and arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_text_field.h"
#include "tests/engine/ui/text/text_input_fixture.h"
#include "tests/engine/ui/widget/widget_fixture.h"

namespace zu::test {
namespace {

using Strings = std::vector<std::string>;

struct FieldListener {
    void OnChanged(CZuUIElement*, const char* text) { seen.push_back(std::string("changed ") + text); }
    void OnComplete(CZuUIElement*, bool accepted) { seen.push_back(accepted ? "complete accepted" : "complete cancelled"); }
    Strings seen;
};

// Characters 8 pixels apart on one line, wherever the text is placed.
class FixedPitchText : public CZuUIDrawableText {
public:
    FixedPitchText() : CZuUIDrawableText({0, 0}, nullptr) {}
    // The box moves with pos, so scrolled text gives scrolled characters: index 20 starts at 160
    // when pos.x is 0, and at 98 when it is -62.
    void GetCharRect(CZuUIRect* out, int32_t index) override { *out = CZuUIRect(pos.x + index * 8, pos.y, 8, 10); }
};

constexpr CZuColour kWhite{255, 255, 255, 255};

class TextFieldTest : public WidgetViewOver<TextInputTest> {
protected:
    void SetUp() override {
        WidgetViewOver::SetUp();
        // Field() connects by these names, so the delegate and slot names here must match its
        // AddSignalHandler calls.
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<FieldListener, CZuUIElement*, const char*>(&listener_, &FieldListener::OnChanged, "onChanged"));
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<FieldListener, CZuUIElement*, bool>(&listener_, &FieldListener::OnComplete, "onComplete"));
    }
    // The field's "background" is an image, which makes it hittable.
    CZuUITextField* Field(const char* caption, CZuUIRect r = CZuUIRect(0, 100, 100, 20)) {
        auto* f = new CZuUITextField();
        f->Properties().SetProperty("background", Look(kWhite));
        f->Properties().SetProperty("caption", CZuPropertyString(caption));
        f->AddSignalHandler("OnTextFieldChanged", "onChanged", "listener", false);
        f->AddSignalHandler("OnTextFieldComplete", "onComplete", "listener", false);
        view_->GetRoot()->AddChild(f);
        f->SetPos({r.x, r.y}, false);
        f->SetSize({r.w, r.h}, false);
        // Done last, so that the field becomes active with its properties, handlers and size in
        // place. A case that adds caret looks later calls it again.
        view_->Reactivate();
        return f;
    }
    // Press only queues its event; the update delivers it. Press and release are separate calls,
    // so a case can look at the field between them.
    void Click(bool down, CZuVec2 at) {
        Press(down, at);
        controller_->Update();
    }
    static std::string Caption(CZuUIElement* e) { return CZuUILabel::GetCaption(e); }

    FieldListener listener_;
};

TEST_F(TextFieldTest, ReleaseOverThePressedFieldStartsTheEdit) {
    FakeKeyboard* kb = AddKeyboard();
    CZuUITextField* f = Field("name");
    f->Properties().SetProperty("keyboardLayout", kZuUIKeyboardEmail);
    Click(true, {10, 105});
    EXPECT_TRUE(f->pressed);
    EXPECT_TRUE(f->HasFocus());
    EXPECT_FALSE(input_->IsEditing());
    Click(false, {10, 105});
    EXPECT_TRUE(input_->IsEditing(f));
    EXPECT_STREQ(input_->GetText(), "name");
    // The keyboard is configured before it is shown with the caption, and starting the edit
    // already fires a changed signal.
    EXPECT_EQ(kb->calls, (Strings{"configure 0 2", "show name"}));
    EXPECT_EQ(listener_.seen, (Strings{"changed name"}));
}

TEST_F(TextFieldTest, LeavingThePressedFieldCancelsThePress) {
    CZuUITextField* f = Field("name");
    Click(true, {10, 105});
    // The field covers y 100 to 120, so 160 is outside. The update delivers the leave before the
    // pointer comes back, and the release over the field then finds no press to complete.
    Move({10, 160});
    controller_->Update();
    EXPECT_FALSE(f->pressed);
    Move({10, 105});
    Click(false, {10, 105});
    EXPECT_FALSE(input_->IsEditing()) << "the leave cleared the press";
}

TEST_F(TextFieldTest, OkKeyAndDisabledField) {
    CZuUITextField* f = Field("ok");
    CZuUIEventKey down(kZuUIKeyOk, true), up(kZuUIKeyOk, false), other(55, true);
    EXPECT_TRUE(f->HandleEvent(&down));
    EXPECT_TRUE(f->HandleEvent(&up));
    EXPECT_TRUE(input_->IsEditing(f));
    // Ended here so that the later check for no edit speaks for the disabled field alone.
    input_->EndEdit(true);

    f->Properties().SetPropertyBool("enabled", false);
    EXPECT_FALSE(f->IsFocusable());
    EXPECT_TRUE(f->HandleEvent(&down));
    EXPECT_FALSE(f->pressed) << "a press on a disabled field is ignored";
    EXPECT_TRUE(f->HandleEvent(&up));
    EXPECT_FALSE(input_->IsEditing());
    EXPECT_FALSE(f->HandleEvent(&other));
}

TEST_F(TextFieldTest, TextInputEventsSetTheCaptionAndSignal) {
    CZuUITextField* f = Field("before");
    Click(true, {10, 105});
    Click(false, {10, 105});
    input_->Insert("!");
    EXPECT_EQ(Caption(f), "before!");
    input_->EndEdit(false);
    EXPECT_EQ(Caption(f), "before") << "a cancel restores the caption";
    // The cancel puts the old caption back without another changed signal; a listener learns of it
    // from the complete signal.
    EXPECT_EQ(listener_.seen, (Strings{"changed before", "changed before!", "complete cancelled"}));

    listener_.seen.clear();
    input_->StartEdit(f, "x", 0);
    input_->EndEdit(true);
    EXPECT_EQ(listener_.seen, (Strings{"changed x", "complete accepted"}));
    CZuUIEventTextInput odd(7, CZuPropertyString("odd"), f);
    EXPECT_TRUE(f->HandleEvent(&odd)) << "always consumed";
    EXPECT_EQ(Caption(f), "odd");
    EXPECT_EQ(listener_.seen.size(), 2u) << "other kinds emit nothing";
}

TEST_F(TextFieldTest, CaptionSetFromCodeWhileEditingReachesTheInputOnce) {
    FakeKeyboard* kb = AddKeyboard();
    CZuUITextField* f = Field("old");
    input_->StartEdit(f, "old", 0);
    // Drops the calls made by starting the edit. The single entry expected below then shows that
    // the new text does not go round again between field and input.
    kb->calls.clear();
    f->SetCaption("new");
    EXPECT_STREQ(input_->GetText(), "new");
    EXPECT_EQ(kb->calls, (Strings{"text new"}));
    EXPECT_EQ(Caption(f), "new");
    input_->EndEdit(true);
    f->SetCaption("later");
    EXPECT_STREQ(input_->GetText(), "new") << "not editing: the input keeps its text";
}

TEST_F(TextFieldTest, KeyboardTextBoxIsNotFocusableWhileShown) {
    auto* kb = new FakeKeyboard();
    view_->GetRoot()->AddChild(kb);
    auto* box = new CZuUITextField();
    kb->AddChild(box);
    // Marks the box as the keyboard's own. During an edit of another field the input counts this
    // box as editing too, and the box cannot take the focus, while the edited field still can.
    kb->otherBox = box;
    input_->SetKeyboard(kb);
    CZuUITextField* f = Field("a");
    EXPECT_TRUE(box->IsFocusable());
    input_->StartEdit(f, "a", 0);
    EXPECT_FALSE(box->IsFocusable());
    EXPECT_TRUE(input_->IsEditing(box));
    EXPECT_TRUE(f->IsFocusable());
}

TEST_F(TextFieldTest, CaretFollowKeepsTheCaretInView) {
    CZuUITextField* f = Field("aaaaaaaaaaaaaaaaaaaa");  // 20 characters, 160 pixels at 8 each
    f->Properties().SetProperty("cursorSize", CZuVec2{2, 10});
    view_->Reactivate();
    // The new drawable gives the characters the known widths that the offsets below are worked out
    // from. It goes in after Reactivate, and the old one is freed first because the field's
    // pointer to it is overwritten.
    delete f->text;
    f->text = new FixedPitchText();
    f->text->SetSize({100, 20});
    input_->StartEdit(f, "aaaaaaaaaaaaaaaaaaaa", 0);
    ASSERT_EQ(f->textArea, CZuUIRect(0, 0, 100, 20));
    const struct {
        int32_t moveBy, offset;
        const char* why;
    } steps[] = {
        {0, 62, "past the right edge: the caret sits at the edge"},
        {-5, 62, "inside the view: no shift"},
        {-10, 15, "left of the view: a quarter width in from the left"},
        {-5, 0, "never negative"},
        {20, 62, "back to the end"},
    };
    // The moves add up, so each step starts from the caret and offset the last one left. Caret 20:
    // 160 + 2 - 100 = 62. Caret 15: 120 - 62 = 58, in view. Caret 5: 40 is left of 62, so 40 - 25
    // = 15. Caret 0: 0 - 25 is raised to 0.
    for (const auto& s : steps) {
        input_->MoveCursor(s.moveBy);
        f->Update(16);
        EXPECT_EQ(f->textOffset, (CZuVec2{s.offset, 0})) << s.why;
    }
    input_->EndEdit(true);
    f->Update(16);
    EXPECT_EQ(f->textOffset, (CZuVec2{0, 0})) << "not editing: no shift";
}

TEST_F(TextFieldTest, RenderPlacesTextAndCaret) {
    CZuUITextField* f = Field("aaaaaaaaaaaaaaaaaaaa");
    f->Properties().SetProperty("cursor", Look(kWhite));
    f->Properties().SetProperty("cursorSize", CZuVec2{2, 10});
    view_->Reactivate();
    ASSERT_NE(f->cursorDrawable, nullptr);
    EXPECT_EQ(f->cursorDrawable->GetSize(), (CZuVec2{2, 10}));
    delete f->text;
    f->text = new FixedPitchText();
    f->text->SetSize({100, 20});
    input_->StartEdit(f, "aaaaaaaaaaaaaaaaaaaa", 0);
    // Works out the scroll offset that the render uses: the text goes to -62 and the caret to 160
    // - 62 = 98, where its width of 2 ends exactly at the field's 100.
    f->Update(16);
    size_t withCaret = FrameQuads().size();
    EXPECT_EQ(f->text->GetPos(), (CZuVec2{-62, 0}));
    EXPECT_EQ(f->cursorDrawable->GetPos(), (CZuVec2{98, 0})) << "the caret at the right edge";
    EXPECT_EQ(withCaret, 2u) << "the background and the caret when the edit starts";
    input_->Insert("a");  // hides the caret for the cursor delay
    EXPECT_EQ(FrameQuads().size(), 1u);
    input_->Update(input_->GetCursorDelay());
    EXPECT_EQ(FrameQuads().size(), withCaret);
    input_->EndEdit(true);
}

TEST_F(TextFieldTest, WithoutTextInputNothingEdits) {
    CZuUITextField* f = Field("a");
    delete input_;
    input_ = nullptr;
    EXPECT_FALSE(f->IsFocusable());
    // The press and release that would start an edit, and the update that would follow the caret,
    // have to run through with no input object to ask.
    f->HandlePress(true);
    f->HandlePress(false);
    f->Update(16);
    EXPECT_EQ(f->textOffset, (CZuVec2{0, 0}));
    // Gives the fixture an input object again before its teardown runs.
    input_ = new CZuUITextInput();
}

}  // namespace
}  // namespace zu::test
