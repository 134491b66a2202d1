// The one text-editing service of the UI: it owns the text being edited and its cursor,
// picks how the user types (soft keyboard or pad, hardware keyboard, hardware pad with
// multi-tap letters, or the platform's prompt), filters keys and characters while editing
// and reports each change and the end of an edit to the edited element as TEXT_INPUT events.
// It is a global handler of the controller; the soft keyboard types through it.
#pragma once

#include <cstdint>

#include "engine/ui/event/ui_event.h"
#include "engine/ui/geometry/ui_element_ref.h"
#include "engine/ui/property/property_values.h"

namespace zu {

class CZuUIElement;

// What the text input asks of the on-screen keyboard element, which implements it.
class IZuUITextInputKeyboard {
public:
    virtual ~IZuUITextInputKeyboard() = default;
    // Picks the panel set for an edit in editorMode of inputType (0 text, 1 URL, 2 e-mail).
    virtual void Configure(int32_t editorMode, int32_t inputType) = 0;
    virtual void Show(const char* text) = 0;
    virtual void Hide() = 0;
    // The text box shows text.
    virtual void SetText(const char* text) = 0;
    // The pad's case label: 0 lower, 1 upper, 2 digits, 3 sentence case.
    virtual void SetModeLabel(int32_t caseMode) = 0;
    virtual bool IsShown() const = 0;
    // Shown, and element is its text box.
    virtual bool IsTextBox(const CZuUIElement* element) const = 0;
    virtual CZuUIElement* GetTextBox() const = 0;
    // Shift is held or the upper-case panel shows.
    virtual bool IsShiftActive() const = 0;
    // Opens the symbol chooser.
    virtual void ShowSymbols() = 0;
};

class CZuUITextInput : public IZuUIEventHandler {
public:
    enum EditorMode : int32_t {
        kSoftKeyboard = 0,
        kSoftNumpad = 1,
        kHardwareKeyboard = 2,
        kHardwareNumpad = 3,
        kOS = 4,
    };
    enum CaseMode : int32_t { kCaseLower = 0, kCaseUpper = 1, kCaseDigits = 2, kCaseAuto = 3, kCaseUnset = 4 };
    enum EventKind : int32_t { kChanged = 0, kCompleted = 1, kCancelled = 2 };
    enum InputType : int32_t { kInputText = 0, kInputUrl = 1, kInputEmail = 2 };
    // Keys of the launcher's keyboard that editing reads; the soft numpad reads them too.
    enum Key : int32_t {
        kKeyEnter = 4,
        kKeyDigit0 = 13,
        kKeyDigit1 = 14,
        kKeyDigit9 = 22,
        kKeyPad0 = 59,
        kKeyPad9 = 68,
        kKeyHash = 76,
        kKeyStar = 77,
        kKeyClear = 79,
        kKeyDelete = 123,
        kKeyLeft = kZuUIKeyLeft,
        kKeyRight = kZuUIKeyRight,
        kKeyAccept = 209,
        kKeyBack = 210,
    };

    CZuUITextInput();
    CZuUITextInput(const CZuUITextInput&) = delete;
    CZuUITextInput& operator=(const CZuUITextInput&) = delete;
    ~CZuUITextInput() override;

    // The slots, in order.
    bool HandleEvent(CZuEvent* event) override;
    bool FilterEvent(CZuEvent* event) override;
    // Begins editing element from text (null: empty) for an input type.
    virtual void StartEdit(CZuUIElement* element, const char* text, int32_t inputType);
    virtual void EndEdit(bool accept);
    // Per frame, from the view's update.
    virtual void Update(int32_t deltaMs);
    // The view's modal element, focused; null clears it.
    virtual void SetModalKeyboard(CZuUIElement* keyboard);
    virtual void InsertText(CZuPropertyString* s, const char* text);
    virtual void DeleteCharacter(CZuPropertyString* s, bool before);

