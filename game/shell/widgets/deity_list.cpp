#include "game/shell/widgets/deity_list.h"

#include "game/shell/frame/screen_metrics.h"

namespace wymr {

std::string deityRuneName(int mode, const std::string& rowText, const std::string& description, bool* found) {
    *found = true;
    if (mode == kDeityNoRune) return {};
    if (mode != kDeityRuneFromDescription) return rowText;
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
        default: return nullptr;
    }
}

DeityBoxPlace deityDescriptionPlace(float tx, float ty, int32_t w, float s, int32_t o, bool large) {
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
        row->mode = mode;
        return row;
    });
}

void DeityListItm::showDescription(const char* text, int32_t, int32_t) {
    zu::CZuMat2D world;
    GetWorldTransform(&world);
    ScreenMetrics& metrics = ScreenMetrics::instance();
    const DeityBoxPlace p = deityDescriptionPlace(float(world.translation.x), float(world.translation.y), GetSize().x,
                                                  metrics.scale(), metrics.horizontalOffset(), isLargeLayout());
    descriptionBox = new DescriptionBox(text, DescriptionBox::kDarkStyle, p.x, p.y, p.side);
    if (auto* holder = dynamic_cast<zu::CZuUIElement*>(delegate)) holder->AddChild(descriptionBox);
}

}  // namespace wymr
