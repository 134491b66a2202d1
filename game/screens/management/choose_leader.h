// The leader picker panel the management screens share: the layout "ChooseLeader" sized to
// the screen, its question label and the person list over its strip and skill filter.
#pragma once

#include <memory>

#include "engine/ui/element/ui_element.h"

namespace wymr {

class CPersonListController;

class ChooseLeader : public zu::CZuUIElement {
public:
    ChooseLeader();
    ~ChooseLeader() override;
    const char* GetClassName() const override { return "ChooseLeader"; }
    void showControls();

    std::unique_ptr<CPersonListController> personList;
    zu::CZuUIElement* personView = nullptr;
    zu::CZuUIElement* listFilter = nullptr;
    zu::CZuUIElement* questionLabel = nullptr;
    zu::CZuUIElement* layout = nullptr;
};

}  // namespace wymr
