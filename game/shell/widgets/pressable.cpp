/*
 * Answers whether a visible element is an enabled button, check box or slider; null, hidden
 * elements and every other kind give false.
 */
#include "game/shell/widgets/pressable.h"

#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_checkbox.h"
#include "engine/ui/widget/ui_slider.h"
#include "engine/ui/widget/widget_parts.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr {

bool isPressable(const zu::CZuUIElement* e) {
    if (!e || !e->IsVisible()) return false;
    // The game's own flag can only rule a control out: an enabled text button still has to pass
    // the engine's flag further down.
    if (auto* text = dynamic_cast<const CTextButton*>(e); text && !text->isEnabled()) return false;
    if (auto* box = dynamic_cast<const CCheckBox*>(e); box && !box->isEnabled()) return false;
    if (auto* button = dynamic_cast<const zu::CZuUIButton*>(e)) return button->IsEnabled();
    if (dynamic_cast<const zu::CZuUICheckbox*>(e) || dynamic_cast<const zu::CZuUISlider*>(e))
        return zu::ZuUIIsEnabled(e);
    return false;
}

}  // namespace wymr
