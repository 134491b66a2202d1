#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/layout/layout.h"
#include "engine/ui/softkey/ui_soft_key.h"
#include "engine/ui/softkey/ui_soft_keyboard.h"
#include "engine/ui/widget/ui_label.h"
#include "tests/engine/ui/text/text_input_fixture.h"

namespace zu::test {
namespace {

// A keyboard made in code as the resources would make it: a text box and a container
// whose layout takes the letter panels.
class SoftKeyboardTest : public TextInputTest {
protected:
    void SetUp() override {
        TextInputTest::SetUp();
        CZuUIPropertySet* balloon = UISet("<balloon_style>");
        balloon->SetProperty("balloonSize", CZuVec2{60, 40});
        auto* pointer = new CZuUIPropertySet();
        pointer->SetProperty("drawableType", ZuPropHash{ZuStringHash("image")});
        CZuUIStyle pointerStyle;
        pointerStyle.SetInline(pointer);
        balloon->SetProperty("backgroundPointer", pointerStyle);
        kb_ = new CZuUISoftKeyboard();
        kb_->SetName("soft_keyboard");
        box_ = new EditField();
        box_->SetName("text_box");
        kb_->AddChild(box_);
        auto* container = new CZuUIElement();
        container->SetName("PanelContainer");
        container->SetLayout(new CZuUILayout());
        kb_->AddChild(container);
        view_->GetRoot()->AddChild(kb_);
        kb_->SetSize({320, 240}, false);
        container->SetSize({320, 240}, false);
        view_->Reactivate();
        input_->SetKeyboard(kb_);
    }
    void TearDown() override {
        view_->DestroyElements();
        TextInputTest::TearDown();
    }
    // The key of the current panel that matches.
    CZuUISoftKey* Find(const std::function<bool(CZuUISoftKey*)>& match) {
        CZuUIElement* panel = kb_->GetPanel(kb_->GetCurrentPanel());
        for (uint32_t i = 0; panel && i < panel->GetNumChildren(); ++i)
            if (auto* k = dynamic_cast<CZuUISoftKey*>(panel->GetChild(i)); k && match(k)) return k;
        ADD_FAILURE() << "no such key on panel " << kb_->GetCurrentPanel();
        return nullptr;
    }
    CZuUISoftKey* Char(const char* c) {
        return Find([c](CZuUISoftKey* k) { return k->GetKeyType() == 0 && std::strcmp(k->GetKeyCharacter(), c) == 0; });
    }
    CZuUISoftKey* Type(int32_t type) {
        return Find([type](CZuUISoftKey* k) { return k->GetKeyType() == type; });
    }
    static void Tap(CZuUISoftKey* k) {
        if (!k) return;
        k->SetPressed(true, false);
        k->SetPressed(false, true);
    }
    void Tap(const char* c) { Tap(Char(c)); }
    std::string Text() const { return input_->GetText(); }

