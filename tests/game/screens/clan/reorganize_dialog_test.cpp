// The Reorganize dialog: the working ring's box rules, the ring it starts from, boxes that act
// only on the player's touch, the list's unticked boxes for free seats, and the confirm that
// writes ring and type and goes on once.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/scene/vars/script_vars.h"
#include "game/screens/clan/reorganize_controller.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_image.h"
#include "game/shell/widgets/tag_addition.h"
#include "tests/game/screens/dialog_fixture.h"

namespace zu::test {
namespace {

TEST(WorkingRingRules, BoxesFillAndEmptySeats) {
    WorkingRing r;
    // Seats 0 to 6 hold the persons 10 to 16, so person 13 sits in seat 3 and person 14 in seat 4.
    // Seat 0 is the chief's, and -1 marks an empty seat.
    for (int16_t k = 0; k < 7; ++k) r.seats[k] = int16_t(10 + k);
    EXPECT_FALSE(r.hasFreeSeat()) << "seven filled seats show no unticked ring box";
    r.remove(10);
    EXPECT_EQ(r.seats[0], -1) << "unticking the chief's ring box empties the chief's seat";
    r.remove(13);
    // Seats 0 and 3 are both empty now. The new member takes the lower one, which makes him chief,
    // and seat 3 stays at -1.
    r.addToRing(99);
    EXPECT_EQ(r.seats[0], 99) << "an empty chief's seat is filled first";
    EXPECT_EQ(r.seats[3], -1);
    r.remove(99);
    // Person 14 moves from seat 4 to seat 0. He must not be left in both, or one person would fill
    // two of the seven seats.
    r.makeChief(14);
    EXPECT_EQ(r.seats[0], 14);
    EXPECT_EQ(r.seats[4], -1) << "a member made chief leaves his old seat empty";
    EXPECT_TRUE(r.isChief(14));
    EXPECT_TRUE(r.isInRing(15));
    EXPECT_FALSE(r.isInRing(13));
}

class ReorganizeDialog : public ManagementDialogs {
protected:
    void SetUp() override {
        ManagementDialogs::SetUp();
        // Without this check the clan would be used even after the base set-up had skipped or
        // failed.
        if (IsSkipped() || HasFatalFailure()) return;
        clan->CreateStartingPersons(0);
        // A full ring of living persons but for the last seat.
        CScriptValue living;
        clan->PersonSet(living, -7);
        const std::vector<int16_t> ids = living.PersonIdsByName();
        ASSERT_GE(ids.size(), 7u);
        int16_t seats[kRingSeats];
        // Six seats are filled and the seventh is -1, so the tests have both a ring with a chief
        // and one free seat to start from.
        for (int k = 0; k < kRingSeats; ++k) seats[k] = k < 6 ? ids[size_t(k)] : -1;
        clan->SetRing(seats);
    }
    void TearDown() override {
        // The loose boxes go before the base class takes the rest down, so that they are not
        // destroyed after the things they were made with.
        boxes_.clear();
        ManagementDialogs::TearDown();
    }
    ReorganizeController* Open() { return ManagementDialogs::Open<ReorganizeController>(); }
    // A list box of a person, outside the tree.
    CCheckBox* BoxOf(int16_t person) {
        CCheckBox* b;
        {
            CZuUIElementBucketScope bucket;
            b = new CCheckBox();
        }
        // The tag carries the person's id, which is how the dialog's handlers learn whose box was
        // touched.
        writeTagProperty(b, person);
        // The fixture owns the box from here on. The pointer returned is only lent and is good
        // until the test is taken down.
        boxes_.emplace_back(b);
        return b;
    }
    std::vector<std::unique_ptr<CCheckBox>> boxes_;
};

// The dialog works on a copy of the clan's ring and type. This checks that the copy starts out
// equal and that only filled seats show a button with a face.
TEST_F(ReorganizeDialog, TheWorkingRingStartsFromTheClan) {
    auto* d = Open();
    EXPECT_EQ(d->screenKind, kScreenReorganize);
    for (int k = 0; k < kRingSeats; ++k) EXPECT_EQ(d->ring.seats[k], clan->ring[k]) << k;
    EXPECT_EQ(d->clanType, clan->clanType);
    EXPECT_TRUE(d->isChief(clan->ring[0]));
    EXPECT_TRUE(d->isInRing(clan->ring[3]));
    for (int k = 0; k < kRingSeats; ++k) {
        ASSERT_NE(d->slotButtons[k], nullptr);
        EXPECT_EQ(d->slotButtons[k]->IsVisible(), clan->ring[k] != -1);
        if (clan->ring[k] != -1) {
            EXPECT_NE(d->faces[k], nullptr);
        }
    }
    EXPECT_FALSE(d->personList->persons.empty());
    EXPECT_EQ(d->faceSize, (CZuVec2{37, 48}));
    ASSERT_NE(d->faces[0], nullptr);
    // The face element may be missing, so its size is checked only where there is one.
    if (d->faces[0]->faceElement) {
        EXPECT_EQ(d->faces[0]->faceElement->GetSizeMax(), d->faceSize);
    }
    EXPECT_TRUE(d->onBackPressed());
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::backToMainScreen), 1);
}

