// The leader picker panel the management screens share: the layout "ChooseLeader" sized to
// the screen, its question label and the person list over its strip and skill filter.
#pragma once

#include <memory>

#include "engine/ui/element/ui_element.h"

namespace zu {
class CZuUIButton;
}  // namespace zu

namespace wymr {

class CPersonListController;

class ChooseLeader : public zu::CZuUIElement {
public:
    ChooseLeader();
    ~ChooseLeader() override;
    const char* GetClassName() const override { return "ChooseLeader"; }
    void showControls();
    // The seven skill segments in the filter bar, of the given height.
    void setSkillSegments(int32_t height);
    zu::CZuUIButton* chooseButton() const;
    // Deletes the old picker when there is one and adds a new one to the owner.
    static ChooseLeader* replace(ChooseLeader*& picker, zu::CZuUIElement* owner);
    // Takes the picker off its parent and deletes it.
    static void discard(ChooseLeader*& picker);

    std::unique_ptr<CPersonListController> personList;
    zu::CZuUIElement* personView = nullptr;
    zu::CZuUIElement* listFilter = nullptr;
    zu::CZuUIElement* questionLabel = nullptr;
    zu::CZuUIElement* layout = nullptr;
};

}  // namespace wymr
