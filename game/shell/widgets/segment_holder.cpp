/*
 * Shows which of three segments is selected by making that one opaque and the others transparent.
 * Taps arrive through a view delegate and code selects through setSelected; both clear all
 * segments before painting one. The index in selected_ starts at 0, which matches the left segment
 * being the one the constructor does not hide.
 */
#include "game/shell/widgets/segment_holder.h"

#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"

namespace wymr {

namespace {

constexpr char kHolderName[] = "SegmentHolder";
constexpr zu::CZuColour kSegmentShown{0xFF, 0xFF, 0xFF, 0xFF};
constexpr zu::CZuColour kSegmentHidden{0xFF, 0xFF, 0xFF, 0};

void paintSegment(zu::CZuUIElement* segment, zu::CZuColour c) {
    if (segment) segment->SetColour(c);
}

}  // namespace

SegmentHolder::SegmentHolder() {
    // If the template cannot be cloned the segment pointers stay null, and paintSegment ignores
    // them.
    if (zu::CZuUIElement* content = zu::ZuUICloneElementResource("ExpSpeedSeg", nullptr)) {
        AddChild(content);
        background = content->FindChild("SpdSegBg", true);
        left = content->FindChild("SpdSegLeft", true);
        middle = content->FindChild("SpdSegMiddle", true);
        right = content->FindChild("SpdSegRight", true);
    }
    paintSegment(middle, kSegmentHidden);
    paintSegment(right, kSegmentHidden);
    if (zu::CZuUIView* view = zu::CZuUIView::Get())
        view->AddDelegate(kHolderName, kHolderName,
                          new zu::CZuUISlot1<SegmentHolder, zu::CZuUIElement*>(this, &SegmentHolder::segmentTapped,
                                                                               "segmentTapped"));
}

SegmentHolder::~SegmentHolder() {
    // The delegate holds a pointer to this object, so it goes before the object does.
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

void SegmentHolder::clearSegments() {
    for (zu::CZuUIElement* s : {left, middle, right}) paintSegment(s, kSegmentHidden);
}

void SegmentHolder::segmentTapped(zu::CZuUIElement* sender) {
    clearSegments();
    paintSegment(sender, kSegmentShown);
    // A null sender leaves nothing highlighted, while selected_ keeps its last value.
    if (!sender) return;
    if (sender == left) selected_ = 0;
    else if (sender == middle) selected_ = 1;
    else if (sender == right) selected_ = 2;
}

void SegmentHolder::setSelected(int n) {
    // Guards the array index below. A negative n passes, is stored in selected_ and paints
    // nothing.
    if (n > 2) return;
    clearSegments();
    selected_ = n;
    zu::CZuUIElement* const segments[] = {left, middle, right};
    if (n >= 0) paintSegment(segments[n], kSegmentShown);
}

}  // namespace wymr