TEST_F(ReorganizeDialog, BoxesActOnlyOnThePlayersTouch) {
    auto* d = Open();
    const int16_t chief = d->ring.seats[0];
    ASSERT_NE(chief, -1);
    CCheckBox* box = BoxOf(chief);
    // SetChecked changes the box as code would, without a touch. The handler has to ignore that,
    // or every refresh of the boxes by the dialog itself would change the ring.
    box->SetChecked(false);
    d->ringChecked(box, false);
    EXPECT_EQ(d->ring.seats[0], chief) << "a change made by code is ignored";
    // The same change again, this time marked as the player's, now empties the chief's seat and
    // hides its button.
    Touch(box, false);
    d->ringChecked(box, false);
    EXPECT_EQ(d->ring.seats[0], -1);
    EXPECT_FALSE(d->slotButtons[0]->IsVisible());
    // With no chief, ticking a member's chief box moves him to the chief's seat.
    const int16_t member = d->ring.seats[2];
    ASSERT_NE(member, -1);
    CCheckBox* chiefBox = BoxOf(member);
    Touch(chiefBox, true);
    d->chiefChecked(chiefBox, true);
    EXPECT_EQ(d->ring.seats[0], member);
    EXPECT_EQ(d->ring.seats[2], -1);
}

TEST_F(ReorganizeDialog, TheListShowsUntickedBoxesOnlyForFreeSeats) {
    auto* d = Open();
    // Unticked ring boxes are offered as long as a seat is free, and unticked chief boxes only
    // while there is no chief. At the start seat 6 is free and seat 0 is taken.
    EXPECT_TRUE(d->personList->showAllRingMarks) << "the seventh seat is free";
    EXPECT_FALSE(d->personList->showAllChiefMarks);
    CScriptValue living;
    clan->PersonSet(living, -7);
    const std::vector<int16_t> ids = living.PersonIdsByName();
    ASSERT_GE(ids.size(), 7u);
    // The seventh name on the list is the first one without a seat, because the set-up seated the
    // first six.
    CCheckBox* box = BoxOf(ids[6]);
    Touch(box, true);
    d->ringChecked(box, true);
    EXPECT_EQ(d->ring.seats[6], ids[6]);
    EXPECT_FALSE(d->personList->showAllRingMarks) << "seven filled seats show no unticked ring box";
    CCheckBox* chief = BoxOf(d->ring.seats[0]);
    Touch(chief, false);
    d->chiefChecked(chief, false);
    EXPECT_TRUE(d->personList->showAllChiefMarks) << "without a chief every chief box shows, unticked";
    // The chief's seat is also a ring seat, so unticking the chief makes room in the ring again
    // and both kinds of unticked box come back.
    EXPECT_TRUE(d->personList->showAllRingMarks);
}

