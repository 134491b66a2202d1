// Pick lists in a view: the row splitting, taps on rows (selection, keep selection, grey rows),
// the description box moving and hiding, the scroll retry and the wheel, and the box hidden
// by a scroll going once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/layout/box_layout.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/widgets/pick_list.h"
#include "tests/engine/ui/widget/widget_fixture.h"
#include "tests/game/shell/post_log.h"

using namespace wymr;

namespace zu::test {
namespace {

// Each terminator character ends a row by itself, so CR followed by LF makes an empty row between
// the two names. A terminator at the start or end also leaves an empty row there, but an empty
// text gives no rows at all.
TEST(PickListRows, SplitAtTheFirstCrOrLf) {
    struct Case {
        const char* text;
        // A set of single characters, not a sequence. With only CR in it, an LF stays inside the
        // row's text.
        const char* terminators;
        std::vector<std::string> rows;
    } cases[] = {
        {"", "\r\n", {}},
        {"Orlanth", "\r\n", {"Orlanth"}},
        {"Orlanth\rErnalda", "\r\n", {"Orlanth", "Ernalda"}},
        {"Orlanth\r\nErnalda", "\r\n", {"Orlanth", "", "Ernalda"}},
        {"Orlanth\nErnalda", "\r\n", {"Orlanth", "Ernalda"}},
        {"Orlanth\r", "\r\n", {"Orlanth", ""}},
        {"\rErnalda", "\r\n", {"", "Ernalda"}},
        {"Orlanth\nErnalda\rIssaries", "\r", {"Orlanth\nErnalda", "Issaries"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitPickListRows(c.text, c.terminators), c.rows) << c.text;
}

// Box positions are divided by this scale, so a screen of size 0 by 0 must give 1 and not 0.
TEST(PickListRows, BoxesArePlacedAtScaleOneOnAScreenWithoutASize) {
    EXPECT_EQ(rowPlacementScale(ScreenMetrics(0, 0, 96)), 1.0f);
    const ScreenMetrics sized(1024, 768, 96);
    // Makes sure the second screen has a usable scale, so that the next check covers the ordinary
    // path and not the fallback.
    ASSERT_GT(sized.scale(), 0.0f);
    EXPECT_EQ(rowPlacementScale(sized), sized.scale());
}

// The screen: an element holding the boxes, giving the texts and recording the selections.
class ListScreen : public CZuUIElement, public DescriptionGiver {
public:
    // Counts rows from one, like the keys of texts, so row 0 asks for 1. The question is recorded
    // before the lookup, so one without an answer still shows in asked.
    std::string descriptionForItem(const void* list, int n) override {
        asked.push_back(n);
        auto it = texts.find(n);
        return it == texts.end() ? std::string() : it->second;
    }
    // The width of 300 also becomes the width of the rows when a list is filled with this
    // delegate.
    DescriptionRect descriptionSize(const void*) override { return {0, 0, 300, 200}; }
    void descriptionShown(const void* list, int index) override {
        shown.push_back(index);
        // The cast is only valid if the list passes a pointer to itself as PickListItems. The
        // value is copied during the call, because reading it after the tap could not show whether
        // it was set before or after the delegate was told.
        pickedAtCall.push_back(static_cast<const PickListItems*>(list)->pickedValue);
    }
    std::map<int, std::string> texts;
    // shown takes row indices from zero, with -1 when a pick is cleared, while asked takes numbers
    // from one. One tap on row 0 can therefore add 1 to asked and 0 to shown.
    std::vector<int> asked, shown;
    std::vector<int16_t> pickedAtCall;
};

class PickLists : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        while (CRenderToTexture::instance().hasPending()) CRenderToTexture::instance().Render();
        // The group must carry the name from resGroupName and be added to the manager for its
        // textures to be found by name. It holds just the one 64 by 64 texture.
        auto* group = new CZuResGroup();
        group->SetName(resGroupName());
        ZuResManager()->AddGroup(group);
        auto* clear = new CZuTexture();
        clear->image.width = clear->image.height = 64;
        clear->SetName("Clear64x64");
        group->AddRes("CZuTexture", clear);
        {
            CZuUIElementBucketScope bucket;
            screen_ = new ListScreen();
            listView_ = new PickListView();
        }
        view_->GetRoot()->AddChild(screen_);
        // The list view is the screen's only child at the start, so a child count of 1 in the
        // tests means that no description box is left.
        screen_->AddChild(listView_);
        listView_->SetSize({300, 100}, false);
    }
    void TearDown() override {
        while (CRenderToTexture::instance().hasPending()) CRenderToTexture::instance().Render();
        WidgetView::TearDown();
    }
    // A row posts its hide notifications on the press and is selected by the whole tap, so both
    // events are sent.
    static void Tap(PickListItm* row) {
        CZuUIEventClick press(0, true, {5, 5}), release(0, false, {5, 5});
        row->HandleClick(&press);
        row->HandleClick(&release);
    }
    static std::string Caption(PickListItm* row) {
        CZuUILabel* l = row->label();
        // A row without a label gives a text of its own here, so it cannot be mistaken for a label
        // whose caption is null or empty.
        if (!l) return "<none>";
        const char* caption = l->GetCaption();
        return caption ? caption : "";
    }
    static CZuColour TextColour(PickListItm* row) {
        // Starts with all parts zero, alpha too, so a colour that was never filled in does not
        // equal the opaque black the tests expect.
        CZuColour c{};
        CZuUILabel::GetTextColour(row->label(), &c);
        return c;
    }
    // An attached list whose first row has been tapped and shows its box.
    bool ShowFirst(PickListItems* list, const char* text) {
        screen_->texts = {{1, "Storm god."}};
        // Filled first and attached second, as filling an attached list would detach it again.
        list->setItems(text, screen_);
        list->attachToView(listView_);
        Tap(list->rows[0]);
        return list->rows[0]->descriptionBox != nullptr;
    }
    ListScreen* screen_ = nullptr;
    PickListView* listView_ = nullptr;
};

// Before attaching, each fill adds its rows and the numbering runs on: two rows and then one give
// indices 0, 1 and 2. Filling an attached list drops the old rows and leaves it without a view or
// container, so it must be attached again to be seen.
TEST_F(PickLists, FillsAppendWhileUnattachedAndRebuildWhenAttached) {
    PickListItems list;
    list.setItems("", screen_);
    EXPECT_TRUE(list.rows.empty());
    // An empty text adds no rows and does not count as a fill.
    EXPECT_FALSE(list.filled);
    list.setItems("Orlanth\rErnalda", screen_);
    list.setItems("Issaries", screen_);
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_TRUE(list.filled);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.rows[size_t(i)]->index, i);
        EXPECT_EQ(list.rows[size_t(i)]->owner, &list);
        // The list is not attached yet, so this 300 comes from descriptionSize and not from the
        // view, which has the same width.
        EXPECT_EQ(list.rows[size_t(i)]->GetSize().x, 300) << "the delegate's width";
    }
    EXPECT_EQ(Caption(list.rows[2]), "Issaries");
    list.attachToView(listView_);
    EXPECT_EQ(listView_->owner, &list);
    ASSERT_NE(list.container, nullptr);
    EXPECT_EQ(list.container->GetParent(), listView_);
    EXPECT_EQ(list.rows[0]->GetParent(), list.container);
    // One new row replaces the three old ones, so the count of 1 tells starting again from
    // appending, which would give 4.
    list.setItems("Eurmal", screen_);
    ASSERT_EQ(list.rows.size(), 1u) << "an attached list starts again";
    EXPECT_EQ(list.view, nullptr);
    EXPECT_EQ(list.container, nullptr);
}

