/*
 * Shows a clan's people as a strip of cards that can be sorted, picked and marked. setPersons
 * makes the cards; refresh then refills them in sorted order, and the filter bar calls it again
 * whenever another segment is chosen. Cards stay in place while people move between them, so a
 * card index means a position in sortedPersons, not in persons, and the selection is remembered by
 * person id. With a mark source the cards also carry chief and ring boxes, and a pick toggles a
 * description box.
 */
#include "game/shell/widgets/person_list.h"

#include <algorithm>
#include <string>

#include "engine/core/resources/res_group.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/layout/grid_layout.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_image.h"
#include "game/shell/widgets/ui_button.h"

namespace wymr {

namespace {

constexpr int32_t kLargeCardWidth = 192, kSmallCardWidth = 160;
constexpr zu::CZuVec2 kLargeCardMin{192, 101}, kLargeCardSize{192, 293};
constexpr zu::CZuVec2 kSmallCardMin{160, 200}, kSmallCardSize{160, 235};
constexpr zu::CZuVec2 kDescriptionViewSize{160, 95};
constexpr int32_t kDescriptionMaxHeight = 283, kDescriptionMinHeight = 20;
constexpr int32_t kPortraitGap = 3;
constexpr int32_t kUnboundedColumn = 0x7fffffff;
constexpr int32_t kBoxScale = 0x2000;  // 2.0 with 12 fraction bits
constexpr int32_t kRightPlacementShift = 29;
constexpr zu::CZuColour kCardText{0, 0, 0, 255};
constexpr const char* kChiefTorcPath = "WyMr/textures/Common/ChiefTorc.png";

// Null when the resources or the font are missing; the label then keeps the font it was made with.
zu::CZuGxFont* descriptionFont() {
    zu::CZuResManager* res = zu::ZuResManager();
    return res ? static_cast<zu::CZuGxFont*>(res->GetResNamed("Trebuchet17", "CZuGxFont", 0)) : nullptr;
}

}  // namespace

// Finds where a description box points: the card's middle, in unscaled units. In the large layout
// tx 300, parentX 100, width 192 and scale 2 give (200 + 96) / 2 = 148. If that is under the
// limit, placement turns 0 and x moves right by 29 / 2, to 162.
PersonBoxPlace personDescriptionPlace(float tx, float ty, int32_t cardWidth, int32_t parentX, float scale,
                                      bool large) {
    const float x = large ? tx - float(parentX) : tx;
    PersonBoxPlace at{int32_t((x + float(cardWidth) / 2) / scale), int32_t(ty / scale), 1};
    if (at.x < CPersonListController::kLeftPlacementLimit) {
        at.placement = 0;
        at.x = int32_t(float(at.x) + float(kRightPlacementShift) / scale);
    }
    return at;
}

// ---- CPersonListView

bool CPersonListView::HandleClick(zu::CZuUIEventClick* event) { return event ? ScrollByWheel(this, *event) : false; }

// The description box hangs on the strip's parent and does not move with the cards, so after a
// scroll it would point at the wrong one.
void CPersonListView::OnScrollPositionChanged() { postHideDescriptions(); }

zu::CZuManaged* CPersonListView::Create() { return new CPersonListView(); }

// ---- CPersonModel

int32_t CPersonModel::width() { return isLargeLayout() ? kLargeCardWidth : kSmallCardWidth; }

CPersonModel::CPersonModel() {
    showNormal();
    const bool large = isLargeLayout();
    SetSizeMin(large ? kLargeCardMin : kSmallCardMin);
    SetSizeMax(large ? kLargeCardSize : kSmallCardSize);
    SetSize(large ? kLargeCardSize : kSmallCardSize, false);
    SetSizeToContent(true);
    // Builds the first pair of layouts, so fill can rely on both being there.
    clear();
}

CPersonModel::~CPersonModel() {
    // Walks a copy, because releasing a texture may change the manager's own list during the loop.
    for (zu::CZuTexture* t : std::vector<zu::CZuTexture*>(textures())) releaseTexture(t);
}

void CPersonModel::showNormal() { setImageLooks(this, screenGroupTexture("Clear64x64")); }

void CPersonModel::showSelected() { setImageLooks(this, screenGroupTexture("White64x64")); }

void CPersonModel::clear() {
    // An element leaves its parent (and the parent's layout) as it goes.
    auto destroy = [](auto*& element) {
        delete element;
        element = nullptr;
    };
    destroy(portrait);
    destroy(nameLabel);
    // In the small layout the label is a child of the view, so deleting both would free it twice.
    // In the large layout there is no view and the label is deleted on its own.
    if (descriptionView) descriptionLabel = nullptr;  // it goes with the view
    destroy(descriptionLabel);
    destroy(chiefBox);
    destroy(ringBox);
    destroy(descriptionView);
    // Fresh layouts, so that refills do not pile up items: the spacer goes with the old one.
    {
        zu::CZuUIElementBucketScope bucket;
        verticalLayout = new zu::CZuUILayoutVertical();
        horizontalLayout = new zu::CZuUILayoutHorizontal();
    }
    // The portrait's row goes in first, so the name and the description that fill adds later come
    // below it.
    verticalLayout->AddLayoutItem(horizontalLayout, 0, 1, 1, {0, 0});
    SetLayout(verticalLayout);
    spacer = nullptr;
}

zu::CZuUILabel* CPersonModel::newDescriptionLabel(int32_t labelWidth) {
    zu::CZuUILabel* label;
    {
        zu::CZuUIElementBucketScope bucket;
        label = new zu::CZuUILabel();
    }
    label->SetCaption("");
    if (zu::CZuGxFont* font = descriptionFont()) zu::CZuUILabel::SetFont(label, font);
    label->SetProperty("alignV", int32_t(0));
    label->SetProperty("alignH", int32_t(0));
    // The label may grow from 20 to 283 high. In the small layout it sits in a view 95 high, which
    // is what makes long descriptions scroll.
    label->SetSizeMax({labelWidth, kDescriptionMaxHeight});
    label->SetSizeMin({labelWidth, kDescriptionMinHeight});
    zu::CZuUILabel::SetTextColour(label, kCardText);
    label->SetProperty("margin", zu::CZuSVec2{4, 0});
    return label;
}

CCheckBox* CPersonModel::newBox(const char* format, const char* handler, zu::CZuVec2 pos) {
    CCheckBox* box;
    {
        zu::CZuUIElementBucketScope bucket;
        box = new CCheckBox();
    }
    box->SetName((format + std::to_string(index)).c_str());
    setImageStyle(box, "boxStyle", screenGroupTexture("Checkbox"));
    setImageStyle(box, "crossStyle", screenGroupTexture("CheckboxSelected"));
    if (fontTrebuchet19) zu::CZuUILabel::SetFont(box, fontTrebuchet19);
    // A provisional tag, the card's index counted from 1; updateMarks replaces it with the
    // person's id, once the sorted order is known.
    writeTagProperty(box, index + 1);
    box->SetChecked(true);
    box->SetPos(pos, false);
    AddChild(box);
    // Connected after the initial SetChecked, so that setting the starting state cannot reach the
    // handler.
    box->ConnectOnCheckboxChecked(handler, nullptr, false);
    box->SetTransform(zu::CZuMat2D{kBoxScale, 0, 0, kBoxScale, {0, 0}});
    return box;
}

// Rebuilds the whole card for the person at cardIndex in ids. Everything made by the last fill is
// deleted, so pointers to a card's labels, boxes or portrait do not outlive this call. An index
// outside ids leaves the card empty. The description's caption stays blank until refresh sets it.
void CPersonModel::fill(const std::vector<int16_t>& ids, int cardIndex, bool withBoxes) {
    index = cardIndex;
    persons = ids;
    clear();
    if (cardIndex < 0 || size_t(cardIndex) >= ids.size()) return;
    const int16_t id = ids[size_t(cardIndex)];
    portrait = PersonImage::create(id, portraitOption, false, false);
    // In its element form the portrait's size is 77 x 101 even for an unknown id, so the card
    // keeps the room for it.
    portrait->SetSizeMin(portrait->size);
    {
        zu::CZuUIElementBucketScope bucket;
        spacer = new zu::CZuUILayoutSpacer();
    }
    spacer->SetSizeMin({kPortraitGap, 0});
    spacer->SetSizeMax({kPortraitGap, 0});
    horizontalLayout->AddLayoutItem(spacer, 0, 1, 1, {0, 0});
    AddChild(portrait);
    horizontalLayout->AddElement(portrait, 0, 1, 1, {0, 0});

    const int32_t w = width();
    const CClan* clan = PlayerClan();
    const CPerson* person = clan ? clan->Person(id) : nullptr;
    if (showName) {
        {
            zu::CZuUIElementBucketScope bucket;
            nameLabel = new zu::CZuUILabel();
        }
        if (fontTrebuchet19) zu::CZuUILabel::SetFont(nameLabel, fontTrebuchet19);
        // An id the clan doesn't know gives a blank name, and the card keeps its place in the row.
        nameLabel->SetCaption(person ? person->name.c_str() : "");
        nameLabel->SetSizeMin({w, 15});
        nameLabel->SetSizeMax({w, 20});
        nameLabel->SetProperty("alignH", int32_t(1));
        zu::CZuUILabel::SetTextColour(nameLabel, kCardText);
        AddChild(nameLabel);
        verticalLayout->AddElement(nameLabel, 0, 1, 1, {0, 0});
    }
    if (isLargeLayout()) {
        descriptionLabel = newDescriptionLabel(kLargeCardWidth);
        AddChild(descriptionLabel);
        verticalLayout->AddElement(descriptionLabel, 0, 0, 0, {0, 0});
    } else {
        {
            zu::CZuUIElementBucketScope bucket;
            descriptionView = new CPersonListView();
        }
        descriptionView->SetSizeToContent(true);
        descriptionView->SetSizeMin(kDescriptionViewSize);
        descriptionView->SetSizeMax(kDescriptionViewSize);
        descriptionView->SetSize(kDescriptionViewSize, false);
        AddChild(descriptionView);
        verticalLayout->AddElement(descriptionView, 0, 0, 0, {0, 0});
        descriptionLabel = newDescriptionLabel(kSmallCardWidth);
        descriptionView->AddChild(descriptionLabel);
    }
    if (!withBoxes) return;
    chiefBox = newBox("Cheif_", "chiefChecked", {0, 30});
    ringBox = newBox("Ring_", "ringChecked", {0, 0});
}

bool CPersonModel::HandleClick(zu::CZuUIEventClick* event) {
    // The pick happens on release, not on press. A card without a controller behaves as a plain
    // button.
    if (event && !event->pressed && controller) controller->selectRow(index);
    return zu::CZuUIButton::HandleClick(event);
}

// ---- CPersonListController

CPersonListController::CPersonListController(zu::CZuUIElement* strip, ListFilter* bar) : view(strip), filter(bar) {
    // The filter takes over the holder, and through it a newly chosen segment leads straight to
    // refresh.
    if (filter) filter->setListener(new MethodPtrHolder<CPersonListController>(this, &CPersonListController::refresh));
}

CPersonListController::~CPersonListController() {
    // The filter is an element of the same screen and outlives the list (the screen's members
    // go before its children): it must not call back into a list that is gone.
    if (filter && filter->listener && filter->listener->target() == HolderTargetAddress(this))
        filter->setListener(nullptr);
    if (hideObserver) CNotificationCenter::instance().removeObserver(hideObserver);
    hideObserver = nullptr;
    // Drops the pointers only; the cards themselves are children of the view.
    cards.clear();
    persons.clear();
    for (zu::CZuTexture* t : std::vector<zu::CZuTexture*>(textures())) releaseTexture(t);
}

// Call this before setPersons, which reads the source to choose the starting sort and to decide
// whether the cards get boxes. The observer is registered once, however often the source is
// changed.
void CPersonListController::setMarkSource(CPersonMarkSource* source) {
    markSource = source;
    if (hideObserver) return;
    hideObserver = new MethodPtrHolder<CPersonListController>(this, &CPersonListController::hideDescription);
    CNotificationCenter::instance().addObserver(notifPickListHideDescription, hideObserver);
}

// The one place that fixes which person stands on which card. It sorts a copy, so persons keeps
// the order it was given. Segments count from 0 and sort keys from 1: no segment (-1) gives key 0,
// segment 2 gives key 3. Without a clan the given order stands.
std::vector<int16_t> CPersonListController::sortedPersons() const {
    std::vector<int16_t> sorted = persons;
    if (const CClan* clan = PlayerClan()) clan->SortPersons(sorted, filter ? filter->selectedSegment + 1 : 0);
    return sorted;
}

void CPersonListController::setPersons(const std::vector<int16_t>& ids, int sortKey) {
    persons = ids;
    auto* grid = view ? dynamic_cast<zu::CZuUILayoutGrid*>(view->GetLayout()) : nullptr;
    if (view && !grid) {
        {
            zu::CZuUIElementBucketScope bucket;
            grid = new zu::CZuUILayoutGrid();
        }
        view->SetLayout(grid);
    }
    // The cards share a single row, so an existing grid that already has one gets no second.
    if (grid && grid->GetNumRows() == 0) grid->AddRow(0, kUnboundedColumn);
    int32_t x = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        CPersonModel* card;
        {
            zu::CZuUIElementBucketScope bucket;
            card = new CPersonModel();
        }
        card->controller = this;
        card->index = int(i);
        // This first fill uses the unsorted order and serves to give the card its size, from which
        // the next card's x follows.
        card->fill(ids, int(i), markSource != nullptr);
        card->SetPos({x, 0}, false);
        x += card->GetSize().x;
        if (view) {
            grid->AddColumn(CPersonModel::width(), kUnboundedColumn);
            view->AddChild(card);
            grid->AddElement(card, int16_t(i), 0, 1, 1, 1, 1, {0, 0});
        }
        cards.push_back(card);
    }
    // Turns the one-based sort key into a segment: key 3 becomes segment 2, and sortedPersons adds
    // the 1 back. A mark source overrides the caller's key.
    const int segment = markSource ? kMarkSortSegment : sortKey - 1;
    // Tells whether selectSegment changed anything. Going from -1 to 0 makes the filter call
    // refresh by itself; asking for 0 when 0 is already chosen does not, and refresh is then
    // called directly.
    const int before = filter ? filter->selectedSegment : -1;
    if (filter) filter->selectSegment(segment);
    // Without a call back the cards would keep the given order and no texts, while picks
    // name the person of the sorted order.
    if (!filter || filter->selectedSegment == before) refresh();
}

