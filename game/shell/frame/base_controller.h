// The screens the player leaves with a "Proceed" button (the readers, the story and battle
// screens): proceed-style buttons with the game's look, the primary one raising the screen's
// event, a tap anywhere that proceeds on small screens, and a hit area of the design size.
#pragma once

#include <string>

#include "game/shell/frame/ui_controller.h"

namespace zu {
class CZuGxFont;
class CZuUIButton;
}  // namespace zu

namespace wymr {

class PickListView;

class BaseController : public CUIController {
public:
    static constexpr const char* kLargeProceedTexture = "WyMr/textures/Controls/Button45x122.png";
    static constexpr const char* kSmallProceedTexture = "WyMr/textures/Controls/Btn_37x105.png";

    BaseController();
    ~BaseController() override;

    bool HandleClick(zu::CZuUIEventClick* event) override;
    bool ContainsPoint(zu::CZuVec2 point) const override;

    // A primary button without an event name to raise is not made (null). The first argument
    // is for subclasses.
    virtual zu::CZuUIButton* createProceedButton(int reserved, bool enabled, const char* texturePath,
                                                 zu::CZuGxFont* font, bool primary);
    virtual void proceed() {}

    zu::CZuUIButton* addProceedButton(int reserved, bool enabled);
    zu::CZuUIButton* addEnabledProceedButton(int reserved) { return addProceedButton(reserved, true); }
    // An empty pick-list view (vertical rows from the top) of that fixed frame, not yet added.
    PickListView* makePickListView(zu::CZuVec2 pos, zu::CZuVec2 size);

    zu::CZuUIButton* primaryProceedButton = nullptr;
    zu::CZuUIElement* proceedContainer = nullptr;
    std::string proceedEventName;
    bool addButtonsToController = false;
    // Where a subclass puts its proceed button instead of into its page: set when y is not 0,
    // the button's top centre.
    zu::CZuVec2 buttonAnchor{0, 0};
    // The layout class, read when the screen is made (it does not change while the game runs).
    bool largeLayout;
};

}  // namespace wymr
