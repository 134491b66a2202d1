// The form layout: items placed by attachments, as on a form drawn at a design size
// ("formSize"). Each edge of an item is an offset (1/4096 design units) from the form's
// origin or from an edge of another item of the form; offsets scale from the design size
// to the layout's size. Items whose attachments run in a circle are placed at the form's
// origin with an empty box.
#pragma once

#include <cstdint>

#include "engine/ui/geometry/ui_rect.h"
#include "engine/ui/layout/layout.h"

namespace zu {

class CZuUILayoutForm : public CZuUILayout {
public:
    using Dimension = CZuUILayoutFormDimension;
    enum Edge : int32_t { kSame = 0, kLeft = 1, kTop = 2, kRight = 3, kBottom = 4 };

    class Item : public CZuUILayoutItemContainer {
    public:
        ~Item() override;
        const char* GetClassName() const override { return "CZuUILayoutForm::Item"; }
        void CopyTo(CZuUILayoutItem* dst) const override;
        void Activate() override;
        void RemoveItem(CZuUILayoutItem* item) override;

        void ResolveTargets(const CZuUILayout* form);
        void ForgetTarget(const Item* item);
        bool IsAttachedTo(const Item* item) const;
        void SetAttachments(const Dimension& left, const Dimension& top, const Dimension& right,
                            const Dimension& bottom, const CZuUILayout* form);
        const Dimension& GetDimension(int32_t edge) const { return dims_[Index(edge)]; }
        Item* GetTarget(int32_t edge) const { return targets_[Index(edge)]; }

        // The edge of kind (1 to 4) in design units, followed through the targets;
        // unbounded for another kind.
        int32_t DesignEdge(int32_t kind) const;
        CZuVec2 DesignSize() const;
        // Whether the attachments lead back to this item.
        bool IsOnCycle() const;

        // The rectangle relative to pos, placing targets first; once per pass.
        CZuUIRect Place(CZuVec2 pos, CZuVec2 size, CZuVec2 scale);
        void ClearPlaced();
        const CZuUIRect& GetPlaced() const { return placed_; }
        bool IsPlaced() const { return placed_.x != kZuUIUnbounded; }

    private:
        static int32_t Index(int32_t edge) { return edge >= kLeft && edge <= kBottom ? edge - 1 : 0; }
        // The design edge of the target of dimension edge, 0 for the form.
        int64_t TargetDesignEdge(int32_t edge) const;
        int32_t PlacedTargetEdge(int32_t edge, CZuVec2 pos, CZuVec2 size, CZuVec2 scale);

        Dimension dims_[4];
        Item* targets_[4] = {};
        CZuUIRect placed_{kZuUIUnbounded, kZuUIUnbounded, kZuUIUnbounded, kZuUIUnbounded};
        // Set while an edge or the placement of this item is being worked out: a target
        // met again on the way is a cycle, not a reason to recurse.
        mutable bool busy_ = false;
    };

    CZuUILayoutForm() = default;
    const char* GetClassName() const override { return "CZuUILayoutForm"; }
    void Measure(CZuVec2* out, CZuVec2 available) override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    void CopyTo(CZuUILayoutItem* dst) const override;
    void Activate() override;
    CZuUILayoutItemContainer* CreateItem() override { return new Item(); }
    bool DropIntoItem(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance, CZuUILayoutItemContainer* container) override;
    CZuUILayoutItemContainer* DropInArea(CZuUILayoutItem* item, CZuVec2 point, CZuVec2 areaPos, CZuVec2 areaSize) override;

    CZuVec2 GetFormSize() const { return formSize_; }
    void SetFormSize(CZuVec2 size);
    Item* GetFormItem(uint32_t i) const { return dynamic_cast<Item*>(GetItem(i)); }
    // Attachments of a dropped item: its edges snapped to edges of other items within 10
    // units, else proportions of the form.
    void SetAttachmentsFromDrop(Item* item, CZuVec2 point, CZuVec2 size, CZuVec2 areaPos, CZuVec2 areaSize);

private:
    CZuVec2 Scale() const { return {formSize_.x * 4096, formSize_.y * 4096}; }

    CZuVec2 formSize_{0, 0};
};

// a * b / c with b and c in 1/4096 units (0 when c < 16); CeilScale rounds up.
int32_t ZuUIFormScale(int32_t a, int32_t b, int32_t c);
int32_t ZuUIFormCeilScale(int32_t a, int32_t b, int32_t c);

}  // namespace zu
