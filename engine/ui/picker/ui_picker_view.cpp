/*
 * Shows scrolling columns, one per component of an item source, and keeps the chosen rows in the
 * view's "selectionSet" property. The view owns the source and builds the wheels; a wheel borrows
 * row elements from the source for the rows in sight and hands them back when they scroll out.
 * Pointer and key handlers move a wheel or start its animator, and OnUpdate carries the motion on.
 * Once at rest, the wheel sends an event, which the view's HandleEvent turns into a stored
 * selection. Wheels must go before the source does, since their rows return to it.
 */
#include "engine/ui/picker/ui_picker_view.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/serial/serialise.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

namespace {
// A held key steps at once, again about every 256 ms, and spins from 768 ms on. With 16 ms updates
// the repeats fall at 272 and 528 ms, so three steps come before the spin.
constexpr int32_t kKeyStepMs = 256, kKeySpinMs = 768;
// Rates count 4096 to a pixel per millisecond, so a spin starts at 1/8 pixel per millisecond and
// tops out at 3/8.
constexpr int32_t kSpinStart = 512, kSpinGain = 1536, kSpinMax = 1536;
// Below 1/16 pixel per millisecond a fling gives way to homing.
constexpr int32_t kRestSpeed = 256;
}  // namespace

void CZuUIPickerViewItemSource::operator delete(void* p) { free(p); }

// --- wheel

CZuUIPickerWheel::CZuUIPickerWheel() {
    CZuUIElementBucketScope scope;
    tracker = new ZuUIDragTracker();
    animator = new ZuUIScrollAnimator();
    SetUpdatable(true);
    SetClipped(true);
}

CZuUIPickerWheel::~CZuUIPickerWheel() {
    // Rows go back first, while the source can still be reached through the view.
    ReleaseRows();
    delete tracker;
    delete animator;
}

CZuUIPickerViewItemSource* CZuUIPickerWheel::Source() const { return view ? view->GetItemSource() : nullptr; }

void CZuUIPickerWheel::ReadRowHeight(int32_t width) {
    CZuUIPickerViewItemSource* s = Source();
    // -1 marks a wheel without a source and 0 a source that gave no usable height; code that
    // divides by rowHeight has to rule out both.
    rowHeight = s ? std::max(0, s->GetRowHeight(component, width)) : -1;
}

void CZuUIPickerWheel::Init(CZuUIPickerView* owner, int32_t index) {
    view = owner;
    component = index;
    ReadRowHeight(GetSize().x);
    CZuUIPickerViewItemSource* s = Source();
    // The count is taken here and not on each update, so a source whose number of rows changes
    // needs its wheels set up again.
    rowCount = s ? s->GetRowCount(component) : -1;
    Reset();
}

CZuUIRect CZuUIPickerWheel::GetSelectionBand() const {
    CZuVec2 size = GetSize();
    return CZuUIRect(0, (size.y - rowHeight) / 2, size.x, rowHeight);
}

// The offset that brings a row into the band. In a wheel 200 high with rows of 40 the band starts
// at 80, so row 0 needs -80 and row 3 needs 40; negative offsets are normal.
CZuVec2 CZuUIPickerWheel::RowOffset(int32_t row) const { return {0, row * rowHeight - GetSelectionBand().y}; }

int32_t CZuUIPickerWheel::ClampRow(int32_t row) const {
    if (rowCount <= 0) return 0;
    return std::clamp(row, 0, rowCount - 1);
}

void CZuUIPickerWheel::SetOffset(CZuVec2 p) {
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow: a rowHeight of -1 would otherwise turn the range round. Ten rows of 40 in a
    // height of 200 give -80 to 280.
    CZuVec2 to{0, std::clamp(p.y, RowOffset(0).y, std::max(RowOffset(0).y, RowOffset(std::max(rowCount - 1, 0)).y))};
    // Dirty rows let an unchanged offset through, since a resize can change which rows are visible
    // without moving the wheel.
    if (to == wheelOffset && !rowsDirty) return;
    wheelOffset = to;
    if (IsActive()) UpdateRows();
}

