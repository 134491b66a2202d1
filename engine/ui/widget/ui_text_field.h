// A label whose caption the user edits: a press and release (or OK) hands the caption to the
// text input, which owns the edit; the field draws the blinking caret, shifts its text so
// that the caret stays in view, and turns the TEXT_INPUT events it gets into its signals
// "OnTextFieldChanged" (field, text) and "OnTextFieldComplete" (field, accepted).
#pragma once

#include "engine/ui/geometry/ui_rect.h"
#include "engine/ui/widget/ui_label.h"

namespace zu {

class CZuUIEventTextInput;

class CZuUITextField : public CZuUILabel {
public:
    CZuUITextField();
    ~CZuUITextField() override;
    const char* GetClassName() const override { return "CZuUITextField"; }

    bool HandleEvent(void* event) override;
    bool IsFocusable() const override;
    void Activate(bool on) override;
    void OnUpdate(int32_t deltaMs) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleClick(CZuUIEventClick* event) override;
    bool HandlePointerLeave(CZuUIEventPointerLeave* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    bool ContainsPoint(CZuVec2 point) const override;
    void OnSizeChanged() override;

    // Its own slots.
    virtual bool OnTextInput(CZuUIEventTextInput* event);
    // Where the text drawable puts the character at index; (0, 0) without one.
    virtual CZuVec2 GetCaretPosition(int32_t index);

    // A release after a press on the enabled field starts the edit.
    void HandlePress(bool pressedNow);
    bool IsEnabled() const;

    IZuUIDrawable* cursorDrawable = nullptr;
    IZuUIDrawable* focusDrawable = nullptr;
    bool pressed = false;
    CZuUIRect textArea;
    CZuVec2 textOffset{0, 0};

private:
    void BuildDrawables();
    void DeleteOwnDrawables();
    void RefreshTextArea();
};

}  // namespace zu
