// The game's element classes that the sample data's layouts hold, registered for the life of
// a holder: a group with such layouts loads only after them, as the game registers them
// before it loads its groups.
#pragma once

#include "engine/core/objects/managed.h"
#include "game/shell/widgets/button_tap.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr::test {

class LayoutClasses {
public:
    LayoutClasses() {
        for (const Entry& e : kClasses) zu::ZuClassFactoryAdd(e.name, e.create, e.size);
    }
    ~LayoutClasses() {
        for (const Entry& e : kClasses) zu::ZuClassFactoryRemove(zu::ZuStringHash(e.name));
    }
    LayoutClasses(const LayoutClasses&) = delete;
    LayoutClasses& operator=(const LayoutClasses&) = delete;

private:
    struct Entry {
        const char* name;
        zu::ZuCreateFunction create;
        uint32_t size;
    };
    static constexpr Entry kClasses[] = {
        {"CButtonTap", &CButtonTap::Create, sizeof(CButtonTap)},
        {"RingSlider", &RingSlider::Create, sizeof(RingSlider)},
        {"CUIButton", &CUIButton::Create, sizeof(CUIButton)},
        {"CCheckBox", &CCheckBox::Create, sizeof(CCheckBox)},
        {"QuantityLabel", &QuantityLabel::Create, sizeof(QuantityLabel)},
        {"PickListView", &PickListView::Create, sizeof(PickListView)},
        {"ListFilter", &ListFilter::Create, sizeof(ListFilter)},
    };
};

}  // namespace wymr::test
