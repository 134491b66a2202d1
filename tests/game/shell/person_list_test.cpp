// The person strip over a five-person player clan: cards sorted by the filter's segment (the
// mark source's segment 4), picks and the listener, the chief and ring marks with the torc,
// descriptions beside the picked card and where they open, and scrolls hiding them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/person_image.h"
#include "game/shell/widgets/person_list.h"
#include "tests/game/shell/advisor_fixture.h"
#include "tests/game/shell/strip_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// The box x is the card's centre in design units, (tx + 192 / 2) / scale, less parentX when large
// is set. From 240 up the placement is 1 and x stays the centre; below it the placement is 0 and x
// moves right by 29 at scale 1. At scale 2, tx 384 gives (384 + 96) / 2 = 240, while 382 gives 239
// and a shift of 14, half of 29 without its fraction.
TEST(PersonBoxes, CardsFromX240OpenToTheLeft) {
    const struct {
        float tx, ty;
        int32_t parentX;
        float scale;
        // Decides whether parentX is taken off: 200 + 96 = 296 becomes 240 with it set and stays
        // 296 without.
        bool large;
        PersonBoxPlace want;
    } cases[] = {
        {144, 50, 0, 1, true, {240 + 0, 50, 1}},         // centre exactly 240
        {143, 50, 0, 1, true, {239 + 29, 50, 0}},        // one short: to the right, shifted
        {200, 50, 56, 1, true, {240, 50, 1}},            // large: the parent's x comes off
        {200, 50, 56, 1, false, {296, 50, 1}},           // small: it does not
        {384, 100, 0, 2, true, {240, 50, 1}},            // design units
        {382, 100, 0, 2, true, {239 + 14, 50, 0}},
        {0, 0, 0, 1, true, {96 + 29, 0, 0}},
    };
    for (const auto& c : cases) {
        // The card width is fixed at 192, so half of it, 96, is what each case adds to tx to find
        // the centre.
        const PersonBoxPlace p = personDescriptionPlace(c.tx, c.ty, 192, c.parentX, c.scale, c.large);
        EXPECT_EQ(p.x, c.want.x) << c.tx << " " << c.scale;
        EXPECT_EQ(p.y, c.want.y) << c.tx << " " << c.scale;
        EXPECT_EQ(p.placement, c.want.placement) << c.tx << " " << c.scale;
    }
}

// The reorganisation screen's choice.
struct Marks : CPersonMarkSource {
    bool isChief(int16_t p) const override { return p == chief; }
    bool isInRing(int16_t p) const override { return ring.count(p) != 0; }
    // The test people are numbered from 1, so the default of 0 makes nobody chief until a test
    // sets it.
    int16_t chief = 0;
    std::set<int16_t> ring;
};

// One object plays both of the list's partners: it gives the description texts and hears the
// picks. Each call is recorded, so a test can check the order and number of calls as well as their
// results.
struct PickingScreen : DescriptionGiver, CPersonListInterface {
    // The number n counts cards from one, so card 0 asks for 1. Card 2 asks for 3 and gets an
    // empty text, which is how the tests reach the case of a pick without a box.
    std::string descriptionForItem(const void* list, int n) override {
        asked.push_back(n);
        return n == 3 ? "" : "about " + std::to_string(n);
    }
    DescriptionRect descriptionSize(const void*) override { return {0, 0, 300, 200}; }
    // The index here is the card's place in the sorted strip, counted from zero, and not the
    // person's number.
    void personPicked(CPersonListController* list, int index) override { picks.push_back(index); }
    std::vector<int> asked, picks;
};

