/*
 * Shows a bar of words that scrolls sideways past a fixed marker; the word at the bar's middle is
 * the chosen one. ListFilterSegments lays the words out with spacers so that the first and last
 * can reach the middle, and converts between scroll offsets and indices. ListFilter holds the
 * strip: scrolling and releases are noted as they happen, and OnUpdate turns them into a snap at
 * intervals. A snap and a tap both go through choose, which stores the index and calls the
 * listener when it changed. The bar owns its strip and its listener.
 */
#include "game/shell/widgets/list_filter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/resources/res_group.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/event/ui_event.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/text/measure_text.h"

namespace wymr {

namespace {

constexpr const char* kNormalFontName = "Lorenzo17";
constexpr const char* kHighlightedFontName = "Lorenzo19pt";
constexpr int32_t kMeasureWidth = 300, kMeasureHeight = 10000;
constexpr uint32_t kMeasureFlags = 4;
constexpr int32_t kMarkerWidth = 10, kMarkerHeight = 6;
constexpr int32_t kUnderlineThickness = 5;

zu::CZuGxFont* fontNamed(const char* name) {
    zu::CZuResManager* res = zu::ZuResManager();
    return res ? static_cast<zu::CZuGxFont*>(res->GetResNamed(name, "CZuGxFont", 0)) : nullptr;
}

void setLook(zu::CZuUIElement* segment, zu::CZuColour colour, zu::CZuGxFont* font) {
    zu::CZuUILabel::SetTextColour(segment, colour);
    // A font that was not found is null here, and the segment keeps the one it had.
    if (font) zu::CZuUILabel::SetFont(segment, font);
}

}  // namespace

// ---- ListFilterSegment

ListFilterSegment::ListFilterSegment(const char* label, zu::CZuGxFont* normalFont, zu::CZuGxFont* highlightedFont) {
    SetSize({0, 0}, false);
    SetSizeMin({0, 0});
    zu::CZuUILabel::SetCaption(this, label);
    SetSizeToContent(true);
    setLook(this, colourAccent1, normalFont);
    SetProperty("alignV", int32_t(2));
    // The size comes from the highlighted font and is then fixed, so a change of highlight does
    // not move the neighbouring words.
    const zu::CZuVec2 m = measureText(label, highlightedFont, kMeasureWidth, kMeasureHeight, 0, kMeasureFlags);
    textWidth = m.x;
    SetSize(m, false);
    SetSizeMin(m);
    SetSizeMax(m);
}

bool ListFilterSegment::HandleClick(zu::CZuUIEventClick* event) {
    if (event && !event->pressed && strip) strip->segmentTapped(this);
    return zu::CZuUIButton::HandleClick(event);
}

// ---- ListFilterSegments

ListFilterSegments::ListFilterSegments(const std::vector<std::string>& labels, int32_t width, int32_t height)
    : barWidth(width), barHeight(height), normalFont(fontNamed(kNormalFontName)),
      highlightedFont(fontNamed(kHighlightedFontName)) {
    zu::CZuUILayoutHorizontal* layout;
    {
        zu::CZuUIElementBucketScope bucket;
        leadingSpacer = new zu::CZuUILayoutSpacer();
        trailingSpacer = new zu::CZuUILayoutSpacer();
        layout = new zu::CZuUILayoutHorizontal();
    }
    for (zu::CZuUILayoutSpacer* s : {leadingSpacer, trailingSpacer}) {
        s->SetSizeMin({kSpacing, 0});
        s->SetSizeMax({kSpacing, 0});
    }
    layout->SetSpacing(int16_t(kSpacing));
    layout->AddLayoutItem(leadingSpacer, 0, 1, 1, {0, 0});
    int32_t x = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        ListFilterSegment* segment;
        {
            zu::CZuUIElementBucketScope bucket;
            segment = new ListFilterSegment(labels[i].c_str(), normalFont, highlightedFont);
        }
        segment->strip = this;
        AddChild(segment);
        layout->AddElement(segment, 0, 1, 2, {0, 0});
        segments.push_back(segment);
        x += kSpacing;
        if (i == 0) {
            // Centres the first word at scroll 0: with a bar 300 wide and a word 60 wide, lead is
            // 150 - 30 - kSpacing, and with the kSpacing already in x the word starts at 120 and
            // has its middle at 150.
            const int32_t lead = width / 2 - segment->textWidth / 2 - kSpacing;
            leadingSpacer->SetSizeMin({lead, 0});
            leadingSpacer->SetSizeMax({lead, 0});
            leadingSpace = lead;
            x += lead;
        } else if (i + 1 == labels.size()) {
            const int32_t trail = width / 2 - segment->textWidth / 2 + kSpacing;
            trailingSpacer->SetSizeMin({trail, 0});
            trailingSpacer->SetSizeMax({trail, 0});
            x += trail;
        }
        segment->SetPos({x, 0}, false);
        x += segment->textWidth;
    }
    ready = true;
    SetSizeToContent(true);
    const zu::CZuVec2 size{x, segments.empty() ? 0 : segments[0]->GetSize().y};
    SetSize(size, false);
    SetSizeMin(size);
    SetSizeMax(size);
    layout->AddLayoutItem(trailingSpacer, 0, 1, 1, {0, 0});
    SetLayout(layout);
    InvalidateLayout();
    SetSizeToContent(true);
    SetUpdatable(true);
    // The first word is the chosen one until the bar says otherwise: it must look so, and
    // a highlight of the segment already marked as highlighted changes nothing.
    highlighted = -1;
    highlight(0);
}

