/*
 * Drives a soft keyboard through edits, key taps, hardware keys and simulated time, and checks the
 * text, the current panel and what the fields and the controller are told. The fixture builds the
 * element tree, activates it and hands the keyboard to the text input; Edit then brings up the
 * panels. The helpers look keys up on whichever panel is current at that moment, so a tap that
 * switches panels changes what the next lookup finds. Time moves only when a test calls Update,
 * which makes limits exact to the millisecond.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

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
        // The balloon test computes its positions from this size: 30 is half the width and 40 the
        // height.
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
        // The keyboard joins the view and is activated with its children before the text input
        // receives it.
        view_->Reactivate();
        input_->SetKeyboard(kb_);
    }
    // Elements go first, while the view from the base fixture still exists.
    void TearDown() override {
        view_->DestroyElements();
        TextInputTest::TearDown();
    }
    // The key of the current panel that matches.
    CZuUISoftKey* Find(const std::function<bool(CZuUISoftKey*)>& match) {
        // A missing panel ends the loop at once. A miss is recorded as a failure without stopping
        // the test, and Tap accepts the null that is returned.
        CZuUIElement* panel = kb_->GetPanel(kb_->GetCurrentPanel());
        for (uint32_t i = 0; panel && i < panel->GetNumChildren(); ++i)
            if (auto* k = dynamic_cast<CZuUISoftKey*>(panel->GetChild(i)); k && match(k)) return k;
        ADD_FAILURE() << "no such key on panel " << kb_->GetCurrentPanel();
        return nullptr;
    }
    CZuUISoftKey* Char(const char* c) {
        // Type 0 keeps special keys out even if their character matches. The comparison is
        // case-sensitive, so tapping "H" also proves that the upper-case panel is up.
        return Find([c](CZuUISoftKey* k) { return k->GetKeyType() == 0 && std::strcmp(k->GetKeyCharacter(), c) == 0; });
    }
    CZuUISoftKey* Type(int32_t type) {
        return Find([type](CZuUISoftKey* k) { return k->GetKeyType() == type; });
    }
    static void Tap(CZuUISoftKey* k) {
        if (!k) return;
        // Press and release both matter: delete acts on the press, while a character is typed by a
        // release whose second argument is true. A release with false, as when sliding off a key,
        // only lets go.
        k->SetPressed(true, false);
        k->SetPressed(false, true);
    }
    void Tap(const char* c) { Tap(Char(c)); }
    std::string Text() const { return input_->GetText(); }

    CZuUISoftKeyboard* kb_ = nullptr;
    EditField* box_ = nullptr;
};

// Follows one edit from start to end. The keyboard is the modal root while it is shown, all four
// letter panels exist at once with one visible, and a typed key reaches the text and the box's
// events.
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

// The limit is exclusive. With 499 ms between the spaces, "Hi " becomes "Hi. " and the next
// sentence starts on panel 1; with 500 ms the second space is plain, giving "Hi  " on panel 0.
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
        // Typing the capital uses up the sentence start, so "i" is then found on panel 0.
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

// One tap of shift lasts for one letter: "x" becomes "xQ", then "w" comes out small. A second tap
// before any letter takes the first one back.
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
    // The pointer is kept for the release. Once the upper-case panel is current, a new lookup
    // would search that panel and not the one holding the pressed key.
    shift->SetPressed(true, false);
    Tap("R");
    Tap("T");
    shift->SetPressed(false, true);
    EXPECT_EQ(kb_->GetCurrentPanel(), 0);
    Tap("y");
    EXPECT_EQ(Text(), "xQweRTy");
}

// The press itself deletes once. The steps add up to 499, 500, 574, 575 and 650 ms, so the repeats
// fall at 500, 575 and 650.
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
    // A full second after the release removes nothing more, so letting go ends the repeat.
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
        // The digit decides: "5" and a space give "a5 " and lead back to panel 0, while a space
        // typed right after opening the panel leaves it on 2.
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
    // Key sizes and screen positions are read below, so the layout has to run first.
    view_->Layout();
    CZuUISoftKey* q = Char("q");
    ASSERT_NE(q, nullptr);
    ASSERT_GT(q->GetSize().x, 0);
    q->SetPressed(true, false);
    CZuUISoftKeyBalloon* b = kb_->GetBalloon();
    ASSERT_TRUE(b->IsVisible());
    CZuVec2 centre = q->GetScreenPos({q->GetSize().x / 2, q->GetSize().y / 2});
    EXPECT_LT(centre.x - 30, 0);  // left of the screen when not pushed
    // The unpushed left edge would be negative and becomes 0. Vertically the balloon sits its
    // height of 40 plus 9 above the key's centre.
    EXPECT_EQ(b->GetPos(), (CZuVec2{0, centre.y - 40 - 9}));
    ASSERT_NE(b->GetPointer(), nullptr);
    // Position inside the balloon: (60 - 9) / 2 = 25 is the middle place, shifted by as much as
    // the balloon was pushed. For a centre at 20 the edge would be -10, so the pointer stands at
    // 15; below a centre of 5 it is held at 0.
    int32_t px = centre.x - 30 + (60 - 9) / 2;
    EXPECT_EQ(b->GetPointer()->GetPos().x, px < 0 ? 0 : px);
    // Sliding off hides it at once.
    q->SetPressed(false, false);
    EXPECT_FALSE(b->IsVisible());
}

// 4 is accepted as a request but never becomes the current panel, which reports 1. The layout
// beforehand gives the keys positions, and "M" lies where "m" had the focus.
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

// Each row starts a fresh edit on "a", adds "b" and taps special keys. The last event tells the
// outcome: 0 for a change, 1 for accepted, 2 for cancelled, where a cancel reports the old "a" and
// not "ab".
TEST_F(SoftKeyboardTest, SpecialKeysEndTheEditOrSwitchPanels) {
    // One key of each type, outside the panels: only shift asks where its key lies.
    auto key = [this](int32_t type) {
        auto* k = new CZuUISoftKey();
        k->Properties().SetProperty("keyType", ZuUISoftKeyType(type));
        kb_->AddChild(k);
        k->SetActive(true);
        return k;
    };
    // Indexed by key type; the entries not filled below stay null. The keys hang on the keyboard
    // itself, so they remain usable whichever panel is up.
    CZuUISoftKey* keys[14] = {};
    for (int32_t type : {6, 7, 8, 9, 10, 12}) keys[type] = key(type);
    constexpr int32_t kPad = CZuUITextInput::kSoftNumpad;
    struct Case {
        const char* name;
        int32_t mode;
        bool oneLine;
        std::vector<int32_t> taps;  // key types, after "b" was typed on "a"
        const char* last;           // the field's last event
        int32_t panel;              // while still editing, else -1
    } cases[] = {
        {"enter on multi-line text types a new line", 0, false, {7}, "0 ab\n", 0},
        {"enter on one-line text accepts", 0, true, {7}, "1 ab", -1},
        {"close accepts multi-line text", 0, false, {8}, "1 ab", -1},
        {"close cancels one-line text", 0, true, {8}, "2 a", -1},
        {"close on the symbols panel still ends the edit", 0, true, {10, 8}, "2 a", -1},
        {"close on the pads' symbol chooser goes back", kPad, true, {10, 8}, "0 ab", 0},
        {"done accepts one-line text", 0, true, {12}, "1 ab", -1},
        {"done accepts multi-line text", 0, false, {12}, "1 ab", -1},
        {"numbers from lower case", 0, true, {6}, "0 ab", 2},
        {"numbers from upper case", 0, true, {9, 6}, "0 ab", 2},
        {"numbers again goes back", 0, true, {6, 6}, "0 ab", 0},
        {"numbers from the symbols goes to the panel before", 0, true, {9, 10, 6}, "0 ab", 1},
    };
    for (const Case& c : cases) {
        field_->Properties().SetPropertyBool("oneLine", c.oneLine);
        Edit("a", c.mode);
        ASSERT_EQ(kb_->GetCurrentPanel(), 0) << c.name;
        // Inserted without a key, so the row for the pad mode starts from the same "ab" as the
        // others.
        input_->Insert("b");
        for (int32_t type : c.taps) Tap(keys[type]);
        EXPECT_EQ(field_->events.back(), c.last) << c.name;
        EXPECT_EQ(input_->IsEditing(), c.panel >= 0) << c.name;
        EXPECT_EQ(kb_->IsShown(), c.panel >= 0) << c.name;
        if (c.panel >= 0) {
            EXPECT_EQ(kb_->GetCurrentPanel(), c.panel) << c.name;
        }
        input_->EndEdit(true);
    }
}

TEST_F(SoftKeyboardTest, LayoutEventsTellWhereTheShownPanelIs) {
    // Sees every SOFTKEYBOARD event first, whoever handles it.
    struct Seen : IZuUIEventHandler {
        // Registered here and removed in the destructor, so the controller is not left with a
        // pointer to this local object.
        explicit Seen(CZuUIController* c) : controller(c) { c->AddEventHandler(this); }
        ~Seen() override { controller->RemoveEventHandler(this); }
        bool FilterEvent(CZuEvent* e) override {
            if (e->GetId() != kZuUIEventSoftKeyboard) return false;
            auto* k = static_cast<CZuUIEventSoftKeyboard*>(e);
            // The fields are copied, because the checks run after the event has been dispatched.
            events.push_back({k->GetElement(), k->shown, k->rect});
            // False lets the event travel on, so watching does not change how it is handled.
            return false;
        }
        bool HandleEvent(CZuEvent*) override { return false; }
        struct Event {
            CZuUIElement* sender;
            bool shown;
            CZuUIRect rect;
        };
        CZuUIController* controller;
        std::vector<Event> events;
    } seen(controller_);
    auto panelRect = [this] {
        CZuUIElement* p = kb_->GetPanel(kb_->GetCurrentPanel());
        // Without a panel the rectangle is all -1, which matches neither a real panel nor the zero
        // rectangle of a hide event.
        return p ? CZuUIRect(p->GetScreenPos({0, 0}), p->GetSize()) : CZuUIRect(-1, -1, -1, -1);
    };
    // The first edit shows panels not laid out yet; the layout that gives them their sizes
    // tells where they are.
    Edit("a");
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_TRUE(seen.events[0].shown);
    EXPECT_EQ(seen.events[0].rect.w, 0) << "no size yet";
    view_->Layout();
    ASSERT_EQ(seen.events.size(), 2u) << "the first layout sends the real rectangle";
    EXPECT_TRUE(seen.events[1].shown);
    EXPECT_EQ(seen.events[1].rect, panelRect());
    EXPECT_GT(seen.events[1].rect.w, 0);
    view_->Layout();
    EXPECT_EQ(seen.events.size(), 2u) << "once";
    input_->EndEdit(true);
    // The steps build on each other: the edit opened by the first stays open until the fifth, and
    // the last two sizes are 320 by 200 and 320 by 240. Only showing, hiding and a size change
    // while shown send an event; switching panels does not.
    struct Step {
        const char* name;
        std::function<void()> act;
        bool sent, shown;  // one event, and whether it shows the current panel
    } steps[] = {
        {"an edit shows the panel", [&] { Edit("a"); }, true, true},
        {"a layout without a size change", [&] { view_->Layout(); }, false, false},
        {"a panel switch", [&] { kb_->ShowPanel(2); }, false, false},
        {"a size change, at the next layout", [&] {
             kb_->SetSize({320, 200}, true);
             view_->Layout();
         }, true, true},
        {"the end of the edit hides it", [&] { input_->EndEdit(true); }, true, false},
        {"a size change while hidden", [&] {
             kb_->SetSize({320, 240}, true);
             view_->Layout();
         }, false, false},
    };
    for (const Step& s : steps) {
        // Cleared before each action, so the count covers that step alone, including the EndEdit
        // above.
        seen.events.clear();
        s.act();
        ASSERT_EQ(seen.events.size(), s.sent ? 1u : 0u) << s.name;
        if (!s.sent) continue;
        EXPECT_EQ(seen.events[0].sender, kb_) << s.name;
        EXPECT_EQ(seen.events[0].shown, s.shown) << s.name;
        // Hiding reports an empty rectangle instead of the panel's last place.
        CZuUIRect want = s.shown ? panelRect() : CZuUIRect(0, 0, 0, 0);
        EXPECT_EQ(seen.events[0].rect, want) << s.name;
        if (s.shown) {
            // Two empty rectangles would also be equal, so a shown panel must have a width too.
            EXPECT_GT(want.w, 0) << s.name;
        }
    }
}

// An empty text starts on the upper-case pad. Two taps on "2" step through its group "ABC" and
// leave one "B"; the hardware 9 starts a new letter from "WXYZ", giving "BW".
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
    // Found because the chooser is the current panel while it shows.
    Tap(Char("@"));
    EXPECT_EQ(Text(), "BW@");
    EXPECT_FALSE(kb_->IsChooserShowing());  // typing on the chooser goes back
    // On the pad, zero types a space and clear removes one character, so the text goes from "BW@"
    // to "BW@ " and back.
    CZuUIEventKey zero(13, true), clear(79, true);
    EXPECT_TRUE(kb_->HandleKey(&zero));
    EXPECT_EQ(Text(), "BW@ ");
    EXPECT_TRUE(kb_->HandleKey(&clear));
    EXPECT_EQ(Text(), "BW@");
    kb_->HandleKey(&star);
    EXPECT_TRUE(kb_->HandleKey(&clear));  // on the chooser it goes back instead
    EXPECT_FALSE(kb_->IsChooserShowing());
    EXPECT_EQ(Text(), "BW@");
}

}  // namespace
}  // namespace zu::test