// Harald, Ingrid, Orm, Sigrid and Ulf (away); skills told apart in every key.
class PersonStrips : public AdvisorRingOver<StripView> {
protected:
    // A person's number is their place in clan_->persons plus one, so Ulf, the fifth, is 5 and is
    // found at kAway - 1.
    static constexpr int16_t kAway = 5;
    void SetUp() override {
        AdvisorRingOver<StripView>::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before clan_ and view_ are used.
        if (IsSkipped() || HasFatalFailure()) return;
        while (CRenderToTexture::instance().hasPending()) CRenderToTexture::instance().Render();
        const struct {
            const char* name;
            // The columns stand in the order of the filter's first seven segments, so segment n
            // sorts by skills[n]. No column holds the same value twice, so each order the tests
            // expect is the only right one.
            double skills[7];  // Animals .. Plants
        } people[] = {{"Harald", {2, 4, 3, 1, 2, 1, 1}},
                      {"Ingrid", {1, 5, 4, 2, 6, 2, 2}},
                      {"Orm", {3, 3, 5, 3, 1, 5, 3}},
                      {"Sigrid", {4, 1, 2, 4, 3, 3, 4}},
                      {"Ulf", {5, 2, 1, 5, 4, 4, 5}}};
        clan_->persons.clear();
        // The order of this table fixes the numbers 1 to 5 that the tests use, and it is
        // alphabetical, so sorting by name gives 1 2 3 4 5. Moving a row changes the expected
        // orders.
        for (const auto& p : people)
            clan_->persons.emplace_back(int16_t(1), p.name, 'm', int16_t(30), "noble2", int16_t(7), 0u, 0u, p.skills);
        // Being absent is what keeps marks off Ulf even when he is the chosen chief or in the
        // ring.
        clan_->persons[kAway - 1].absentSeasons = 2;
        torc_ = Picture("WyMr/textures/Common/ChiefTorc.png", 20, 18);
        {
            CZuUIElementBucketScope bucket;
            screen_ = new CZuUIElement();
            view_strip_ = new CPersonListView();
            filter_ = new ListFilter();
        }
        view_->GetRoot()->AddChild(screen_);
        screen_->SetSize({640, 480}, false);
        screen_->AddChild(filter_);
        screen_->AddChild(view_strip_);
        view_strip_->SetPos({0, 60}, false);
        view_strip_->SetSize({480, 300}, false);
        // The position of a name in this list is the segment index the tests select: 1 is
        // Bargaining, 4 Leadership and 7 Name. The last has no skill column and sorts by the
        // person's name.
        filter_->setSegments(new ListFilterSegments(
            {"Animals", "Bargaining", "Combat", "Custom", "Leadership", "Magic", "Plants", "Name"}, 300, 30));
    }
    void TearDown() override {
        // The list goes before the base takes the view down, because its destructor still has to
        // clear the filter's listener. Deleting null is harmless for a test that made no list or
        // has deleted its own.
        delete list_;
        list_ = nullptr;
        while (CRenderToTexture::instance().hasPending()) CRenderToTexture::instance().Render();
        AdvisorRingOver<StripView>::TearDown();
    }
    // Makes the list with this fixture's screen as giver and listener. The mark source is set
    // before any setPersons, which reads it to choose the segment. list_ is simply overwritten, so
    // a test that wants a second list deletes the first one before calling again.
    CPersonListController& List(bool marks = false) {
        list_ = new CPersonListController(view_strip_, filter_);
        list_->descriptionGiver = &screen;
        list_->pickListener = &screen;
        if (marks) list_->setMarkSource(&marks_);
        return *list_;
    }
    // Reads the numbers from the portraits on the cards and not from sortedPersons, so it shows
    // what the cards really hold. A card without a portrait gives 0, which matches no person.
    std::vector<int16_t> Shown() const {
        std::vector<int16_t> ids;
        for (CPersonModel* c : list_->cards) ids.push_back(c->portrait ? c->portrait->person : int16_t(0));
        return ids;
    }
    // A strip with a mark source whose first card was tapped; the screen's children before.
    uint32_t ShowFirst() {
        List(true).setPersons({1, 2, 3, 4, 5}, 1);
        // Counted after the cards are made and before the tap, so a later equal count means that
        // the description box has left the screen.
        const uint32_t children = screen_->GetNumChildren();
        Tap(list_->cards[0]);
        return children;
    }
    // Sends both halves of a tap at the same point, a press and then a release of button 0,
    // straight to the card without hit testing.
    static void Tap(CPersonModel* card) {
        CZuUIEventClick press(0, true, {5, 5}), release(0, false, {5, 5});
        card->HandleClick(&press);
        card->HandleClick(&release);
    }
    // Gives the texture of the card's inline buttonUp style, or null when the style or its texture
    // is not set. The tests compare it with White64x64 to tell a picked card from the others.
    static CZuManaged* StateTexture(CZuUIElement* e) {
        CZuPropertySet* set = e->GetInlineStyle("buttonUp");
        CZuPropertyPtr<CZuTexture> t{};
        return set && set->GetProperty("texture", &t, true, false) ? t.object : nullptr;
    }
    CZuUIElement* screen_ = nullptr;
    CPersonListView* view_strip_ = nullptr;
    ListFilter* filter_ = nullptr;
    CPersonListController* list_ = nullptr;
    CZuTexture* torc_ = nullptr;
    PickingScreen screen;
    Marks marks_;
};

