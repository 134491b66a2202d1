/*
 * Wraps the engine's check box so that clicks can be refused or marked as the player's, and
 * corrects the placing and greying of its drawables just before they are drawn. Drawing is where
 * this happens because the engine may have rebuilt them since.
 */
#include "game/shell/widgets/check_box.h"

#include <initializer_list>

#include "engine/ui/drawable/ui_drawable.h"

namespace wymr {

bool CCheckBox::HandleClick(zu::CZuUIEventClick* event) {
    if (!enabled_) return true;
    fromClick = true;
    // Returns true without calling the engine box, so the click is used up and the checked state
    // stays.
    if (keepsChecked && GetChecked()) {
        fromClick = false;
        return true;
    }
    const bool handled = zu::CZuUICheckbox::HandleClick(event);
    fromClick = false;
    return handled;
}

int CCheckBox::tag() {
    readTagProperty(this, &tag_);
    return tag_;
}

void CCheckBox::applyAlpha() {
    const uint8_t alpha = enabled_ ? 255 : kDisabledAlpha;
    for (zu::IZuUIDrawable* d : {box, text}) {
        if (!d) continue;
        zu::CZuColour c = d->GetColour();
        c.a = alpha;
        d->SetColour(c);
    }
}

void CCheckBox::setEnabled(bool enabled) {
    enabled_ = enabled;
    applyAlpha();
}

void CCheckBox::RenderContents(zu::ZuUIRenderContext* context) {
    // The engine box rebuilds its drawables on activation and property changes; a disabled
    // box keeps its grey through that.
    if (!enabled_) applyAlpha();
    // A box away from x 0 shows that the engine has placed its drawables anew, so the layout is
    // repeated then and not at each draw.
    if (box && (!laidOut_ || box->GetPos().x != 0)) {
        for (zu::IZuUIDrawable* d : {box, cross, focus, background})
            if (d) d->SetPos({0, 0});
        zu::CZuSVec2 margin{0, 0};
        GetPropertySVec2("margin", &margin, true);
        if (text) text->SetPos({margin.x + box->GetSize().x, margin.y});
        laidOut_ = true;
    }
    zu::CZuUICheckbox::RenderContents(context);
}

zu::CZuManaged* CCheckBox::Create() { return new CCheckBox(); }

}  // namespace wymr