void CPersonListController::refresh() {
    const std::vector<int16_t> sorted = sortedPersons();
    const CClan* clan = PlayerClan();
    for (size_t i = 0; i < cards.size() && i < sorted.size(); ++i) {
        CPersonModel* card = cards[i];
        // The refill replaces the card's label and boxes, so the caption has to be set after it,
        // and the marks are redone at the end.
        card->fill(sorted, int(i), markSource != nullptr);
        if (card->descriptionLabel) {
            std::string text;
            if (const CPerson* p = clan ? clan->Person(sorted[i]) : nullptr) p->Describe(describeFlags, text);
            card->descriptionLabel->SetCaption(text.c_str());
        }
        if (sorted[i] == selectedPerson) {
            // The selection follows the person to the new card. This is a full pick: it resets the
            // other cards' looks and also calls the pick listener and, with a mark source, toggles
            // the description.
            selectRow(int(i));
            if (auto* scroll = dynamic_cast<zu::CZuUIScrollableView*>(view))
                scroll->SetScrollPosition({card->GetFrame().x, 0});
        }
    }
    // An id of 0 means nobody is selected, so the strip goes back to its start.
    if (selectedPerson == 0)
        if (auto* scroll = dynamic_cast<zu::CZuUIScrollableView*>(view)) scroll->ScrollTo({0, 0});
    // The new boxes all start out checked; these two passes give them their real state. Passing
    // the stored flags leaves the flags as they were.
    updateRingMarks(showAllRingMarks);
    updateChiefMarks(showAllChiefMarks);
}

