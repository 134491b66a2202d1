/*
 * Lets the player rearrange the clan's ring and choose its type on a working copy. refreshFromClan
 * copies the seats and builds one button for each; the list's boxes change the copy, and
 * redrawRing then brings faces and list marks in line with it. Only reorganize writes the seats
 * and type back to the clan, so cancelling drops the changes. Seat 0 is the chief's, -1 marks an
 * empty seat, and a button's index is that of its seat throughout.
 */
#include "game/screens/clan/reorganize_controller.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/ui/layout/layout.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/people/person.h"
#include "game/scene/value/script_value.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_image.h"
#include "game/shell/widgets/tag_addition.h"
#include "game/shell/widgets/ui_button.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kReorganizeOwner[] = "ReorganizeController";
constexpr int kPersonDescribeFlags = 128, kListDescribeFlags = 127;
constexpr int kLivingPersons = -7;
constexpr int32_t kFilterHeight = 30;
constexpr const char* kSegmentTextures[3][2] = {
    {"Segleft", "Segleft_"}, {"Segmiddle", "Segmiddle_"}, {"Segright", "Segright_"}};

}  // namespace

bool WorkingRing::isInRing(int16_t person) const {
    for (int16_t s : seats)
        if (s == person) return true;
    return false;
}

// An empty seat holds -1, so the search for a person also finds a free place.
bool WorkingRing::hasFreeSeat() const { return isInRing(-1); }

// Takes the first free seat, counting from the chief's: with seats -1, 12, -1, adding 7 gives 7,
// 12, -1. A full ring stays as it is. Nothing here checks whether the person already sits in the
// ring.
void WorkingRing::addToRing(int16_t person) {
    for (int16_t& s : seats)
        if (s == -1) {
            s = person;
            return;
        }
}

// The other seats do not move up, so nobody becomes chief because someone else left.
void WorkingRing::remove(int16_t person) {
    for (int16_t& s : seats)
        if (s == person) s = -1;
}

// Frees the person's old seat first so that nobody sits twice. The former chief is overwritten and
// leaves the ring: seats 4, 9, 6 with 6 made chief become 6, 9, -1.
void WorkingRing::makeChief(int16_t person) {
    for (int k = 1; k < kRingSeats; ++k)
        if (seats[k] == person) seats[k] = -1;
    seats[0] = person;
}

ReorganizeController::ReorganizeController() {
    contentElement = cloneTemplate("ReorganizeController");
    AddChild(contentElement);
    registerSlots<ReorganizeController>(kReorganizeOwner, this,
                                        {{"tappedRing", &ReorganizeController::tappedRing},
                                         {"reorganize", &ReorganizeController::reorganize},
                                         {"SegmentBar", &ReorganizeController::segmentTapped}});
    registerBoxSlots<ReorganizeController>(kReorganizeOwner, this,
                                           {{"ringChecked", &ReorganizeController::ringChecked},
                                            {"chiefChecked", &ReorganizeController::chiefChecked}});
    // This slot is registered under the base's owner name, unlike the ones above.
    registerSlots<ManagementController>(kManagementOwner, this,
                                        {{"cancelDialog", &ReorganizeController::cancelDialogSlot}});
    segments[0] = contentChild("butLeft");
    segments[1] = contentChild("butCenter");
    segments[2] = contentChild("butRight");
    filter = dynamic_cast<ListFilter*>(contentChild("ReoCfilter"));
    personList = std::make_unique<CPersonListController>(contentChild("ReoCpersonList"), filter);
    // Makes the list ask this object for the text about a person, through descriptionForItem.
    personList->descriptionGiver = this;
    ringHolder = contentChild("ReoCPersonsimg");
}

ReorganizeController::~ReorganizeController() {
    zu::trace("dectruct\n");
    clearSlots();
}

// Detaches each button before deleting it, so the holder keeps no dead child. The faces are
// children of the buttons, so their pointers are only cleared here. The entries end as null, which
// lets refreshFromClan and the destructor both call this.
void ReorganizeController::clearSlots() {
    for (int k = 0; k < kRingSeats; ++k) {
        if (slotButtons[k]) {
            if (slotButtons[k]->GetParent()) slotButtons[k]->GetParent()->RemoveChild(slotButtons[k]);
            delete slotButtons[k];
        }
        slotButtons[k] = nullptr;
        faces[k] = nullptr;
    }
}

