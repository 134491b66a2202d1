// The strip of person cards from which a screen picks a leader, the person a scene asks for,
// or the chief and ring when the ring is reorganised: one card a person (portrait, optional
// name, description text), sorted by the segment chosen in the filter bar above. With a
// mark source each card also carries a chief box and a ring box, and a pick shows the
// person's description beside the card.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/widget/ui_button.h"
#include "game/shell/frame/texture_cache.h"

namespace zu {
class CZuUILabel;
class CZuUILayoutHorizontal;
class CZuUILayoutSpacer;
class CZuUILayoutVertical;
}  // namespace zu

namespace wymr {

class CCheckBox;
class CPersonListController;
class DescriptionBox;
class DescriptionGiver;
class ListFilter;
class PersonImage;
class PtrHolder;

// Where a card's description opens: the point (design units) and the placement, 1 (to the
// left) for cards whose centre lies at or right of x 240. (tx, ty) is the card's world
// translation, parentX the x of the strip's parent (taken off on large layouts).
struct PersonBoxPlace {
    int32_t x, y;
    int placement;
};
PersonBoxPlace personDescriptionPlace(float tx, float ty, int32_t cardWidth, int32_t parentX, float scale,
                                      bool large);

class CPersonListInterface {
public:
    virtual ~CPersonListInterface() = default;
    // index counts the cards from 0 in their sorted order.
    virtual void personPicked(CPersonListController* list, int index) = 0;
};

// What the reorganisation screen answers about the choice it is making.
class CPersonMarkSource {
public:
    virtual ~CPersonMarkSource() = default;
    virtual bool isChief(int16_t person) const = 0;
    virtual bool isInRing(int16_t person) const = 0;
};

class CPersonListView : public zu::CZuUIScrollableView {
public:
    const char* GetClassName() const override { return "CPersonListView"; }
    bool HandleClick(zu::CZuUIEventClick* event) override;
    // Any scroll: the boxes described no longer stand beside their cards.
    void OnScrollPositionChanged() override;
    static zu::CZuManaged* Create();
};

class CPersonModel : public zu::CZuUIButton, public CTextureMngr {
public:
    CPersonModel();
    ~CPersonModel() override;
    const char* GetClassName() const override { return "CPersonModel"; }
    bool HandleClick(zu::CZuUIEventClick* event) override;

    void fill(const std::vector<int16_t>& ids, int index, bool withBoxes);
    void clear();
    void showNormal();
    void showSelected();
    // The card's width on this layout.
    static int32_t width();

    CPersonListController* controller = nullptr;
    int index = -1;
    CCheckBox* chiefBox = nullptr;
    CCheckBox* ringBox = nullptr;
    PersonImage* portrait = nullptr;
    zu::CZuUILabel* nameLabel = nullptr;
    zu::CZuUILabel* descriptionLabel = nullptr;
    std::vector<int16_t> persons;
    zu::CZuUILayoutVertical* verticalLayout = nullptr;
    zu::CZuUILayoutHorizontal* horizontalLayout = nullptr;
    bool portraitOption = true;
    bool showName = false;
    zu::CZuUILayoutSpacer* spacer = nullptr;
    CPersonListView* descriptionView = nullptr;

private:
    zu::CZuUILabel* newDescriptionLabel(int32_t width);
    CCheckBox* newBox(const char* format, const char* handler, zu::CZuVec2 pos);
};

class CPersonListController : public CTextureMngr {
public:
    static constexpr int kMarkSortSegment = 4;
    static constexpr int32_t kLeftPlacementLimit = 240;

    CPersonListController(zu::CZuUIElement* view, ListFilter* filter);
    ~CPersonListController();
    CPersonListController(const CPersonListController&) = delete;
    CPersonListController& operator=(const CPersonListController&) = delete;

    void setMarkSource(CPersonMarkSource* source);
    void setPersons(const std::vector<int16_t>& ids, int sortKey);
    void refresh();
    void selectRow(int index);
    void selectPerson(int16_t id);
    void updateChiefMarks(bool showAll);
    void updateRingMarks(bool showAll);
    void toggleDescription(int index);
    void hideDescription();
    // persons sorted by the filter's segment + 1: the order the cards show.
    std::vector<int16_t> sortedPersons() const;

    zu::CZuUIElement* view;
    std::vector<CPersonModel*> cards;
    std::vector<int16_t> persons;
    ListFilter* filter;
    int16_t selectedPerson = 0;
    int describeFlags = 6;
    bool showAllChiefMarks = false;
    bool showAllRingMarks = false;
    CPersonMarkSource* markSource = nullptr;
    DescriptionGiver* descriptionGiver = nullptr;
    DescriptionBox* descriptionBox = nullptr;
    int shownDescription = -1;
    PtrHolder* hideObserver = nullptr;
    CPersonListInterface* pickListener = nullptr;

private:
    // The marks of one kind: chief (with the torc on the portrait) or ring.
    void updateMarks(bool chief);
    zu::CZuTexture* chiefTorc_ = nullptr;
};

}  // namespace wymr
