// The game's element classes that the sample data's templates hold, registered as the game
// registers them before it loads its groups: a test that loads a game group needs them.
#pragma once

#include "engine/core/objects/managed.h"
#include "game/shell/frame/ui_controller.h"
#include "game/screens/map/zooming_scroll.h"
#include "game/shell/widgets/button_tap.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_list.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/touchable_image.h"
#include "game/shell/widgets/ui_button.h"

namespace zu::test {

// One row holds the three arguments ZuClassFactoryAdd takes. The name is kept as text, because
// adding a class passes the text itself and removing it passes its hash.
struct TemplateClass {
    const char* name;
    ZuCreateFunction create;
    uint32_t size;
};
// Registering and removing both walk this table, so a row added here takes part in both. The
// string, the create function and the size of a row have to belong to the same class, since
// nothing here checks that they agree.
inline constexpr TemplateClass kTemplateClasses[] = {
    {"CUIButton", &wymr::CUIButton::Create, sizeof(wymr::CUIButton)},
    {"QuantityLabel", &wymr::QuantityLabel::Create, sizeof(wymr::QuantityLabel)},
    {"CButtonTap", &wymr::CButtonTap::Create, sizeof(wymr::CButtonTap)},
    {"PickListView", &wymr::PickListView::Create, sizeof(wymr::PickListView)},
    {"ListFilter", &wymr::ListFilter::Create, sizeof(wymr::ListFilter)},
    {"CPersonListView", &wymr::CPersonListView::Create, sizeof(wymr::CPersonListView)},
    {"CCheckBox", &wymr::CCheckBox::Create, sizeof(wymr::CCheckBox)},
    {"ZoomingScroll", &wymr::ZoomingScroll::Create, sizeof(wymr::ZoomingScroll)},
    {"CCommonScrollView", &wymr::CCommonScrollView::Create, sizeof(wymr::CCommonScrollView)},
    {"RingSlider", &wymr::RingSlider::Create, sizeof(wymr::RingSlider)},
    {"CTouchableImage", &wymr::CTouchableImage::Create, sizeof(wymr::CTouchableImage)},
};

inline void RegisterTemplateClasses() {
    for (const TemplateClass& c : kTemplateClasses) ZuClassFactoryAdd(c.name, c.create, c.size);
}
// The factory takes a hash for removal, so it is made from the same string that was registered.
// The screen fixture calls this in TearDown, after its view and controller are deleted.
inline void RemoveTemplateClasses() {
    for (const TemplateClass& c : kTemplateClasses) ZuClassFactoryRemove(ZuStringHash(c.name));
}

}  // namespace zu::test
