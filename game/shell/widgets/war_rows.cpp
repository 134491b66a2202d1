// The war screen's rows: a raid with its outcome icon, a fortification with its icon.
#include <string>

#include "engine/ui/layout/box_layout.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

namespace {

// Builds the contents of two kinds of war screen row, each an icon followed by a label in a
// horizontal layout. The raid row makes its own label, picks its icon by a result code and fixes
// its size to the measured text. The fortification row lets PickListItm::setText do its work
// first, then moves the resulting label behind an icon found by name. Both take their layout from
// newRowLayout and their icon from rowIcon.
constexpr zu::CZuColour kRaidRowText{0, 0, 0, 255};
constexpr int32_t kRaidRowTextHeightLimit = 10000;
constexpr zu::CZuVec2 kRaidIconSize{18, 14};
constexpr zu::CZuVec2 kFortificationIconSize{16, 15};
constexpr int32_t kFortificationLabelWidening = 20;

struct RaidIcon {
    int code;
    const char* file;
};
constexpr RaidIcon kRaidIcons[] = {
    {1, "raidVictory.png"}, {-1, "raidLoss.png"}, {100, "cattleRaid.png"}, {200, "noCattleRaid.png"}};

// A row's image, sized by its picture but never below the row's icon size.
zu::CZuUIImage* rowIcon(CTextureMngr& textures, const std::string& path, zu::CZuVec2 minimum) {
    zu::CZuUIImage* image;
    {
        zu::CZuUIElementBucketScope bucket;
        image = new zu::CZuUIImage();
    }
    image->SetTexture(textures.loadTexture(path.c_str(), false, false));
    image->SetSizeMin(minimum);
    image->SetSizeToContent(true);
    return image;
}

zu::CZuUILayoutHorizontal* newRowLayout() {
    zu::CZuUIElementBucketScope bucket;
    return new zu::CZuUILayoutHorizontal();
}

}  // namespace

const char* raidOutcomeIcon(int code) {
    for (const RaidIcon& icon : kRaidIcons)
        if (icon.code == code) return icon.file;
    // A code without a table entry, such as the 0 used when there is no player clan, gives null,
    // and the raid row then has no icon.
    return nullptr;
}

std::string fortificationIconPath(const std::string& name) {
    // The name goes into the path unchanged, so "Tower" gives "WyMr/textures/M/Tower_Icon.png".
    return formatString("WyMr/textures/M/%s_Icon.png", name.c_str());
}

void RaidListItm::setText(const char* rowText, DescriptionRect bounds) {
    // A delegate's width wins over bounds.width, and the height in bounds is not used.
    const int32_t w = delegate ? delegate->descriptionSize(owner).width : bounds.width;
    zu::CZuUILayoutHorizontal* layout = newRowLayout();
    SetLayout(layout);
    SetSizeToContent(true);
    const CPlayerClan* clan = ThePlayerClan();
    // Rows count from 0 but the clan's results are asked for from 1, so row 0 reads result 1.
    // Variant 1 reads raids suffered, and any other variant reads raids made.
    const int code = !clan ? 0 : variant == 1 ? clan->RaidSufferedResult(index + 1) : clan->RaidMadeResult(index + 1);
    if (const char* file = raidOutcomeIcon(code)) {
        icon = rowIcon(*this, formatString("WyMr/textures/Battle/%s", file), kRaidIconSize);
        AddChild(icon);
        layout->AddElement(icon, 0, 0, 0, {0, 0});
    }
    std::string text = rowText ? rowText : "";
    // Just one leading dash goes: "--x" becomes "-x".
    if (!text.empty() && text[0] == '-') text.erase(0, 1);
    zu::CZuUILabel* l;
    {
        zu::CZuUIElementBucketScope bucket;
        l = new zu::CZuUILabel();
    }
    l->SetName(kLabelName);
    l->SetCaption(text.c_str());
    l->SetSizeToContent(true);
    if (fontLorenzo19pt) zu::CZuUILabel::SetFont(l, fontLorenzo19pt);
    zu::CZuUILabel::SetTextColour(l, kRaidRowText);
    normalTextColour = selectedTextColour = kRaidRowText;
    // The font must be set before this, as the measure uses the label's own font.
    const zu::CZuVec2 m =
        measureText(text.c_str(), zu::CZuUILabel::GetFont(l), w, kRaidRowTextHeightLimit, 0, 0);
    // The label may differ from the measured height by 5 while the row is fixed to it: a height of
    // 40 gives a label of 35 to 45 in a row of 40.
    l->SetSizeMin({w, m.y - 5});
    l->SetSizeMax({w, m.y + 5});
    AddChild(l);
    layout->AddElement(l, 0, 0, 0, {0, 0});
    SetSize({w, m.y}, true);
    SetSizeMin({w, m.y});
    SetSizeMax({w, m.y});
    InvalidateLayout();
}

void FortificationListItm::setText(const char* rowText, DescriptionRect bounds) {
    const std::string line = rowText ? rowText : "";
    // A note: grey, without its "-", and no pick.
    PickListItm::setText(line.c_str(), bounds);
    // The test reads the original line, so a note keeps just what the base call built, with no
    // icon or new layout.
    if (!line.empty() && line[0] == '-') return;
    zu::CZuUILabel* l = label();
    zu::CZuUILayoutHorizontal* layout = newRowLayout();
    SetLayout(layout);
    icon = rowIcon(*this, fortificationIconPath(line), kFortificationIconSize);
    AddChild(icon);
    layout->AddElement(icon, 0, 0, 0, {0, 0});
    if (!l) return;
    l->SetProperty("alignV", int32_t{0});
    l->SetProperty("margin", zu::CZuSVec2{4, 4});
    const zu::CZuVec2 size = l->GetSize();
    // Only the width grows: a label of 100 by 20 is pinned at 120 by 20.
    const zu::CZuVec2 widened{size.x + kFortificationLabelWidening, size.y};
    l->SetSizeMin(widened);
    l->SetSizeMax(widened);
    l->SetProperty("oneLine", true);
    // After the icon, in the layout's order.
    RemoveChild(l);
    AddChild(l);
    layout->AddElement(l, 0, 0, 0, {0, 0});
}

}  // namespace wymr