TEST_F(PersonStrips, CardsFollowTheFiltersSegment) {
    CPersonListController& list = List();
    // The second argument counts segments from one, so 2 selects segment 1. The people are passed
    // out of order to show that the result comes from the sort: Bargaining runs 5, 4, 3, 2, 1 for
    // persons 2, 1, 3, 5, 4.
    list.setPersons({3, 1, 5, 2, 4}, 2);
    EXPECT_EQ(filter_->selectedSegment, 1);
    EXPECT_EQ(Shown(), (std::vector<int16_t>{2, 1, 3, 5, 4})) << "Bargaining";
    // Skills sort from high to low. For segment 4 the Leadership values are Ingrid 6, Ulf 4,
    // Sigrid 3, Harald 2 and Orm 1, which gives 2 5 4 1 3.
    const struct {
        int segment;
        std::vector<int16_t> order;
    } cases[] = {{0, {5, 4, 3, 1, 2}}, {4, {2, 5, 4, 1, 3}}, {5, {3, 5, 4, 2, 1}}, {7, {1, 2, 3, 4, 5}}};
    for (const auto& c : cases) {
        filter_->selectSegment(c.segment);
        EXPECT_EQ(Shown(), c.order) << "segment " << c.segment;
        EXPECT_EQ(list.sortedPersons(), c.order) << "segment " << c.segment;
    }
    for (size_t i = 0; i < list.cards.size(); ++i) {
        std::string text;
        clan_->Person(list.sortedPersons()[i])->Describe(6, text);
        // Without this check, an empty description would match an empty label below and prove
        // nothing.
        EXPECT_FALSE(text.empty());
        ASSERT_NE(list.cards[i]->descriptionLabel, nullptr);
        EXPECT_STREQ(CZuUILabel::GetCaption(list.cards[i]->descriptionLabel), text.c_str()) << i;
        EXPECT_EQ(list.cards[i]->GetSizeMax().x, CPersonModel::width());
        EXPECT_EQ(list.cards[i]->chiefBox, nullptr) << "boxes only with a mark source";
    }
}

TEST_F(PersonStrips, AFilterAlreadyOnTheSegmentStillSortsAndDescribes) {
    CPersonListController& list = List();
    ASSERT_EQ(filter_->selectedSegment, 0);
    // Asking for segment 0 changes nothing in the filter, which is there already. The cards must
    // still be sorted and labelled, so the fill may not depend on the selection changing.
    list.setPersons({1, 2, 3, 4, 5}, 1);
    EXPECT_EQ(Shown(), (std::vector<int16_t>{5, 4, 3, 1, 2}));
    EXPECT_STRNE(CZuUILabel::GetCaption(list.cards[0]->descriptionLabel), "");
    Tap(list.cards[0]);
    EXPECT_EQ(list.selectedPerson, 5) << "the person on the card";
}

