/*
 * Turns a block of text into tappable rows, stacks them in a container inside a scrolling view,
 * and keeps one row selected with its description box. A fill cuts the text into lines and sets up
 * a row for each; attaching then parents the rows and sizes the container, so after a rebuild the
 * list must be attached again. A tap travels from the row to its owner, which clears the other
 * rows, and to the delegate, which supplies the description. Boxes are closed by notification, so
 * opening one closes those of other lists too.
 */
#include "game/shell/widgets/pick_list.h"

#include <cstring>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/style/style.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr {

namespace {

constexpr const char* kRowLabelName = PickListItm::kLabelName;
constexpr const char* kHighlightPath = "WyMr/textures/white_row.png";
constexpr int32_t kRowMaxTextHeight = 10000;
constexpr uint32_t kRowMeasureFlags = 256;
constexpr zu::CZuColour kBlack{0, 0, 0, 255};

// Each row observes the list notification from its constructor on, so this post also reaches the
// row that sends it and resets its shownDescription. The flag changes only the order; both
// notifications go out either way.
void postHideDescriptions(bool listsFirst) {
    CNotificationCenter& centre = CNotificationCenter::instance();
    if (listsFirst) centre.postNotification(notifPickListHideDescription);
    centre.postNotification(notifAdviceHideDescription);
    if (!listsFirst) centre.postNotification(notifPickListHideDescription);
}

zu::CZuTexture* clearTexture() { return screenGroupTexture("Clear64x64"); }

}  // namespace

// The added CR closes the last line, which the loop would otherwise drop. Each terminator
// character cuts on its own: with both CR and LF as terminators, "A", CR, LF, "B" gives "A", ""
// and "B", and a text that already ends in CR gives an empty last row.
std::vector<std::string> splitPickListRows(const char* text, const char* terminators) {
    std::vector<std::string> lines;
    if (!text || !*text) return lines;
    std::string copy = std::string(text) + "\r";
    for (size_t at = copy.find_first_of(terminators); at != std::string::npos; at = copy.find_first_of(terminators)) {
        lines.push_back(copy.substr(0, at));
        copy.erase(0, at + 1);
        if (copy.empty()) break;
    }
    return lines;
}

float rowPlacementScale(const ScreenMetrics& metrics) {
    const float s = metrics.scale();
    return s > 0 ? s : 1.0f;
}

// ---- PickListItm

PickListItm::PickListItm(int rowIndex) : index(rowIndex), font(fontMediaeval21B) {
    SetProperty("alignV", int32_t(0));
    setStyleTexture(clearTexture());
    hideObserver = new MethodPtrHolder<PickListItm>(this, &PickListItm::hideDescription);
    CNotificationCenter::instance().addObserver(notifPickListHideDescription, hideObserver);
}

PickListItm::~PickListItm() {
    CNotificationCenter::instance().removeObserver(hideObserver);
    hideObserver = nullptr;
    for (PtrHolder*& request : renderRequests) {
        if (!request) continue;
        CRenderToTexture::instance().cancel(request);
        delete request;
        request = nullptr;
    }
    // The box belongs to the row even while the screen's element holds it.
    hideDescription();
    // Walks a copy of the texture list, so the loop stays valid if releaseTexture changes the list
    // itself.
    for (zu::CZuTexture* t : std::vector<zu::CZuTexture*>(textures())) releaseTexture(t);
}

void PickListItm::setStyleTexture(zu::CZuTexture* texture) { setImageLooks(this, texture); }

void PickListItm::clearHighlight() { setStyleTexture(clearTexture()); }

// Null until setText has added the label, so callers test the result.
zu::CZuUILabel* PickListItm::label() const {
    return dynamic_cast<zu::CZuUILabel*>(FindChild(kRowLabelName, true));
}

// The delegate's size replaces the bounds passed in, which is why fillRows sets owner and delegate
// before calling this and can pass zeros. A line such as "-Heading" becomes a grey "Heading" that
// ignores clicks.
void PickListItm::setText(const char* rowText, DescriptionRect bounds) {
    if (delegate) bounds = delegate->descriptionSize(owner);
    std::string text = rowText ? rowText : "";
    zu::CZuUILabel* l;
    {
        zu::CZuUIElementBucketScope bucket;
        l = new zu::CZuUILabel();
    }
    // Measured before the grey mark comes off: the row keeps the room of its "-".
    const zu::CZuVec2 m = measureText(text.c_str(), font, bounds.width, kRowMaxTextHeight, 0, kRowMeasureFlags);
    normalTextColour = kBlack;
    if (!text.empty() && text[0] == '-') {
        normalTextColour = kGrey;
        text.erase(0, 1);
        selectable = false;
    }
    zu::CZuUILabel::SetTextColour(l, normalTextColour);
    selectedTextColour = normalTextColour;
    l->SetProperty("margin", zu::CZuSVec2{0, 3});
    l->SetName(kRowLabelName);
    l->SetCaption(text.c_str());
    l->SetSizeToContent(true);
    if (font) zu::CZuUILabel::SetFont(l, font);
    l->SetProperty("alignV", int32_t(1));
    l->SetSizeMin({m.x, m.y});
    l->SetSizeMax({m.x, m.y + 5});
    l->SetSize({m.x, m.y + 5}, true);
    AddChild(l);
    // The row takes the full width of the bounds but the height of its own text plus 5, so wrapped
    // text makes a taller row: text measured 40 high gives a row of 45. attachToView and selectRow
    // add up these heights.
    const zu::CZuVec2 rowSize{bounds.width, m.y + 5};
    SetSize(rowSize, true);
    SetSizeMin(rowSize);
    SetSizeMax(rowSize);
    InvalidateLayout();
}

