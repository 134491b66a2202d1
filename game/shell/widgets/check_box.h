// The game's check box: a tag, a greyed look without reactions when disabled, radio-group
// boxes that stay checked, the text placed after the box at "margin", and whether a change
// of "checked" came from the player's click.
#pragma once

#include "engine/ui/widget/ui_checkbox.h"
#include "game/shell/widgets/tag_addition.h"

namespace wymr {

class CCheckBox : public zu::CZuUICheckbox, public CTagAddition {
public:
    static constexpr uint8_t kDisabledAlpha = 150;

    const char* GetClassName() const override { return "CCheckBox"; }
    bool HandleClick(zu::CZuUIEventClick* event) override;
    void RenderContents(zu::ZuUIRenderContext* context) override;
    int tag() override;
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    static zu::CZuManaged* Create();

    bool keepsChecked = false;  // a box of a radio group: clicking it while checked does nothing
    bool fromClick = false;     // true only while the engine box handles the player's click

private:
    void applyAlpha();

    int tag_ = 0;
    bool enabled_ = true;
    bool laidOut_ = false;
};

}  // namespace wymr
