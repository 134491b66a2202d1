// Sizers: a GUILayout arranges its normal-layer children, each a GUILayoutItem that wraps one
// widget (in the item's over-border layer) with sizer flags and a border. Layout is lazy:
// resizes and visibility changes mark items and sizers dirty up to the enclosing sizers, and
// the next update pass re-arranges only dirty sizers, which then size the widget holding
// them by their parent fit. There are no proportions: every visible item of a box or grid
// gets the same cell.
#pragma once

#include <cstdint>

#include "sdk/guilib/gui_widget.h"

namespace qmt::guilib {

namespace GUISizerFlags {
inline constexpr int32_t wxALIGN_LEFT = 0;
inline constexpr int32_t wxALIGN_RIGHT = 0x1;
inline constexpr int32_t wxALIGN_CENTER_HORIZONTAL = 0x2;
inline constexpr int32_t wxALIGN_TOP = 0;
inline constexpr int32_t wxALIGN_BOTTOM = 0x4;
inline constexpr int32_t wxALIGN_CENTER_VERTICAL = 0x8;
inline constexpr int32_t wxLEFT = 0x100;
inline constexpr int32_t wxRIGHT = 0x200;
inline constexpr int32_t wxTOP = 0x400;
inline constexpr int32_t wxBOTTOM = 0x800;
inline constexpr int32_t wxALL = 0xF00;
inline constexpr int32_t wxEXPAND = 0x1000;
inline constexpr int32_t wxSHAPED = 0x2000;
}  // namespace GUISizerFlags

// Bit 0: the sizer decides its parent's height; bit 1: its width.
namespace GUIParentFit {
inline constexpr int32_t none = 0;
inline constexpr int32_t fit_vert = 1;
inline constexpr int32_t fit_horz = 2;
inline constexpr int32_t fit_both = 3;
}  // namespace GUIParentFit

// The debug-outline switch one sizer shares with all its items, so one write reaches them all.
class GUILayoutBorderSwitch final : public lang::DObject {
public:
    QMT_CLASS_NAME(GUILayoutBorderSwitch)
    int32_t value = 0;
};
using GUILayoutBorderSwitchPtr = lang::DPtr<GUILayoutBorderSwitch>;

class GUILayoutItem;
using GUILayoutItemPtr = lang::DPtr<GUILayoutItem>;

class GUILayout : public GUIWidget {
public:
    GUILayout();
    ~GUILayout() override;
    // Every sizer class answers to this name only.
    QMT_CLASS_NAME(GUILayout)

    void layout() override;
    // A wrapped widget is removed through its item; DNullPointerException for null.
    void removeChild(const GUIWidgetPtr& child) override;
    void layoutTree(bool invalidate, bool updateFirst) override;
    virtual void arrangeItems() = 0;
    virtual void calcMinSize(GUIPoint& out) = 0;
    // Per-dimension maximum over the items with a visible widget.
    virtual void itemsSize(GUIPoint& out);

    void add(const GUIWidgetPtr& widget, int32_t flags, int32_t border, bool append);
    void addSpacer(int32_t width, int32_t height, int32_t flags, int32_t border);
    void addItem(const GUILayoutItemPtr& item, bool append);
    void invalidate();
    void setShowBorder(bool on) { showBorder->value = on ? 1 : 0; }
    void setParentFit(int32_t fit) { parentFit = fit; }
    int32_t getItemCount() const;
    GUILayoutItemPtr getItem(int32_t index) const;
    GUIWidgetPtr getItemWidget(int32_t index) const;
    // The parent's minimum, or the inner size of an enclosing expanding item.
    GUIPoint minFromParent() const;
    // The parent's current size, or the inner size of an enclosing expanding item.
    GUIPoint parentSize() const;
    void applyParentFit();
    // Resizing the panel invalidates the sizer it holds.
    static void attachPanelResizeAction(const GUIWidgetPtr& panel);

    GUILayoutBorderSwitchPtr showBorder;
    bool dirty = true;
    int32_t parentFit = GUIParentFit::fit_both;

protected:
    // The parent's stored minimum; DNullPointerException without a parent.
    GUIPoint parentMinSize() const;
};
using GUILayoutPtr = lang::DPtr<GUILayout>;

class GUILayoutItem final : public GUIWidget {
public:
    GUILayoutItem();
    ~GUILayoutItem() override;
    QMT_CLASS_NAME(GUILayoutItem)

    void layout() override;
    void layoutTree(bool invalidate, bool updateFirst) override;
    void paint(const DGraphicsPtr& g, int32_t originX, int32_t originY, int32_t width, int32_t height) override;

    void setWidget(const GUIWidgetPtr& widget);
    GUIWidgetPtr getWidget() const;
    void setFlags(int32_t value);
    void setBorder(int32_t value);
    int32_t getFlags() const { return flags; }
    int32_t getBorder() const { return border; }
    void updateMinSize();
    void getMinSize(GUIPoint& out);
    // DIllegalStateException when the item holds more than one widget.
    GUIPoint getWidgetMinSize() const;
    GUIPoint getInnerSize();
    void setOuterSize(int32_t width, int32_t height);
    void invalidate();
    bool expands() const { return (flags & GUISizerFlags::wxEXPAND) != 0; }

    int32_t border = 0;
    int32_t flags = 0;
    GUILayoutBorderSwitchPtr showBorder;
    GUIPoint widgetMinSize;
    bool dirty = true;

private:
    GUIPoint withBorders(GUIPoint size) const;
};

// Orient 0 lays items left to right, any other value top to bottom.
class GUIBoxLayout final : public GUILayout {
public:
    void arrangeItems() override;
    void calcMinSize(GUIPoint& out) override;
    void setOrient(int32_t value) { orient = value; }

    int32_t orient = 0;

private:
    GUIPoint cellSize(int32_t n, GUIPoint avail);
};

// The number of children of a widget over its three layers, and the child at an index
// counting layer 0, then 1, then 2 (DIllegalArgumentException outside the count).
int32_t childCount(const GUIWidget& widget);
GUIWidgetPtr childAt(const GUIWidget& widget, int32_t index);

}  // namespace qmt::guilib
