/*
 * Tests a picker view made of side-by-side wheels: width sharing, dragging and flinging, held
 * keys, selection, focus, drawing, the row source and the stored form. Most tests call Make first,
 * which puts a picker inside a Holder and sets the picker_ that Wheel reads. They then send
 * touches or keys, run updates, and compare wheel offsets, rows and the log. A selection reaches
 * that shared log twice, through the Picked slot and through the event that bubbles to the Holder,
 * so both the count and the order of reports can be checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/ui/picker/ui_picker_view.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/ui_init.h"
#include "tests/engine/ui/scroll/scroll_fixture.h"

namespace zu::test {
namespace {

// Components of the given weights, each with rows rows of 20 pixels; it counts the row
// elements it has handed out and not had back, in live and, when set, in *tally, which
// its clones count in too.
class TestSource : public CZuUIPickerViewItemSource {
public:
    // The factory tests register the class under this same name.
    const char* GetClassName() const override { return "TestPickerSource"; }
    int32_t GetComponentCount() override { return int32_t(weights.size()); }
    int32_t GetRowCount(int32_t) override { return rows; }
    CZuUIElement* CreateRowElement(int32_t, int32_t) override {
        Count(1);
        return new CZuUIElement();
    }
    void ReleaseRowElement(CZuUIElement* e, int32_t, int32_t) override {
        Count(-1);
        delete e;
    }
    // A weight, not pixels: weights 1, 2, 1 in a width of 400 give wheels of 100, 200 and 100.
    int32_t GetComponentWidth(int32_t c) override { return weights[size_t(c)]; }
    int32_t GetRowHeight(int32_t, int32_t) override { return 20; }
    // The live count is left out on purpose, because rows handed out by one source are not out
    // from its clone. The tally pointer is shared, so the target must outlive the clones too. The
    // cast relies on the other source being a TestSource.
    void CopyTo(CZuUIPickerViewItemSource* other) const override {
        auto* o = static_cast<TestSource*>(other);
        o->weights = weights;
        o->rows = rows;
        o->tally = tally;
    }
    std::vector<int32_t> weights{1};
    // With rows of 20 pixels, the default content is 1000 pixels high.
    int32_t rows = 50;
    int32_t live = 0;
    int32_t* tally = nullptr;

private:
    void Count(int32_t n) {
        live += n;
        if (tally) *tally += n;
    }
};

CZuManaged* MakeTestSource() { return new TestSource(); }

struct Picked {
    void On(CZuUIElement*, int32_t c, int32_t r) { Log().push_back("picked " + std::to_string(c) + " " + std::to_string(r)); }
};

// Logs the picker-view events that bubble up to it.
class Holder : public CZuUIElement {
public:
    // Logs first and then passes the event on, so the normal handling still takes place.
    bool HandleEvent(CZuEvent* e) override {
        if (e->GetId() == kZuUIEventPickerView) {
            auto* p = static_cast<CZuUIEventPickerView*>(e);
            Log().push_back("event " + std::to_string(p->column) + " " + std::to_string(p->row));
        }
        return CZuUIElement::HandleEvent(e);
    }
};

class Picker : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        // The names "listener" and "onPicked" must match those given to AddSignalHandler in Make,
        // or selections would not reach the log. The slot keeps the address of picked_.
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<Picked, CZuUIElement*, int32_t, int32_t>(&picked_, &Picked::On, "onPicked"));
    }
    // A picker filling a holder at (0, 0) of the given size over source.
    CZuUIPickerView* Make(TestSource* source, CZuVec2 size) {
        // The picker covers its holder from (0, 0), so touch positions in the tests are also
        // positions within the picker.
        auto* holder = Place(view_->GetRoot(), new Holder(), CZuUIRect(0, 0, size.x, size.y));
        picker_ = Place(holder, new CZuUIPickerView(), CZuUIRect(0, 0, size.x, size.y), "picker");
        picker_->AddSignalHandler("OnPickerViewSelection", "onPicked", "listener", false);
        source_ = source;
        // The source is set before the view is reactivated and laid out. A null source leaves the
        // picker without one, for the test that supplies it through a property.
        if (source) picker_->SetItemSource(source);
        view_->Reactivate();
        view_->Layout();
        Advance(16);
        return picker_;
    }
    CZuUIPickerWheel* Wheel(uint32_t i = 0) { return picker_->GetWheel(i); }
    // Runs updates until the wheel rests (bounded); answers how many ran.
    int32_t Settle(CZuUIPickerWheel* w, int32_t limit = 1000) {
        int32_t n = 0;
        while (w->animator->active && n++ < limit) view_->Update(16);
        // One more update runs after the animator stops, so a report made just after coming to
        // rest is in the log too. It is not counted in the answer.
        view_->Update(16);
        return n;
    }
    CZuUIPickerView* picker_ = nullptr;
    TestSource* source_ = nullptr;
    Picked picked_;
};

// The expected numbers follow from the space left after margins and spacing. For thirds, 100 / 3
// gives 33 each and the odd pixel goes to the last wheel. With margin 10 and spacing 4, 100 - 20 -
// 4 = 76 gives two wheels of 38, the second at 10 + 38 + 4 = 52. Weights that sum to zero give
// every wheel no width.
TEST_F(Picker, WheelsShareTheWidthByWeightWithRemaindersToTheLaterOnes) {
    struct Case {
        const char* name;
        std::vector<int32_t> weights;
        int32_t width;
        CZuSVec2 margin;
        int16_t spacing;
        std::vector<int32_t> x, w;
    } cases[] = {
        {"1, 2, 1 in 400", {1, 2, 1}, 400, {0, 0}, 0, {0, 100, 300}, {100, 200, 100}},
        {"thirds", {1, 1, 1}, 100, {0, 0}, 0, {0, 33, 66}, {33, 33, 34}},
        {"margin and spacing", {1, 1}, 100, {10, 5}, 4, {10, 52}, {38, 38}},
        {"a zero weight", {0, 2}, 100, {0, 0}, 0, {0, 0}, {0, 100}},
        {"weights summing to nothing", {1, -1}, 100, {0, 0}, 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        view_->DestroyElements();
        auto* s = new TestSource();
        s->weights = c.weights;
        auto* picker = Make(s, {c.width, 100});
        picker->Properties().SetProperty("margin", c.margin);
        picker->Properties().SetPropertyInt16("spacing", c.spacing);
        // Make has already laid the wheels out without the margin and spacing, so the layout is
        // run again with them.
        picker->LayoutWheels(picker->GetPos(), picker->GetSize());
        ASSERT_EQ(picker->GetWheelCount(), c.weights.size()) << c.name;
        for (uint32_t i = 0; i < c.weights.size(); ++i) {
            EXPECT_EQ(Wheel(i)->GetPos(), (CZuVec2{c.x[i], c.margin.y})) << c.name << " wheel " << i;
            EXPECT_EQ(Wheel(i)->GetSize(), (CZuVec2{c.w[i], 100 - 2 * c.margin.y})) << c.name << " wheel " << i;
        }
    }
}

TEST_F(Picker, AFlingCoastsDecaysSnapsAndReportsOnceAtRest) {
    Make(new TestSource(), {100, 100});
    CZuUIPickerWheel* w = Wheel();
    // A row 20 high sits in the middle of 100 with 40 pixels above it, so the offset for a row is
    // row x 20 - 40.
    EXPECT_EQ(w->GetOffset(), (CZuVec2{0, -40})) << "row 0 in the band";
    Press({50, 90});
    // Seven moves of 10 pixels, 10 ms apart, give the release a steady upward speed to fling with.
    for (int32_t y = 80; y >= 20; y -= 10) {
        Advance(10, 10);
        Move({50, y});
    }
    Release({50, 20});
    ASSERT_TRUE(w->animator->IsCoasting());
    int32_t v = w->animator->rate.y;
    EXPECT_GT(v, 256);
    view_->Update(16);
    // A 16 ms update takes 16 x 8 = 128 parts of 4096, about a thirty-second of the speed.
    int32_t slowed = v - ZuUIClampedStep(v, 16 * 8);
    EXPECT_EQ(w->animator->rate.y, slowed) << "loses dt x 8 / 4096 of its speed per millisecond";
    int32_t updates = 0;
    // The log is checked before each update, so a report made while the wheel is still moving
    // fails here. The bound keeps a wheel that does not stop from hanging the test.
    while (w->animator->active && updates++ < 1000) {
        EXPECT_EQ(Log(), std::vector<std::string>{}) << "nothing reported while moving";
        view_->Update(16);
    }
    view_->Update(16);
    int32_t row = w->GetSelectedRow();
    // The 70 pixel drag alone is worth 3.5 rows, so a higher row shows that the coasting carried
    // the wheel on.
    EXPECT_GT(row, 3);
    EXPECT_EQ(w->GetOffset().y, row * 20 - 40) << "snapped onto the row";
    // The slot is called before the event bubbles up, and each happens once.
    EXPECT_EQ(Log(), (std::vector<std::string>{"picked 0 " + std::to_string(row), "event 0 " + std::to_string(row)}));
    EXPECT_EQ(picker_->GetSelection(0), row);
    Advance(500);
    EXPECT_EQ(Log().size(), 2u) << "once";
}

TEST_F(Picker, DraggingStopsAtTheFirstAndLastRows) {
    auto* s = new TestSource();
    s->rows = 5;
    Make(s, {100, 400});
    CZuUIPickerWheel* w = Wheel();
    // In a height of 400 the centred row has 190 pixels above it, so row 0 rests at -190 and row
    // 4, the last, at -190 + 80 = -110.
    int32_t top = -(400 - 20) / 2;
    EXPECT_EQ(w->GetOffset().y, top);
    Press({50, 200});
    Move({50, 390});
    EXPECT_EQ(w->GetOffset().y, top) << "no overshoot above the first row";
    EXPECT_EQ(w->GetSelectedRow(), 0);
    // This asks for 380 pixels of upward travel where the five rows allow only 80.
    Move({50, 10});
    EXPECT_EQ(w->GetOffset().y, top + 4 * 20) << "nor below the last";
    EXPECT_EQ(w->GetSelectedRow(), 4);
    Advance(500);
    Release({50, 10});
    Settle(w);
    EXPECT_EQ(w->GetSelectedRow(), 4);
    EXPECT_EQ(w->GetOffset().y, top + 4 * 20);
    // Only the row at rest is reported, though the drag also had row 0 selected on the way.
    EXPECT_EQ(Log(), (std::vector<std::string>{"picked 0 4", "event 0 4"}));
}

TEST_F(Picker, LeavingTheWheelWhilePressedFlingsIt) {
    Make(new TestSource(), {100, 100});
    CZuUIPickerWheel* w = Wheel();
    Press({50, 80});
    Move({50, 60});
    // The position is outside the 100 pixel wheel. That alone ends the press and starts the
    // animator, with no release sent.
    Move({50, 300});
    EXPECT_FALSE(w->pressed);
    EXPECT_TRUE(w->animator->active);
    Settle(w);
    // Two entries make one report: the slot and the event.
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(Picker, HeldKeysStepEvery256MsThenSpinUpToTheLimit) {
    // Key 205 steps to later rows and 204 to earlier ones.
    for (int32_t key : {205, 204}) {
        view_->DestroyElements();
        Log().clear();
        auto* s = new TestSource();
        s->rows = 1000;
        Make(s, {100, 100});
        CZuUIPickerWheel* w = Wheel();
        // Starting in the middle of 1000 rows leaves room to spin either way. The log is cleared
        // afterwards so that it holds only what the keys cause.
        picker_->SetSelection(0, 500, false);
        Log().clear();
        int32_t sign = key == 205 ? 1 : -1;
        w->SetFocus();
        Key(key, true);
        EXPECT_EQ(w->GetSelectedRow(), 500 + sign) << "one row at once";
        Advance(256);
        EXPECT_EQ(w->GetSelectedRow(), 500 + sign);
        Advance(16);
        EXPECT_EQ(w->GetSelectedRow(), 500 + 2 * sign) << "past 256 ms";
        // The time held is now 256 + 16 + 256 = 528 ms, past the second 256 ms mark at 512.
        Advance(256);
        EXPECT_EQ(w->GetSelectedRow(), 500 + 3 * sign);
        EXPECT_FALSE(w->keyCoasting);
        Advance(768 - 528);
        EXPECT_TRUE(w->keyCoasting) << "spinning from 768 ms";
        EXPECT_EQ(w->animator->rate.y, sign * 512);
        Advance(400);
        // 400 ms is 25 updates of 16 ms, each adding 1536 x 16 >> 12 = 6, so the speed is 512 +
        // 150 = 662.
        EXPECT_EQ(std::abs(w->animator->rate.y), 512 + 25 * (1536 * 16 >> 12)) << "speeding up";
        // The remaining 874 needs 146 updates, about 2.3 seconds, so 5 seconds is well past the
        // limit.
        Advance(5000);
        EXPECT_EQ(w->animator->rate.y, sign * 1536) << "up to the limit";
        EXPECT_EQ(Log(), std::vector<std::string>{}) << "nothing reported while held";
        Key(key, false);
        Settle(w);
        int32_t row = w->GetSelectedRow();
        EXPECT_EQ(w->GetOffset().y, row * 20 - 40);
        EXPECT_EQ(Log(), (std::vector<std::string>{"picked 0 " + std::to_string(row), "event 0 " + std::to_string(row)}));
    }
}

TEST_F(Picker, ARowBeyondTheLastIsKeptInTheSetButNotShown) {
    Make(new TestSource(), {100, 100});
    // The source has 50 rows, so row 60 does not exist and the wheel stays on row 0.
    picker_->SetSelection(0, 60, false);
    EXPECT_EQ(Wheel()->GetSelectedRow(), 0);
    // There is only one component, yet the set grows to three entries, and the skipped entry 1 is
    // filled with 0.
    picker_->SetSelection(2, 7, false);
    CZuPropertyInt32List set;
    ASSERT_TRUE(picker_->GetProperty("selectionSet", &set, false));
    ASSERT_EQ(set.Size(), 3u);
    EXPECT_EQ((std::vector<int32_t>{*set.Get(0), *set.Get(1), *set.Get(2)}), (std::vector<int32_t>{60, 0, 7}));
}

TEST_F(Picker, TheSetChoosesTheStartingRowsAndOnlyRowsInViewExist) {
    auto* s = new TestSource();
    s->weights = {1, 1};
    auto* holder = Place(view_->GetRoot(), new Holder(), CZuUIRect(0, 0, 200, 100));
    picker_ = Place(holder, new CZuUIPickerView(), CZuUIRect(0, 0, 200, 100));
    // Make is not used here because the set has to be in place before the source is given and the
    // wheels pick their starting rows.
    CZuPropertyInt32List set;
    set.Append(3);
    set.Append(99);
    picker_->Properties().SetProperty("selectionSet", set);
    picker_->SetItemSource(s);
    view_->Reactivate();
    view_->Layout();
    Advance(16);
    EXPECT_EQ(Wheel(0)->GetSelectedRow(), 3);
    EXPECT_EQ(Wheel(1)->GetSelectedRow(), 49) << "clamped to the last row";
    // Row 3 in the band 40 pixels down shows content 20 to 120: rows 1 to 5; the last row
    // shows rows 47 to 49 and nothing past them.
    EXPECT_EQ(Wheel(0)->GetFirstRow(), 1);
    EXPECT_EQ(Wheel(0)->GetRowElementCount(), 5u);
    // Row 49 in the band shows content 940 to 1040, but the content ends at 1000, which leaves
    // rows 47 to 49.
    EXPECT_EQ(Wheel(1)->GetFirstRow(), 47);
    EXPECT_EQ(Wheel(1)->GetRowElementCount(), 3u);
    // The source's own count must equal the elements the wheels hold, so a row kept or dropped
    // without being returned shows up here, and again after the drag.
    EXPECT_EQ(s->live, int32_t(Wheel(0)->GetRowElementCount() + Wheel(1)->GetRowElementCount()));
    Press({50, 50});
    Move({50, -300});
    EXPECT_EQ(s->live, int32_t(Wheel(0)->GetRowElementCount() + Wheel(1)->GetRowElementCount()));
    EXPECT_LE(Wheel(0)->GetRowElementCount(), 7u);
    Release({50, -300});
    view_->Reactivate();
    view_->DestroyElements();
}

TEST_F(Picker, LeftAndRightMoveTheFocusBetweenWheels) {
    auto* s = new TestSource();
    s->weights = {1, 1, 1};
    Make(s, {300, 100});
    EXPECT_EQ(picker_->GetFocusTarget(), Wheel(0));
    Wheel(0)->SetFocus();
    // Only the key's release is sent, and that is enough to move the focus.
    Key(207, false);
    EXPECT_TRUE(Wheel(1)->HasFocus());
    Key(207, false);
    Key(207, false);
    EXPECT_TRUE(Wheel(2)->HasFocus()) << "no wheel to the right of the last";
    Key(206, false);
    EXPECT_TRUE(Wheel(1)->HasFocus());
    // The focus target has followed the focus; before any wheel had it, the target was the first
    // wheel.
    EXPECT_EQ(picker_->GetFocusTarget(), Wheel(1));
}

TEST_F(Picker, BackgroundAndSpacersComeFirstThenTheBandAndTheFocusedWheelsFrame) {
    ASSERT_TRUE(ZuUIGetShowFocus()) << "no pointer device here: the focus shows";
    // Each look has its own red value, so a quad drawn out of order or by the wrong part is told
    // apart.
    const CZuColour kBack{10, 0, 0, 255}, kSpacer{20, 0, 0, 255}, kBand{30, 0, 0, 255}, kFocus{40, 0, 0, 255};
    auto* s = new TestSource();
    s->weights = {1, 1, 1};
    Make(s, {300, 100});
    picker_->Properties().SetPropertyInt16("spacing", 12);
    picker_->Properties().SetProperty("background", Look(kBack));
    picker_->Properties().SetProperty("spacer", Look(kSpacer));
    picker_->Properties().SetProperty("indicator", Look(kBand));
    picker_->Properties().SetProperty("focus", Look(kFocus));
    view_->Reactivate();
    view_->Layout();
    // Wheels of 92 at 0, 104 and 208; the band is 32 high (the fallback) in the middle.
    std::vector<Quad> drawn{{kBack, {0, 0, 300, 100}},
                            {kSpacer, {92, 0, 12, 100}},
                            {kSpacer, {196, 0, 12, 100}},
                            {kBand, {0, 34, 300, 32}}};
    EXPECT_EQ(FrameQuads(), drawn) << "no focus frame while no wheel has the focus";
    // The frame sits on the focused wheel's row band, last.
    Wheel(1)->SetFocus();
    // The frame takes the second wheel's left edge and width and the row's height of 20, at (100 -
    // 20) / 2 = 40, not the 32 of the band.
    drawn.push_back({kFocus, {104, 40, 92, 20}});
    EXPECT_EQ(FrameQuads(), drawn);
}

TEST_F(Picker, ASourceFromThePropertyIsClonedAndItsRowsReturnedBeforeItIsDropped) {
    // The class must be known to the factory under its own name before the picker needs a clone.
    ZuClassFactoryAdd("TestPickerSource", &MakeTestSource, uint32_t(sizeof(TestSource)));
    // Declared before the source and outside any clone, so the count can still be read once the
    // clone is gone.
    int32_t handedOut = 0;
    TestSource shared;
    shared.weights = {1, 1};
    shared.tally = &handedOut;
    Make(nullptr, {200, 100});
    picker_->Properties().SetProperty("pickerViewItemSource", CZuPropertyPtr<CZuUIPickerViewItemSource>{&shared, 0});
    view_->Reactivate();
    view_->Layout();
    Advance(16);
    auto* made = dynamic_cast<TestSource*>(picker_->GetItemSource());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, &shared);
    EXPECT_TRUE(picker_->sourceFromProperty);
    EXPECT_EQ(picker_->GetWheelCount(), 2u);
    EXPECT_GT(made->live, 0);
    EXPECT_EQ(handedOut, made->live) << "the clone counts in the tally";
    // Deactivating the holder makes the picker drop its clone and its wheels. From here the count
    // is read from handedOut, since made may no longer be used.
    picker_->GetParent()->SetActive(false);
    EXPECT_EQ(picker_->GetItemSource(), nullptr);
    EXPECT_EQ(picker_->GetWheelCount(), 0u);
    EXPECT_EQ(handedOut, 0) << "every row went back to the clone while it still served";
    picker_->GetParent()->SetActive(true);
    // The new clone counts into this test's tally: it goes before the tally does.
    view_->DestroyElements();
    ZuClassFactoryRemove(ZuStringHash("TestPickerSource"));
}

TEST_F(Picker, TheStoredFormEndsWithTheSourceAsUiresWritesIt) {
    ZuClassFactoryAdd("TestPickerSource", &MakeTestSource, uint32_t(sizeof(TestSource)));
    CZuUIPickerView empty;
    std::string none = Write(&empty);
    ASSERT_GE(none.size(), 4u);
    EXPECT_EQ(none.substr(none.size() - 4), std::string(4, '\0')) << "0 for no source";

    for (const char* source : {"TestPickerSource", "-"}) ExpectStoredSource<CZuUIPickerView>(source);

    // An object of another kind where the source belongs fails the read.
    CZuUIElement element;
    // The four zero bytes at the end are replaced by the class hash and stored form of a plain
    // element. The data is well formed and only the kind is wrong, so the read must fail on that
    // and leave no source set.
    std::string wrong = none.substr(0, none.size() - 4);
    U32(wrong, ZuStringHash("CZuUIElement"));
    wrong += Write(&element);
    CZuUIPickerView bad;
    EXPECT_FALSE(Read(&bad, wrong));
    EXPECT_EQ(bad.GetItemSource(), nullptr);
    ZuClassFactoryRemove(ZuStringHash("TestPickerSource"));
}

}  // namespace
}  // namespace zu::test