    CZuUISoftKeyboard* kb_ = nullptr;
    EditField* box_ = nullptr;
};

TEST_F(SoftKeyboardTest, AnEditShowsTheLetterPanelsAndTheTextBox) {
    Edit("Hello");
    EXPECT_TRUE(kb_->IsShown());
    EXPECT_TRUE(kb_->IsVisible());
    EXPECT_EQ(kb_->GetPanelSet(), CZuUISoftKeyboard::kSetText);
    EXPECT_EQ(kb_->GetCurrentPanel(), 0);  // not at a sentence start
    EXPECT_STREQ(CZuUILabel::GetCaption(box_), "Hello");
    EXPECT_EQ(view_->GetModalRoot(), kb_);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(kb_->GetPanel(i)->IsVisible(), i == 0) << i;
    Tap("a");
    EXPECT_EQ(Text(), "Helloa");
    EXPECT_EQ(box_->events.back(), "0 Helloa");
    input_->EndEdit(true);
    EXPECT_FALSE(kb_->IsShown());
    EXPECT_FALSE(kb_->IsVisible());
    EXPECT_EQ(view_->GetModalRoot(), nullptr);
}

TEST_F(SoftKeyboardTest, TwoQuickSpacesMakeAFullStopAndUpperCase) {
    struct Case {
        const char* name;
        int32_t pauseMs;
        const char* text;
        int32_t panel;
    } cases[] = {
        {"within 500 ms", 499, "Hi. ", 1},
        {"after 500 ms", 500, "Hi  ", 0},
    };
    for (const Case& c : cases) {
        Edit("");
        EXPECT_EQ(kb_->GetCurrentPanel(), 1) << c.name;  // an empty text starts a sentence
        Tap("H");
        EXPECT_EQ(kb_->GetCurrentPanel(), 0) << c.name;
        Tap("i");
        Tap(" ");
        kb_->Update(c.pauseMs);
        Tap(" ");
        EXPECT_EQ(Text(), c.text) << c.name;
        EXPECT_EQ(kb_->GetCurrentPanel(), c.panel) << c.name;
        input_->EndEdit(true);
    }
}

TEST_F(SoftKeyboardTest, ShiftTappedOnceTypesOneCapitalTwiceNone) {
    Edit("x");
    Tap(Type(3));
    EXPECT_EQ(kb_->GetCurrentPanel(), 1);
    EXPECT_FALSE(CZuUISoftKeyboard::IsShiftLatched());  // the release ended the latch, panel 1 stays
    EXPECT_TRUE(input_->IsShiftActive());
    Tap("Q");
    Tap("w");
    EXPECT_EQ(Text(), "xQw");
    EXPECT_EQ(kb_->GetCurrentPanel(), 0);
    Tap(Type(3));
    Tap(Type(3));
    EXPECT_EQ(kb_->GetCurrentPanel(), 0);
    Tap("e");
    EXPECT_EQ(Text(), "xQwe");
    // Held while typing: upper case until it is let go.
    CZuUISoftKey* shift = Type(3);
    shift->SetPressed(true, false);
    Tap("R");
    Tap("T");
    shift->SetPressed(false, true);
    EXPECT_EQ(kb_->GetCurrentPanel(), 0);
    Tap("y");
    EXPECT_EQ(Text(), "xQweRTy");
}

TEST_F(SoftKeyboardTest, HeldDeleteRepeatsAfterHalfASecondThenEvery75Ms) {
    Edit("abcdefghij");
    CZuUISoftKey* del = Type(2);
    del->SetPressed(true, false);
    EXPECT_EQ(Text(), "abcdefghi");
    struct Step {
        int32_t ms;
        const char* text;
    } steps[] = {{499, "abcdefghi"}, {1, "abcdefgh"}, {74, "abcdefgh"}, {1, "abcdefg"}, {75, "abcdef"}};
    for (const Step& s : steps) {
        kb_->Update(s.ms);
        EXPECT_EQ(Text(), s.text) << s.ms;
    }
    del->SetPressed(false, true);
    kb_->Update(1000);
    EXPECT_EQ(Text(), "abcdef");
}

TEST_F(SoftKeyboardTest, SpaceOnTheNumbersPanel) {
    struct Case {
        const char* name;
        const char* digit;  // typed before the space, or null
        const char* text;
        int32_t panel;
    } cases[] = {
        {"after a digit it returns to the letters", "5", "a5 ", 0},
        {"as the first character it stays", nullptr, "a ", 2},
    };
    for (const Case& c : cases) {
        Edit("a");
        Tap(Type(10));  // ".?123" opens the symbols
        EXPECT_EQ(kb_->GetCurrentPanel(), 3) << c.name;
        Tap(Type(11));  // "123"
        EXPECT_EQ(kb_->GetCurrentPanel(), 2) << c.name;
        if (c.digit) Tap(c.digit);
        Tap(" ");
        EXPECT_EQ(Text(), c.text) << c.name;
        EXPECT_EQ(kb_->GetCurrentPanel(), c.panel) << c.name;
        input_->EndEdit(true);
    }
}

TEST_F(SoftKeyboardTest, TheBalloonOfAnEdgeKeyStaysInsideAndPointsAtIt) {
    Edit("a");
    view_->Layout();
    CZuUISoftKey* q = Char("q");
    ASSERT_NE(q, nullptr);
    ASSERT_GT(q->GetSize().x, 0);
    q->SetPressed(true, false);
    CZuUISoftKeyBalloon* b = kb_->GetBalloon();
    ASSERT_TRUE(b->IsVisible());
    CZuVec2 centre = q->GetScreenPos({q->GetSize().x / 2, q->GetSize().y / 2});
    EXPECT_LT(centre.x - 30, 0);  // left of the screen when not pushed
    EXPECT_EQ(b->GetPos(), (CZuVec2{0, centre.y - 40 - 9}));
    ASSERT_NE(b->GetPointer(), nullptr);
    int32_t px = centre.x - 30 + (60 - 9) / 2;
    EXPECT_EQ(b->GetPointer()->GetPos().x, px < 0 ? 0 : px);
    // Sliding off hides it at once.
    q->SetPressed(false, false);
    EXPECT_FALSE(b->IsVisible());
}

TEST_F(SoftKeyboardTest, ShowPanelFourShowsUpperCaseAndTheFocusMovesToTheNearestKey) {
    Edit("a");
    EXPECT_EQ(kb_->GetCurrentPanel(), 0);
    view_->Layout();
    CZuUISoftKey* m = Char("m");
    view_->SetFocus(m);
    kb_->ShowPanel(4);
    EXPECT_EQ(kb_->GetCurrentPanel(), 1);
    EXPECT_EQ(kb_->GetPreviousPanel(), 0);
    EXPECT_TRUE(kb_->GetPanel(1)->IsVisible());
    EXPECT_FALSE(kb_->GetPanel(0)->IsVisible());
    auto* focus = dynamic_cast<CZuUISoftKey*>(view_->GetFocus());
    ASSERT_NE(focus, nullptr);
    EXPECT_STREQ(focus->GetKeyCharacter(), "M");
}

TEST_F(SoftKeyboardTest, EnterAndCloseEndTheEdit) {
    field_->Properties().SetPropertyBool("oneLine", false);
    Edit("a");
    Tap(Type(7));
    EXPECT_EQ(Text(), "a\n");
    EXPECT_TRUE(input_->IsEditing());
    field_->Properties().SetPropertyBool("oneLine", true);
    Tap(Type(7));
    EXPECT_FALSE(input_->IsEditing());
    EXPECT_EQ(field_->events.back(), "1 a\n");
}

TEST_F(SoftKeyboardTest, NumericPadTypesMultiTapAndTakesHardwareDigits) {
    Edit("", CZuUITextInput::kSoftNumpad);
    EXPECT_EQ(kb_->GetPanelSet(), CZuUISoftKeyboard::kSetPads);
    EXPECT_EQ(kb_->GetCurrentPanel(), 1);
    Tap(Char("2"));
    Tap(Char("2"));
    EXPECT_EQ(Text(), "B");
    CZuUIEventKey nine(22, true);
    EXPECT_TRUE(kb_->HandleKey(&nine));
    EXPECT_EQ(Text(), "BW");
    CZuUIEventKey hash(76, true);
    kb_->HandleKey(&hash);
    EXPECT_EQ(kb_->GetCurrentPanel(), 0);
    CZuUIEventKey star(77, true);
    kb_->HandleKey(&star);
    EXPECT_TRUE(kb_->IsChooserShowing());
    Tap(Char("@"));
    EXPECT_EQ(Text(), "BW@");
    EXPECT_FALSE(kb_->IsChooserShowing());  // typing on the chooser goes back
}

}  // namespace
}  // namespace zu::test
