#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_table_view.h"
#include "engine/ui/widget/ui_table_view_item.h"
#include "engine/ui/widget/ui_table_view_item_source.h"
#include "tests/engine/ui/scroll/scroll_fixture.h"

namespace zu::test {
namespace {

// What the fake source's copies share: the rows, their heights and what was asked.
struct Rows {
    int32_t count = 1000;
    int32_t height = 20;
    bool heightFromWidth = false;  // a tenth of the width
    bool disabled = false;         // rows that cannot take the focus
    std::set<int32_t> live;
    std::vector<int32_t> created;
    std::vector<int32_t> widthsAsked;
    int32_t invalidAsks = 0;
    CZuUIStyle look;
};
Rows* g_rows = nullptr;

class FakeRows : public CZuUITableViewItemSource {
public:
    const char* GetClassName() const override { return "CFakeRows"; }
    bool IsRowValid(int32_t row) override { return row >= 0 && row < g_rows->count; }
    CZuUIElement* CreateItem(int32_t row) override {
        Check(row);
        auto* item = new CZuUITableViewItem();
        item->Properties().SetProperty("background", g_rows->look);
        if (g_rows->disabled) item->Properties().SetPropertyBool("enabled", false);
        g_rows->live.insert(row);
        g_rows->created.push_back(row);
        return item;
    }
    void ReleaseItem(CZuUIElement* item, int32_t row) override {
        EXPECT_EQ(item->GetParent(), nullptr);
        g_rows->live.erase(row);
        delete item;
    }
    int32_t GetRowHeight(int32_t row, int32_t width) override {
        Check(row);
        g_rows->widthsAsked.push_back(width);
        return g_rows->heightFromWidth ? width / 10 : g_rows->height;
    }

private:
    static void Check(int32_t row) {
        if (!(row >= 0 && row < g_rows->count)) ++g_rows->invalidAsks;
    }
};

struct SelectionListener {
    void OnSelection(CZuUIElement*, int32_t row) { Log().push_back("signal " + std::to_string(row)); }
};

// Logs the table-view events that reach the controller's handlers, with the row and
// whether they came from the view watched.
struct TableEvents : IZuUIEventHandler {
    bool FilterEvent(CZuEvent*) override { return false; }
    bool HandleEvent(CZuEvent* e) override {
        if (e->GetId() == kZuUIEventTableView)
            Log().push_back(std::string(e->GetElement() == from ? "event " : "stray event ") +
                            std::to_string(static_cast<CZuUIEventTableView*>(e)->selection));
        return false;
    }
    CZuUIElement* from = nullptr;
};

class TableView : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        controller_->AddEventHandler(&events_);
        g_rows = &rows_;
        rows_.look = Look({9, 9, 9, 255});
        ZuClassFactoryAddType<FakeRows>("CFakeRows");
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<SelectionListener, CZuUIElement*, int32_t>(&listener_, &SelectionListener::OnSelection,
                                                                                     "onSelection"));
    }
    void TearDown() override {
        controller_->RemoveEventHandler(&events_);
        view_->DestroyElements();
        rows_.look = CZuUIStyle();  // engine heaps end with the fixture
        ScrollTest::TearDown();
        ZuClassFactoryRemove(ZuStringHash("CFakeRows"));
        g_rows = nullptr;
    }
    // A 200 x 100 table; with a source given by code unless told otherwise.
    CZuUITableView* Make(int32_t selection = -1, bool withSource = true) {
        auto* t = new CZuUITableView();
        if (withSource) t->SetItemSource(new FakeRows());
        if (selection >= 0) t->Properties().SetProperty("selection", selection);
        t->AddSignalHandler("OnTableViewSelection", "onSelection", "listener", false);
        Place(view_->GetRoot(), t, CZuUIRect(0, 0, 200, 100));
        view_->Reactivate();
        view_->Layout();
        return t;
    }
    std::set<int32_t> Span(int32_t from, int32_t to) {
        std::set<int32_t> s;
        for (int32_t r = from; r <= to; ++r) s.insert(r);
        return s;
    }
    void Tap(CZuVec2 at) {
        Move(at);
        Press(at);
        Release(at);
    }
    Rows rows_;
    SelectionListener listener_;
    TableEvents events_;
};