TEST_F(PersonStrips, AMarkSourceSortsBySegmentFourAndGivesBoxes) {
    CPersonListController& list = List(true);
    // The 1 would mean segment 0 for a plain list, but the mark source overrules it with
    // kMarkSortSegment. Leadership is 3 for Sigrid, 2 for Harald and 1 for Orm, hence 4 1 3.
    list.setPersons({1, 3, 4}, 1);
    EXPECT_EQ(filter_->selectedSegment, CPersonListController::kMarkSortSegment);
    EXPECT_EQ(Shown(), (std::vector<int16_t>{4, 1, 3})) << "Leadership";
    for (int i = 0; i < 3; ++i) {
        CPersonModel* card = list.cards[size_t(i)];
        ASSERT_NE(card->chiefBox, nullptr);
        ASSERT_NE(card->ringBox, nullptr);
        // The spelling of this name is part of the check, since the hash only matches the same
        // letters. The number after it is the card's position, while the person's number is kept
        // in the tag.
        EXPECT_EQ(card->chiefBox->NameHash(), ZuStringHash(("Cheif_" + std::to_string(i)).c_str()));
        EXPECT_EQ(card->ringBox->NameHash(), ZuStringHash(("Ring_" + std::to_string(i)).c_str()));
        EXPECT_EQ(card->chiefBox->GetPos(), (CZuVec2{0, 30}));
        EXPECT_EQ(card->ringBox->GetPos(), (CZuVec2{0, 0}));
        EXPECT_EQ(card->chiefBox->GetTransform().m00, 0x2000);
        EXPECT_EQ(card->chiefBox->tag(), Shown()[size_t(i)]) << "the person after the marks";
    }
}

// Runs each case through the same list, so a case must also undo the marks of the one before. The
// first gives Harald a ring box, for example, and the second expects it hidden again.
TEST_F(PersonStrips, TheMarksTable) {
    struct Want {
        bool chiefBox, chiefChecked;
        const char* torc;  // "torc", "grey" or null: none shown
        bool ringBox, ringChecked;
    };
    // The allChief and allRing flags show a box on everyone present, checked only for the chosen
    // ones. Without them just the chosen people get a box. An away person gets neither a box nor a
    // torc in either mode.
    const struct {
        const char* what;
        int16_t chief;
        std::set<int16_t> ring;
        bool allChief, allRing;
        // Only the people named here are checked; the others on the strip are passed over for that
        // case.
        std::map<int16_t, Want> want;
    } cases[] = {
        {"the chosen ones only", 2, {1, 5}, false, false,
         {{1, {false, false, nullptr, true, true}},
          {2, {true, true, "torc", false, false}},
          {3, {false, false, nullptr, false, false}},
          {5, {false, false, nullptr, false, false}}}},
        {"an away chief shows nothing", kAway, {}, false, false,
         {{5, {false, false, nullptr, false, false}}, {1, {false, false, nullptr, false, false}}}},
        {"show all", 2, {1}, true, true,
         {{1, {true, false, "grey", true, true}},
          {2, {true, true, "torc", true, false}},
          {4, {true, false, "grey", true, false}},
          {5, {false, false, nullptr, false, false}}}},
        {"show all with an away chief", kAway, {kAway}, true, false,
         {{5, {false, false, nullptr, false, false}}, {3, {true, false, "grey", false, false}}}},
    };
    CPersonListController& list = List(true);
    list.setPersons({1, 2, 3, 4, 5}, 1);
    CZuTexture* grey = static_cast<CZuTexture*>(group_->GetResNamed("ChiefTorcGrey", "CZuTexture", 0));
    ASSERT_NE(grey, nullptr);
    for (const auto& c : cases) {
        marks_.chief = c.chief;
        marks_.ring = c.ring;
        list.updateRingMarks(c.allRing);
        list.updateChiefMarks(c.allChief);
        // Taken once per case, because the marks do not move the cards. Position i in it is the
        // person on card i, which links the table's numbers to the cards.
        const std::vector<int16_t> order = list.sortedPersons();
        for (size_t i = 0; i < order.size(); ++i) {
            auto it = c.want.find(order[i]);
            if (it == c.want.end()) continue;
            const Want& w = it->second;
            CPersonModel* card = list.cards[i];
            const std::string at = std::string(c.what) + ", person " + std::to_string(order[i]);
            EXPECT_EQ(card->chiefBox->IsVisible(), w.chiefBox) << at;
            // The checked state is compared only while the box is visible, so the false beside a
            // hidden box in the table makes no claim.
            if (w.chiefBox) {
                EXPECT_EQ(card->chiefBox->GetChecked(), w.chiefChecked) << at;
            }
            EXPECT_EQ(card->ringBox->IsVisible(), w.ringBox) << at;
            if (w.ringBox) {
                EXPECT_EQ(card->ringBox->GetChecked(), w.ringChecked) << at;
            }
            // The mark element may be null for a card that never had a torc, and that counts as
            // none shown.
            CZuUIImage* mark = card->portrait->markElement;
            const bool torcShown = mark && mark->IsVisible();
            EXPECT_EQ(torcShown, w.torc != nullptr) << at;
            // When a torc is wanted but there is no mark element, the check above has already
            // failed; this only keeps the null from being used.
            if (w.torc && mark) {
                EXPECT_EQ(mark->GetTexture(), std::string(w.torc) == "torc" ? torc_ : grey) << at;
            }
        }
    }
    // The marks survive a re-sort: refresh applies them again.
    filter_->selectSegment(7);
    CPersonModel* card = list.cards[2];  // by name: Orm
    // The last case left the chief boxes on for everyone with the chief away, so Orm should have a
    // visible box and the grey torc.
    EXPECT_TRUE(card->chiefBox->IsVisible());
    EXPECT_EQ(card->portrait->markElement->GetTexture(), grey);
}