void CZuUIPickerWheel::SelectFromOffset() {
    if (rowHeight <= 0) {
        selectedRow = 0;
        return;
    }
    CZuUIRect band = GetSelectionBand();
    // Picks the row under the middle of the band. With rows of 40 and the band at 80, offset 55
    // gives 155 / 40 = 3 and offset 60 gives 4, so the change comes halfway between two rows.
    selectedRow = ClampRow((wheelOffset.y + band.h / 2 + band.y) / rowHeight);
}

void CZuUIPickerWheel::StepSelection(bool up) {
    int32_t next = ClampRow(selectedRow + (up ? -1 : 1));
    if (next == selectedRow) return;
    selectedRow = next;
    HomeToSelection();
}

void CZuUIPickerWheel::SetSelection(int32_t row, bool animate) {
    if (!Source()) return;
    // Motion stops even for a row that is then refused as out of range.
    animator->Stop();
    if (row < 0 || row >= rowCount) return;
    if (row != selectedRow) {
        // Stored before the event goes out, because the view's handler reads it back through
        // GetSelectedRow.
        selectedRow = row;
        Report();
    }
    if (!animate) {
        Snap();
    } else if (IsActive()) {
        // An inactive wheel just keeps the row; Reset snaps to it on activation.
        HomeToSelection();
    }
}