TEST_F(TableView, OnlyTheRowsNearTheViewExist) {
    CZuUITableView* t = Make();
    // Rows 0-4 fill the view; row 5 touches its bottom and one more follows.
    EXPECT_EQ(rows_.live, Span(0, 6));
    EXPECT_EQ(t->GetNumChildren(), 7u);
    EXPECT_LE(t->rowHeights.Size(), 12u) << "heights are kept for two pages below";
    EXPECT_EQ(t->GetItem(3)->GetPos(), (CZuVec2{0, 60}));
    EXPECT_EQ(t->GetItem(3)->GetSize(), (CZuVec2{200, 20}));

    t->SetScrollPosition({0, 5000});
    EXPECT_EQ(rows_.live, Span(248, 256));
    EXPECT_EQ(t->GetItem(250)->GetPos().y, 5000);
    EXPECT_EQ(t->GetItem(3), nullptr);
    Advance(32);
    EXPECT_LE(t->rowHeights.Size(), 20u) << "the cache follows the window";
    EXPECT_LE(t->knownTop, 4900);
    EXPECT_GE(t->knownBottom, 5200);

    // Past the last row the offset stops with the last row at the bottom.
    t->SetScrollPosition({0, 1000000});
    EXPECT_EQ(t->GetScrollPosition().y, 20000 - 100);
    EXPECT_TRUE(rows_.live.count(999));
    EXPECT_EQ(rows_.invalidAsks, 0) << "rows past the last are never asked for";
    int32_t top = 0, height = 0;
    t->LocateRow(5, &top, &height);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(height, 20);
    t->LocateRow(5000, &top, &height);
    EXPECT_EQ(top, 19980) << "a row past the end answers for the last one";
}

TEST_F(TableView, ASelectionOnActivationIsCentredWithoutTheRowsBeforeIt) {
    rows_.height = 30;
    CZuUITableView* t = Make(10);
    // Row 10 spans 300-330: centred in a view of 100, the offset is 265.
    EXPECT_EQ(t->GetScrollPosition().y, 265);
    ASSERT_NE(t->GetItem(10), nullptr);
    EXPECT_EQ(t->GetItem(10)->GetPos().y, 300);
    EXPECT_EQ(*std::min_element(rows_.created.begin(), rows_.created.end()), 7) << "only the row above the visible ones";
    bool selected = false;
    EXPECT_TRUE(t->GetItem(10)->GetPropertyBool("selected", &selected, false) && selected);
    EXPECT_TRUE(t->GetItem(9)->GetPropertyBool("selected", &selected, false) && !selected);

    // A selection past the rows is taken back to the last one.
    view_->DestroyElements();
    rows_ = Rows{};
    rows_.count = 40;
    rows_.look = Look({9, 9, 9, 255});
    t = Make(2000000000);
    EXPECT_EQ(t->GetSelection(), 39);
    EXPECT_EQ(t->GetScrollPosition().y, 40 * 20 - 100);
}

TEST_F(TableView, AWidthChangeMeasuresTheRowsAgain) {
    rows_.heightFromWidth = true;
    CZuUITableView* t = Make();
    EXPECT_EQ(t->GetItem(1)->GetPos().y, 20);
    rows_.widthsAsked.clear();
    // The width arrives with the layout.
    t->Arrange({0, 0}, {400, 100});
    Advance(16);
    ASSERT_FALSE(rows_.widthsAsked.empty());
    for (int32_t w : rows_.widthsAsked) EXPECT_EQ(w, 400);
    ASSERT_NE(t->GetItem(1), nullptr);
    EXPECT_EQ(t->GetItem(1)->GetPos().y, 40);
    EXPECT_EQ(t->GetItem(1)->GetSize(), (CZuVec2{400, 40}));
    for (int32_t h : t->rowHeights) EXPECT_EQ(h, 40);
    EXPECT_EQ(rows_.live, Span(0, 3));
}

TEST_F(TableView, TappingARowSelectsItOnceAndDeselectsThePrevious) {
    CZuUITableView* t = Make();
    events_.from = t;
    Tap({50, 50});
    EXPECT_EQ(Log(), (std::vector<std::string>{"signal 2", "event 2"}));
    EXPECT_EQ(t->GetSelection(), 2);
    auto* row2 = static_cast<CZuUITableViewItem*>(t->GetItem(2));
    EXPECT_TRUE(row2->IsSelected());

    Log().clear();
    Tap({50, 70});
    EXPECT_EQ(Log(), (std::vector<std::string>{"signal 3", "event 3"}));
    EXPECT_FALSE(row2->IsSelected()) << "the view deselects the previous row";
    EXPECT_TRUE(static_cast<CZuUITableViewItem*>(t->GetItem(3))->IsSelected());

    Log().clear();
    Tap({50, 70});
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "the selected row again";
    t->SetSelection(3);
    EXPECT_EQ(Log(), std::vector<std::string>{});
    int32_t stored = -1;
    EXPECT_TRUE(t->GetPropertyInt32("selection", &stored, false));
    EXPECT_EQ(stored, 3);

    t->SetActive(false);
    t->SetSelection(5);
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "nothing is told while inactive";
    EXPECT_EQ(t->GetSelection(), 5);
}

