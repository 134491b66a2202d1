// The keys of the on-screen keyboard and their helpers: a key reports presses as SOFTKEY
// events that travel up to the keyboard; the key position keeps itself in the corner where
// the device's back or advance soft key lies; the balloon shows the pressed key's character
// or image above it.
#pragma once

#include <cstdint>

#include "engine/core/objects/zu_array.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/property/property_values.h"

namespace zu {

class IZuUIDrawable;
class CZuMaterial;

// What a key does when the keyboard gets its SOFTKEY event.
enum ZuUISoftKeyRole : int32_t {
    kZuUIKeyCharacter = 0,
    kZuUIKeyCharacterPlain = 1,
    kZuUIKeyDelete = 2,
    kZuUIKeyShift = 3,
    kZuUIKeyShiftAlt = 4,
    kZuUIKeyShiftLast = 5,
    kZuUIKeyNumbersToggle = 6,
    kZuUIKeyEnter = 7,
    kZuUIKeyClose = 8,
    kZuUIKeyCaseToggle = 9,
    kZuUIKeySymbols = 10,
    kZuUIKeyNumbers = 11,
    kZuUIKeyDone = 12,
    kZuUIKeyNone = 13,
};

class CZuUISoftKey : public CZuUIElement {
public:
    CZuUISoftKey() = default;
    ~CZuUISoftKey() override;
    const char* GetClassName() const override { return "CZuUISoftKey"; }

    bool HandleEvent(void* event) override;
    using CZuUIElement::HandleEvent;
    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    bool IsFocusable() const override { return IsEnabled(); }
    void Activate(bool on) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleFocus(CZuUIEventFocus* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    bool ContainsPoint(CZuVec2 point) const override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void OnSizeChanged() override;

    // Only a change of state is reported; a disabled key cannot be pressed. activate: the
    // key was released while still under the pointer, which is what types.
    void SetPressed(bool pressed, bool activate);
    bool IsPressed() const { return pressed_; }
    bool IsEnabled() const;
    int32_t GetKeyType() const { return keyType_; }
    const char* GetKeyCharacter() const { return keyCharacter_.Text(); }
    const char* GetKeyGroup() const { return keyGroup_.Text(); }
    CZuMaterial* GetKeyMaterial() const { return keyMaterial_; }
    uint32_t GetNumContents() const { return contents_.Size(); }
    IZuUIDrawable* GetContent(uint32_t i) const { return i < contents_.Size() ? contents_[i] : nullptr; }

private:
    void Build();
    void Release();
    void LayoutContents();
    IZuUIDrawable* Visual() const;

    IZuUIDrawable* up_ = nullptr;
    IZuUIDrawable* down_ = nullptr;
    IZuUIDrawable* focus_ = nullptr;
    bool pressed_ = false;
    CZuArray<IZuUIDrawable*> contents_;
    int32_t keyType_ = kZuUIKeyNone;
    CZuPropertyString keyCharacter_;
    CZuPropertyString keyGroup_;
    CZuMaterial* keyMaterial_ = nullptr;
};

// Where the contents of a key go: natural widths are shared out with equal gaps and
// centred; contents wider than the key together get no gap and overhang both sides alike.
struct ZuUIContentPlace {
    int32_t x, y;
};
void ZuUILayoutKeyContents(const CZuVec2* sizes, uint32_t n, CZuVec2 key, ZuUIContentPlace* out);

class CZuUISoftKeyPosition : public CZuUIElement {
public:
    CZuUISoftKeyPosition() = default;
    const char* GetClassName() const override { return "CZuUISoftKeyPosition"; }
    void Activate(bool on) override;
    void OnUpdate(int32_t deltaMs) override;
    void OnPropertyChanged(uint32_t nameHash) override;

    bool IsAdvanceKey() const { return isAdvanceKey_; }

private:
    bool isAdvanceKey_ = false;
};

class CZuUISoftKeyBalloon : public CZuUIElement {
public:
    CZuUISoftKeyBalloon() = default;
    ~CZuUISoftKeyBalloon() override;
    const char* GetClassName() const override { return "CZuUISoftKeyBalloon"; }

    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    void Activate(bool on) override;
    void OnUpdate(int32_t deltaMs) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    void OnSizeChanged() override;

    void ShowForKey(CZuUISoftKey* key);
    // hideNow: off at once; otherwise after the display length (never, when it is 0 or less).
    void Release(bool hideNow);

    int32_t GetDisplayLength() const { return displayLength_; }
    int32_t GetHideTimer() const { return hideTimer_; }
    IZuUIDrawable* GetContent() const { return content_; }
    IZuUIDrawable* GetPointer() const { return pointer_; }

private:
    CZuVec2 PointerSize();
    void BuildFrame();
    void DeleteDrawables();
    void PlaceAbove(CZuUISoftKey* key);

    IZuUIDrawable* content_ = nullptr;
    IZuUIDrawable* background_ = nullptr;
    IZuUIDrawable* pointer_ = nullptr;
    int32_t displayLength_ = 300;
    int32_t hideTimer_ = 0;
};

}  // namespace zu