void CPersonListController::selectRow(int index) {
    if (index < 0 || size_t(index) >= cards.size()) return;
    for (CPersonModel* card : cards) card->showNormal();
    cards[size_t(index)]->showSelected();
    const std::vector<int16_t> sorted = sortedPersons();
    // Stored before the listener is called, so the listener can already read who was picked.
    if (size_t(index) < sorted.size()) selectedPerson = sorted[size_t(index)];
    if (markSource) toggleDescription(index);
    if (pickListener) pickListener->personPicked(this, index);
}

// Picks by id and scrolls the card into place, which selectRow alone does not do. An id that is
// not in the list changes nothing.
void CPersonListController::selectPerson(int16_t id) {
    const std::vector<int16_t> sorted = sortedPersons();
    auto it = std::find(sorted.begin(), sorted.end(), id);
    if (it == sorted.end()) return;
    const size_t i = size_t(it - sorted.begin());
    if (i >= cards.size()) return;
    selectRow(int(i));
    if (auto* scroll = dynamic_cast<zu::CZuUIScrollableView*>(view)) scroll->SetScrollPosition({cards[i]->GetFrame().x, 0});
    // Set again after the pick listener has run, so id stands even if the listener changed the
    // selection.
    selectedPerson = id;
}

// Brings one kind of box, chief or ring, in line with the mark source. Someone absent is never
// shown as chosen, even when the source names them. Someone at home and chosen gets a checked box;
// someone at home but not chosen gets an unchecked one, and only while all marks are shown.
void CPersonListController::updateMarks(bool chief) {
    if (!markSource) return;
    const std::vector<int16_t> sorted = sortedPersons();
    const CClan* clan = PlayerClan();
    const bool showAll = chief ? showAllChiefMarks : showAllRingMarks;
    for (size_t i = 0; i < cards.size() && i < sorted.size(); ++i) {
        CPersonModel* card = cards[i];
        CCheckBox* box = chief ? card->chiefBox : card->ringBox;
        if (!box) continue;
        const int16_t id = sorted[i];
        writeTagProperty(box, id);
        const CPerson* p = clan ? clan->Person(id) : nullptr;
        const bool atHome = p && p->absentSeasons == 0;
        const bool chosen = atHome && (chief ? markSource->isChief(id) : markSource->isInRing(id));
        const bool shown = chosen || (atHome && showAll);
        box->SetVisible(shown);
        if (shown) box->SetChecked(chosen);
        if (!chief || !card->portrait) continue;
        if (shown) {
            // Loaded on the first need and then shared by all cards; it belongs to the controller,
            // so refilling a card doesn't release it.
            if (chosen && !chiefTorc_) chiefTorc_ = loadTexture(kChiefTorcPath, false, false);
            card->portrait->setOfficeIcon(chosen ? chiefTorc_ : screenGroupTexture("ChiefTorcGrey"));
        }
        // The mark exists only after a setOfficeIcon call, and a portrait just refilled without
        // one has nothing to hide.
        if (card->portrait->markElement) card->portrait->markElement->SetVisible(shown);
    }
}