TEST_F(PersonStrips, APickSelectsTheCardAndTellsTheScreen) {
    CPersonListController& list = List();
    list.setPersons({1, 2, 3, 4, 5}, 1);  // 5 4 3 1 2
    Tap(list.cards[3]);
    EXPECT_EQ(list.selectedPerson, 1);
    EXPECT_EQ(screen.picks, std::vector<int>{3});
    CZuManaged* white = group_->GetResNamed("White64x64", "CZuTexture", 0);
    // The white texture must be on card 3 and on no other card, so one loop checks both the new
    // pick and the rest.
    for (size_t i = 0; i < list.cards.size(); ++i) EXPECT_EQ(StateTexture(list.cards[i]) == white, i == 3) << i;
    EXPECT_EQ(list.descriptionBox, nullptr) << "descriptions come with a mark source";
    // Takes a person's number, while the listener hears the card's index: Sigrid is person 4 and
    // lies on card 1, so picks gains a 1.
    list.selectPerson(4);
    EXPECT_EQ(list.selectedPerson, 4);
    EXPECT_EQ(screen.picks, (std::vector<int>{3, 1}));
    list.selectPerson(9);
    EXPECT_EQ(list.selectedPerson, 4) << "not in the list";
    // A re-sort keeps the pick on its person.
    filter_->selectSegment(7);
    EXPECT_EQ(StateTexture(list.cards[3]), white) << "Sigrid by name";
    // Sorting by name moves Sigrid from card 1 to card 3, and the listener is told her new index.
    // A screen that keeps the index would otherwise point at another person.
    EXPECT_EQ(screen.picks.back(), 3);
}

