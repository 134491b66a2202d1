/*
 * Splits a text at its first colon and shows the two halves in separately coloured labels side by
 * side. The constructor makes the labels and the horizontal layout but does not join them; the
 * first setText does that and sets laidOut. That flag also tells the destructor who owns the
 * labels.
 */
#include "game/shell/widgets/quantity_label.h"

#include <cstring>
#include <string>

#include "engine/core/resources/res_group.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/widget/ui_label.h"

namespace wymr {

namespace {

constexpr zu::CZuColour kQuantityValueColour{0, 0, 0, 255};
constexpr zu::CZuColour kQuantityNameColour{0x75, 0x4C, 0x23, 255};

zu::CZuUILabel* newQuantityPart(zu::CZuGxFont* font, zu::CZuColour colour) {
    zu::CZuUILabel* label;
    {
        zu::CZuUIElementBucketScope bucket;
        label = new zu::CZuUILabel();
    }
    zu::CZuUILabel::SetCaption(label, "");
    if (font) zu::CZuUILabel::SetFont(label, font);
    label->SetSizeToContent(true);
    zu::CZuUILabel::SetTextColour(label, colour);
    return label;
}

}  // namespace

QuantityLabel::QuantityLabel() {
    zu::CZuUILayoutHorizontal* layout;
    {
        zu::CZuUIElementBucketScope bucket;
        layout = new zu::CZuUILayoutHorizontal();
    }
    SetLayout(layout);
    zu::CZuResManager* res = zu::ZuResManager();
    // Without a resource manager the font is null, and newQuantityPart then leaves the label's
    // font as it was.
    auto* font = res ? static_cast<zu::CZuGxFont*>(res->GetResNamed("DutchMediaeval21", "CZuGxFont", 0)) : nullptr;
    valueLabel = newQuantityPart(font, kQuantityValueColour);
    nameLabel = newQuantityPart(font, kQuantityNameColour);
}

QuantityLabel::~QuantityLabel() {
    // Before the first text the parts are not children to go with the element.
    if (laidOut) return;
    delete nameLabel;
    delete valueLabel;
}

void QuantityLabel::setText(const char* text) {
    // Joined once only, the name first so that it stands before the value. This happens even when
    // the text is null or has no colon, with both captions still empty.
    if (!laidOut) {
        for (zu::CZuUILabel* part : {nameLabel, valueLabel}) {
            AddChild(part);
            GetLayout()->AddElement(part, 0, 1, {0, 0});
        }
        laidOut = true;
    }
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    if (!colon) return;
    // The colon stays with the name: "Cattle: 120" gives "Cattle:" and " 120", the space being
    // kept as the gap.
    zu::CZuUILabel::SetCaption(nameLabel, std::string(text, colon + 1).c_str());
    zu::CZuUILabel::SetCaption(valueLabel, colon + 1);
}

zu::CZuManaged* QuantityLabel::Create() { return new QuantityLabel(); }

}  // namespace wymr