void CZuUIPickerWheel::Report() {
    if (!IsActive()) return;
    CZuUIEventPickerWheel event(this, selectedRow);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

void CZuUIPickerWheel::ClearKeys() {
    keyHeld = keyUp = keyCoasting = false;
    keyTime = keyStepTimer = 0;
}

// The selected row survives a reset and is merely clamped. Because firstRow goes to 0, the row
// list has to be empty by now: a row's number is firstRow plus its index.
void CZuUIPickerWheel::Reset() {
    firstRow = 0;
    rowsDirty = reportPending = pressed = false;
    ClearKeys();
    tracker->Clear();
    animator->Stop();
    if (!IsActive()) return;
    selectedRow = ClampRow(selectedRow);
    Snap();
}

// --- pointer

bool CZuUIPickerWheel::HandleClick(CZuUIEventClick* event) {
    // A second press, or a release without a press on this wheel, does not change the state and is
    // left unhandled.
    if (event->button != 0 || event->pressed == pressed) return false;
    CZuUIElement::HandleClick(event);
    pressed = event->pressed;
    if (!pressed) {
        Fling(event->position);
        return true;
    }
    // Asks OnUpdate for one report when the gesture has settled, however many rows pass meanwhile.
    reportPending = true;
    tracker->Begin(event->position, wheelOffset);
    animator->Stop();
    ClearKeys();
    return true;
}

// The release point joins the track before the velocity is read, and the track is cleared
// afterwards. The sign flips because a pointer moving up the screen has a falling y but must raise
// the offset.
void CZuUIPickerWheel::Fling(CZuVec2 at) {
    pressed = false;
    tracker->AddPoint(at);
    CZuVec2 v = tracker->Velocity();
    tracker->Clear();
    animator->Coast({0, -v.y});
}

bool CZuUIPickerWheel::HandlePointerMove(CZuUIEventPointerMove* event) {
    if (!pressed) return false;
    CZuVec2 p = event->position;
    tracker->AddPoint(p);
    // Measured from the start of the drag, not from the last move, so clamping at an end does not
    // build up an error. Pressed at y 100 with offset 40, a pointer at y 70 gives offset 70.
    SetOffset({0, tracker->startOffset.y + tracker->startPoint.y - p.y});
    SelectFromOffset();
    return true;
}

bool CZuUIPickerWheel::HandlePointerLeave(CZuUIEventPointerLeave*) {
    if (!pressed) return false;
    // Leaving ends the drag like a release, at the last tracked point.
    Fling(tracker->lastPoint);
    return true;
}

CZuUIElement* CZuUIPickerWheel::GetElementAt(CZuVec2 point) {
    // The wheel answers for its rows, so a hit on a row leads to the wheel's drag handling.
    return IsVisible() && GetFrame().ContainsPoint(point) ? this : nullptr;
}

// --- keys

void CZuUIPickerWheel::KeyState(bool down, bool up) {
    // Repeated key-down events drop out here, and so does the other arrow while one is held.
    if (down == keyHeld) return;
    // On release this also clears keyCoasting, which lets Decay slow the spin from the next update
    // on.
    ClearKeys();
    if (!down) return;
    keyHeld = true;
    reportPending = true;
    keyUp = up;
    StepSelection(up);
}

void CZuUIPickerWheel::KeyRepeat(int32_t deltaMs) {
    if (!keyHeld) return;
    keyTime += deltaMs;
    if (keyTime < kKeySpinMs) {
        keyStepTimer += deltaMs;
        if (keyStepTimer > kKeyStepMs) {
            // The excess is carried over, so uneven updates do not stretch the average interval.
            keyStepTimer -= kKeyStepMs;
            StepSelection(keyUp);
        }
        return;
    }
    int32_t sign = keyUp ? -1 : 1;
    if (!keyCoasting) {
        keyCoasting = true;
        animator->Coast({0, sign * kSpinStart});
        return;
    }
    // An update of 16 ms adds 1536 * 16 >> 12 = 6 to the rate. The sign is applied after the
    // shift, so both directions round alike.
    int32_t v = animator->rate.y + sign * (kSpinGain * deltaMs >> 12);
    animator->Coast({0, std::clamp(v, -kSpinMax, kSpinMax)});
}

bool CZuUIPickerWheel::HandleKey(CZuUIEventKey* event) {
    if (event->key != kZuUIKeyUp && event->key != kZuUIKeyDown) return false;
    KeyState(event->pressed, event->key == kZuUIKeyUp);
    return true;
}

bool CZuUIPickerWheel::HandleFocus(CZuUIEventFocus* event) {
    // The key's release may go to another element once focus is lost, so the hold ends here.
    if (!event->gained && event->GetElement() == this) KeyState(false, false);
    return false;
}

// --- time

void CZuUIPickerWheel::Decay(int32_t deltaMs) {
    animator->Slow(deltaMs * 8);
    // Homing sets a rate of its own.
    if (std::abs(animator->rate.y) < kRestSpeed) HomeToSelection();
}

void CZuUIPickerWheel::OnUpdate(int32_t deltaMs) {
    if (pressed) {
        tracker->AddTime(deltaMs);
    } else {
        KeyRepeat(deltaMs);
        if (animator->active) {
            // During a key spin KeyRepeat sets the rate, so the decay is held off until the key is
            // released.
            if (animator->IsCoasting() && !keyCoasting) Decay(deltaMs);
            if (animator->homing) HomeToSelection();
            CZuVec2 p = wheelOffset;
            animator->Advance(deltaMs, &p);
            SetOffset(p);
            // While homing, selectedRow is the target and must not follow the offset. With rows of
            // 40 and the band at 80, a step from row 3 to row 4 would at offset 45 read as row 3
            // again and turn back.
            if (!animator->homing) SelectFromOffset();
        }
    }
    if (rowsDirty) {
        // A held wheel is refilled where it stands; a free one is put back on its selected row.
        if (pressed || keyHeld) {
            UpdateRows();
        } else {
            Snap();
        }
    }
    // Waiting for the animator as well means that a fling reports the row it comes to rest on, not
    // the one in the band at release.
    if (reportPending && !pressed && !keyHeld && !animator->active) {
        Report();
        reportPending = false;
    }
}

// --- rows

void CZuUIPickerWheel::PlaceRow(CZuUIElement* row, int32_t index, bool layout) {
    // Positions are in list coordinates without the offset. Render does the shifting, so scrolling
    // need not move the row elements.
    CZuVec2 pos{0, index * rowHeight}, size{GetSize().x, rowHeight};
    if (layout) {
        row->LayoutWithin(pos, size);
    } else {
        row->Arrange(pos, size);
    }
}

void CZuUIPickerWheel::ReleaseRows() {
    CZuArray<CZuUIElement*> old = rows;
    int32_t first = firstRow;
    // Emptied before the children are removed, so that OnChildRemoved finds no slot to clear while
    // the copy is walked.
    rows.SetSize(0);
    CZuUIPickerViewItemSource* s = Source();
    for (uint32_t i = 0; i < old.Size(); ++i) {
        CZuUIElement* e = old[i];
        if (!e) continue;
        RemoveChild(e);
        if (s) {
            s->ReleaseRowElement(e, component, first + int32_t(i));
        } else {
            delete e;
        }
    }
}

void CZuUIPickerWheel::UpdateRows() {
    rowsDirty = false;
    CZuUIPickerViewItemSource* s = Source();
    if (!s) return;
    int32_t first = 0, last = 0;
    if (rowHeight > 0 && rowCount > 0) {
        int32_t y = wheelOffset.y;
        first = std::max(y / rowHeight, 0);
        // The part of the first row hidden above the top edge, or minus the empty space above row
        // 0. With rows of 40 in a height of 200, offset 55 gives first 1, m 15 and 254 / 40 = 6
        // rows, 1 to 6; offset -80 gives m -80 and 159 / 40 = 3 rows, 0 to 2.
        int32_t m = y < 0 ? y : y >= rowHeight * rowCount ? rowHeight * rowCount - y : y % rowHeight;
        last = std::min(rowCount, first + (rowHeight + GetSize().y + m - 1) / rowHeight);
    }
    // An offset beyond the list yields an end before the start; the range must be empty then, as
    // its length is cast to unsigned below.
    if (last < first) last = first;
    // Rows that stay keep their element; the rest go back to the source.
    CZuArray<CZuUIElement*> kept;
    {
        CZuUIElementBucketScope scope;
        kept.Reserve(uint32_t(last - first));
    }
    int32_t oldFirst = firstRow;
    CZuArray<CZuUIElement*> old = rows;
    rows.SetSize(0);
    for (uint32_t i = 0; i < old.Size(); ++i) {
        int32_t row = oldFirst + int32_t(i);
        CZuUIElement* e = old[i];
        if (!e || (row >= first && row < last)) continue;
        RemoveChild(e);
        s->ReleaseRowElement(e, component, row);
    }
    for (int32_t row = first; row < last; ++row) {
        int32_t i = row - oldFirst;
        CZuUIElement* e = i >= 0 && i < int32_t(old.Size()) ? old[uint32_t(i)] : nullptr;
        bool made = false;
        if (!e) {
            e = s->CreateRowElement(component, row);
            made = e != nullptr;
        }
        CZuUIElementBucketScope scope;
        // A null element still takes a slot, which keeps index and row number in step; the source
        // is asked for that row again at the next update of the rows.
        kept.PushBack(e);
        if (made) {
            AddChild(e);
            PlaceRow(e, row, true);
        }
    }
    rows = kept;
    firstRow = first;
}

void CZuUIPickerWheel::OnChildRemoved(CZuUIElement* child) {
    // The wheel no longer gives this element back: ReleaseRows skips the empty slot, and
    // UpdateRows fills it anew if the row is still in sight.
    int32_t i = rows.Find(child);
    // The slot stays so that the rows after it keep their numbers.
    if (i >= 0) rows[uint32_t(i)] = nullptr;
}

void CZuUIPickerWheel::Arrange(CZuVec2 pos, CZuVec2 size) {
    ReadRowHeight(size.x);
    for (uint32_t i = 0; i < rows.Size(); ++i)
        if (CZuUIElement* e = rows[i]) {
            e->SetPos({0, (firstRow + int32_t(i)) * rowHeight}, false);
            e->SetSize({size.x, rowHeight}, false);
        }
    CZuUIElement::Arrange(pos, size);
}

void CZuUIPickerWheel::OnSizeChanged() {
    ReadRowHeight(GetSize().x);
    // Choosing the visible rows is left to a later UpdateRows, so this call itself neither makes
    // nor releases any.
    rowsDirty = true;
}

void CZuUIPickerWheel::Activate(bool on) {
    CZuUIElement::Activate(on);
    if (on) {
        Reset();
        // Needed besides Reset, which clears rowsDirty: SetOffset returns early at an unchanged
        // offset and would make no rows.
        UpdateRows();
        return;
    }
    // Comes before Reset sets firstRow to 0, because the source is told the number of each row it
    // gets back.
    ReleaseRows();
    Reset();
}

void CZuUIPickerWheel::Render(ZuUIRenderContext* parent) {
    ZuUIRenderContext context;
    if (!DeriveRenderState(&context, *parent)) return;
    RenderContents(&context);
    ZuUIRenderContext moved;
    moved.Derive(context);
    // Just the children move with the offset; the wheel's own contents are drawn unshifted above.
    moved.Translate({-wheelOffset.x, -wheelOffset.y});
    RenderChildren(&moved);
}

// --- view

CZuUIPickerView::~CZuUIPickerView() {
    // Deleting a wheel returns its rows, which needs the source alive.
    DestroyWheels();
    delete source;
    source = nullptr;
    DeleteDrawables();
}

void CZuUIPickerView::Serialise() {
    CZuUIElement::Serialise();
    bool reading = ZuSerialiseIsReading();
    if (reading) {
        // Reading replaces the source, so the held one is freed first. The flag is cleared because
        // a source read from storage did not come from the property.
        delete source;
        source = nullptr;
        sourceFromProperty = false;
    }
    // A source made from the property comes back at activation: it is not stored.
    CZuUIPickerViewItemSource* read = ZuSerialiseOwned(!reading && !sourceFromProperty ? source : nullptr);
    if (reading) source = read;
}

void CZuUIPickerView::Resolve() {
    CZuUIElement::Resolve();
    if (!source) return;
    // Serialise leaves the owner unset, so the link is made here before the source resolves.
    source->SetOwner(this);
    source->Resolve();
}

void CZuUIPickerView::CopyTo(CZuUIElement* other) const {
    CZuUIElement::CopyTo(other);
    auto* copy = dynamic_cast<CZuUIPickerView*>(other);
    if (!copy) return;
    // The wheels belong to this view's activation; the copy builds its own.
    for (uint32_t i = copy->GetNumChildren(); i-- > 0;)
        if (auto* w = dynamic_cast<CZuUIPickerWheel*>(copy->GetChild(i))) {
            // The walk runs from the last child down, so a removal does not shift the children
            // still to be visited.
            copy->RemoveChild(w);
            delete w;
        }
    // Comes after the wheels, whose destructors may still hand rows to it. The copy gets a clone
    // because each view deletes its own source.
    delete copy->source;
    copy->source = source ? source->Clone() : nullptr;
    if (copy->source) copy->source->SetOwner(copy);
    copy->sourceFromProperty = sourceFromProperty;
}

void CZuUIPickerView::SetItemSource(CZuUIPickerViewItemSource* s) {
    bool active = IsActive();
    // The wheels give their rows back to the old source first.
    if (active) DestroyWheels();
    if (source && source != s) {
        if (active) source->Activate(false);
        source->SetOwner(nullptr);
        delete source;
    }
    source = s;
    sourceFromProperty = false;
    if (s) {
        s->SetOwner(this);
        // The source is activated before BuildWheels asks it for counts and rows.
        if (active) s->Activate(true);
    }
    if (active) {
        BuildWheels();
        // New wheels have no share of the width until this call.
        LayoutWheels(GetPos(), GetSize());
    }
}

void CZuUIPickerView::ReadSourceFromProperty() {
    CZuPropertyPtr<CZuUIPickerViewItemSource> p;
    CZuUIPickerViewItemSource* made = nullptr;
    // The view deletes its source, so it takes a clone and leaves the property's object alone.
    if (GetProperty("pickerViewItemSource", &p, true))
        if (auto* src = dynamic_cast<CZuUIPickerViewItemSource*>(p.object)) made = src->Clone();
    SetItemSource(made);
    // Set after the call, because SetItemSource clears the flag.
    sourceFromProperty = made != nullptr;
}

int32_t CZuUIPickerView::GetSelection(int32_t component) {
    CZuPropertyInt32List list;
    GetProperty("selectionSet", &list, true);
    const int32_t* v = component >= 0 ? list.Get(uint32_t(component)) : nullptr;
    return v ? *v : 0;
}

void CZuUIPickerView::SetSelection(int32_t component, int32_t row, bool animate) {
    if (component < 0) return;
    CZuPropertyInt32List list;
    GetProperty("selectionSet", &list, true);
    // The list read may be shared with the property it came from, so the change goes into a copy.
    // Missing entries are filled with 0: setting component 2 in a list {5} gives {5, 0, row}.
    list = list.DeepCopy();
    while (list.Size() <= uint32_t(component)) list.Append(0);
    int32_t* entry = list.GetMutable(uint32_t(component));
    bool changed = *entry != row;
    *entry = row;
    // Stored before the wheel is told. The wheel's report leads back here through HandleEvent,
    // finds the same row in the property and ends at the test below, so the two do not call each
    // other without end.
    Properties().SetProperty("selectionSet", list);
    if (!changed || !IsActive()) return;
    if (CZuUIPickerWheel* w = GetWheel(uint32_t(component))) w->SetSelection(row, animate);
    EmitSignal("OnPickerViewSelection", static_cast<CZuUIElement*>(this), component, row);
    CZuUIEventPickerView event(this, component, row);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

void CZuUIPickerView::BuildWheels() {
    if (!source) return;
    int32_t n = source->GetComponentCount();
    for (int32_t i = 0; i < n; ++i) {
        CZuUIPickerWheel* w;
        {
            CZuUIElementBucketScope scope;
            w = new CZuUIPickerWheel();
            wheels.PushBack(w);
        }
        w->Init(this, i);
        // Follows Init, which reads the row count used as the limit; a stored row 9 becomes 4 in a
        // wheel of five rows.
        w->SetSelection(w->rowCount > 0 ? std::clamp(GetSelection(i), 0, w->rowCount - 1) : 0, false);
        AddChild(w);
        w->LayoutWithin(w->GetPos(), w->GetSize());
    }
}

void CZuUIPickerView::DestroyWheels() {
    while (wheels.Size() > 0) {
        CZuUIPickerWheel* w = wheels[wheels.Size() - 1];
        RemoveChild(w);
        // OnChildRemoved may have dropped the wheel already; removing it here as well makes sure
        // that the loop ends.
        wheels.RemoveValue(w);
        delete w;
    }
}

void CZuUIPickerView::OnChildRemoved(CZuUIElement* child) {
    if (auto* w = dynamic_cast<CZuUIPickerWheel*>(child)) wheels.RemoveValue(w);
}

void CZuUIPickerView::LayoutWheels(CZuVec2, CZuVec2 size) {
    if (!source) return;
    // The source may report another count than when the wheels were built, so the smaller one
    // bounds the index.
    int32_t n = std::min(source->GetComponentCount(), int32_t(wheels.Size()));
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += source->GetComponentWidth(i);
    CZuSVec2 margin = ZuUIGetMargin(this);
    int32_t spacing = ZuUIReadOwn(this, "spacing", int16_t(0));
    int64_t space = size.x - 2 * margin.x - int64_t(spacing) * (n - 1);
    int32_t x = margin.x;
    for (int32_t i = 0; i < n; ++i) {
        int32_t weight = source->GetComponentWidth(i);
        // Weights below 1 can leave nothing to divide by beside a positive weight.
        int32_t w = weight > 0 && sum > 0 ? int32_t(space * weight / sum) : 0;
        // Dividing what is left by the weights left hands the rounding remainder on. A space of
        // 100 with weights 1, 1, 1 gives 33, then 67 / 2 = 33, then 34, and no pixel is lost.
        sum -= weight;
        space -= w;
        wheels[uint32_t(i)]->Arrange({x, margin.y}, {w, size.y - 2 * margin.y});
        x += w + spacing;
    }
}

void CZuUIPickerView::Arrange(CZuVec2 pos, CZuVec2 size) {
    LayoutWheels(pos, size);
    CZuUIElement::Arrange(pos, size);
}

CZuUIRect CZuUIPickerView::IndicatorRect() {
    CZuVec2 size = GetSize();
    // The height comes from a property and not from the wheels' rows, so it matches the selection
    // band when both are set alike. In a view 200 high the default 32 starts at 84.
    int32_t h = ZuUIReadOwn(this, "indicatorHeight", int16_t(32));
    return CZuUIRect(0, (size.y - h) / 2, size.x, h);
}

void CZuUIPickerView::BuildDrawables() {
    CZuVec2 size = GetSize();
    CZuUIRect band = IndicatorRect();
    ZuUIReplaceStyleDrawable(&backgroundDrawable, this, "background", size, "image");
    ZuUIReplaceStyleDrawable(&spacerDrawable, this, "spacer", size, "image");
    ZuUIReplaceStyleDrawable(&indicatorDrawable, this, "indicator", {band.w, band.h}, "border");
    ZuUIReplaceStyleDrawable(&focusDrawable, this, "focus", size, "border");
    ZuUIPlaceDrawable(indicatorDrawable, {band.x, band.y}, {band.w, band.h});
}

void CZuUIPickerView::DeleteDrawables() {
    for (IZuUIDrawable** d : {&backgroundDrawable, &spacerDrawable, &indicatorDrawable, &focusDrawable})
        ZuUIDeleteDrawable(d);
}

void CZuUIPickerView::OnSizeChanged() {
    ZuUIPlaceDrawable(backgroundDrawable, {0, 0}, GetSize());
    // The spacer and focus drawables are left out because rendering places them anew for a gap or
    // a wheel.
    CZuUIRect band = IndicatorRect();
    ZuUIPlaceDrawable(indicatorDrawable, {band.x, band.y}, {band.w, band.h});
    LayoutWheels(GetPos(), GetSize());
}

void CZuUIPickerView::Activate(bool on) {
    if (on) {
        // Done ahead of the base activation: SetItemSource builds wheels itself on an active view,
        // and BuildWheels below would then add a second set.
        if (!source) ReadSourceFromProperty();
        CZuUIElement::Activate(true);
        if (source) source->Activate(true);
        BuildWheels();
        BuildDrawables();
        return;
    }
    DeleteDrawables();
    // Rows go back to the source before a property-made one is dropped.
    DestroyWheels();
    // Dropped so that the next activation reads the property afresh. SetItemSource deactivates and
    // deletes this source; one set directly is kept and deactivated below.
    if (sourceFromProperty) SetItemSource(nullptr);
    CZuUIElement::Activate(false);
    if (source) source->Activate(false);
}

void CZuUIPickerView::OnPropertyChanged(uint32_t nameHash) {
    static const uint32_t kSource = ZuStringHash("pickerViewItemSource");
    CZuUIElement::OnPropertyChanged(nameHash);
    // A source set through SetItemSource or read from storage takes precedence over the property.
    bool mine = !source || sourceFromProperty;
    if (mine && (nameHash == kSource || nameHash == 0)) ReadSourceFromProperty();
    BuildDrawables();
}

void CZuUIPickerView::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    ZuUIAnimateAsStyle(backgroundDrawable, context, "background");
    ZuUIAnimateAsStyle(spacerDrawable, context, "spacer");
    ZuUIAnimateAsStyle(indicatorDrawable, context, "indicator");
    ZuUIAnimateAsStyle(focusDrawable, context, "focus");
}

bool CZuUIPickerView::HandleEvent(void* raw) {
    auto* event = static_cast<CZuEvent*>(raw);
    if (event && event->GetId() == kZuUIEventPickerWheel) {
        auto* w = dynamic_cast<CZuUIPickerWheel*>(event->GetElement());
        int32_t i = w ? wheels.Find(w) : -1;
        if (i >= 0) {
            // The wheel already holds this row, so its SetSelection sends no second report; the
            // view stores the row and announces the change.
            SetSelection(i, w->GetSelectedRow(), false);
            return true;
        }
    }
    return CZuUIElement::HandleEvent(raw);
}

CZuUIElement* CZuUIPickerView::GetFocusTarget() {
    if (CZuUIElement* focused = ZuUIFocusInside(this)) return focused;
    return wheels.Size() > 0 ? wheels[0] : nullptr;
}

bool CZuUIPickerView::HandleKey(CZuUIEventKey* event) {
    if (!event->pressed && (event->key == kZuUIKeyLeft || event->key == kZuUIKeyRight)) {
        CZuUIView* v = CZuUIView::Get();
        auto* focused = v ? dynamic_cast<CZuUIPickerWheel*>(v->GetFocus()) : nullptr;
        int32_t i = focused ? wheels.Find(focused) : -1;
        int32_t next = i + (event->key == kZuUIKeyLeft ? -1 : 1);
        // At the first or last wheel the key goes on to the base class, as it does when no wheel
        // has the focus. The move happens on release, not on press.
        if (i >= 0 && next >= 0 && next < int32_t(wheels.Size())) {
            wheels[uint32_t(next)]->SetFocus();
            return true;
        }
    }
    return CZuUIElement::HandleKey(event);
}

void CZuUIPickerView::MeasureContent(CZuVec2* out, CZuVec2 available) {
    if (!backgroundDrawable) {
        *out = {0, 0};
        return;
    }
    // Just the height comes from the background; the width is whatever is available, even if
    // unbounded.
    CZuVec2 natural{0, 0};
    backgroundDrawable->Measure(&natural, {kZuUIUnbounded, kZuUIUnbounded});
    *out = {available.x, natural.y};
}

void CZuUIPickerView::RenderContents(ZuUIRenderContext* context) {
    ZuUIRenderDrawable(backgroundDrawable, context);
    if (!spacerDrawable) return;
    for (uint32_t i = 1; i < wheels.Size(); ++i) {
        CZuUIPickerWheel* l = wheels[i - 1];
        CZuUIPickerWheel* r = wheels[i];
        // One drawable serves the gaps in turn, so it is placed and rendered before the next gap
        // moves it. Three wheels have two gaps, each from the right edge of one wheel to the left
        // edge of the next.
        int32_t from = l->GetPos().x + l->GetSize().x;
        spacerDrawable->SetPos({from, 0});
        spacerDrawable->SetSize({r->GetPos().x - from, GetSize().y});
        spacerDrawable->Render(context);
    }
}

void CZuUIPickerView::RenderOverlay(ZuUIRenderContext* context) {
    ZuUIRenderDrawable(indicatorDrawable, context);
    if (!focusDrawable || !ZuUIGetShowFocus()) return;
    for (CZuUIPickerWheel* w : wheels) {
        if (!w->HasFocus()) continue;
        CZuUIRect band = w->GetSelectionBand();
        // The band is in the wheel's coordinates, so the wheel's position is added to get the
        // view's.
        ZuUIPlaceDrawable(focusDrawable, {w->GetPos().x + band.x, w->GetPos().y + band.y}, {band.w, band.h});
        focusDrawable->Render(context);
        return;
    }
}

void CZuUIPickerView::Render(ZuUIRenderContext* parent) {
    ZuUIRenderContext context;
    if (!DeriveRenderState(&context, *parent)) return;
    RenderContents(&context);
    RenderChildren(&context);
    // Comes last so that the indicator and focus frame lie over the rows.
    RenderOverlay(&context);
}

}  // namespace zu