TEST_F(PickLists, LoreRowsRebuildAndRaidRowsAppendWithTheirVariant) {
    PickListItems lore;
    lore.setLoreItems("Orlanth\r\nErnalda", screen_);
    // The CR and the LF each end a row, so two names give three rows, the middle one empty.
    ASSERT_EQ(lore.rows.size(), 3u);
    for (PickListItm* row : lore.rows) EXPECT_NE(dynamic_cast<LoreListItm*>(row), nullptr);
    lore.attachToView(listView_);
    lore.setLoreItems("Eurmal", screen_);
    ASSERT_EQ(lore.rows.size(), 1u) << "an attached list starts again";
    EXPECT_EQ(Caption(lore.rows[0]), "Eurmal");

    PickListItems raids;
    raids.setRaidItems("", screen_);
    EXPECT_TRUE(raids.rows.empty());
    // Unlike setItems, where an empty text leaves filled false.
    EXPECT_TRUE(raids.filled) << "a raid fill always marks the list filled";
    // The variant is taken by the rows made after this call. Two rows are filled under 1 and a
    // third after it is set to 0, which gives 1, 1, 0; the earlier rows keep theirs.
    raids.setRowVariant(1);
    raids.setRaidItems("Greydog\nclan\rBlackspear", screen_);
    raids.attachToView(listView_);
    raids.setRowVariant(0);
    raids.setRaidItems("Redhorse", screen_);
    ASSERT_EQ(raids.rows.size(), 3u) << "the old rows stay, attached or not";
    const int variants[] = {1, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        auto* row = dynamic_cast<RaidListItm*>(raids.rows[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->index, int(i));
        EXPECT_EQ(row->variant, variants[i]);
        EXPECT_EQ(row->owner, &raids);
        EXPECT_EQ(row->delegate, screen_);
    }
    EXPECT_EQ(Caption(raids.rows[0]), "Greydog\nclan") << "LF is no line end here";
    // The raid fill leaves the list attached, where setItems and setLoreItems would take it off
    // the view. That is why the third row can exist beside a container it is not in yet.
    EXPECT_EQ(raids.view, listView_);
    EXPECT_EQ(raids.rows[2]->GetParent(), nullptr) << "new rows wait for the next attach";
    raids.detachFromView();  // the list's own rows again, all of them
}

TEST_F(PickLists, TheContainerIsAsWideAsTheViewAndAtLeastAsHighAsTheRows) {
    // A view only 20 high makes both sides of the rule easy to reach: one row stays below it and a
    // dozen go above it.
    listView_->SetSize({300, 20}, false);
    PickListItems short_, long_;
    short_.setItems("Orlanth", screen_);
    short_.attachToView(listView_);
    EXPECT_EQ(short_.container->GetSizeMin(), (CZuVec2{300, 20})) << "the view's height over one row";
    // Takes the first list's container out of the view, so that the second list can use the same
    // one.
    short_.detachFromView();
    EXPECT_EQ(listView_->GetNumChildren(), 0u);
    std::string many;
    for (int i = 0; i < 12; ++i) many += "Orlanth\r";
    long_.setItems(many.c_str(), screen_);
    long_.attachToView(listView_);
    int32_t sum = 0;
    for (PickListItm* row : long_.rows) sum += row->GetSize().y;
    // Makes sure the rows really are higher than the view; otherwise the view's height would
    // decide again and the checks below would test nothing new.
    ASSERT_GT(sum, 20);
    // The height is the plain sum of the row heights. The least and the greatest size are the
    // same, so a layout cannot stretch or shrink the container.
    EXPECT_EQ(long_.container->GetSizeMin(), (CZuVec2{300, sum}));
    EXPECT_EQ(long_.container->GetSizeMax(), (CZuVec2{300, sum}));
    // The view scrolls as far as its children's frames reach: the holder's frame is the rows'
    // height already, before any layout pass.
    EXPECT_EQ(long_.container->GetSize(), (CZuVec2{300, sum}));
}

TEST_F(PickLists, TapsSelectAndKeepTheSelection) {
    PickListItems list;
    list.setItems("Orlanth\rErnalda", screen_);
    list.attachToView(listView_);
    Tap(list.rows[1]);
    EXPECT_TRUE(list.rows[1]->selected);
    EXPECT_EQ(list.selectedRow, 1);
    EXPECT_EQ(screen_->shown, std::vector<int>{1});
    // With keepSelection left at its default, a tap on the selected row changes nothing and the
    // delegate is not told a second time.
    Tap(list.rows[1]);
    EXPECT_TRUE(list.rows[1]->selected) << "kept";
    EXPECT_EQ(screen_->shown, std::vector<int>{1});
    Tap(list.rows[0]);
    EXPECT_TRUE(list.rows[0]->selected);
    EXPECT_FALSE(list.rows[1]->selected) << "one selected at a time";
    EXPECT_EQ(list.selectedRow, 0);
    list.clearSelection();
    EXPECT_FALSE(list.rows[0]->selected);
    EXPECT_EQ(list.selectedRow, -1);
    EXPECT_EQ(screen_->shown, (std::vector<int>{1, 0})) << "a clear tells nobody";
}

// The list is never attached here: selecting and clearing work on the rows alone, without a view
// or container.
TEST_F(PickLists, WithoutKeepSelectionASecondTapClearsThePick) {
    PickListItems list;
    list.keepSelection = false;
    list.setItems("Orlanth\rErnalda", screen_);
    Tap(list.rows[0]);
    // ListScreen does not write to the list, so the test sets the value itself. Otherwise a
    // pickedValue of -1 later could just be the value it had all along.
    list.pickedValue = 1;  // as the screen records it
    Tap(list.rows[0]);
    EXPECT_FALSE(list.rows[0]->selected);
    EXPECT_EQ(list.selectedRow, -1);
    EXPECT_EQ(list.pickedValue, -1);
    // The delegate hears the clearing tap as -1, unlike clearSelection, which does not call it.
    EXPECT_EQ(screen_->shown, (std::vector<int>{0, -1}));
    EXPECT_EQ(screen_->pickedAtCall.back(), -1) << "the list clears the pick before telling the delegate";
}

TEST_F(PickLists, GreyRowsAreNotSelectable) {
    PickListItems list;
    // The leading minus makes the row grey and is taken off the caption; the row after it stays
    // black and selectable.
    list.setItems("-Call on Favor\rOrlanth", screen_);
    PickListItm* grey = list.rows[0];
    EXPECT_EQ(Caption(grey), "Call on Favor");
    EXPECT_EQ(TextColour(grey), PickListItm::kGrey);
    // Fixes the constant's own value, since the line before would still pass if kGrey and the
    // label changed together.
    EXPECT_EQ(PickListItm::kGrey, (CZuColour{128, 128, 128, 255}));
    EXPECT_EQ(TextColour(list.rows[1]), (CZuColour{0, 0, 0, 255}));
    EXPECT_FALSE(grey->selectable);
    std::vector<std::string> log;
    // Both observers are set up before the tap and write to one log, so an empty log means that
    // neither hide was posted.
    PostLog advice(&log, notifAdviceHideDescription), lists(&log, notifPickListHideDescription);
    Tap(grey);
    EXPECT_FALSE(grey->selected);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(screen_->shown.empty());
}

// Sends the press without a release, so the posts are tied to the press alone. The shared log also
// fixes their order, the advice first and the pick list second.
TEST_F(PickLists, ThePressPostsBothHides) {
    PickListItems list;
    list.setItems("Orlanth", screen_);
    std::vector<std::string> log;
    PostLog advice(&log, notifAdviceHideDescription), lists(&log, notifPickListHideDescription);
    CZuUIEventClick press(0, true, {5, 5});
    EXPECT_FALSE(list.rows[0]->HandleClick(&press));
    EXPECT_EQ(log, (std::vector<std::string>{notifAdviceHideDescription, notifPickListHideDescription}));
}

TEST_F(PickLists, TheDescriptionMovesWithTheTapsAndASecondTapHidesIt) {
    PickListItems list;
    screen_->texts = {{1, "Storm god."}, {2, "Earth goddess."}};
    list.setItems("Orlanth\rErnalda\rIssaries", screen_);
    list.attachToView(listView_);
    Tap(list.rows[0]);
    ASSERT_NE(list.rows[0]->descriptionBox, nullptr);
    EXPECT_EQ(list.rows[0]->descriptionBox->GetParent(), screen_);
    EXPECT_EQ(list.rows[0]->descriptionBox->text, "Storm god.");
    EXPECT_EQ(list.rows[0]->descriptionBox->style, 71);
    {
        // A row left of the middle opens its box to the right, pointing at three quarters of
        // the row's width.
        CZuMat2D world;
        list.rows[0]->GetWorldTransform(&world);
        const float s = rowPlacementScale(ScreenMetrics::instance());
        const float o = float(ScreenMetrics::instance().horizontalOffset());
        // Checks the condition for opening to the right: the row's middle, half of its 300 width
        // from its left edge, must lie left of the limit for this layout.
        ASSERT_LT(world.translation.x + 150, isLargeLayout() ? 640 : 300);
        EXPECT_EQ(list.rows[0]->descriptionBox->side, 0);
        // The row's left edge is brought to design units by the scale, three quarters of 300 are
        // added, and the screen's horizontal offset is taken off. With the edge at 0, scale 1 and
        // offset 0 that is 225.
        EXPECT_EQ(list.rows[0]->descriptionBox->GetPos().x, int32_t(float(world.translation.x) / s + 300 * 0.75f - o));
    }
    // The press posts the pick list hide, to which every row answers, so row 0 loses its box when
    // row 1 is tapped.
    Tap(list.rows[1]);
    EXPECT_EQ(list.rows[0]->descriptionBox, nullptr);
    EXPECT_EQ(list.rows[0]->shownDescription, -1);
    ASSERT_NE(list.rows[1]->descriptionBox, nullptr);
    Tap(list.rows[1]);
    EXPECT_EQ(list.rows[1]->descriptionBox, nullptr) << "the second tap hides it";
    Tap(list.rows[2]);
    EXPECT_EQ(list.rows[2]->descriptionBox, nullptr) << "no text, no box";
    // Four taps, three questions: the one that hides row 1's box does not ask again.
    EXPECT_EQ(screen_->asked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(screen_->GetNumChildren(), 1u) << "only the list view";
}

TEST_F(PickLists, ARowsBoxGoesWithTheRow) {
    auto list = std::make_unique<PickListItems>();
    screen_->texts = {{1, "Storm god."}};
    list->setItems("Orlanth", screen_);
    Tap(list->rows[0]);
    ASSERT_NE(list->rows[0]->descriptionBox, nullptr);
    // The box is a child of the screen and not of the row, so the row has to take it away when it
    // is destroyed.
    list.reset();
    EXPECT_EQ(screen_->GetNumChildren(), 1u);
    // A row still registered after its destruction would be called by this post.
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
}

TEST_F(PickLists, TheScreenGoesWithItsListAndTheShownBox) {
    PickListItems list;
    ASSERT_TRUE(ShowFirst(&list, "Orlanth"));
    // The screen is taken out of its parent before it is deleted, so the root keeps no pointer to
    // it. The list outlives the screen and must not touch or delete the rows that went with it,
    // neither at the post below nor at the end of its scope.
    view_->GetRoot()->RemoveChild(screen_);
    delete screen_;  // the view, its rows and the row's box with it
    screen_ = nullptr;
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
}

TEST_F(PickLists, AScrollHidesTheBoxOnceAndTheNextHideFindsNone) {
    PickListItems list;
    ASSERT_TRUE(ShowFirst(&list, "Orlanth\rErnalda"));
    listView_->OnScrollPositionChanged();
    EXPECT_EQ(list.rows[0]->descriptionBox, nullptr);
    EXPECT_EQ(list.rows[0]->shownDescription, -1);
    EXPECT_EQ(screen_->GetNumChildren(), 1u);
    // Every row hides on this; the box must not go a second time.
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
    EXPECT_EQ(screen_->GetNumChildren(), 1u);
    // A second scroll with no box open has nothing to hide and must be harmless.
    listView_->OnScrollPositionChanged();
}

TEST_F(PickLists, SelectRowAsksTheViewToScrollAndTheRetryStopsAfterElevenFrames) {
    PickListItems list;
    list.setItems("Orlanth\rErnalda\rIssaries", screen_);
    list.attachToView(listView_);
    list.selectRow(2);
    EXPECT_TRUE(list.rows[2]->selected);
    EXPECT_EQ(list.selectedRow, 2);
    const int32_t spacing = static_cast<CZuUILayoutVertical*>(list.container->GetLayout())->GetSpacing();
    // The target for row 2 is the height of the two rows above it plus one spacing for each. With
    // rows of 20 and a spacing of 3, for example, that is 20 + 20 + 6 = 46.
    const int32_t offset = list.rows[0]->GetSize().y + list.rows[1]->GetSize().y + 2 * spacing;
    EXPECT_EQ(listView_->target, (CZuVec2{0, offset}));
    EXPECT_TRUE(listView_->scrollPending);
    // A target the content cannot reach: retried, then dropped.
    listView_->target = {0, 5000};
    int frames = 0;
    // The limit of 50 only keeps the test from running forever should the view never give up.
    while (listView_->scrollPending && frames < 50) {
        listView_->OnUpdate(16);
        ++frames;
    }
    EXPECT_EQ(frames, 11);
    // With three rows, 7 is ignored and row 2 stays selected, whereas -1 is a valid request that
    // clears the selection and the picked value.
    list.selectRow(7);
    EXPECT_EQ(list.selectedRow, 2) << "out of range";
    list.selectRow(-1);
    EXPECT_FALSE(list.rows[2]->selected);
    EXPECT_EQ(list.selectedRow, -1);
    EXPECT_EQ(list.pickedValue, -1);
}

TEST_F(PickLists, AReachedTargetStopsTheRetry) {
    // The target is where the view already stands, so the first update should find it reached.
    listView_->target = listView_->GetScrollPosition();
    listView_->scrollPending = true;
    listView_->OnUpdate(16);
    EXPECT_FALSE(listView_->scrollPending);
    // The update counts its attempt even when the target is reached at once.
    EXPECT_EQ(listView_->scrollAttempts, 1);
}

TEST_F(PickLists, TheWheelIsPressesOfButtonsThreeAndFour) {
    // Button 0 stands for an ordinary button beside the two wheel directions. The view returns
    // false for each of them, on press and on release, even with no list attached.
    for (int32_t button : {0, 3, 4}) {
        CZuUIEventClick press(button, true, {5, 5}), release(button, false, {5, 5});
        EXPECT_FALSE(listView_->HandleClick(&press)) << button;
        EXPECT_FALSE(listView_->HandleClick(&release)) << button;
    }
    EXPECT_STREQ(listView_->GetClassName(), "PickListView");
}

}  // namespace
}  // namespace zu::test