// Press and release work as a pair. With the box of row 2 open, the press stores 2 and the hide
// resets shownDescription to -1; the release puts 2 back, so toggleDescription(2) sees a match and
// only hides. With no box open -1 is stored and the release opens one. Grey rows take neither.
bool PickListItm::HandleClick(zu::CZuUIEventClick* event) {
    if (!selectable || !event) return false;
    if (event->pressed) {
        // The press hides every box, this row's too; the release must still know that the
        // tap was on the shown one, so that the tap hides it instead of showing it again.
        shownAtPress_ = shownDescription;
        postHideDescriptions(false);
    } else {
        select();
        if (shownDescription == -1) shownDescription = shownAtPress_;
        shownAtPress_ = -1;
        toggleDescription(index, event->position.x, event->position.y);
    }
    zu::CZuUIButton::HandleClick(event);
    return false;
}

// Selecting a selected row leaves it alone when the owner keeps its selection; otherwise it is
// deselected through the owner and the delegate is told -1.
void PickListItm::select() {
    if (selected) {
        if (owner && owner->keepSelection) return;
        if (owner) owner->selectRow(-1);
        if (delegate) delegate->descriptionShown(owner, -1);
        return;
    }
    selected = true;
    if (highlightOnSelect) setStyleTexture(loadTexture(kHighlightPath, false, false));
    if (owner) owner->markSelected(this);
    if (delegate) delegate->descriptionShown(owner, index);
    if (zu::CZuUILabel* l = label()) {
        // Saves the colour the label has now, so that deselect and markSelected can put it back.
        zu::CZuUILabel::GetTextColour(l, &normalTextColour);
        zu::CZuUILabel::SetTextColour(l, selectedTextColour);
    }
}

void PickListItm::deselect() {
    if (selected) clearHighlight();
    selected = false;
    if (zu::CZuUILabel* l = label()) zu::CZuUILabel::SetTextColour(l, normalTextColour);
}

// Switching off removes a highlight at once; switching on shows nothing until the next select.
void PickListItm::setHighlightOnSelect(bool on) {
    highlightOnSelect = on;
    if (!on) clearHighlight();
}

void PickListItm::toggleDescription(int shownIndex, int32_t, int32_t) {
    // Read before the post: the hide resets it.
    const bool hideOnly = shownIndex == -1 || shownIndex == shownDescription;
    postHideDescriptions(true);
    if (hideOnly) return;
    shownDescription = shownIndex;
    if (!delegate) return;
    // The delegate counts items from 1, rows count from 0: row 0 asks for item 1.
    const std::string text = delegate->descriptionForItem(owner, shownIndex + 1);
    if (!text.empty()) showDescription(text.c_str(), 0, 0);
}

// The box becomes a child of the delegate, so a delegate that is not also a UI element gets none.
// At scale 1 with no offset on the small layout, a row at (100, 50) sized 300 by 30 has its centre
// at 250, below 300, so side is 0 and the box goes to x 100 + 225 = 325, y 50 + 15 - 10 = 55. A
// row at x 400 has side 1 and x 440.
void PickListItm::showDescription(const char* text, int32_t, int32_t) {
    zu::CZuMat2D world;
    GetWorldTransform(&world);
    const float tx = float(world.translation.x), ty = float(world.translation.y);
    const zu::CZuVec2 size = GetSize();
    const int centre = int(tx + float(size.x) * 0.5f);
    const int side = centre >= (isLargeLayout() ? 640 : 300) ? 1 : 0;
    auto* holder = dynamic_cast<zu::CZuUIElement*>(delegate);
    if (!holder) return;
    ScreenMetrics& metrics = ScreenMetrics::instance();
    const float s = rowPlacementScale(), o = float(metrics.horizontalOffset());
    const int32_t x = side == 1 ? int32_t(tx / s + 40 - o) : int32_t(tx / s + float(size.x) * 0.75f - o);
    const int32_t y = int32_t(ty / s + float(size.y) * 0.5f - 10);
    descriptionBox = new DescriptionBox(text, DescriptionBox::kDarkStyle, x, y, side, "", -1);
    holder->AddChild(descriptionBox);
}

