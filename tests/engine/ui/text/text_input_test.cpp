/*
 * Drives the text input through whole edits and checks the events its target hears, the text and
 * the cursor. An edit starts with StartEdit or the fixture's Edit, is changed by direct calls or
 * by keys and characters queued to the controller, and finishes with an accept, which carries the
 * current text, or a cancel, which carries the initial one. The controller sends keys to the
 * focused element, and moving the focus away can end an edit. Multi-tap and the caret run on the
 * time passed to Update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/ui/text/text_input_fixture.h"

namespace zu::test {
namespace {

using Strings = std::vector<std::string>;
using TI = CZuUITextInput;

ScriptedLauncher& S() { return ScriptedLauncher::Get(); }

// The device as ChooseEditorMode sees it when no setting names a mode.
struct Device {
    int32_t alpha, numpad, pointer, width, height;
};
// Global, because the launcher entries below are plain functions without a context argument; the
// test sets it before each choice.
Device g_device;
int32_t KeyboardGetInt(int32_t p) { return p == 1 ? g_device.alpha : p == 0 ? g_device.numpad : 0; }
int32_t PointerGetInt(int32_t p) { return p == 0 ? g_device.pointer : 0; }
int32_t SurfaceGetInt(int32_t p) { return p == 0 ? g_device.width : p == 1 ? g_device.height : 0; }

TEST_F(TextInputTest, EditorModeComesFromTheSettingElseTheDevice) {
    ApiSwap k(kApi_k7qKeyboardGetInt, &KeyboardGetInt), p(kApi_k7qPointerGetInt, &PointerGetInt),
        s(kApi_k7qSurfaceGetInt, &SurfaceGetInt);
    // A recognised setting beats the device. With no setting, alpha keys win over a numpad and
    // both over a pointer, where 320 by 240 still gives the soft numpad and 321 by 240 the soft
    // keyboard.
    const struct {
        const char* setting;  // null: absent
        Device device;
        int32_t expected;
    } cases[] = {
        {"SoftKeyboard", {1, 1, 1, 0, 0}, TI::kSoftKeyboard},
        {"SoftNumpad", {}, TI::kSoftNumpad},
        {"HardwareKeyboard", {}, TI::kHardwareKeyboard},
        {"HardwareNumpad", {}, TI::kHardwareNumpad},
        {"OS", {}, TI::kOS},
        {"os", {1, 0, 0, 0, 0}, TI::kHardwareNumpad},  // unrecognised: the current mode stays
        {"", {}, TI::kHardwareNumpad},
        {nullptr, {1, 1, 1, 0, 0}, TI::kHardwareKeyboard},
        {nullptr, {0, 1, 1, 0, 0}, TI::kHardwareNumpad},
        {nullptr, {0, 0, 1, 320, 240}, TI::kSoftNumpad},
        {nullptr, {0, 0, 1, 321, 240}, TI::kSoftKeyboard},
        {nullptr, {0, 0, 0, 320, 240}, TI::kHardwareNumpad},
    };
    for (const auto& c : cases) {
        S().hasMode = c.setting != nullptr;
        S().mode = c.setting ? c.setting : "";
        g_device = c.device;
        // Each case starts from kHardwareNumpad, so a row that keeps the current mode can be told
        // apart: for "os" the device has alpha keys and would have given kHardwareKeyboard.
        input_->SetEditorMode(TI::kHardwareNumpad);
        EXPECT_EQ(input_->ChooseEditorMode(), c.expected) << (c.setting ? c.setting : "absent") << " " << c.device.width;
    }
    S().hasMode = true;
    S().mode = "OS";
    CZuUITextInput* old = input_;
    input_ = nullptr;
    delete old;
    input_ = new CZuUITextInput();
    EXPECT_EQ(input_->GetEditorMode(), TI::kOS) << "the constructor chooses";
    EXPECT_STREQ(input_->GetPrompt(), "...");
    EXPECT_EQ(CZuUITextInput::Get(), input_);
}

TEST_F(TextInputTest, EditReportsChangesAndEndsWithTheRightText) {
    FakeKeyboard* kb = AddKeyboard();
    input_->StartEdit(field_, "abc", TI::kInputEmail);
    EXPECT_TRUE(input_->IsEditing(field_));
    EXPECT_TRUE(input_->IsEditing(kb->textBox));
    EXPECT_EQ(input_->GetCursorIndex(), 3);
    // The numbers are editor mode and input type: 0 is kSoftKeyboard from SetUp and 2 is
    // kInputEmail.
    EXPECT_EQ(kb->calls, (Strings{"configure 0 2", "show abc"}));
    input_->Insert("d");
    // StartEdit itself sends the initial text as a change, so one insertion makes two events.
    EXPECT_EQ(field_->events, (Strings{"0 abc", "0 abcd"}));
    EXPECT_EQ(kb->textBox->events, field_->events) << "the keyboard's text box hears every change";
    input_->EndEdit(true);
    EXPECT_EQ(field_->events.back(), "1 abcd");
    EXPECT_TRUE(field_->HasFocus());
    EXPECT_FALSE(input_->IsEditing(field_));
    EXPECT_EQ(kb->calls.back(), "hide");

    field_->events.clear();
    // A null initial text counts as empty, and the cancel later gives that back in place of zz.
    input_->StartEdit(field_, nullptr, 0);
    input_->Insert("zz");
    input_->EndEdit(false);
    EXPECT_EQ(field_->events, (Strings{"0 ", "0 zz", "2 "})) << "a cancel carries the initial text";
    EXPECT_EQ(input_->GetTarget(), nullptr);
}

TEST_F(TextInputTest, SecondStartEditAcceptsTheFirst) {
    EditField* other = AddField(CZuUIRect(10, 50, 100, 20));
    input_->StartEdit(field_, "one", 0);
    input_->Insert("!");
    input_->StartEdit(field_, "ignored", 0);
    EXPECT_STREQ(input_->GetText(), "one!") << "the same element again changes nothing";
    // Moving to another element accepts the running edit first: the old field gets "1 one!" and
    // the new one begins with its own change event.
    input_->StartEdit(other, "two", 0);
    EXPECT_EQ(field_->events, (Strings{"0 one", "0 one!", "1 one!"}));
    EXPECT_EQ(other->events, (Strings{"0 two"}));
    EXPECT_EQ(input_->GetTarget(), other);
}

TEST_F(TextInputTest, ATargetDeletedByItsCompletionIsNotFocusedAfterwards) {
    EditField* doomed = AddField(CZuUIRect(10, 50, 100, 20));
    doomed->deleteOnComplete = true;
    field_->SetFocus();
    input_->StartEdit(doomed, "x", 0);
    // The field deletes itself inside the completion event, so EndEdit can't touch the target
    // after sending it, not even to give it the focus.
    input_->EndEdit(true);
    EXPECT_FALSE(input_->IsEditing());
    EXPECT_EQ(input_->GetTarget(), nullptr);
    EXPECT_TRUE(field_->HasFocus()) << "the focus stays where it was";
}

TEST_F(TextInputTest, MiddleInsertAndDeleteWalkCharacters) {
    const struct {
        const char* name;
        const char* initial;
        // Starts from the end of the text and counts characters, not bytes: hello with -2 puts the
        // cursor at 3. A move past the start stops at 0.
        int32_t moveBy;
        const char* op;  // "i" insert, "b" delete before, "a" delete at
        const char* arg;
        const char* text;
        int32_t cursor;
    } cases[] = {
        {"insert in the middle", "hello", -2, "i", "XY", "helXYlo", 5},
        {"insert at the start", "hello", -9, "i", "_", "_hello", 1},
        {"append", "hi", 0, "i", "\xe2\x82\xac", "hi\xe2\x82\xac", 3},
        {"insert between multi-byte characters", "\xc3\xa9\xe2\x82\xac", -1, "i", "a", "\xc3\xa9" "a\xe2\x82\xac", 2},
        {"delete before in the middle", "hello", -2, "b", "", "helo", 2},
        {"delete a multi-byte character", "a\xe2\x82\xac" "b", -1, "b", "", "ab", 1},
        {"delete at the cursor", "hello", -2, "a", "", "helo", 3},
        {"delete at the end", "hello", 0, "a", "", "hello", 5},
        {"delete before at 0", "hello", -5, "b", "", "hello", 0},
    };
    for (const auto& c : cases) {
        input_->StartEdit(field_, c.initial, 0);
        input_->MoveCursor(c.moveBy);
        field_->events.clear();
        if (*c.op == 'i') {
            input_->Insert(c.arg);
        } else {
            // For a, euro sign, b with -1 the cursor is at 2; deleting before it takes out all
            // three bytes of the euro sign and leaves the cursor at 1.
            input_->Delete(*c.op == 'b');
        }
        EXPECT_STREQ(input_->GetText(), c.text) << c.name;
        EXPECT_EQ(input_->GetCursorIndex(), c.cursor) << c.name;
        // Deletes that find nothing, at the end or at 0, send the unchanged text too.
        EXPECT_EQ(field_->events, (Strings{std::string("0 ") + c.text})) << c.name << ": a change is always sent";
        input_->EndEdit(true);
    }
}

TEST_F(TextInputTest, LongTextsAreRebuiltThroughTheHeap) {
    std::string big(700, 'q');
    input_->StartEdit(field_, big.c_str(), 0);
    input_->MoveCursor(-350);
    input_->Insert("MID");
    EXPECT_EQ(std::string(input_->GetText()), std::string(350, 'q') + "MID" + std::string(350, 'q'));
    input_->Delete(true);
    // 700 characters plus MID make 703, and deleting before the cursor takes the D.
    EXPECT_EQ(std::string(input_->GetText()).size(), 702u);
}

TEST_F(TextInputTest, EnterFollowsOneLine) {
    const struct {
        const char* name;
        int oneLine;  // -1 unset
        bool byChar;
        bool stillEditing;
        const char* text;
    } cases[] = {
        {"unset, key", -1, false, false, "ab"},
        {"unset, char 13", -1, true, false, "ab"},
        {"true, key", 1, false, false, "ab"},
        {"false, key", 0, false, true, "ab\n"},
        {"false, char 13", 0, true, true, "ab\n"},
    };
    for (const auto& c : cases) {
        // A new field per case keeps oneLine truly unset where the table says -1, since a value
        // set for an earlier row stays on the old field.
        field_ = AddField(CZuUIRect(10, 10, 100, 20));
        // Unset acts like true, so Enter accepts the edit; an explicit false turns Enter into a
        // newline.
        if (c.oneLine >= 0) field_->Properties().SetPropertyBool("oneLine", c.oneLine == 1);
        Edit("ab");
        if (c.byChar) {
            Char(13);
        } else {
            Key(4, false);
        }
        EXPECT_EQ(input_->IsEditing(), c.stillEditing) << c.name;
        EXPECT_STREQ(input_->GetText(), c.text) << c.name;
        if (!c.stillEditing) {
            EXPECT_EQ(field_->events.back(), "1 ab") << c.name;
        }
        EXPECT_TRUE(field_->passed.empty()) << c.name << ": consumed";
        if (input_->IsEditing()) input_->EndEdit(true);
    }
}

TEST_F(TextInputTest, CharactersAreTypedAsUtf8AndControlsEdit) {
    Edit("");
    for (uint16_t c : {uint16_t('a'), uint16_t(0xe9), uint16_t(0x20ac), uint16_t(0xd800)}) Char(c);
    EXPECT_STREQ(input_->GetText(), "a\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(field_->events.size(), 4u) << "a lone surrogate is consumed without a change";
    // Both 8 and 127 delete before the cursor, taking the euro sign and then the e acute.
    Char(8);
    Char(127);
    EXPECT_STREQ(input_->GetText(), "a");
    Char(27);
    EXPECT_FALSE(input_->IsEditing());
    EXPECT_EQ(field_->events.back(), "2 ");
    EXPECT_TRUE(field_->passed.empty());
    Char('x');
    EXPECT_EQ(field_->passed, (Strings{"ZUUI_EVENT_CHAR"})) << "nothing is consumed when not editing";

    field_->passed.clear();
    Edit("", TI::kSoftNumpad);
    Char('x');
    EXPECT_STREQ(input_->GetText(), "");
    EXPECT_EQ(field_->passed, (Strings{"ZUUI_EVENT_CHAR"})) << "the pads take no characters";
}

TEST_F(TextInputTest, SpecialKeysEditAndEnd) {
    const struct {
        int32_t key;
        bool editing;
        const char* text;
        const char* last;
    } cases[] = {
        {209, false, "abc", "1 abc"},  // accept soft key
        {210, false, "abc", "2 abc"},  // back soft key
        {79, true, "abc", "0 abc"},    // clear: before the cursor, here at 1
        {123, true, "abc", "0 abc"},   // delete at the cursor
    };
    // Goes by the same index as cases. With the cursor at 1, key 79 removes the a and leaves bc,
    // and key 123 removes the b and leaves ac.
    const char* afterEdit[] = {"abc", "abc", "bc", "ac"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        field_->events.clear();
        Edit("abc");
        Key(206);
        Key(206);
        EXPECT_EQ(input_->GetCursorIndex(), 1);
        Key(cases[i].key, false);
        EXPECT_EQ(input_->IsEditing(), cases[i].editing) << cases[i].key;
        if (cases[i].editing) {
            EXPECT_STREQ(input_->GetText(), afterEdit[i]) << cases[i].key;
            input_->EndEdit(true);
        } else {
            EXPECT_EQ(field_->events.back(), cases[i].last) << cases[i].key;
        }
        EXPECT_TRUE(field_->passed.empty()) << cases[i].key;
    }
    Edit("abc");
    Key(207);
    EXPECT_EQ(input_->GetCursorIndex(), 3) << "clamped at the end";
    Key(55);
    // Only key 55 shows up here: 207 was consumed on press and release although the cursor could
    // not move.
    EXPECT_EQ(field_->passed, (Strings{"ZUUI_EVENT_KEY", "ZUUI_EVENT_KEY"})) << "other keys pass, both ways";
}

TEST_F(TextInputTest, KeysPassWhenTheFocusIsElsewhere) {
    EditField* other = AddField(CZuUIRect(10, 50, 100, 20));
    Edit("abc");
    other->SetFocus();  // a focus change elsewhere accepts the edit
    EXPECT_FALSE(input_->IsEditing());
    EXPECT_EQ(field_->events.back(), "1 abc");
    EXPECT_TRUE(field_->HasFocus()) << "the target takes the focus back";

    FakeKeyboard* kb = AddKeyboard();
    Edit("abc");
    // Unlike the other field above, the keyboard's text box may take the focus without ending the
    // edit; the target stays the same.
    kb->textBox->SetFocus();
    EXPECT_TRUE(input_->IsEditing()) << "focus inside the keyboard keeps the edit";
    input_->FocusTarget();
    EXPECT_TRUE(field_->HasFocus());
}

// The pad's multi-tap with the clock played through Update.
TEST_F(TextInputTest, MultiTapCyclesWithinTheWindow) {
    Edit("word", TI::kHardwareNumpad);
    EXPECT_EQ(input_->GetCaseMode(), TI::kCaseAuto);
    Key(206);
    Key(206);  // into the middle of the word: no more automatic capital
    const struct {
        int32_t waitMs, key;
        const char* text;
    } steps[] = {
        {0, 15, "woard"}, {1400, 15, "wobrd"}, {1499, 15, "wocrd"}, {10, 15, "woard"},
        {1501, 15, "woaard"}, {100, 16, "woaadrd"}, {100, 15, "woaadard"},
        {100, 62, "woaadadrd"},  // the keypad's 3
    };
    for (const auto& s : steps) {
        // The window begins again with each tap: waits of 1400 and then 1499 still cycle from a to
        // b to c, and 10 more wraps to a. After 1501 the same key starts a new letter, and a
        // different key does so at once.
        input_->Update(s.waitMs);
        Key(s.key);
        EXPECT_STREQ(input_->GetText(), s.text) << s.waitMs;
    }
}

TEST_F(TextInputTest, SentenceCaseCapitalisesTheFirstLetter) {
    // A capital follows an empty text or a sentence mark, with or without white space after it: "x
    // ." gives G at once. In "e.g" the last character is a letter, so the stop before it doesn't
    // count.
    const struct {
        const char* initial;
        const char* first;
        const char* second;
    } cases[] = {
        {"", "G", "Gg"}, {"ok. ", "ok. G", "ok. Gg"}, {"ok", "okg", "okgg"},
        {"Hi!\t", "Hi!\tG", "Hi!\tGg"}, {"e.g", "e.gg", "e.ggg"}, {"x .", "x .G", "x .Gg"},
    };
    for (const auto& c : cases) {
        Edit(c.initial, TI::kHardwareNumpad);
        Key(206);
        Key(207);  // a cursor move drops the start-of-edit capital: only the sentence counts
        EXPECT_FALSE(input_->GetCapitaliseNext());
        Key(17);
        EXPECT_STREQ(input_->GetText(), c.first) << c.initial;
        // Outlasts the tap window, so the next press adds a letter and doesn't cycle the first.
        input_->Update(2000);
        Key(17);
        EXPECT_STREQ(input_->GetText(), c.second) << c.initial;
        input_->EndEdit(true);
    }
    Edit("ok", TI::kHardwareNumpad);
    Key(17);
    EXPECT_STREQ(input_->GetText(), "okG") << "an edit starts with a capital in sentence case";
    // No time passes before this press, so it cycles the same letter from G to H.
    Key(17);
    EXPECT_STREQ(input_->GetText(), "okH") << "the upper-case group keeps cycling";
}

TEST_F(TextInputTest, HashCyclesTheCaseModeAndStarShowsSymbols) {
    FakeKeyboard* kb = AddKeyboard();
    Edit("", TI::kHardwareNumpad);
    kb->textBox->SetFocus();
    kb->calls.clear();
    // Each press of 76 moves on one mode and relabels the keyboard: the edit starts in automatic
    // case, then 17 types g, G and the digit 4 in turn, and the fourth press is back at automatic.
    Key(76);
    Key(17);
    input_->Update(2000);
    Key(76);
    Key(17);
    input_->Update(2000);
    Key(76);
    Key(17);
    Key(76);
    Key(77);
    EXPECT_STREQ(input_->GetText(), "gG4");
    EXPECT_EQ(input_->GetCaseMode(), TI::kCaseAuto);
    EXPECT_TRUE(input_->GetCapitaliseNext());
    Strings labels;
    for (const std::string& c : kb->calls)
        if (c.rfind("label", 0) == 0 || c == "symbols") labels.push_back(c);
    EXPECT_EQ(labels, (Strings{"label 0", "label 1", "label 2", "label 3", "symbols"}));

    input_->EndEdit(true);
    Edit("", TI::kSoftNumpad);
    Key(15, false);
    EXPECT_STREQ(input_->GetText(), "") << "the soft pad leaves its digits to the keyboard";
    EXPECT_EQ(field_->passed, (Strings{"ZUUI_EVENT_KEY"}));
}

TEST_F(TextInputTest, CaretHidesAfterTypingThenBlinks) {
    input_->SetCursorDelay(1500);
    input_->SetCursorFlashPeriod(1200);
    Edit("a");
    EXPECT_TRUE(input_->IsCursorVisible(field_)) << "an edit starts with the caret showing";
    input_->Insert("b");
    // Times count from the insertion. The caret stays hidden for the delay of 1500, then shows for
    // half of the 1200 period: on from 1500 to 2099, off from 2100 to 2699, on again at 2700.
    const struct {
        int32_t at;
        bool visible;
    } times[] = {{0, false}, {1499, false}, {1500, true}, {2099, true}, {2100, false}, {2699, false}, {2700, true}};
    int32_t now = 0;
    for (const auto& t : times) {
        input_->Update(t.at - now);
        now = t.at;
        EXPECT_EQ(input_->IsCursorVisible(field_), t.visible) << t.at;
    }
    EXPECT_FALSE(input_->IsCursorVisible(nullptr));
    input_->SetCursorFlashPeriod(0);
    input_->SetCursorDelay(-5);
    EXPECT_EQ(input_->GetCursorFlashPeriod(), 1);
    EXPECT_EQ(input_->GetCursorDelay(), 0);
    view_->Update(1);  // the view's update drives the clock
    // 2700 from the table plus 1 from the view; changing the delay and the period left the timer
    // alone.
    EXPECT_EQ(input_->GetEditTimer(), 2701);
}

TEST_F(TextInputTest, HardwareKeyboardEditsWhileCharacterInputIsOn) {
    Edit("x", TI::kHardwareKeyboard);
    EXPECT_TRUE(controller_->IsCharInputEnabled());
    EXPECT_NE(FakeLauncher::Get().keyboard[1], nullptr);
    FakeLauncher::Get().Key(1, {'y'});
    controller_->Update();
    EXPECT_STREQ(input_->GetText(), "xy");
    Key(4);
    EXPECT_TRUE(input_->IsEditing()) << "Enter passes while characters come in";
    FakeLauncher::Get().charInput = 0;  // the launcher turned it off
    controller_->Update();
    // Once character input is gone, an update ends the edit as an accept with the text so far, not
    // as a cancel.
    view_->Update(16);
    EXPECT_FALSE(input_->IsEditing());
    EXPECT_EQ(field_->events.back(), "1 xy");

    field_->events.clear();
    FakeLauncher::Get().charInputRefused = true;
    Edit("x", TI::kHardwareKeyboard);
    // The refusal comes before the first change event, so the field hears nothing at all.
    EXPECT_FALSE(input_->IsEditing());
    EXPECT_FALSE(input_->IsEditing(field_)) << "a refused edit leaves no target behind";
    EXPECT_TRUE(field_->events.empty());
}

TEST_F(TextInputTest, OsPromptEndsTheEditAtOnce) {
    const struct {
        const char* name;
        bool present;
        // Null stands for a cancelled prompt, and the edit then ends with its initial text.
        const char* answer;
        int32_t type;
        const char* prompt;
        Strings events;
        const char* asked;
    } cases[] = {
        {"accepted", true, "typed", TI::kInputText, nullptr, {"0 old", "1 typed"}, "...|old|0"},
        {"cancelled", true, nullptr, TI::kInputUrl, "Address", {"0 old", "2 old"}, "Address|old|4"},
        {"e-mail", true, "a@b", TI::kInputEmail, "Mail", {"0 old", "1 a@b"}, "Mail|old|2"},
        {"no extension", false, "unused", TI::kInputText, nullptr, {"0 old", "2 old"}, nullptr},
    };
    for (const auto& c : cases) {
        ExtStubsReset();
        S().promptPresent = c.present;
        S().promptAnswer = c.answer;
        S().prompts.clear();
        field_->events.clear();
        // The prompt stays on the object from case to case, so rows without one set it to the
        // default again.
        input_->SetPrompt(c.prompt ? c.prompt : "...");
        input_->SetEditorMode(TI::kOS);
        input_->StartEdit(field_, "old", c.type);
        // StartEdit returns with the edit already over, because the prompt answers during the
        // call.
        EXPECT_FALSE(input_->IsEditing()) << c.name;
        EXPECT_EQ(field_->events, c.events) << c.name;
        // A null asked means that the prompt wasn't called at all. The last number is the input
        // type: 0 for text, 2 for e-mail, 4 for a URL.
        EXPECT_EQ(S().prompts, c.asked ? Strings{c.asked} : Strings{}) << c.name;
    }
}

TEST_F(TextInputTest, SetTextUpdatesTargetAndKeyboardOnce) {
    FakeKeyboard* kb = AddKeyboard();
    input_->StartEdit(field_, "hello", 0);
    kb->calls.clear();
    input_->SetText("he");
    input_->SetText("he");
    CZuPropertyString caption;
    ASSERT_TRUE(field_->GetPropertyString("caption", &caption, false));
    EXPECT_STREQ(caption.Text(), "he");
    EXPECT_EQ(kb->calls, (Strings{"text he"}));
    EXPECT_EQ(input_->GetCursorIndex(), 2) << "the cursor is clamped";
    EXPECT_FALSE(input_->IsShiftActive());
    kb->shift = true;
    EXPECT_TRUE(input_->IsShiftActive());
}

TEST_F(TextInputTest, ModalKeyboardTakesTheFocus) {
    auto* kb = new CZuUIElement();
    view_->GetRoot()->AddChild(kb);
    auto* key = new EditField();
    kb->AddChild(key);
    input_->SetModalKeyboard(kb);
    EXPECT_EQ(view_->GetModalRoot(), kb);
    // The focus goes to the focusable child, not to the plain element that was made modal.
    EXPECT_TRUE(key->HasFocus());
    input_->SetModalKeyboard(nullptr);
    EXPECT_EQ(view_->GetModalRoot(), nullptr);
}

TEST_F(TextInputTest, SoftKeyboardIsClonedHiddenIntoTheView) {
    EXPECT_FALSE(input_->CreateSoftKeyboard("soft_keyboard"));
    EXPECT_EQ(input_->GetKeyboard(), nullptr);
    auto* stored = new CZuUIElement();
    stored->SetName("soft_keyboard");
    Group()->AddRes("CZuUIElement", stored);
    ASSERT_TRUE(input_->CreateSoftKeyboard("soft_keyboard"));
    CZuUIElement* kb = input_->GetKeyboard();
    ASSERT_NE(kb, nullptr);
    EXPECT_NE(kb, stored);
    EXPECT_EQ(kb->GetParent(), view_->GetRoot());
    EXPECT_FALSE(kb->IsVisible());
    // The clone is a plain element and no IZuUITextInputKeyboard, so there is nothing to configure
    // or show, and the edit must start without it.
    input_->StartEdit(field_, "a", 0);  // a keyboard of another class is skipped
    EXPECT_TRUE(input_->IsEditing(field_));
}

TEST_F(TextInputTest, RotatedPointerPressLandsOnTheMappedElement) {
    g_zuGx->rotation = 1;  // (x, y) -> (y, H - x)
    auto* hit = new Probe("hit");
    view_->GetRoot()->AddChild(hit);
    hit->SetPos({200, 100}, false);
    hit->SetSize({20, 20}, false);
    // The press at 130, 205 maps to x = 205, inside 200 to 220, and y = H - 130, which falls
    // inside 100 to 120 for a height H between 230 and 250.
    ASSERT_TRUE(FakeLauncher::Get().Pointer(0, {0, 1, 130, 205}));
    controller_->Update();
    // The rotation is global state, so it goes back to 0 before other tests run.
    g_zuGx->rotation = 0;
    EXPECT_EQ(Log(), (Strings{"hit ZUUI_EVENT_CLICK down"}));
}

}  // namespace
}  // namespace zu::test