TEST_F(TableView, AHeldRowShowsItsDownLookAgainAfterLeavingAndReentering) {
    CZuUITableView* t = Make();
    auto* row = static_cast<CZuUITableViewItem*>(t->GetItem(1));
    Move({50, 30});
    Press({50, 30});
    Advance(150);  // held: the row has the press
    EXPECT_TRUE(row->IsDown());
    Move({260, 30});  // sideways, where the view cannot scroll
    EXPECT_FALSE(row->IsDown());
    EXPECT_FALSE(t->IsDragging());
    Move({60, 30});
    EXPECT_TRUE(row->IsDown());
    Move({260, 30});
    Release({260, 30});
    EXPECT_FALSE(row->IsSelected()) << "released off the row";
    EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(TableView, UpAndDownMoveTheFocusAlongTheRows) {
    CZuUITableView* t = Make();
    view_->SetFocus(t->GetItem(1));
    Key(205, true);
    Key(205, false);
    EXPECT_EQ(view_->GetFocus(), t->GetItem(2));
    Key(204, false);
    Key(204, false);
    EXPECT_EQ(view_->GetFocus(), t->GetItem(0));
    // With the focus outside the rows, the row past the visible ones in that direction.
    view_->SetFocus(t);
    Key(205, false);
    EXPECT_EQ(view_->GetFocus(), t->GetItem(6));

    // The focus target: the focus inside, else the selected row, else the first row shown.
    EXPECT_EQ(t->GetFocusTarget(), t->GetItem(6));
    view_->SetFocus(nullptr);
    t->SetSelection(4);
    EXPECT_EQ(t->GetFocusTarget(), t->GetItem(4));
    t->SetSelection(-1);
    t->SetScrollPosition({0, 30});
    EXPECT_EQ(t->GetFocusTarget(), t->GetItem(2));
}

TEST_F(TableView, RowsThatCannotTakeTheFocusAreScrolledIntoView) {
    rows_.disabled = true;
    CZuUITableView* t = Make();
    view_->SetFocus(t);
    // Row 6 (120-140) is the next one down: its bottom comes to the view's bottom.
    Key(205, false);
    Advance(1000);
    EXPECT_EQ(t->GetScrollPosition().y, 40);
    EXPECT_EQ(view_->GetFocus(), t);
    // Up: row 1 (20-40) ends at the view's top and counts as shown, so row 0 is the one
    // above; its top comes to the view's top.
    Key(204, false);
    Advance(1000);
    EXPECT_EQ(t->GetScrollPosition().y, 0);
}

TEST_F(TableView, TheSourceIsACopyOfThePropertyUnlessCodeSetsOne) {
    auto* shared = new FakeRows();
    shared->SetName("rows");
    Group()->AddRes("CZuUITableViewItemSource", shared);
    auto* t = new CZuUITableView();
    t->Properties().SetProperty("tableViewItemSource", CZuPropertyPtr<CZuUITableViewItemSource>{shared, 0});
    Place(view_->GetRoot(), t, CZuUIRect(0, 0, 200, 100));
    view_->Reactivate();
    ASSERT_NE(t->GetItemSource(), nullptr);
    EXPECT_NE(t->GetItemSource(), shared);
    EXPECT_TRUE(t->sourceFromProperty);
    EXPECT_EQ(t->GetItemSource()->GetOwner(), t);
    EXPECT_EQ(rows_.live, Span(0, 6));

    // Gone when the view is, with its rows handed back first.
    t->SetActive(false);
    EXPECT_EQ(t->GetItemSource(), nullptr);
    EXPECT_TRUE(rows_.live.empty());
    EXPECT_EQ(t->GetNumChildren(), 0u);
    t->SetActive(true);

    // A source from code stays when the property changes.
    auto* own = new FakeRows();
    t->SetItemSource(own);
    EXPECT_FALSE(t->sourceFromProperty);
    t->SetProperty("tableViewItemSource", CZuPropertyPtr<CZuUITableViewItemSource>{nullptr, 0});
    EXPECT_EQ(t->GetItemSource(), own);
    t->SetItemSource(nullptr);
    EXPECT_TRUE(rows_.live.empty());
    EXPECT_EQ(t->GetContentBounds().h, 0);

    // A copy gets a source of its own and no rows of the original.
    t->SetItemSource(new FakeRows());
    EXPECT_EQ(rows_.live, Span(0, 6));
    CZuUIElement* copy = t->Clone();
    auto* tableCopy = dynamic_cast<CZuUITableView*>(copy);
    ASSERT_NE(tableCopy, nullptr);
    EXPECT_NE(tableCopy->GetItemSource(), nullptr);
    EXPECT_NE(tableCopy->GetItemSource(), t->GetItemSource());
    EXPECT_EQ(copy->GetNumChildren(), 0u);
    delete copy;
}

TEST_F(TableView, TheStoredFormEndsWithTheSourceAsUiresWritesIt) {
    for (const char* source : {"CFakeRows", "-"}) ExpectStoredSource<CZuUITableView>(source);
}

}  // namespace
}  // namespace zu::test
