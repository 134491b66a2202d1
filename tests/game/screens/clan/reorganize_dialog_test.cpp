// The Reorganize dialog: the working ring's box rules, the ring it starts from, boxes that act
// only on the player's touch, the list's unticked boxes for free seats, and the confirm that
// writes ring and type and goes on once.
#include <gtest/gtest.h>

#include "game/scene/vars/script_vars.h"
#include "game/screens/clan/reorganize_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/person_image.h"
#include "game/shell/widgets/tag_addition.h"
#include "tests/game/screens/dialog_fixture.h"

namespace zu::test {
namespace {

TEST(WorkingRingRules, BoxesFillAndEmptySeats) {
    WorkingRing r;
    for (int16_t k = 0; k < 7; ++k) r.seats[k] = int16_t(10 + k);
    EXPECT_FALSE(r.hasFreeSeat()) << "seven filled seats show no unticked ring box";
    r.remove(10);
    EXPECT_EQ(r.seats[0], -1) << "unticking the chief's ring box empties the chief's seat";
    r.remove(13);
    r.addToRing(99);
    EXPECT_EQ(r.seats[0], 99) << "an empty chief's seat is filled first";
    EXPECT_EQ(r.seats[3], -1);
    r.remove(99);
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
        if (IsSkipped() || HasFatalFailure()) return;
        clan->CreateStartingPersons(0);
        // A full ring of living persons but for the last seat.
        CScriptValue living;
        clan->PersonSet(living, -7);
        const std::vector<int16_t> ids = living.PersonIdsByName();
        ASSERT_GE(ids.size(), 7u);
        int16_t seats[kRingSeats];
        for (int k = 0; k < kRingSeats; ++k) seats[k] = k < 6 ? ids[size_t(k)] : -1;
        clan->SetRing(seats);
    }
    void TearDown() override {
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
        writeTagProperty(b, person);
        boxes_.emplace_back(b);
        return b;
    }
    std::vector<std::unique_ptr<CCheckBox>> boxes_;
};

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
    box->SetChecked(false);
    d->ringChecked(box, false);
    EXPECT_EQ(d->ring.seats[0], chief) << "a change made by code is ignored";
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
    EXPECT_TRUE(d->personList->showAllRingMarks) << "the seventh seat is free";
    EXPECT_FALSE(d->personList->showAllChiefMarks);
    CScriptValue living;
    clan->PersonSet(living, -7);
    const std::vector<int16_t> ids = living.PersonIdsByName();
    ASSERT_GE(ids.size(), 7u);
    CCheckBox* box = BoxOf(ids[6]);
    Touch(box, true);
    d->ringChecked(box, true);
    EXPECT_EQ(d->ring.seats[6], ids[6]);
    EXPECT_FALSE(d->personList->showAllRingMarks) << "seven filled seats show no unticked ring box";
    CCheckBox* chief = BoxOf(d->ring.seats[0]);
    Touch(chief, false);
    d->chiefChecked(chief, false);
    EXPECT_TRUE(d->personList->showAllChiefMarks) << "without a chief every chief box shows, unticked";
    EXPECT_TRUE(d->personList->showAllRingMarks);
}

TEST_F(ReorganizeDialog, ConfirmWritesRingAndTypeAndGoesOnOnce) {
    ScriptVarSetInt(626, 5);
    auto* d = Open();
    const int16_t chief = d->ring.seats[0], next = d->ring.seats[1];
    d->segmentTapped(d->segments[0]);
    EXPECT_EQ(d->clanType, 0);
    d->segmentTapped(nullptr);
    EXPECT_EQ(d->clanType, 0) << "another element is no segment";
    d->ring.makeChief(next);
    EXPECT_TRUE(Fire("ReorganizeController", "reorganize"));
    EXPECT_FALSE(Fire("ReorganizeController", "reorganize")) << "a second tap finds no handler";
    EXPECT_EQ(Continues(), 1);
    EXPECT_EQ(clan->ring[0], next);
    EXPECT_EQ(clan->ring[1], -1);
    EXPECT_EQ(clan->clanType, 0);
    EXPECT_EQ(ScriptVarGetInt(626), 0) << "a new chief";
    if (const CPerson* p = clan->Person(chief)) {
        EXPECT_EQ(p->ringSeat, -1);
    }
}

}  // namespace
}  // namespace zu::test