void CPersonListController::updateChiefMarks(bool showAll) {
    showAllChiefMarks = showAll;
    updateMarks(true);
}

void CPersonListController::updateRingMarks(bool showAll) {
    showAllRingMarks = showAll;
    updateMarks(false);
}

void CPersonListController::toggleDescription(int index) {
    // Picking the card whose description is open closes it, and -1 closes whichever is open.
    if (index == -1 || index == shownDescription) {
        postHideDescriptions();
        return;
    }
    postHideDescriptions();
    // Stored after the hide was asked for, since hideDescription resets it to -1. It is stored
    // even if no box follows, so a second pick of the same card still counts as closing.
    shownDescription = index;
    if (!descriptionGiver || index < 0 || size_t(index) >= cards.size()) return;
    // The giver counts items from 1: card 0 asks for item 1. An empty text means no box.
    const std::string text = descriptionGiver->descriptionForItem(nullptr, index + 1);
    if (text.empty()) return;
    zu::CZuUIElement* holder = view ? view->GetParent() : nullptr;
    if (!holder) return;
    CPersonModel* card = cards[size_t(index)];
    zu::CZuMat2D world;
    card->GetWorldTransform(&world);
    const float s = ScreenMetrics::instance().scale();
    // A scale of zero or less is replaced by 1, because the place is found by dividing by it.
    const PersonBoxPlace at = personDescriptionPlace(float(world.translation.x), float(world.translation.y),
                                                     card->GetSize().x, holder->GetPos().x, s > 0 ? s : 1.0f,
                                                     isLargeLayout());
    descriptionBox = new DescriptionBox(text.c_str(), DescriptionBox::kLightStyle, at.x, at.y, at.placement);
    holder->AddChild(descriptionBox);
}

// Takes the box out of its parent before deleting it. With no box open it just resets the index,
// so it may run any number of times.
void CPersonListController::hideDescription() {
    if (descriptionBox) {
        if (zu::CZuUIElement* holder = descriptionBox->GetParent()) holder->RemoveChild(descriptionBox);
        delete descriptionBox;
    }
    descriptionBox = nullptr;
    shownDescription = -1;
}

}  // namespace wymr