ListFilterSegments::~ListFilterSegments() { segments.clear(); }

int ListFilterSegments::indexOf(const ListFilterSegment* segment) const {
    auto it = std::find(segments.begin(), segments.end(), segment);
    return it == segments.end() ? -1 : int(it - segments.begin());
}

void ListFilterSegments::highlight(int index) {
    if (index == highlighted) return;
    for (size_t i = 0; i < segments.size(); ++i) {
        const bool on = int(i) == index;
        setLook(segments[i], on ? colourText : colourAccent1, on ? highlightedFont : normalFont);
    }
    highlighted = index;
}

int ListFilterSegments::segmentAt(int32_t x, int32_t) {
    // a is the point of the strip at the bar's middle when scrolled by x: at scroll 0,
    // leadingSpace, kSpacing and half the first word make 150 in a bar 300 wide.
    int32_t a = x + leadingSpace + kSpacing;
    if (!segments.empty()) a += segments[0]->GetFrame().w / 2;
    for (size_t i = 0; i < segments.size(); ++i) {
        const zu::CZuUIRect f = segments[i]->GetFrame();
        // The first match wins where the margins overlap, and the highlight moves with it; no
        // match gives 0.
        if (f.x - kHitMargin <= a && a <= f.x + f.w + kHitMargin) {
            highlight(int(i));
            return int(i);
        }
    }
    return 0;
}

int32_t ListFilterSegments::scrollOffsetFor(int index) const {
    if (index < 0 || size_t(index) >= segments.size()) return 0;
    const zu::CZuUIRect f = segments[size_t(index)]->GetFrame();
    // The reverse of segmentAt: in a bar 300 wide, a word at 200 that is 40 wide has its middle at
    // 220 and needs an offset of 220 - 150 = 70; the first word needs 0.
    return f.x + f.w / 2 - leadingSpace - segments[0]->GetFrame().w / 2 - kSpacing;
}

void ListFilterSegments::segmentTapped(ListFilterSegment* segment) {
    const int index = indexOf(segment);
    if (!owner || index < 0 || !owner->segments) return;
    owner->selectSegment(index);
}

// ---- ListFilter

ListFilter::ListFilter() {
    SetUpdatable(true);
    lastChangedPosition = checkedPosition = GetScrollPosition();
}

ListFilter::~ListFilter() {
    delete listener;
    listener = nullptr;
    // The loop walks a copy, so releaseTexture may change the list itself.
    for (zu::CZuTexture* t : std::vector<zu::CZuTexture*>(textures())) releaseTexture(t);
}

zu::CZuManaged* ListFilter::Create() { return new ListFilter(); }

void ListFilter::setListener(PtrHolder* holder) {
    // Setting the same holder again must stop here, or the delete below would leave listener
    // pointing at freed memory.
    if (holder == listener) return;
    delete listener;
    listener = holder;
}

zu::CZuUIImage* ListFilter::decoration(zu::CZuUIImage* image, const char* texture, zu::CZuVec2 pos,
                                       zu::CZuVec2 size) {
    // The images are added to the bar's parent, so they stay put while the strip scrolls, and a
    // bar with no parent yet gets none.
    zu::CZuUIElement* parent = GetParent();
    // A bar replacing its strip keeps its decorations; they only move to the new size.
    if (!image) {
        if (!parent) return nullptr;
        {
            zu::CZuUIElementBucketScope bucket;
            image = new zu::CZuUIImage();
        }
        image->SetTexture(screenGroupTexture(texture));
        image->SetSizeToContent(true);
        parent->AddChild(image);
    }
    image->SetPos(pos, false);
    image->SetSizeMin(size);
    image->SetSizeMax(size);
    image->SetSize(size, false);
    return image;
}