// The chosen clan type's segment shows its texture with "_", the two others their plain one;
// tapping the chosen one again changes nothing.
TEST_F(ReorganizeDialog, TheSegmentsShowTheChosenClanType) {
    // The desktop's screens look their textures up in the top group.
    namespace fs = std::filesystem;
    const fs::path data = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
    // Both group files are copied over whatever the test's own rom folder holds, and this must
    // happen before the group is loaded and the dialog opened.
    for (const char* file : {"WyMR_res.group.bin", "WyMRPictures.group.bin"})
        fs::copy_file(data / file, base_ / "rom" / file, fs::copy_options::overwrite_existing);
    ASSERT_NE(ZuResManager()->LoadGroup("WyMR_res.group", false), nullptr) << ZuResLastLoadError();
    ASSERT_STREQ(resGroupName(), "WyMR_res");
    auto* d = Open();
    const char* plain[3] = {"Segleft", "Segmiddle", "Segright"};
    const char* chosen[3] = {"Segleft_", "Segmiddle_", "Segright_"};
    // Finds the texture a segment shows while it is not pressed. It gives null when the segment,
    // its style or the property is missing, which then fails the comparison instead of crashing.
    auto up = [&](int i) -> CZuManaged* {
        CZuPropertySet* set = d->segments[i] ? d->segments[i]->GetInlineStyle("buttonUp") : nullptr;
        CZuPropertyPtr<CZuTexture> texture{};
        return set && set->GetProperty("texture", &texture, true, false) ? texture.object : nullptr;
    };
    auto expectChoice = [&](int choice, const char* when) {
        EXPECT_EQ(d->clanType, choice) << when;
        for (int i = 0; i < 3; ++i) {
            CZuTexture* want = screenGroupTexture(i == choice ? chosen[i] : plain[i]);
            // A missing texture has to stop here; otherwise null on both sides would compare equal
            // and pass. The assertion leaves only this lambda.
            ASSERT_NE(want, nullptr) << (i == choice ? chosen[i] : plain[i]);
            EXPECT_EQ(up(i), static_cast<CZuManaged*>(want)) << when << ": segment " << i;
        }
    };
    expectChoice(clan->clanType, "at opening");
    // The second 2 taps the segment that is already chosen: type and textures must stay as they
    // are.
    for (int choice : {0, 2, 2, 1}) {
        d->segmentTapped(d->segments[choice]);
        expectChoice(choice, "after a tap");
    }
}

// The person list's filter: one segment per sort key, the seven skills and then the names.
TEST_F(ReorganizeDialog, TheFilterOffersTheSevenSkillsAndTheNames) {
    auto* d = Open();
    ASSERT_NE(d->filter, nullptr);
    ASSERT_NE(d->filter->segments, nullptr);
    std::vector<std::string> labels;
    // Read in the order of the segments, so the comparison below checks the order of the sort keys
    // as well as their names.
    for (ListFilterSegment* s : d->filter->segments->segments) labels.push_back(Caption(s));
    EXPECT_EQ(labels, (std::vector<std::string>{"Animals", "Bargaining", "Combat", "Custom", "Leadership", "Magic",
                                                "Plants", "A - Z"}));
}