void ReorganizeController::viewDidLoad() {
    screenKind = kScreenReorganize;
    // Slots and faces are sized from this, so it must be set before the first refresh builds them.
    faceSize = large ? zu::CZuVec2{37, 48} : zu::CZuVec2{29, 39};
    auto texture = [this](const char* child, const char* path) {
        if (auto* image = dynamic_cast<zu::CZuUIImage*>(contentChild(child)))
            image->SetTexture(loadTexture(path, false, false));
    };
    if (large) {
        texture("CCBackGround", "WyMr/textures/M/ReorganizeBackground~ipad.png");
        texture("BackGround", "WyMr/textures/plashki/tutorial_background.jpg");
    } else {
        texture("CCBackGround", "WyMr/textures/M/ReorganizeBackground.png");
    }
    ManagementController::viewDidLoad();
}

void ReorganizeController::refreshFromClan() {
    ManagementController::refreshFromClan();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    if (filter) {
        const zu::CZuVec2 size = filter->GetSizeMax();
        ListFilterSegments* strip;
        {
            zu::CZuUIElementBucketScope bucket;
            strip = new ListFilterSegments(
                {"Animals", "Bargaining", "Combat", "Custom", "Leadership", "Magic", "Plants", "A - Z"}, size.x,
                kFilterHeight);
        }
        filter->setSegments(strip);
    }
    personList->setMarkSource(this);
    personList->describeFlags = kListDescribeFlags;
    CScriptValue living;
    clan->PersonSet(living, kLivingPersons);
    personList->setPersons(living.PersonIdsByName(), 0);
    // Each refresh starts again from the clan's ring and discards seat changes not yet committed.
    for (int k = 0; k < kRingSeats; ++k) ring.seats[k] = clan->ring[k];
    // Removes the buttons of an earlier refresh, which would otherwise stay in the holder beside
    // the new ones.
    clearSlots();
    for (int k = 0; k < kRingSeats; ++k) {
        CUIButton* slot;
        {
            zu::CZuUIElementBucketScope bucket;
            slot = new CUIButton();
        }
        slot->SetSizeMin(faceSize);
        slot->SetSizeMax(faceSize);
        slot->ConnectOnButtonClick("tappedRing", kReorganizeOwner, true);
        setImageLooks(slot, loadTexture("WyMr/textures/border37x48.png", false, false));
        slotButtons[k] = slot;
        // Without a holder the button is still kept in the array but has no parent, a case
        // clearSlots allows for.
        if (!ringHolder) continue;
        ringHolder->AddChild(slot);
        if (ringHolder->GetLayout()) ringHolder->GetLayout()->AddElement(slot, 1, 1, {0, 0});
    }
    redrawRing();
    chooseSegment(clan->clanType);
}

// Builds the faces anew from the working ring instead of tracking what changed, so it can follow
// any edit.
void ReorganizeController::redrawRing() {
    for (int k = 0; k < kRingSeats; ++k) {
        zu::CZuUIElement* slot = slotButtons[k];
        if (!slot) continue;
        const int16_t person = ring.seats[k];
        // An empty seat hides its button but keeps it, so button k still belongs to seat k in
        // tappedRing.
        slot->SetVisible(person != -1);
        if (faces[k]) {
            slot->RemoveChild(faces[k]);
            delete faces[k];
            faces[k] = nullptr;
        }
        if (person == -1) continue;
        PersonImage* face = PersonImage::create(person, true, false, false);
        if (face->faceElement) {
            face->faceElement->SetSizeMax(faceSize);
            face->faceElement->SetSizeMin(faceSize);
        }
        if (face->officeElement) {
            // The badge is drawn for the full 101-unit face.
            const double scale = double(faceSize.y) / PersonImage::kBigHeight;
            // On small layouts the scale is 39 / 101, about 0.386, so a badge 20 units wide
            // becomes 7 after the fraction is cut. Position and size use the same factor to keep
            // the badge in its place on the face.
            const zu::CZuVec2 size = face->officeElement->GetSize(), pos = face->officeElement->GetPos();
            face->officeElement->SetSize({int32_t(size.x * scale), int32_t(size.y * scale)}, true);
            face->officeElement->SetPos({int32_t(pos.x * scale), int32_t(pos.y * scale)}, true);
        }
        slot->AddChild(face);
        faces[k] = face;
    }
    // The list is told after each change whether the chief's seat is free and whether there is any
    // free seat, since its marks depend on both.
    personList->updateChiefMarks(ring.seats[0] == -1);
    personList->updateRingMarks(ring.hasFreeSeat());
}