void PickListItm::hideDescription() {
    if (descriptionBox) {
        // Its holder is the delegate's element; asked of the box, since a row can go while
        // the screen that holds it is being destroyed.
        if (zu::CZuUIElement* holder = descriptionBox->GetParent()) holder->RemoveChild(descriptionBox);
        delete descriptionBox;
    }
    // Reset even when no box was open, since toggleDescription compares against this index.
    shownDescription = -1;
    descriptionBox = nullptr;
}

// ---- PickListView

void PickListView::OnUpdate(int32_t deltaMs) {
    // Sets the target again on each update until the view reports that position. The count passes
    // kScrollRetries on the eleventh update, which still sets the position once more and then
    // gives up, so an unreachable target cannot hold the view for ever.
    if (scrollPending) {
        if (GetScrollPosition() == target) scrollPending = false;
        if (++scrollAttempts > kScrollRetries) scrollPending = false;
        SetScrollPosition(target);
    }
    zu::CZuUIScrollableView::OnUpdate(deltaMs);
}

bool PickListView::HandleClick(zu::CZuUIEventClick* event) {
    if (!event || !event->pressed || (event->button != 3 && event->button != 4)) return false;
    const zu::CZuVec2 at = GetScrollPosition();
    // From y 50, button 3 scrolls to 32 and button 4 to 68; x goes back to 0.
    ScrollTo({0, at.y + (event->button == 3 ? -kWheelStep : kWheelStep)});
    return false;
}

// Looking at the selected row is enough for a newly picked one, because a tap selects the row
// before it opens the box.
void PickListView::OnScrollPositionChanged() {
    if (!owner || owner->selectedRow < 0 || owner->selectedRow >= int(owner->rows.size())) return;
    PickListItm* row = owner->rows[size_t(owner->selectedRow)];
    // Through the row's own hide, so that its pointer to the box goes with the box.
    if (row->descriptionBox) row->hideDescription();
}

zu::CZuManaged* PickListView::Create() { return new PickListView(); }

// ---- PickListItems

PickListItems::~PickListItems() {
    // While attached, the rows are children of the container in the view and are left to it.
    if (!view) destroyRows();
}

// Rows must be out of the container first, or it would keep pointers to deleted children.
void PickListItems::destroyRows() {
    for (PickListItm* row : rows) delete row;
    rows.clear();
}

void PickListItems::fillRows(const char* text, DescriptionGiver* delegate, const char* terminators,
                             const MakeRow& make, OldRows old) {
    if (old == OldRows::kRebuild) {
        if (view) {
            detachFromView();
            // detachFromView returns early when there is no container and then leaves view set, so
            // it is cleared here as well.
            view = nullptr;
            destroyRows();
        }
        if (!text || !*text) return;
    }
    for (const std::string& line : splitPickListRows(text, terminators)) {
        // The index continues from the rows already there: after three kept rows the next one gets
        // 3.
        PickListItm* row = make(int(rows.size()));
        row->setOwner(this);
        row->delegate = delegate;
        row->setText(line.c_str(), {0, 0, 0, 0});
        rows.push_back(row);
    }
    filled = true;
}

void PickListItems::setItems(const char* text, DescriptionGiver* delegate) {
    fillRows(text, delegate, "\r\n", [](int i) -> PickListItm* {
        zu::CZuUIElementBucketScope bucket;
        return new PickListItm(i);
    });
}

void PickListItems::setLoreItems(const char* text, DescriptionGiver* delegate) {
    fillRows(text, delegate, "\r\n", [](int i) -> PickListItm* {
        zu::CZuUIElementBucketScope bucket;
        return new LoreListItm(i);
    });
}

void PickListItems::setFortificationItems(const char* text, DescriptionGiver* delegate) {
    fillRows(text, delegate, "\r\n", [](int i) -> PickListItm* {
        zu::CZuUIElementBucketScope bucket;
        return new FortificationListItm(i);
    });
}

void PickListItems::setRaidItems(const char* text, DescriptionGiver* delegate) {
    fillRows(
        text, delegate, "\r",
        [this](int i) -> PickListItm* {
            // rowVariant is read as each row is made, so setRowVariant has to come before the
            // fill.
            zu::CZuUIElementBucketScope bucket;
            return new RaidListItm(i, rowVariant);
        },
        OldRows::kKeep);
}

