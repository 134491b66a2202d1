// The element classes of the game that the sample data's templates name, as main registers
// them, for tests that load the game's groups.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/widgets/button_tap.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr::test {

struct TemplateClass {
    const char* name;
    zu::ZuCreateFunction create;
    uint32_t size;
};

inline constexpr TemplateClass kTemplateClasses[] = {
    {"CUIButton", &CUIButton::Create, sizeof(CUIButton)},
    {"QuantityLabel", &QuantityLabel::Create, sizeof(QuantityLabel)},
    {"CButtonTap", &CButtonTap::Create, sizeof(CButtonTap)},
    {"PickListView", &PickListView::Create, sizeof(PickListView)},
    {"ListFilter", &ListFilter::Create, sizeof(ListFilter)},
    {"CCommonScrollView", &CCommonScrollView::Create, sizeof(CCommonScrollView)},
};

inline void AddTemplateClasses() {
    for (const TemplateClass& c : kTemplateClasses) zu::ZuClassFactoryAdd(c.name, c.create, c.size);
}
inline void RemoveTemplateClasses() {
    for (const TemplateClass& c : kTemplateClasses) zu::ZuClassFactoryRemove(zu::ZuStringHash(c.name));
}

}  // namespace wymr::test