void ListFilter::setSegments(ListFilterSegments* strip) {
    // The old strip is deleted first, so the strip passed in must be another one. Null only
    // removes the old strip; the decorations stay.
    if (segments) {
        RemoveChild(segments);
        delete segments;
        segments = nullptr;
    }
    if (!strip) return;
    strip->owner = this;
    AddChild(strip);
    SetSizeToContent(true);
    const zu::CZuVec2 bar{strip->barWidth, strip->barHeight};
    SetSize(bar, false);
    SetSizeMax(bar);
    SetSizeMin(bar);
    segments = strip;
    const float scale = ScreenMetrics::instance().scale();
    // The line gets thicker on scales below 1, so that it does not come out thinner than 5 after
    // scaling: 0.5 gives 10, and 1 or more gives 5. A scale of 0 or below counts as 1.
    const float s = scale > 0 ? std::min(1.0f, scale) : 1.0f;
    const int32_t thickness = int32_t(std::ceil(float(kUnderlineThickness) / s));
    const zu::CZuVec2 at = GetPos();
    underline = decoration(underline, "line1x64", {at.x, at.y + bar.y}, {bar.x, thickness});
    marker = decoration(marker, "triangle10x6", {at.x + bar.x / 2 - kMarkerWidth / 2, at.y + bar.y - 4},
                        {kMarkerWidth, kMarkerHeight});
    if (strip->segments.empty()) return;
    // snap reads segments, so the strip must be stored by now.
    snap();
    strip->highlight(0);
}

void ListFilter::choose(int index) {
    if (index != selectedSegment && listener) {
        postHideDescriptions();
        // Stored before the call, so that the listener reads the new index.
        selectedSegment = index;
        listener->call();
    }
    selectedSegment = index;
}

void ListFilter::snap() {
    if (!segments || !segments->ready) return;
    const int index = segments->segmentAt(GetScrollPosition().x, GetScrollPosition().y);
    choose(index);
    ScrollTo({segments->scrollOffsetFor(index), 0});
}

void ListFilter::selectSegment(int index) {
    if (!segments) return;
    // This does not highlight: the word takes its new look at a following snap, through segmentAt.
    choose(index);
    SetScrollPosition({segments->scrollOffsetFor(index), 0});
}

// The decorations are not the bar's children, so whoever moves the bar must move them by the same
// amount.
void ListFilter::moveDecorations(int32_t dx, int32_t dy) {
    for (zu::CZuUIImage* image : {underline, marker}) {
        if (!image) continue;
        const zu::CZuVec2 at = image->GetPos();
        image->SetPos({at.x + dx, at.y + dy}, false);
    }
}

void ListFilter::OnScrollPositionChanged() {
    lastChangedPosition = GetScrollPosition();
    scrollChanged = true;
}

bool ListFilter::FilterEvent(zu::CZuEvent* event) {
    const uint32_t id = event ? event->GetId() : 0;
    if (id == zu::kZuUIEventClick || id == zu::kZuUIEventTouchPress) {
        const bool pressed = id == zu::kZuUIEventClick ? static_cast<zu::CZuUIEventClick*>(event)->pressed
                                                       : static_cast<zu::CZuUIEventTouchPress*>(event)->pressed;
        // A release only leaves a mark here and the snap waits for OnUpdate. Clearing
        // trackScrollChanges leaves the release as the only trigger until it is set again.
        releasePending = !pressed;
        pointerDown = pressed;
        trackScrollChanges = false;
    }
    return zu::CZuUIScrollableView::FilterEvent(event);
}

void ListFilter::OnUpdate(int32_t delta) {
    updateTime += delta;
    if (updateTime > kCheckInterval) {
        updateTime = 0;
        const bool moved = trackScrollChanges && !(checkedPosition == lastChangedPosition) && scrollChanged;
        if (releasePending || moved) {
            releasePending = false;
            scrollChanged = false;
            snap();
        }
        // Taken after snap, so a position that snap has changed at once is not seen as new
        // movement at the next check.
        checkedPosition = lastChangedPosition;
    }
    zu::CZuUIScrollableView::OnUpdate(delta);
}

bool ListFilter::HandleClick(zu::CZuUIEventClick* event) { return event ? ScrollByWheel(this, *event) : false; }

bool ListFilter::ContainsPoint(zu::CZuVec2 point) const {
    if (!segments) return false;
    // Tests against the bar's size, not the strip's, which can be much wider.
    return point.x >= 0 && point.x <= segments->barWidth && point.y > 0 && point.y <= segments->barHeight;
}

}  // namespace wymr
