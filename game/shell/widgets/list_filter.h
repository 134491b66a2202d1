// The filter bar above a list: a sideways-scrolling strip of words under a fixed marker and
// an underline. When the bar comes to rest, the word under the marker becomes the chosen
// segment, the bar glides to centre it and the owner is called back; a tap on a word jumps
// there at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/widget/ui_button.h"
#include "game/shell/frame/texture_cache.h"

namespace zu {
class CZuGxFont;
class CZuUIImage;
class CZuUILayoutSpacer;
}  // namespace zu

namespace wymr {

class ListFilter;
class ListFilterSegments;
class PtrHolder;

class ListFilterSegment : public zu::CZuUIButton {
public:
    // Sized for the highlighted font, so that highlighting never moves the words.
    ListFilterSegment(const char* label, zu::CZuGxFont* normalFont, zu::CZuGxFont* highlightedFont);
    const char* GetClassName() const override { return "ListFilterSegment"; }
    bool HandleClick(zu::CZuUIEventClick* event) override;

    int32_t textWidth = 0;
    ListFilterSegments* strip = nullptr;
};

class ListFilterSegments : public zu::CZuUIElement {
public:
    static constexpr int32_t kSpacing = 10;
    static constexpr int32_t kHitMargin = 5;

    // width and height are the bar's: the spacers let the first and the last word reach
    // its middle.
    ListFilterSegments(const std::vector<std::string>& labels, int32_t width, int32_t height);
    ~ListFilterSegments() override;
    const char* GetClassName() const override { return "ListFilterSegments"; }

    void highlight(int index);
    // The segment under the marker at scroll offset x (highlighted too); 0 when none is.
    int segmentAt(int32_t x, int32_t y);
    // The scroll offset that puts segment index under the marker; 0 for no segment.
    int32_t scrollOffsetFor(int index) const;
    void segmentTapped(ListFilterSegment* segment);
    int indexOf(const ListFilterSegment* segment) const;

    std::vector<ListFilterSegment*> segments;
    bool ready = false;
    int32_t barWidth, barHeight;
    zu::CZuUILayoutSpacer* leadingSpacer = nullptr;
    zu::CZuUILayoutSpacer* trailingSpacer = nullptr;
    int32_t leadingSpace = 0;
    int highlighted = 0;
    ListFilter* owner = nullptr;
    zu::CZuGxFont* normalFont = nullptr;
    zu::CZuGxFont* highlightedFont = nullptr;
};

class ListFilter : public zu::CZuUIScrollableView, public CTextureMngr {
public:
    // 20 update units a millisecond: a check about every 250 ms.
    static constexpr int32_t kCheckInterval = 5000;

    ListFilter();
    ~ListFilter() override;
    const char* GetClassName() const override { return "ListFilter"; }
    void OnUpdate(int32_t delta) override;
    bool HandleClick(zu::CZuUIEventClick* event) override;
    bool ContainsPoint(zu::CZuVec2 point) const override;
    void OnScrollPositionChanged() override;
    bool FilterEvent(zu::CZuEvent* event) override;
    static zu::CZuManaged* Create();

    // Takes the holder; the previous one is destroyed.
    void setListener(PtrHolder* holder);
    // Takes the strip; a strip installed before is destroyed.
    void setSegments(ListFilterSegments* strip);
    void selectSegment(int index);
    // The bar came to rest: the segment under the marker is chosen and centred.
    void snap();
    void moveDecorations(int32_t dx, int32_t dy);

    int selectedSegment = -1;
    int32_t updateTime = 0;
    zu::CZuVec2 lastChangedPosition{0, 0};
    zu::CZuVec2 checkedPosition{0, 0};
    bool scrollChanged = false;
    ListFilterSegments* segments = nullptr;
    PtrHolder* listener = nullptr;
    bool releasePending = false;
    bool pointerDown = false;
    // Until the first pointer event any scroll snaps; afterwards only a release does.
    bool trackScrollChanges = true;
    zu::CZuUIImage* underline = nullptr;
    zu::CZuUIImage* marker = nullptr;

private:
    // The listener runs only when index differs from the chosen segment.
    void choose(int index);
    zu::CZuUIImage* decoration(zu::CZuUIImage* image, const char* texture, zu::CZuVec2 pos, zu::CZuVec2 size);
};

}  // namespace wymr
