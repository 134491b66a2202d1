// The fortification dialog (kind 29), opened from the war screen: the fortifications the clan
// has, those it can still build with their goods cost, and the building of the one picked;
// then the season goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/kit/management_dialog.h"

namespace wymr {

class PickListItems;

class FortifyController : public ManagementDialog {
public:
    static constexpr const char* kAllBuilt = "-(all fortifications built)";

    FortifyController();
    ~FortifyController() override;

    void refreshDialog() override;

    // DescriptionGiver: no descriptions; the available list's pick drives the cost.
    std::string descriptionForItem(const void*, int) override { return ""; }
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int row) override;

    // The cost of the picked fortification and whether the goods cover it.
    void costRule();
    void fortify(zu::CZuUIElement*);

    std::unique_ptr<PickListItems> available;
    zu::CZuUIElement* availableView = nullptr;
    zu::CZuUIElement* costLabel = nullptr;
    std::unique_ptr<PickListItems> built;
    zu::CZuUIElement* builtView = nullptr;
    // The 1-based place among the buildable fortifications; -1 while none is picked.
    int16_t picked = -1;
};

}  // namespace wymr
