// The year end's two screens: the Holdmark (kind 102), the past year's recap with the clan type's
// picture and the reputation arc, and Sacred Time (kind 11), which shares the Holdmark's parts
// on large layouts and divides the clan's magic among the twelve areas of life for the next
// year.
#pragma once

#include <array>
#include <cstdint>

#include "game/screens/kit/management_controller.h"

namespace wymr {

class CCheckBox;

// The indicator's angle in whole degrees for a reputation (in a tribe the scale starts 23 lower).
int reputationAngle(int16_t reputation, bool inTribe);
// Where the indicator goes on an arc at (x, y) of size (w, h), for that angle.
zu::CZuVec2 reputationIndicatorPlace(int angle, zu::CZuVec2 arcPos, zu::CZuVec2 arcSize);

class HoldmarkController : public ManagementController {
public:
    struct Bare {};
    // The year end's Holdmark screen over its layout.
    HoldmarkController();
    // The Sacred Time screen's base: the full base construction, no layout and no references.
    explicit HoldmarkController(Bare);

    void viewDidLoad() override;
    virtual void proceed();

    // The Holdmark load step: pictures, recap, the base's load step and the indicator.
    void loadHoldmark();
    void placeReputationIndicator();
    void proceedSlot(zu::CZuUIElement*) { proceed(); }

    zu::CZuUIElement* clanTypeImage = nullptr;
    zu::CZuUIElement* recapHeading = nullptr;
    zu::CZuUIElement* recapText = nullptr;
    zu::CZuUIElement* reputationMaxLabel = nullptr;
    zu::CZuUIElement* reputationMinLabel = nullptr;
    zu::CZuUIElement* recapScroller = nullptr;
    zu::CZuUIElement* reputationArc = nullptr;
    zu::CZuUIElement* reputationIndicator = nullptr;

protected:
    // Binds the Holdmark's children below root.
    void bindHoldmark(zu::CZuUIElement* root);
    // A label's text in the recap font, sized to its scroller's width; the wrapper follows.
    void sizeScrolledText(zu::CZuUIElement* label, zu::CZuUIElement* scroller, const char* wrapperName,
                          bool bottomBar);
};

class SacredTimeController : public HoldmarkController {
public:
    static constexpr int kAreas = 12, kBoxesPerArea = 3;

    SacredTimeController();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void refreshFromClan() override;
    void proceed() override;
    DescriptionRect descriptionSize(const void*) override { return {0, 0, 0, 0}; }

    // A tapped box: the row stays a run of ticks from its first box, then the reserve and the
    // availability follow.
    void checkboxTapped(zu::CZuUIElement* box);
    void checkboxChanged(zu::CZuUIElement* box, bool) { checkboxTapped(box); }
    // The level of area 1..12: its ticked boxes.
    int areaLevel(int area);
    int reserve() const { return reserve_; }
    // Greys every box the reserve cannot reach; hides the mysteries when nothing is left to learn.
    void updateAvailability();

    zu::CZuUIElement* forecastText = nullptr;
    zu::CZuUIElement* forecastScroller = nullptr;
    zu::CZuUIElement* reserveLabel = nullptr;
    zu::CZuUIElement* mysteriesLabel = nullptr;
    zu::CZuUIElement* heroismLabel = nullptr;
    zu::CZuUIElement* destinyLabel = nullptr;
    // Row k is area k + 1; a missing box is null.
    std::array<std::array<CCheckBox*, kBoxesPerArea>, kAreas> boxes{};

private:
    void showReserve();

    int16_t reserve_ = 0;
};

}  // namespace wymr