// The cards lie in Leadership order, and one box at most is open: a tap on the shown card closes
// it, and a tap on another replaces it.
TEST_F(PersonStrips, DescriptionsToggleAndMoveWithAMarkSource) {
    const uint32_t children = ShowFirst();
    CPersonListController& list = *list_;
    ASSERT_NE(list.descriptionBox, nullptr);
    EXPECT_EQ(list.descriptionBox->GetParent(), screen_);
    EXPECT_EQ(list.descriptionBox->text, "about 1");
    EXPECT_EQ(list.descriptionBox->style, DescriptionBox::kLightStyle);
    EXPECT_EQ(list.descriptionBox->side, 0) << "a card near the left opens to the right";
    Tap(list.cards[0]);
    EXPECT_EQ(list.descriptionBox, nullptr) << "the second tap hides it";
    EXPECT_EQ(list.shownDescription, -1);
    Tap(list.cards[1]);
    ASSERT_NE(list.descriptionBox, nullptr);
    EXPECT_EQ(list.descriptionBox->side, 1) << "its centre lies right of 240";
    EXPECT_EQ(list.shownDescription, 1);
    Tap(list.cards[2]);
    EXPECT_EQ(list.descriptionBox, nullptr) << "no text, no box";
    // There were four taps but only three questions, because the tap that closes the box does not
    // ask for a text.
    EXPECT_EQ(screen.asked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(screen_->GetNumChildren(), children);
}

TEST_F(PersonStrips, WithoutAGiverOrAListenerAPickOnlySelects) {
    CPersonListController& list = List(true);
    // Both are cleared before setPersons, so neither is there at any point while the list has
    // cards.
    list.descriptionGiver = nullptr;
    list.pickListener = nullptr;
    list.setPersons({1, 2, 3}, 1);
    Tap(list.cards[1]);
    EXPECT_EQ(list.descriptionBox, nullptr);
    // The index is recorded even though no giver supplied a text, so it tells which card was
    // picked last and not whether a box is open.
    EXPECT_EQ(list.shownDescription, 1);
    EXPECT_EQ(list.selectedPerson, list.sortedPersons()[1]);
    EXPECT_TRUE(screen.picks.empty());
}

TEST_F(PersonStrips, AScrollOfTheStripHidesTheDescription) {
    const uint32_t children = ShowFirst();
    CPersonListController& list = *list_;
    ASSERT_NE(list.descriptionBox, nullptr);
    // Called directly, so hiding is tested on its own without a real change of position.
    view_strip_->OnScrollPositionChanged();
    EXPECT_EQ(list.descriptionBox, nullptr);
    EXPECT_EQ(list.shownDescription, -1);
    EXPECT_EQ(screen_->GetNumChildren(), children);
}

TEST_F(PersonStrips, TheWheelGlidesTheStrip) {
    CPersonListController& list = List();
    list.setPersons({1, 2, 3, 4, 5}, 1);
    view_->Layout();
    // Starting away from zero leaves room for the strip to glide both ways.
    view_strip_->SetScrollPosition({40, 0});
    CZuUIEventClick notch(3, true, {5, 5});
    // Button 3 stands for a wheel notch. The press returns false although the strip acts on it, so
    // the result cannot be used to tell whether it scrolled.
    EXPECT_FALSE(view_strip_->HandleClick(&notch));
    // The notch only starts the glide and the updates carry it out; 200 of them are enough for it
    // to settle. One notch moves 18, from 40 to 58, and button 4 takes the same 18 back.
    for (int i = 0; i < 200; ++i) view_strip_->OnUpdate(16);
    EXPECT_EQ(view_strip_->GetScrollPosition().x, 58);
    CZuUIEventClick back(4, true, {5, 5});
    view_strip_->HandleClick(&back);
    for (int i = 0; i < 200; ++i) view_strip_->OnUpdate(16);
    EXPECT_EQ(view_strip_->GetScrollPosition().x, 40);
}

TEST_F(PersonStrips, AListGoneLeavesTheFilterWithoutItsCallback) {
    List().setPersons({1, 2, 3}, 1);
    delete list_;
    list_ = nullptr;
    // The filter outlives the list here, so the destructor has to take the list's callback out of
    // it.
    EXPECT_EQ(filter_->listener, nullptr);
    filter_->selectSegment(2);  // would run the dead list's refresh
    List().setPersons({1, 2, 3}, 1);
    filter_->selectSegment(7);  // a new list over the same filter still follows it
    EXPECT_EQ(Shown(), (std::vector<int16_t>{1, 2, 3}));
}

TEST_F(PersonStrips, RefillsDoNotPileUp) {
    CPersonListController& list = List(true);
    list.setPersons({1, 2, 3}, 1);
    const uint32_t children = list.cards[0]->GetNumChildren();
    // Each change of segment fills the same cards again. Leftovers would show as extra children on
    // a card, extra items in its two layouts or extra cards in the strip.
    for (int segment : {0, 1, 2, 7, 4}) filter_->selectSegment(segment);
    EXPECT_EQ(list.cards[0]->GetNumChildren(), children);
    EXPECT_EQ(list.cards[0]->verticalLayout->GetNumItems(), 2u);
    EXPECT_EQ(list.cards[0]->horizontalLayout->GetNumItems(), 2u);
    EXPECT_EQ(view_strip_->GetNumChildren(), 3u);
}

}  // namespace
}  // namespace zu::test
