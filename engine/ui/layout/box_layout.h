// Vertical and horizontal box layouts: items one after the other along the main axis with
// a fixed spacing, each given the whole cross extent; with "sizeToSpace" an extent that
// does not fit is shared out in proportion to the items' natural extents. The two are
// mirror images and share one body, parametrised by the main axis.
#pragma once

#include <cstdint>

#include "engine/ui/layout/layout.h"

namespace zu {

// An item of a box layout: a container with a sort key.
class ZuUIBoxLayoutItem : public CZuUILayoutItemContainer {
public:
    void CopyTo(CZuUILayoutItem* dst) const override;
    void Activate() override;
    // Takes effect at the layout's next activation.
    void SetOrder(int16_t order);
    int16_t GetOrder() const { return order_; }

private:
    int16_t order_ = 0;
};

class ZuUIBoxLayout : public CZuUILayout {
public:
    void Measure(CZuVec2* out, CZuVec2 available) override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    void CopyTo(CZuUILayoutItem* dst) const override;
    void Activate() override;
    CZuUILayoutItemContainer* DropOnItem(CZuUILayoutItem* item, CZuVec2 point, CZuUILayoutItemContainer* target) override;

    void SetSpacing(int16_t spacing);
    int16_t GetSpacing() const { return spacing_; }
    void AddLayoutItem(CZuUILayoutItem* item, int16_t order, int32_t alignH, int32_t alignV, CZuSVec2 border);
    void AddElement(CZuUIElement* element, int16_t order, int32_t alignH, int32_t alignV, CZuSVec2 border);

    CZuVec2 MeasureItemNatural(CZuUILayoutItemContainer* item, CZuVec2 available) const;
    CZuVec2 MeasureNatural(CZuVec2 available, bool withSpacing) const;
    // Measures item with its share of remaining and passes what it left on.
    CZuVec2 MeasureItemShare(CZuUILayoutItemContainer* item, CZuVec2 natural, CZuVec2* remainingNatural,
                             CZuVec2* remaining) const;
    void SortByOrder();

protected:
    explicit ZuUIBoxLayout(bool vertical) : vertical_(vertical) {}

private:
    int32_t& Main(CZuVec2& v) const { return vertical_ ? v.y : v.x; }
    int32_t& Cross(CZuVec2& v) const { return vertical_ ? v.x : v.y; }

    bool vertical_;
    int16_t spacing_ = 0;
};

class CZuUILayoutVertical : public ZuUIBoxLayout {
public:
    class Item : public ZuUIBoxLayoutItem {
    public:
        const char* GetClassName() const override { return "CZuUILayoutVertical::Item"; }
    };
    CZuUILayoutVertical() : ZuUIBoxLayout(true) {}
    const char* GetClassName() const override { return "CZuUILayoutVertical"; }
    CZuUILayoutItemContainer* CreateItem() override { return new Item(); }
};

class CZuUILayoutHorizontal : public ZuUIBoxLayout {
public:
    class Item : public ZuUIBoxLayoutItem {
    public:
        const char* GetClassName() const override { return "CZuUILayoutHorizontal::Item"; }
    };
    CZuUILayoutHorizontal() : ZuUIBoxLayout(false) {}
    const char* GetClassName() const override { return "CZuUILayoutHorizontal"; }
    CZuUILayoutItemContainer* CreateItem() override { return new Item(); }
};

}  // namespace zu
