// The on-screen keyboard: an element from the UI resources with named parts (text box,
// inline editor, close button, backgrounds, mode label, a panel container) whose key panels
// the builder makes. It turns the SOFTKEY events of its keys into typing through the text
// input, switches panels, keeps the shift state, makes ". " of a quick double space,
// repeats a held delete and shows the balloon over the pressed key.
#pragma once

#include <cstdint>

#include "engine/ui/element/ui_element.h"
#include "engine/ui/text/ui_text_input.h"

namespace zu {

class CZuUISoftKey;
class CZuUISoftKeyBalloon;
class CZuUISoftKeyboardBuilder;

class CZuUISoftKeyboard : public CZuUIElement, public IZuUITextInputKeyboard {
public:
    // The panel sets: keyboards for the three input types, the numeric pads, the chooser alone.
    enum PanelSet : int32_t { kSetText = 0, kSetUrl = 1, kSetEmail = 2, kSetPads = 3, kSetChooser = 4, kSetNone = 5 };
    static constexpr int32_t kNoPanel = 4;

    CZuUISoftKeyboard();
    ~CZuUISoftKeyboard() override;
    const char* GetClassName() const override { return "CZuUISoftKeyboard"; }

    bool HandleEvent(void* event) override;
    using CZuUIElement::HandleEvent;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    void Activate(bool on) override;
    void OnUpdate(int32_t deltaMs) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleClick(CZuUIEventClick*) override { return true; }
    void OnSizeChanged() override { layoutDirty_ = true; }

    // The text input's side.
    void Configure(int32_t editorMode, int32_t inputType) override;
    void Show(const char* text) override;
    void Hide() override;
    void SetText(const char* text) override;
    void SetModeLabel(int32_t caseMode) override;
    bool IsShown() const override { return shown_; }
    bool IsTextBox(const CZuUIElement* element) const override { return shown_ && element && element == textBox_; }
    CZuUIElement* GetTextBox() const override { return textBox_; }
    bool IsShiftActive() const override { return shiftHeld_ || currentPanel_ == 1; }
    void ShowSymbols() override { ShowPanel(3); }

    // 4 counts as 1; answers whether the focus was set.
    bool ShowPanel(int32_t index);
    void Back();
    void Backspace();
    void OnCharacterKey(const char* text, const char* group);
    bool IsChooserShowing() const;

    int32_t GetPanelSet() const { return panelSet_; }
    int32_t GetCurrentPanel() const { return currentPanel_; }
    int32_t GetPreviousPanel() const { return previousPanel_; }
    CZuUIElement* GetPanel(int32_t i) const { return i >= 0 && i < 4 ? panels_[i] : nullptr; }
    CZuUISoftKeyBalloon* GetBalloon() const { return keyBalloon_; }
    bool IsShiftHeld() const { return shiftHeld_; }
    // The one shift latch of all keyboards.
    static bool IsShiftLatched();

private:
    bool OnSoftKey(CZuUIEventSoftKey* event);
    void OnShiftKey(CZuUISoftKey* key, bool pressed, bool activate);
    void BuildPanels(int32_t set);
    void DestroyPanels();
    void HideAll();
    void ShowMinimal();
    void ReportActive(bool active);
    void NotifyLayout();
    void ResetTyping();
    void FindParts();
    bool PanelHolds(CZuUIElement* element) const;

    CZuUISoftKeyboardBuilder* builder_ = nullptr;
    CZuUIElement* textBox_ = nullptr;
    CZuUISoftKeyBalloon* keyBalloon_ = nullptr;
    CZuUIElement* inlineEditor_ = nullptr;
    CZuUIElement* inputModeLabel_ = nullptr;
    CZuUIElement* closeButton_ = nullptr;
    CZuUIElement* background_ = nullptr;
    CZuUIElement* backgroundFade_ = nullptr;
    int32_t editorMode_ = 0;
    int32_t inputType_ = 0;
    int32_t panelSet_ = kSetNone;
    CZuUIElement* panels_[4] = {};
    int32_t currentPanel_ = kNoPanel;
    int32_t previousPanel_ = kNoPanel;
    bool shown_ = false;
    bool reportedActive_ = false;
    bool layoutDirty_ = false;
    bool rectPending_ = false;  // the last shown event had a panel not laid out yet
    bool shiftHeld_ = false;
    bool doubleSpaceArmed_ = false;
    bool typedOnSymbols_ = false;
    bool shiftUsed_ = false;
    bool typedOnNumbers_ = false;
    int32_t sinceLastCharacter_ = 0;
    bool deleteHeld_ = false;
    int32_t repeatTimer_ = 0;
};

}  // namespace zu