void PickListItems::attachToView(zu::CZuUIElement* target) {
    view = target;
    if (!view) return;
    if (auto* list = dynamic_cast<PickListView*>(view)) list->owner = this;
    int16_t spacing = 0;
    if (!container) {
        {
            zu::CZuUIElementBucketScope bucket;
            container = new zu::CZuUIElement();
            container->SetLayout(new zu::CZuUILayoutVertical());
        }
        // The container takes over the spacing of the view's own vertical layout, so rows stand as
        // far apart as that layout asks.
        if (auto* outer = dynamic_cast<zu::CZuUILayoutVertical*>(view->GetLayout())) spacing = outer->GetSpacing();
        static_cast<zu::CZuUILayoutVertical*>(container->GetLayout())->SetSpacing(spacing);
        container->SetProperty("spacing", spacing);
        view->AddChild(container);
        if (view->GetLayout()) view->GetLayout()->AddElement(container, 1, 1, {0, 0});
    } else if (auto* inner = dynamic_cast<zu::CZuUILayoutVertical*>(container->GetLayout())) {
        spacing = inner->GetSpacing();
    }
    int32_t sum = 0;
    for (PickListItm* row : rows) {
        container->AddChild(row);
        static_cast<zu::ZuUIBoxLayout*>(container->GetLayout())->AddElement(row, 0, 0, 0, {0, 0});
        // Spacing is counted after every row, the last included: three rows of 25 with spacing 2
        // give 81. A view 60 high then gets a container of 81, one 200 high a container of 200.
        sum += row->GetSize().y + spacing;
    }
    if (rows.empty()) return;
    zu::CZuVec2 size = view->GetSize();
    if ((size.x == 0 || size.y == 0) && view->HasStateFlags(zu::CZuUIElement::kAlive)) size = view->GetSizeMax();
    const zu::CZuVec2 containerSize{size.x, size.y > sum ? size.y : sum};
    container->SetSizeMax(containerSize);
    container->SetSizeMin(containerSize);
    // The view scrolls as far as its children's frames reach: the holder's frame must be
    // as tall as its rows, not the view's height that a layout pass would give it.
    container->SetSize(containerSize, true);
}

void PickListItems::detachFromView() {
    if (!view || !container) return;
    // The rows leave the container before it is deleted, so they outlive it and can be attached
    // again or destroyed by destroyRows.
    for (PickListItm* row : rows) container->RemoveChild(row);
    view->RemoveChild(container);
    delete container;
    container = nullptr;
    view = nullptr;
}

// -1 clears the selection and pickedValue; other values outside the rows are ignored.
void PickListItems::selectRow(int n) {
    if (n == -1) {
        if (selectedRow < 0 || selectedRow >= int(rows.size())) return;
        rows[size_t(selectedRow)]->deselect();
        selectedRow = -1;
        pickedValue = -1;
        return;
    }
    if (n < 0 || n >= int(rows.size())) return;
    rows[size_t(n)]->select();
    selectedRow = n;
    auto* scroll = dynamic_cast<zu::CZuUIScrollableView*>(view);
    if (!scroll) return;
    auto* layout = container ? dynamic_cast<zu::CZuUILayoutVertical*>(container->GetLayout()) : nullptr;
    if (!layout) {
        scroll->SetScrollPosition(rows[size_t(n)]->GetPos());
        return;
    }
    // The offset is the height of the rows above n with their spacing: for n = 2 and rows of 25
    // spaced by 2 it is 54. A PickListView gets it as a target for OnUpdate to apply, other scroll
    // views at once.
    int32_t offset = 0;
    for (int i = 0; i < n; ++i) offset += rows[size_t(i)]->GetSize().y + layout->GetSpacing();
    if (auto* list = dynamic_cast<PickListView*>(scroll)) {
        list->target = {0, offset};
        list->scrollPending = true;
        list->scrollAttempts = 0;
    } else {
        scroll->SetScrollPosition({0, offset});
    }
}

// Called from select, which has already set the row's own flag and highlight; here the index is
// recorded and the other rows are reset.
void PickListItems::markSelected(PickListItm* row) {
    for (size_t i = 0; i < rows.size(); ++i) {
        PickListItm* r = rows[i];
        if (r == row) {
            selectedRow = int(i);
            continue;
        }
        if (r->selected) r->clearHighlight();
        r->selected = false;
        if (zu::CZuUILabel* l = r->label()) zu::CZuUILabel::SetTextColour(l, r->normalTextColour);
    }
}

// Unlike selectRow(-1), this keeps pickedValue.
void PickListItems::clearSelection() {
    if (selectedRow < 0 || selectedRow >= int(rows.size())) return;
    rows[size_t(selectedRow)]->deselect();
    selectedRow = -1;
}

void PickListItems::setVisible(bool visible) {
    if (view) view->SetVisible(visible);
}

}  // namespace wymr
