/*
 * Gives the game's buttons their tags, image styles and caption colours. Tags live in a string
 * property that the helpers read and write; CUIButton reads it again on each request, so a tag
 * written later is seen. CTextButton keeps its own enabled flag, which picks the caption colour
 * and blocks clicks.
 */
#include "game/shell/widgets/ui_button.h"

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/style/style.h"
#include "engine/ui/widget/ui_label.h"

namespace wymr {

void readTagProperty(zu::CZuUIElement* element, int* tag) {
    zu::CZuPropertyString text;
    // The early return leaves *tag alone. Otherwise the leading number counts: "12ab" gives 12 and
    // "ab" gives 0.
    if (!element || !element->GetPropertyString("tag", &text, false)) return;
    // atoi's reading, without its undefined overflow.
    const long v = std::strtol(text.Text(), nullptr, 10);
    *tag = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

void writeTagProperty(zu::CZuUIElement* element, int n) {
    if (!element) return;
    const std::string text = std::to_string(n);
    // Insertion is only the fallback for when the property cannot be set, so repeated writes do
    // not add duplicates.
    if (element->Properties().SetProperty("tag", zu::CZuPropertyString(text.c_str()))) return;
    element->Properties().InsertProperty(
        new zu::CZuProperty<zu::CZuPropertyString>(zu::ZuStringHash("tag"), "tag", zu::CZuPropertyString(text.c_str())));
}

int tagOf(zu::CZuUIElement* element) {
    // The tag interface is not a base of the element class, so this casts across to it; null or an
    // untagged element gives 0.
    auto* tagged = dynamic_cast<CTagAddition*>(element);
    return tagged ? tagged->tag() : 0;
}

void setImageStyle(zu::CZuUIElement* element, const char* styleName, zu::CZuTexture* texture) {
    auto* set = new zu::CZuUIPropertySet();
    set->SetProperty("drawableType", zu::ZuPropHash{zu::ZuStringHash("image")});
    set->SetProperty("texture", zu::CZuPropertyPtr<zu::CZuTexture>{texture, 0});
    zu::CZuUIStyle style;
    style.SetInline(set);
    element->SetProperty(styleName, style);
}

void setImageLooks(zu::CZuUIElement* button, zu::CZuTexture* texture) {
    // Each state gets a property set of its own.
    for (const char* state : {"buttonUp", "buttonDown"}) setImageStyle(button, state, texture);
}

CUIButton::CUIButton() {
    readTagProperty(this, &tag_);
    SetModulatesColour(true);
}

int CUIButton::tag() {
    readTagProperty(this, &tag_);
    return tag_;
}

zu::CZuManaged* CUIButton::Create() { return new CUIButton(); }

bool CTextButton::HandleClick(zu::CZuUIEventClick* event) {
    // Returns true without reaching the base class, so its click handling does not run.
    if (!enabled_) return true;
    return zu::CZuUIButton::HandleClick(event);
}

void CTextButton::setEnabled(bool enabled) {
    enabled_ = enabled;
    zu::CZuUILabel::SetTextColour(this, enabled ? enabledColour_ : disabledColour_);
}

void CTextButton::setEnabledColour(zu::CZuColour colour) {
    enabledColour_ = colour;
    // The new colour is applied at once only if the button is in that state; otherwise it waits
    // for setEnabled.
    if (enabled_) zu::CZuUILabel::SetTextColour(this, colour);
}

void CTextButton::setDisabledColour(zu::CZuColour colour) {
    disabledColour_ = colour;
    if (!enabled_) zu::CZuUILabel::SetTextColour(this, colour);
}

void CTextButton::setDownColour(zu::CZuColour colour) {
    downColour_ = colour;
    SetProperty("downCaptionColour", colour);
}

}  // namespace wymr
