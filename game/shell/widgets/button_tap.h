// The minus and plus buttons of the ring slider: a short press reports one tap on release,
// a held press repeats (after 5001 update units, then every 2501) and moving off the button
// stops it. Also the ring slider's own element class, so that layouts can hold it.
#pragma once

#include <cstdint>

#include "engine/ui/widget/ui_button.h"

namespace wymr {

class PtrHolder;

class CButtonTap : public zu::CZuUIButton {
public:
    static constexpr int32_t kFirstRepeat = 5001, kRepeatRestart = 2500;

    CButtonTap();
    ~CButtonTap() override;
    const char* GetClassName() const override { return "CButtonTap"; }
    void OnUpdate(int32_t delta) override;
    bool HandleClick(zu::CZuUIEventClick* event) override;
    bool ContainsPoint(zu::CZuVec2 point) const override;
    static zu::CZuManaged* Create();

    // Takes the holders.
    void setTapCallback(PtrHolder* holder);
    void setRepeatCallback(PtrHolder* holder);

    // Moving off the button (seen by the hit test) ends the hold.
    mutable int32_t heldTime = 0;
    mutable bool held = false;
    PtrHolder* tapCallback = nullptr;
    PtrHolder* repeatCallback = nullptr;
    bool repeated = false;
    bool tapEnabled = true;
};

class RingSlider : public zu::CZuUIElement {
public:
    RingSlider();
    const char* GetClassName() const override { return "RingSlider"; }
    static zu::CZuManaged* Create();
};

}  // namespace wymr
