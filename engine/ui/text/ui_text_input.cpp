/*
 * Runs one text edit at a time. StartEdit loads the text and picks the input route; keys and
 * characters then arrive through FilterEvent and end in Insert, Delete, MoveCursor or EndEdit,
 * which change text_ and the cursor and report through Dispatch. The cursor counts UTF-8
 * characters, not bytes. editTimer_ serves two purposes: below cursorDelay_ a repeated pad key
 * replaces the last letter, and from there on it drives the cursor's flashing. The on-screen
 * keyboard is optional, so its absence is tolerated wherever it is used.
 */
#include "engine/ui/text/ui_text_input.h"

#include <cstring>

#include "api/k7q_pointer.h"
#include "api/k7q_surface.h"
#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/text/ui_text_utils.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"

namespace zu {

namespace {

CZuUITextInput* g_textInput = nullptr;

constexpr const char* kModeNames[] = {"SoftKeyboard", "SoftNumpad", "HardwareKeyboard", "HardwareNumpad", "OS"};
constexpr int32_t kSmallScreenPixels = 76800;  // 320 x 240: a pad suits it better than letters

// Multi-tap letters of the pad's digits, by case mode (lower, upper, digits).
constexpr const char* kPadGroups[3][10] = {
    {" ", ".", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"},
    {" ", ".", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"},
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
};

// The test of c[1] limits this to one-byte characters.
bool IsSentenceEnd(const char* c) { return c[1] == 0 && (c[0] == '.' || c[0] == '!' || c[0] == '?'); }

// The index of character c among the characters of group, or -1.
int32_t IndexInGroup(const char* group, const char* c) {
    // Both sides are zero-padded single characters, so strcmp compares whole characters: "b" in
    // "abc" gives 1.
    ZuUIUtf8Char g;
    for (int32_t i = 0; ZuUIUtf8Next(&group, g); ++i)
        if (std::strcmp(g, c) == 0) return i;
    return -1;
}

// The character at index of text into out; false past the end.
bool CharAt(const char* text, int32_t index, ZuUIUtf8Char out) {
    // Each step overwrites out, so after a false return it holds no usable character.
    for (int32_t i = 0; ZuUIUtf8Next(&text, out); ++i)
        if (i == index) return true;
    return false;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

CZuUITextInput* CZuUITextInput::Get() { return g_textInput; }

CZuUITextInput::CZuUITextInput() {
    prompt_.Assign("...");
    Reset();
    // Falls back on the default of editorMode_ when neither the configuration nor a device
    // decides.
    editorMode_ = ChooseEditorMode();
    g_textInput = this;
    if (CZuUIController* c = CZuUIController::Get()) c->AddEventHandler(this);
}

CZuUITextInput::~CZuUITextInput() {
    if (CZuUIController* c = CZuUIController::Get()) c->RemoveEventHandler(this);
    // Another instance may have registered itself since, and must stay reachable through Get.
    if (g_textInput == this) g_textInput = nullptr;
}

// A configured name wins over the devices; a letter keyboard comes before a number pad, and a
// pointer is asked for last. With a pointer, the screen size decides: 320 x 240 is exactly 76800
// pixels and gives the pad, 320 x 241 is 77120 and gives the soft keyboard.
int32_t CZuUITextInput::ChooseEditorMode() const {
    char value[1024] = {};
    if (api::k7qConfigGetString("UI", "TextInputEditorMode", value) == 0) {
        for (int32_t i = 0; i < int32_t(std::size(kModeNames)); ++i)
            if (std::strcmp(value, kModeNames[i]) == 0) return i;
        // A configured but unknown name keeps the present mode and skips the device checks.
        return editorMode_;
    }
    if (api::k7qKeyboardGetInt(K7Q_KEYBOARD_HAS_ALPHA) != 0) return kHardwareKeyboard;
    if (api::k7qKeyboardGetInt(K7Q_KEYBOARD_HAS_NUMPAD) != 0) return kHardwareNumpad;
    if (api::k7qPointerGetInt(K7Q_POINTER_AVAILABLE) != 0) {
        int64_t pixels = int64_t(api::k7qSurfaceGetInt(K7Q_SURFACE_WIDTH)) * api::k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT);
        return pixels <= kSmallScreenPixels ? kSoftNumpad : kSoftKeyboard;
    }
    return editorMode_;
}

// Null both when no keyboard is set and when the element does not implement the interface, so
// callers test the result.
IZuUITextInputKeyboard* CZuUITextInput::Keyboard() const {
    return dynamic_cast<IZuUITextInputKeyboard*>(keyboard_.Get());
}

bool CZuUITextInput::CreateSoftKeyboard(const char* resourceName) {
    CZuUIElement* clone = ZuUICloneElementResource(resourceName, nullptr);
    if (!clone) return false;
    keyboard_ = clone;
    // The keyboard sits at the bottom of the screen, in front of the game's screens.
    if (CZuUIView* view = CZuUIView::Get()) view->AddElementToLayout(clone, 1, 2, {0, 0});
    // Stays hidden until BeginEdit calls Show.
    clone->SetVisible(false);
    return true;
}

void CZuUITextInput::SetKeyboard(CZuUIElement* keyboard) { keyboard_ = keyboard; }

void CZuUITextInput::Reset() {
    text_.Assign("");
    initialText_.Assign("");
    cursorIndex_ = 0;
    editTimer_ = 0;
    // Unset differs from the real modes, so the first SetCaseMode of an edit gets past its
    // equality test and updates the keyboard's label.
    caseMode_ = kCaseUnset;
    capitaliseNext_ = false;
}

bool CZuUITextInput::HandleEvent(CZuEvent*) { return false; }

// Does nothing when element is already the target or the shown keyboard's text box, so that
// focusing the box does not restart the edit. Another running edit is accepted first. The text
// must be in place before BeginEdit, which counts it for the cursor and hands it to the keyboard.
void CZuUITextInput::StartEdit(CZuUIElement* element, const char* text, int32_t inputType) {
    if (IsEditing(element)) return;
    if (editing_) EndEdit(true);
    Reset();
    text_.Assign(text ? text : "");
    initialText_ = text_;
    if (editorMode_ != kOS)
        if (IZuUITextInputKeyboard* k = Keyboard()) k->Configure(editorMode_, inputType);
    if (!BeginEdit(element)) {
        Reset();
        return;
    }
    SendChanged();
    // RunPrompt calls EndEdit itself, so in this mode the edit also finishes inside StartEdit.
    if (editorMode_ == kOS) RunPrompt(inputType);
}

bool CZuUITextInput::BeginEdit(CZuUIElement* element) {
    editing_ = true;
    target_ = element;
    cursorIndex_ = ZuUIUtf8Count(text_.Text());
    // Starts with the multi-tap window closed: the first tap adds a letter instead of replacing
    // the last one of the existing text, and the cursor shows at once.
    editTimer_ = cursorDelay_;
    if (editorMode_ == kHardwareKeyboard) {
        CZuUIController* c = CZuUIController::Get();
        if (!c || !c->SetCharInputEnabled(true)) {
            // No edit took place: the element must not think it is still being edited.
            editing_ = false;
            target_ = nullptr;
            return false;
        }
    }
    // Capitals follow sentences from the start; since Reset left the mode unset, this also arms
    // capitaliseNext_.
    if (editorMode_ == kHardwareNumpad) SetCaseMode(kCaseAuto);
    if (editorMode_ != kOS)
        if (IZuUITextInputKeyboard* k = Keyboard()) k->Show(text_.Text());
    return true;
}

void CZuUITextInput::RunPrompt(int32_t inputType) {
    uint32_t flags = inputType == kInputUrl ? 4 : inputType == kInputEmail ? 2 : 0;
    const char* result = k7qOSReadStringPrompt(prompt_.Text(), initialText_.Text(), flags);
    if (result) text_.Assign(result);
    // A null result counts as cancelling, which reports the initial text.
    EndEdit(result != nullptr);
}

void CZuUITextInput::EndEdit(bool accept) {
    // Cleared before anything is sent, so the focus change below is ignored by FilterEvent and
    // cannot end the edit a second time.
    editing_ = false;
    if (IZuUITextInputKeyboard* k = Keyboard()) k->Hide();
    if (CZuUIController* c = CZuUIController::Get()) c->SetCharInputEnabled(false);
    CZuUIElement* target = target_.Get();
    if (!target) return;
    // Copies: the handlers may start another edit, or delete the target.
    CZuPropertyString text = accept ? text_ : initialText_;
    CZuUIElementRef still(target);
    Dispatch(accept ? kCompleted : kCancelled, text);
    CZuUIElement* t = still.Get();
    if (!t) return;
    t->SetFocus();
    // An edit started by a handler has stored its own target, which must survive.
    if (target_ == t) target_ = nullptr;
}

void CZuUITextInput::SendChanged() { Dispatch(kChanged, text_); }

// Sends one event object first to the target, then to the keyboard's text box, unless that box is
// itself the target. The target is held by reference and read again after the first send, because
// its handler may have deleted it.
void CZuUITextInput::Dispatch(int32_t kind, const CZuPropertyString& text) {
    CZuUIController* c = CZuUIController::Get();
    if (!c) return;
    CZuUIElementRef target(target_.Get());
    CZuUIEventTextInput event(kind, text, target.Get());
    if (target.Get()) c->SendEvent(target.Get(), &event);
    if (IZuUITextInputKeyboard* k = Keyboard())
        if (CZuUIElement* box = k->GetTextBox(); box && box != target.Get()) c->SendEvent(box, &event);
}

// Replaces the text from outside the typing path: it updates the target's caption and the keyboard
// directly and sends no event. The cursor keeps its index where it can; at 9, it drops to 4 when
// the new text has four characters.
void CZuUITextInput::SetText(const char* text) {
    if (!text) text = "";
    if (std::strcmp(text, text_.Text()) == 0) return;
    text_.Assign(text);
    cursorIndex_ = Clamp(cursorIndex_, 0, ZuUIUtf8Count(text_.Text()));
    if (CZuUIElement* t = target_.Get()) CZuUILabel::SetCaption(t, text_.Text());
    if (IZuUITextInputKeyboard* k = Keyboard()) k->SetText(text_.Text());
}

bool CZuUITextInput::IsKeyboardTextBox(const CZuUIElement* element) const {
    IZuUITextInputKeyboard* k = Keyboard();
    return element && k && k->IsTextBox(element);
}

bool CZuUITextInput::IsEditing(const CZuUIElement* element) const {
    return element && (target_ == element || IsKeyboardTextBox(element));
}

// Hidden while the multi-tap window is open, then on for the first half of each period. With a
// delay of 1500 and a period of 1200 it shows from 1500 to 2099 ms and is hidden from 2100 to
// 2699.
bool CZuUITextInput::IsCursorVisible(const CZuUIElement* element) const {
    if (!IsEditing(element) || editTimer_ < cursorDelay_) return false;
    return (editTimer_ - cursorDelay_) % cursorFlashPeriod_ < cursorFlashPeriod_ / 2;
}

bool CZuUITextInput::IsShiftActive() const {
    IZuUITextInputKeyboard* k = Keyboard();
    return k && k->IsShiftActive();
}

bool CZuUITextInput::IsOneLine() const {
    bool oneLine = true;
    if (CZuUIElement* t = target_.Get()) t->GetPropertyBool("oneLine", &oneLine, false);
    return oneLine;
}

void CZuUITextInput::FocusTarget() {
    if (CZuUIElement* t = target_.Get()) t->SetFocus();
}

void CZuUITextInput::SetModalKeyboard(CZuUIElement* keyboard) {
    if (CZuUIView* view = CZuUIView::Get()) view->SetModalRoot(keyboard, keyboard != nullptr);
}

// Works on the string passed in, but at cursorIndex_, which it also advances by the characters
// inserted. With "ac" and the cursor at 1, inserting "b" copies "a", adds "b" before copying "c",
// and leaves the cursor at 2.
void CZuUITextInput::InsertText(CZuPropertyString* s, const char* text) {
    if (!s || !text) return;
    int32_t count = ZuUIUtf8Count(s->Text());
    if (cursorIndex_ == count) {
        ZuUIByteString b;
        b.AppendString(*s);
        b.Append(text);
        *s = b.ToString();
    } else {
        ZuUIByteString b;
        const char* p = s->Text();
        ZuUIUtf8Char c;
        for (int32_t i = 0; ZuUIUtf8Next(&p, c); ++i) {
            if (i == cursorIndex_) b.Append(text);
            b.Append(c);
        }
        *s = b.ToString();
    }
    cursorIndex_ = Clamp(cursorIndex_ + ZuUIUtf8Count(text), 0, ZuUIUtf8Count(s->Text()));
}

// Rebuilds the string without one character. For "abc" with the cursor at 2, before skips index 1
// and gives "ac" with the cursor at 1; otherwise index 2 goes, giving "ab" with the cursor still
// at 2. At either end of the text the skipped index matches nothing and the text stays whole.
void CZuUITextInput::DeleteCharacter(CZuPropertyString* s, bool before) {
    if (!s) return;
    int32_t skip = before ? cursorIndex_ - 1 : cursorIndex_;
    ZuUIByteString b;
    const char* p = s->Text();
    ZuUIUtf8Char c;
    for (int32_t i = 0; ZuUIUtf8Next(&p, c); ++i)
        if (i != skip) b.Append(c);
    *s = b.ToString();
    if (before) --cursorIndex_;
    cursorIndex_ = Clamp(cursorIndex_, 0, ZuUIUtf8Count(s->Text()));
}

void CZuUITextInput::Insert(const char* text) {
    InsertText(&text_, text);
    // Reopens the multi-tap window, so each tap gets the full delay again.
    editTimer_ = 0;
    capitaliseNext_ = false;
    SendChanged();
}

void CZuUITextInput::Enter() {
    if (IsOneLine())
        EndEdit(true);
    else
        Insert("\n");
}

void CZuUITextInput::Delete(bool before) {
    DeleteCharacter(&text_, before);
    // Closes the multi-tap window, so the next tap cannot replace the letter now before the
    // cursor.
    editTimer_ = cursorDelay_;
    capitaliseNext_ = false;
    SendChanged();
}

// Closes the multi-tap window even when the cursor cannot move. Pressing right at the end of the
// text therefore lets the same pad key type a second letter, as in "aa".
void CZuUITextInput::MoveCursor(int32_t delta) {
    cursorIndex_ = Clamp(cursorIndex_ + delta, 0, ZuUIUtf8Count(text_.Text()));
    editTimer_ = cursorDelay_;
    capitaliseNext_ = false;
}

bool CZuUITextInput::CharBeforeCursor(char out[5]) const {
    return cursorIndex_ > 0 && CharAt(text_.Text(), cursorIndex_ - 1, out);
}

// Within the window, a repeated key swaps the letter before the cursor for the next in its group.
// With "abc" the first tap types "a"; the second finds it at 0, removes it and types index (0 + 1)
// % 3, "b"; after "c" it wraps to "a". A different key finds no match in its own group and adds
// its first letter.
void CZuUITextInput::TypeGroup(const char* group) {
    if (!group) return;
    int32_t n = ZuUIUtf8Count(group);
    if (n <= 1) {
        Insert(group);
        return;
    }
    ZuUIUtf8Char before, next;
    int32_t at = WindowOpen() && CharBeforeCursor(before) ? IndexInGroup(group, before) : -1;
    if (at >= 0) {
        // Uses DeleteCharacter rather than Delete, so that the swap reports one change, from
        // Insert, and not an extra one for the shortened text.
        DeleteCharacter(&text_, true);
        CharAt(group, (at + 1) % n, next);
    } else {
        CharAt(group, 0, next);
    }
    Insert(next);
}

// Scans up to the cursor with a flag that starts true. Spaces and tabs keep it, a sentence end
// sets it, and other characters clear it: "Hi. " gives true, "Hi " gives false.
bool CZuUITextInput::AtSentenceStart() const {
    bool flag = true;
    const char* p = text_.Text();
    ZuUIUtf8Char c;
    for (int32_t i = 0; i < cursorIndex_ && ZuUIUtf8Next(&p, c); ++i) {
        bool end = IsSentenceEnd(c);
        flag = flag ? end || std::strcmp(c, " ") == 0 || std::strcmp(c, "\t") == 0 : end;
    }
    return flag;
}

// Applies in sentence-case mode. While a letter is being cycled, the capital already typed hides
// the sentence start, so a capital of the same key before the cursor keeps the cycle in capitals:
// "A" becomes "B", not "b".
bool CZuUITextInput::ShouldCapitalise(int32_t digit) const {
    if (capitaliseNext_) return true;
    ZuUIUtf8Char before;
    if (WindowOpen() && CharBeforeCursor(before) && IndexInGroup(kPadGroups[kCaseUpper][digit], before) >= 0)
        return true;
    return AtSentenceStart();
}

void CZuUITextInput::ShowSymbols() {
    if (IZuUITextInputKeyboard* k = Keyboard()) k->ShowSymbols();
}

// Goes lower, upper, digits, sentence case and back to lower; from the unset mode it starts at
// lower.
void CZuUITextInput::CycleCaseMode() { SetCaseMode(caseMode_ + 1 < kCaseUnset ? caseMode_ + 1 : kCaseLower); }

void CZuUITextInput::SetCaseMode(int32_t mode) {
    if (mode == caseMode_) return;
    caseMode_ = mode;
    if (IZuUITextInputKeyboard* k = Keyboard()) k->SetModeLabel(mode);
    // The next letter is a capital even in mid-sentence; typing, deleting or moving the cursor
    // clears this.
    if (mode == kCaseAuto) capitaliseNext_ = true;
}

void CZuUITextInput::Update(int32_t deltaMs) {
    // Saturates instead of wrapping on a very long edit.
    int64_t t = int64_t(editTimer_) + deltaMs;
    editTimer_ = t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : int32_t(t);
    if (editing_ && editorMode_ == kHardwareKeyboard) {
        CZuUIController* c = CZuUIController::Get();
        // Character input was switched off elsewhere, so no more typing can arrive; the text so
        // far is accepted.
        if (c && !c->IsCharInputEnabled()) EndEdit(true);
    }
}

// Both digit rows map to the same groups: key 15 is 15 - 13 = 2 and key 61 is 61 - 59 = 2, both
// "abc". Digits go unhandled while the case mode is unset.
bool CZuUITextInput::NumpadKey(int32_t key) {
    int32_t digit = -1;
    if (key >= kKeyDigit0 && key <= kKeyDigit9) digit = key - kKeyDigit0;
    if (key >= kKeyPad0 && key <= kKeyPad9) digit = key - kKeyPad0;
    if (key == kKeyHash) {
        CycleCaseMode();
        return true;
    }
    if (key == kKeyStar) {
        ShowSymbols();
        return true;
    }
    if (digit < 0) return false;
    int32_t table;
    switch (caseMode_) {
        case kCaseLower: table = kCaseLower; break;
        case kCaseUpper: table = kCaseUpper; break;
        case kCaseDigits: table = kCaseDigits; break;
        case kCaseAuto: table = ShouldCapitalise(digit) ? kCaseUpper : kCaseLower; break;
        default: return false;
    }
    TypeGroup(kPadGroups[table][digit]);
    return true;
}

bool CZuUITextInput::SpecialKey(int32_t key) {
    CZuUIController* c = CZuUIController::Get();
    // With character input on, Enter and Clear are left to FilterChar, which handles their
    // characters; acting here as well would apply them twice.
    bool charInput = c && c->IsCharInputEnabled();
    switch (key) {
        case kKeyEnter:
            if (charInput) return false;
            Enter();
            return true;
        case kKeyAccept: EndEdit(true); return true;
        case kKeyClear:
            if (charInput) return false;
            Delete(true);
            return true;
        case kKeyDelete: Delete(false); return true;
        case kKeyBack: EndEdit(false); return true;
        default: return false;
    }
}

// Acts only while the focus is on the target or the keyboard's text box. Pad keys are tried before
// the special keys, and only in the two pad modes.
bool CZuUITextInput::FilterKey(CZuUIEventKey* event) {
    CZuUIView* view = CZuUIView::Get();
    if (!view || !IsEditing(view->GetFocus())) return false;
    int32_t key = event->key;
    // Releases of the cursor keys are taken like their presses; other releases pass on.
    if (!event->pressed) return key == kKeyLeft || key == kKeyRight;
    if ((editorMode_ == kSoftNumpad || editorMode_ == kHardwareNumpad) && NumpadKey(key)) return true;
    if (SpecialKey(key)) return true;
    if (key == kKeyLeft || key == kKeyRight) {
        MoveCursor(key == kKeyLeft ? -1 : 1);
        return true;
    }
    return false;
}

bool CZuUITextInput::FilterChar(CZuUIEventChar* event) {
    if (editorMode_ != kSoftKeyboard && editorMode_ != kHardwareKeyboard) return false;
    // Carriage return is folded into line feed, so both act as Enter.
    uint16_t c = event->character == 13 ? 10 : event->character;
    switch (c) {
        case 8:
        case 127: Delete(true); break;
        case 10:
            Enter();
            break;
        case 27: EndEdit(false); break;
        default: {
            ZuUIUtf8Char u;
            // Surrogate halves encode to nothing and are dropped, though the event still counts as
            // handled.
            if (ZuUIUtf8Encode(c, u) > 0) Insert(u);
        }
    }
    return true;
}

bool CZuUITextInput::FilterEvent(CZuEvent* event) {
    if (!editing_ || !event) return false;
    switch (event->GetId()) {
        case kZuUIEventKey: return FilterKey(static_cast<CZuUIEventKey*>(event));
        case kZuUIEventChar: return FilterChar(static_cast<CZuUIEventChar*>(event));
        case kZuUIEventFocus: {
            auto* focus = static_cast<CZuUIEventFocus*>(event);
            CZuUIElement* e = focus->GetElement();
            CZuUIElement* k = keyboard_.Get();
            // Focus moving outside the target and the keyboard, including the keyboard's children,
            // accepts the edit. The event itself still passes on.
            if (focus->gained && e && !(target_ == e) && e != k && !(k && e->IsDescendantOf(k))) EndEdit(true);
            return false;
        }
        default: return false;
    }
}

}  // namespace zu
