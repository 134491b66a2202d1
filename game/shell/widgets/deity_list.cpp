/*
 * Builds the rows of a list of deities: a label, with a rune before it and marks of sacrifice and
 * holy place after it as the list's mode asks. setItems makes the rows, and setText takes the mode
 * from the owning list, asks the delegate for the width and shares it out among the grid's
 * columns. showDescription turns the row's place on the screen into that of a box, which it hangs
 * on the delegate.
 */
#include "game/shell/widgets/deity_list.h"

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/layout/grid_layout.h"
#include "engine/ui/layout/size_constraints.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/text/format_string.h"

namespace wymr {

std::string deityRuneName(int mode, const std::string& rowText, const std::string& description, bool* found) {
    *found = true;
    if (mode == kDeityNoRune) return {};
    if (mode != kDeityRuneFromDescription) return rowText;
    // A description such as "Name (Sun)" gives "Sun": what follows the first bracket, less its
    // last character. That character is dropped unseen, so the closing bracket has to end the
    // text. An empty name with found still true means a row without a picture; found turns false
    // when there is no opening bracket.
    const size_t open = description.find('(');
    if (open == std::string::npos) {
        *found = false;
        return {};
    }
    std::string name = description.substr(open + 1);
    if (!name.empty()) name.pop_back();
    return name;
}

const char* holyPlaceIconName(int level) {
    switch (level) {
        case 1: return "ShrineIcon";
        case 2: return "TempleIcon";
        case 3: return "GreatTempleIcon";
        // Null tells setText to add neither a picture nor a column.
        default: return nullptr;
    }
}

DeityBoxPlace deityDescriptionPlace(float tx, float ty, int32_t w, float s, int32_t o, bool large) {
    // Works in screen units and divides by the scale at the end. With tx 100, w 200 and s 2, ax is
    // 200 + 100 - 10 = 290, so x is 145 - o. On a small layout a ty of 200 lies under 245 and
    // gives side 3 and ay 215, while 300 gives side 2 and 285.
    int32_t ax = int32_t(float(w) / 2 * s + tx) - 10;
    DeityBoxPlace p{};
    float ay;
    if (ty < (large ? 145.0f : 245.0f)) {
        p.side = 3;
        ay = ty + 15;
    } else {
        p.side = 2;
        ay = ty - 15;
        if (ax < 94) ax = 94;
    }
    p.x = int32_t(float(ax) / s) - o;
    p.y = int32_t(ay / s);
    return p;
}

void DeityListItem::setItems(const char* text, DescriptionGiver* delegate) {
    fillRows(text, delegate, "\r\n", [this](int i) -> PickListItm* {
        DeityListItm* row;
        {
            zu::CZuUIElementBucketScope bucket;
            row = new DeityListItm(i);
        }
        return row;
    });
}

namespace {

constexpr zu::CZuColour kDeityTextColour{0, 0, 0, 255};

zu::CZuUILabel* newRowLabel(const char* text, zu::CZuGxFont* font) {
    zu::CZuUILabel* l;
    {
        zu::CZuUIElementBucketScope bucket;
        l = new zu::CZuUILabel();
    }
    // Without a font the label keeps the one it was made with.
    if (font) zu::CZuUILabel::SetFont(l, font);
    l->SetName(PickListItm::kLabelName);
    l->SetCaption(text);
    l->SetSizeToContent(true);
    zu::CZuUILabel::SetTextColour(l, kDeityTextColour);
    return l;
}

}  // namespace

// A texture that is null reports width 0, but the image still joins the row, so callers get a
// valid pointer either way.
zu::CZuUIImage* DeityListItm::addPicture(const char* path, int32_t* width) {
    zu::CZuTexture* texture = loadTexture(path, false, false);
    zu::CZuUIImage* image;
    {
        zu::CZuUIElementBucketScope bucket;
        image = new zu::CZuUIImage();
    }
    image->SetSizeToContent(true);
    image->SetTexture(texture);
    AddChild(image);
    *width = texture ? int32_t(texture->image.width) : 0;
    return image;
}

void DeityListItm::setText(const char* rowText, DescriptionRect bounds) {
    if (!delegate) return;
    // The bounds passed in are replaced by the delegate's answer, so a row without a delegate has
    // no width to work with and is left unbuilt.
    bounds = delegate->descriptionSize(owner);
    int32_t rowWidth = bounds.width;
    // The mode is copied when the text is set, so changing the list's mode later does not alter
    // rows already built.
    if (auto* list = dynamic_cast<DeityListItem*>(owner)) mode = list->mode;
    zu::CZuUILayoutGrid* grid;
    {
        zu::CZuUIElementBucketScope bucket;
        grid = new zu::CZuUILayoutGrid();
    }
    grid->AddRow(kGridRowHeight, zu::kZuUIUnbounded);
    SetLayout(grid);
    SetSizeToContent(true);
    const std::string text = rowText ? rowText : "";
    if (!text.empty() && text[0] == '-') {
        // An unavailable deity: grey, and it keeps the selectable state it had.
        SetColour({0x80, 0x80, 0x80, 0xFF});
        zu::CZuUILabel* l = newRowLabel(text.c_str() + 1, font);
        AddChild(l);
        grid->AddColumn(rowWidth, rowWidth);
        grid->AddElement(l, 0, 0, 1, 1, 0, 2, {0, 0});
    } else {
        bool found = true;
        std::string description;
        // Rows count from 0, while the delegate and the clan's deity list are asked from 1.
        if (mode == kDeityRuneFromDescription && owner) description = delegate->descriptionForItem(owner, index + 1);
        const std::string rune = deityRuneName(mode, text, description, &found);
        if (!found) return;
        zu::CZuUIImage* runeImage = nullptr;
        int32_t runeWidth = 0;
        if (!rune.empty()) {
            runeImage = addPicture(formatString(kRunePath, rune.c_str()).c_str(), &runeWidth);
            rowWidth -= runeWidth + kRuneGap;
        }
        zu::CZuUILabel* l = newRowLabel(text.c_str(), font);
        l->SetProperty("alignV", int32_t(1));
        l->SetProperty("alignH", int32_t(0));
        l->SetProperty("margin", zu::CZuSVec2{0, 0});
        AddChild(l);
        zu::CZuUIImage* mark = nullptr;
        zu::CZuUIImage* holyPlace = nullptr;
        int32_t markWidth = 0, holyPlaceWidth = 0;
        CPlayerClan* clan = ThePlayerClan();
        if (mode == kDeityMagic && clan) {
            const int deity = clan->DeityAtListRow(index + 1);
            if (clan->RecentlySacrificed(deity)) {
                mark = addPicture(kSacrificePath, &markWidth);
                rowWidth -= markWidth;
            }
            if (const char* icon = holyPlaceIconName(clan->TempleLevel(deity)))
                holyPlace = addPicture(formatString(kHolyPlacePath, icon).c_str(), &holyPlaceWidth);
        }
        // The label gets what the pictures leave, so the columns add up to the row: 300 wide with
        // no rune, a mark of 20 and a holy place of 30 leaves 250.
        const int32_t textWidth = rowWidth - holyPlaceWidth;
        l->SetSizeMax({textWidth, kRowHeight});
        // Columns are numbered as they are added, so an absent picture leaves no gap and the label
        // may be column 0 or 1.
        int16_t column = 0;
        if (runeImage) {
            grid->AddColumn(runeWidth + kRuneGap, zu::kZuUIUnbounded);
            grid->AddElement(runeImage, column++, 0, 1, 1, 0, 1, {0, 0});
        }
        grid->AddColumn(textWidth, zu::kZuUIUnbounded);
        grid->AddElement(l, column++, 0, 1, 1, 0, 1, {0, 0});
        if (mark) {
            grid->AddColumn(markWidth, markWidth);
            grid->AddElement(mark, column++, 0, 1, 1, 2, 1, {0, 0});
        }
        if (holyPlace) {
            grid->AddColumn(holyPlaceWidth, holyPlaceWidth);
            grid->AddElement(holyPlace, column++, 0, 1, 1, 2, 1, {0, 0});
        }
    }
    SetSize({bounds.width, kRowHeight}, true);
    SetSizeMin({bounds.width, kRowMinHeight});
    SetSizeMax({bounds.width, kRowHeight});
    InvalidateLayout();
}

void DeityListItm::showDescription(const char* text, int32_t, int32_t) {
    zu::CZuMat2D world;
    GetWorldTransform(&world);
    ScreenMetrics& metrics = ScreenMetrics::instance();
    const DeityBoxPlace p = deityDescriptionPlace(float(world.translation.x), float(world.translation.y), GetSize().x,
                                                  rowPlacementScale(), metrics.horizontalOffset(), isLargeLayout());
    descriptionBox = new DescriptionBox(text, DescriptionBox::kDarkStyle, p.x, p.y, p.side);
    // The delegate need not be an element of the tree, hence the cast before the box is added to
    // it.
    if (auto* holder = dynamic_cast<zu::CZuUIElement*>(delegate)) holder->AddChild(descriptionBox);
}

}  // namespace wymr
