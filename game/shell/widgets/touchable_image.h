// An image that takes touches only strictly inside its "sizeMin" area, and a scroll view that
// closes the open list descriptions while it scrolls.
#pragma once

#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/widget/ui_label.h"

namespace wymr {

class CTouchableImage : public zu::CZuUIImage {
public:
    CTouchableImage();
    const char* GetClassName() const override { return "CTouchableImage"; }
    bool ContainsPoint(zu::CZuVec2 point) const override;
    static zu::CZuManaged* Create();

private:
    zu::CZuVec2 sizeMin_{0, 0};
};

class CScrollDescription : public zu::CZuUIScrollableView {
public:
    const char* GetClassName() const override { return "CScrollDescription"; }
    void OnScrollPositionChanged() override;
    static zu::CZuManaged* Create();
};

}  // namespace wymr
