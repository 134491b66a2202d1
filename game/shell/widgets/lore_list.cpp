/*
 * Turns a knowledge mark inside a lore row's text into a picture at the row's side. loreRowText
 * strips the mark and names its icon; setText hands the cleaned text to PickListItm and, only when
 * an icon came back, lays label and picture side by side.
 */
#include "game/shell/widgets/lore_list.h"

#include "engine/ui/layout/box_layout.h"
#include "engine/ui/widget/ui_label.h"

namespace wymr {

std::string loreRowText(const std::string& text, const char** icon) {
    std::string shown = text;
    *icon = nullptr;
    const std::string full = kLoreFullMark, secret = kLoreSecretMark;
    // Both marks are four bytes long, so this one length check serves for either. The full mark
    // wins over the secret one, and only its first occurrence goes: "Kin" plus the secret mark, 7
    // bytes, becomes "Kin".
    if (shown.size() >= full.size()) {
        if (const size_t at = shown.find(full); at != std::string::npos) {
            shown.erase(at, full.size());
            *icon = kLoreFullIcon;
        } else if (const size_t s = shown.find(secret); s != std::string::npos) {
            shown.erase(s, secret.size());
            *icon = kLoreSecretIcon;
        }
    }
    if (shown.size() > 2)
        if (const size_t q = shown.find("\xE2\x80\x99"); q != std::string::npos) shown.replace(q, 3, "'");
    return shown;
}

void LoreListItm::setText(const char* text, DescriptionRect bounds) {
    const char* icon = nullptr;
    const std::string shown = loreRowText(text ? text : "", &icon);
    PickListItm::setText(shown.c_str(), bounds);
    if (!icon) return;
    markIcon = icon;
    const int32_t h = GetSize().y;
    zu::CZuUILabel* rowLabel = dynamic_cast<zu::CZuUILabel*>(FindChild("PickListItmLabel", true));
    zu::CZuUILayoutHorizontal* layout;
    {
        zu::CZuUIElementBucketScope bucket;
        markImage = new zu::CZuUIImage();
        layout = new zu::CZuUILayoutHorizontal();
    }
    markImage->SetTexture(loadTexture(icon, false, false));
    markImage->SetSizeToContent(true);
    // Equal minimum and maximum override the picture's own size: a row 30 high gets a 30 x 30
    // icon.
    markImage->SetSizeMin({h, h});
    markImage->SetSizeMax({h, h});
    SetLayout(layout);
    if (rowLabel) {
        rowLabel->SetProperty("margin", zu::CZuSVec2{0, 2});
        rowLabel->SetProperty("alignV", int32_t{0});
        layout->AddElement(rowLabel, 0, 0, 0, {0, 0});
    }
    layout->AddElement(markImage, 1, 0, 0, {0, 0});
    AddChild(markImage);
}

}  // namespace wymr
