// A three-way segmented control over the "ExpSpeedSeg" template: three tappable segments
// over a background, the selected one opaque white and the others clear.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace wymr {

class SegmentHolder : public zu::CZuUIElement {
public:
    SegmentHolder();
    ~SegmentHolder() override;
    const char* GetClassName() const override { return "SegmentHolder"; }

    // The template binds each segment's click here.
    void segmentTapped(zu::CZuUIElement* sender);
    // 0 left, 1 middle, 2 right; above 2 is ignored, a negative n highlights none.
    void setSelected(int n);
    int selected() const { return selected_; }

    zu::CZuUIElement* background = nullptr;
    zu::CZuUIElement* left = nullptr;
    zu::CZuUIElement* middle = nullptr;
    zu::CZuUIElement* right = nullptr;

private:
    void clearSegments();
    int selected_ = 0;
};

}  // namespace wymr