// A ring face tapped: the list's descriptions hide and the list goes to that seat's person;
// an empty seat moves nothing.
TEST_F(ReorganizeDialog, ATappedRingFaceShowsItsPersonInTheList) {
    auto* d = Open();
    int hidden = 0;
    struct Counter {
        int* n;
        void count() { ++*n; }
    } counter{&hidden};
    // The observer writes to counters that live on this test's stack, so it must be taken off the
    // notification centre before the test returns.
    auto* observer = new MethodPtrHolder<Counter>(&counter, &Counter::count);
    CNotificationCenter::instance().addObserver(notifPickListHideDescription, observer);
    for (int seat : {2, 4}) {
        const int hiddenBefore = hidden;
        d->tappedRing(d->slotButtons[seat]);
        EXPECT_EQ(d->personList->selectedPerson, d->ring.seats[seat]) << seat;
        // At least one notice is asked for, since moving the list to a person may hide the
        // descriptions again. For the empty seat below, where the list does not move, it is
        // exactly one.
        EXPECT_GE(hidden, hiddenBefore + 1) << seat;
    }
    const int16_t before = d->personList->selectedPerson;
    const int hiddenBefore = hidden;
    ASSERT_EQ(d->ring.seats[6], -1);
    d->tappedRing(d->slotButtons[6]);
    EXPECT_EQ(d->personList->selectedPerson, before) << "an empty seat";
    EXPECT_EQ(hidden, hiddenBefore + 1) << "the descriptions hide all the same";
    CNotificationCenter::instance().removeObserver(observer);
}

// The description of a row of the list (counted from 1 in the order the cards show): a
// person at home is described with the flags 128, anyone else gets no text.
TEST_F(ReorganizeDialog, ARowsDescriptionIsThatOfAPersonAtHome) {
    auto* d = Open();
    // Rows follow the sorted list and not the stored one. Row 1 is sorted[0], row 2 is sorted[1].
    const std::vector<int16_t> sorted = d->personList->sortedPersons();
    ASSERT_GE(sorted.size(), 2u);
    CPerson* first = clan->Person(sorted[0]);
    CPerson* second = clan->Person(sorted[1]);
    // The status is set by hand, so that the result does not depend on where the starting persons
    // happen to be.
    first->status = kPersonHome;
    std::string described, listed;
    first->Describe(128, described);
    first->Describe(127, listed);
    // If both flag values gave the same text, the check below would pass whichever of them the
    // dialog used.
    ASSERT_NE(described, listed) << "the two flag values must tell apart";
    EXPECT_EQ(d->descriptionForItem(nullptr, 1), described);
    second->status = 3;
    EXPECT_EQ(d->descriptionForItem(nullptr, 2), "");
    // Row 0 and the row after the last are the nearest ones outside the list, and both must give
    // an empty text instead of reading past its ends.
    EXPECT_EQ(d->descriptionForItem(nullptr, 0), "");
    EXPECT_EQ(d->descriptionForItem(nullptr, int(sorted.size()) + 1), "");
}

TEST_F(ReorganizeDialog, ConfirmWritesRingAndTypeAndGoesOnOnce) {
    // Starts at a value other than 0, so that the 0 found at the end must have been written by the
    // confirm.
    ScriptVarSetInt(wymr::kVarRingSeat1Changed, 5);
    auto* d = Open();
    const int16_t chief = d->ring.seats[0], next = d->ring.seats[1];
    d->segmentTapped(d->segments[0]);
    EXPECT_EQ(d->clanType, 0);
    d->segmentTapped(nullptr);
    EXPECT_EQ(d->clanType, 0) << "another element is no segment";
    // Changes only the working ring; the clan's own ring is compared after the confirm. The second
    // member takes the chief's seat from the old chief and leaves seat 1 empty.
    d->ring.makeChief(next);
    EXPECT_TRUE(Fire("ReorganizeController", "reorganize"));
    // The first tap releases the handler, so a quick second tap can't write the ring again or
    // queue another continue step.
    EXPECT_FALSE(Fire("ReorganizeController", "reorganize")) << "a second tap finds no handler";
    EXPECT_EQ(Continues(), 1);
    EXPECT_EQ(clan->ring[0], next);
    EXPECT_EQ(clan->ring[1], -1);
    EXPECT_EQ(clan->clanType, 0);
    EXPECT_EQ(ScriptVarGetInt(wymr::kVarRingSeat1Changed), 0) << "a new chief";
    // The old chief is nowhere in the new ring, so his own record must say so too: the ring and
    // each person's seat have to agree.
    if (const CPerson* p = clan->Person(chief)) {
        EXPECT_EQ(p->ringSeat, -1);
    }
}

}  // namespace
}  // namespace zu::test
