// The reorganisation dialog (kind 28): the clan's type on a three-part segment bar and the
// seven ring seats, the first the chief's, chosen with the ring and chief boxes of a person
// list and shown as faces; the confirm writes both into the player clan.
#pragma once

#include <cstdint>
#include <memory>

#include "game/clan/record/clan.h"
#include "game/screens/kit/management_controller.h"
#include "game/shell/widgets/person_list.h"

namespace wymr {

class PersonImage;

// The seven seats being chosen: person numbers, -1 empty, seat 0 the chief's.
struct WorkingRing {
    int16_t seats[kRingSeats] = {-1, -1, -1, -1, -1, -1, -1};

    bool isChief(int16_t person) const { return seats[0] == person; }
    bool isInRing(int16_t person) const;
    bool hasFreeSeat() const;
    // The first empty seat, so that an empty chief's seat is filled first.
    void addToRing(int16_t person);
    // Empties the person's seat, the chief's included.
    void remove(int16_t person);
    // The person becomes chief and leaves any other seat.
    void makeChief(int16_t person);
};

class ReorganizeController : public ManagementController, public CPersonMarkSource {
public:
    ReorganizeController();
    ~ReorganizeController() override;

    void viewDidLoad() override;
    void refreshFromClan() override;
    void viewWillDisappear(bool animated) override;
    bool onBackPressed() override;
    std::string descriptionForItem(const void* list, int row) override;

    // CPersonMarkSource.
    bool isChief(int16_t person) const override { return ring.isChief(person); }
    bool isInRing(int16_t person) const override { return ring.isInRing(person); }

    void redrawRing();
    void chooseSegment(int index);
    void segmentTapped(zu::CZuUIElement* sender);
    void ringChecked(zu::CZuUIElement* box, bool);
    void chiefChecked(zu::CZuUIElement* box, bool);
    void tappedRing(zu::CZuUIElement* slot);
    void reorganize(zu::CZuUIElement*);

    int clanType = kClanBalanced;
    WorkingRing ring;
    zu::CZuUIElement* slotButtons[kRingSeats] = {};
    PersonImage* faces[kRingSeats] = {};
    zu::CZuVec2 faceSize{37, 48};
    zu::CZuUIElement* segments[3] = {};
    ListFilter* filter = nullptr;
    std::unique_ptr<CPersonListController> personList;
    zu::CZuUIElement* ringHolder = nullptr;

private:
    void clearSlots();
};

}  // namespace wymr