    // Set-up.
    int32_t ChooseEditorMode() const;
    void SetEditorMode(int32_t mode) { editorMode_ = mode; }
    int32_t GetEditorMode() const { return editorMode_; }
    void SetPrompt(const char* text) { prompt_.Assign(text ? text : ""); }
    const char* GetPrompt() const { return prompt_.Text(); }
    void SetCursorFlashPeriod(int32_t ms) { cursorFlashPeriod_ = ms < 1 ? 1 : ms; }
    void SetCursorDelay(int32_t ms) { cursorDelay_ = ms < 0 ? 0 : ms; }
    int32_t GetCursorFlashPeriod() const { return cursorFlashPeriod_; }
    int32_t GetCursorDelay() const { return cursorDelay_; }
    // Clones the named element resource as the keyboard; false when there is none.
    bool CreateSoftKeyboard(const char* resourceName);
    // The keyboard element (implementing IZuUITextInputKeyboard), or null.
    void SetKeyboard(CZuUIElement* keyboard);
    CZuUIElement* GetKeyboard() const { return keyboard_.Get(); }

    // Editing.
    int32_t GetCursorIndex() const { return cursorIndex_; }
    const char* GetText() const { return text_.Text(); }
    const char* GetInitialText() const { return initialText_.Text(); }
    void SetText(const char* text);
    bool IsEditing() const { return editing_; }
    bool IsEditing(const CZuUIElement* element) const;
    bool IsCursorVisible(const CZuUIElement* element) const;
    // The keyboard is shown and element is its text box.
    bool IsKeyboardTextBox(const CZuUIElement* element) const;
    bool IsHardwareMode() const { return editorMode_ == kHardwareKeyboard || editorMode_ == kHardwareNumpad; }
    bool IsShiftActive() const;
    // The edit's "oneLine": true unless the target or its styles set it false.
    bool IsOneLine() const;
    CZuUIElement* GetTarget() const { return target_.Get(); }
    void FocusTarget();
    void Insert(const char* text);
    // Ends a one-line edit, else types a new line.
    void Enter();
    void Delete(bool before);
    void MoveCursor(int32_t delta);
    // Multi-tap typing of a letter group ("abc"); a single character types as it is.
    void TypeGroup(const char* group);
    bool AtSentenceStart() const;
    void ShowSymbols();
    void CycleCaseMode();
    void SetCaseMode(int32_t mode);
    int32_t GetCaseMode() const { return caseMode_; }
    bool GetCapitaliseNext() const { return capitaliseNext_; }
    int32_t GetEditTimer() const { return editTimer_; }

    // The single text input, or null.
    static CZuUITextInput* Get();

private:
    IZuUITextInputKeyboard* Keyboard() const;
    void Reset();
    bool BeginEdit(CZuUIElement* element);
    void SendChanged();
    void Dispatch(int32_t kind, const CZuPropertyString& text);
    void RunPrompt(int32_t inputType);
    bool FilterKey(CZuUIEventKey* key);
    bool FilterChar(CZuUIEventChar* event);
    bool SpecialKey(int32_t key);
    bool NumpadKey(int32_t key);
    bool ShouldCapitalise(int32_t digit) const;
    bool WindowOpen() const { return editTimer_ < cursorDelay_; }
    // The character before the cursor into out; false at the start.
    bool CharBeforeCursor(char out[5]) const;

    int32_t editorMode_ = kSoftKeyboard;
    bool editing_ = false;
    CZuUIElementRef keyboard_;
    CZuUIElementRef target_;
    int32_t cursorFlashPeriod_ = 1200;
    int32_t cursorDelay_ = 1500;
    CZuPropertyString text_;
    CZuPropertyString initialText_;
    CZuPropertyString prompt_;
    int32_t cursorIndex_ = 0;
    int32_t editTimer_ = 0;
    int32_t caseMode_ = kCaseUnset;
    bool capitaliseNext_ = false;
};

}  // namespace zu