void ReorganizeController::chooseSegment(int index) {
    // An index outside 0 to 2 keeps the previous choice.
    if (index < 0 || index > 2) return;
    clanType = index;
    // All three are redrawn, so the segment chosen before loses its mark. The comparison serves as
    // the column: 1, the name ending in an underscore, for the chosen one and 0 for the rest.
    for (int i = 0; i < 3; ++i)
        if (segments[i]) setImageStyle(segments[i], "buttonUp", screenGroupTexture(kSegmentTextures[i][i == index]));
}

void ReorganizeController::segmentTapped(zu::CZuUIElement* sender) {
    for (int i = 0; i < 3; ++i)
        if (sender && sender == segments[i]) chooseSegment(i);
}

void ReorganizeController::ringChecked(zu::CZuUIElement* element, bool) {
    auto* box = dynamic_cast<CCheckBox*>(element);
    // The list's own updates set boxes too; only the player's touch changes the ring.
    if (!box || !box->fromClick) return;
    // The list's boxes carry the person's id as their tag.
    const int16_t person = int16_t(box->tag());
    if (box->GetChecked()) ring.addToRing(person);
    else ring.remove(person);
    redrawRing();
}

void ReorganizeController::chiefChecked(zu::CZuUIElement* element, bool) {
    auto* box = dynamic_cast<CCheckBox*>(element);
    if (!box || !box->fromClick) return;
    const int16_t person = int16_t(box->tag());
    // Unchecking the chief takes the person out of the ring altogether, not to another seat.
    if (box->GetChecked()) ring.makeChief(person);
    else ring.remove(person);
    redrawRing();
}

void ReorganizeController::tappedRing(zu::CZuUIElement* slot) {
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
    // Turns the tapped button into its seat and selects that person in the list; an empty seat
    // selects nobody.
    for (int k = 0; k < kRingSeats; ++k)
        if (slot && slot == slotButtons[k] && ring.seats[k] != -1) personList->selectPerson(ring.seats[k]);
}

void ReorganizeController::reorganize(zu::CZuUIElement*) {
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    playSoundEffect("PickLeader");
    clan->SetRing(ring.seats);
    clan->SetClanType(int16_t(clanType));
    // A second tap before the dialog goes must not run the season turn twice.
    removeDelegates();
    // Deferred so that the game goes on after this slot has returned, not from inside the tap of a
    // button on this dialog.
    CDeferredCalls::instance().add(new MethodPtrHolder<Game>(&Game::instance(), &Game::continueAfterDecision), 0);
}

void ReorganizeController::viewWillDisappear(bool) { removeDelegates(); }

// Back acts as cancel, so the working ring is dropped; true reports the press as handled.
bool ReorganizeController::onBackPressed() {
    cancelDialog();
    return true;
}

std::string ReorganizeController::descriptionForItem(const void* list, int row) {
    // A null list stands for the person list here; requests with a list go to the base.
    if (list) return ManagementController::descriptionForItem(list, row);
    const std::vector<int16_t> sorted = personList->sortedPersons();
    CPlayerClan* clan = ThePlayerClan();
    // Rows count from 1, so row 1 is the first sorted person. Row 0, a row past the end or a
    // missing clan gives no person and an empty text.
    const CPerson* p = clan && row >= 1 && size_t(row) <= sorted.size() ? clan->Person(sorted[size_t(row) - 1]) : nullptr;
    std::string text;
    // Only a person whose status is kPersonHome is described; others leave the text empty.
    if (p && p->status == kPersonHome) p->Describe(kPersonDescribeFlags, text);
    return text;
}

}  // namespace wymr
