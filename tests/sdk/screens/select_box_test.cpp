// The select box from the sample layouts: a single-choice tap, marks toggled and confirmed,
// Cancel, separators, an empty list, the missing OK text, and the size fit.
#include <string>
#include <vector>

#include "sdk/screens/sdk_buttons.h"
#include "sdk/screens/select_box_widget_controller.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

using sg::SelectBoxWidgetController;
using sg::SelectBoxWidgetControllerPtr;
// The state bit that a marked row carries. Tests read it from pendingState to see a mark without
// confirming the box.
constexpr int32_t kSelectMark = guilib::GUIStateFlags::GUI_STATE_USER1;

// Every report as "code index bytes value".
class Choices final : public lang::DObject {
public:
    // The selection has one byte per item and is joined without gaps: "1 3 00010 9" is code 1,
    // index 3, five items with the fourth chosen, and value 9. An empty selection leaves two
    // spaces in a row.
    void onResult(int32_t code, int32_t index, const lang::DbyteArrayPtr& selection, int32_t value) {
        std::string bytes;
        for (int32_t i = 0; i < selection->length(); ++i) bytes += std::to_string(selection->data()[i]);
        got.push_back(std::to_string(code) + " " + std::to_string(index) + " " + bytes + " " + std::to_string(value));
    }
    sg::SelectBoxDelegate delegate() { return sg::SelectBoxDelegate::bind<&Choices::onResult>(this); }
    std::vector<std::string> got;
};

// Tests open a box through Open(), act on it with Tap(), and compare what choices_ has collected.
// box_ points to the latest box, so a loop that opens several has to close one before going on to
// the next.
class SelectBoxTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Start();
        choices_ = new Choices;
    }
    // Both references are dropped before the base class tears down the GUI they belong to.
    void TearDown() override {
        box_ = nullptr;
        choices_ = nullptr;
        ScreensTest::TearDown();
    }
    // Items "item0".."itemN-1"; the indexes in separators become separators.
    static lang::DObjectPtr Items(int n, std::vector<int> separators = {}) {
        const lang::DObjectArrayPtr items(new lang::DArrayOf<sg::Button>(n));
        for (int i = 0; i < n; ++i) {
            const sg::ButtonPtr b(new sg::Button(Str("id"), Str(("item" + std::to_string(i)).c_str()), nullptr));
            // The button's flag is what makes an item a separator. Or-ing over the list means
            // order and duplicates in separators do not matter.
            for (int s : separators) b->flag = b->flag || s == i;
            items[i] = b;
        }
        return items;
    }
    // The trailing 9 is the caller's own value, which comes back at the end of each report. A null
    // ok becomes a null string, which is different from an empty text.
    void Open(const lang::DObjectPtr& items, bool single, const char16_t* ok = u"QC-T-2") {
        const sg::WindowControllerPtr w =
            gui_->showSelectBox(Str("QC-T-0"), Str("Pick one"), items, single, ok ? lang::DStringPtr(ok) : nullptr,
                                Str("QC-T-3"), choices_->delegate(), 9);
        // showSelectBox() returns the window by its base type; the cast gives the tests access to
        // the rows and the item list.
        box_ = SelectBoxWidgetControllerPtr(static_cast<SelectBoxWidgetController*>(w.raw()));
    }
    // This is the widget built for item i. For a separator it is not the one in the grid, so use
    // Content() to reach what is shown.
    guilib::GUIWidgetPtr Row(int i) const {
        return static_cast<SelectBoxWidgetController::SelectBoxItem*>(box_->selectItems->elementAt(i))->getWidget();
    }
    // A click on the widget, then one frame.
    void Tap(const guilib::GUIWidgetPtr& w) {
        w->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
        // Checks made before this frame could run ahead of the click's action.
        gui_->update(16);
    }
    lang::DPtr<guilib::GUIFlexGridLayout> Content() const { return box_->namedGrid(u"contentContainer"); }
    // The title's id comes from the variables of the row layout, and the search starts at the row
    // itself, so rows built from the same layout do not get mixed up. A row without label or text
    // gives "".
    std::string Caption(int i) const {
        const guilib::GUIWidgetPtr w = sg::GUILibWidgetController::findWidget(
            Row(i), guilib::GUILoader::forFile(Str("gui/selectBoxItem.wxs"))->getVariables(), Str("titleTextField"));
        return w->label && w->label->getText() ? Narrow(w->label->getText()) : "";
    }

    lang::DPtr<Choices> choices_;
    SelectBoxWidgetControllerPtr box_;
};

// One tap is the whole dialogue here: it reports code 1 with the index and the selection, then
// takes the box and its fader off the stack.
TEST_F(SelectBoxTest, ASingleChoiceTapChoosesAndCloses) {
    Open(Items(5), true);
    EXPECT_EQ(box_->named(u"okBtn")->pendingState & guilib::GUIStateFlags::GUI_STATE_VISIBLE, 0) << "no OK button";
    Tap(Row(3));
    EXPECT_EQ(choices_->got, std::vector<std::string>{"1 3 00010 9"});
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(engine_->getWindowCount(), 0);
}

TEST_F(SelectBoxTest, MarksToggleUntilOk) {
    Open(Items(4), false);
    // Row 1 is tapped twice and ends unmarked, while row 3 stays marked. OK therefore reports
    // 0001, with index -1 because no single row was chosen.
    for (int i : {1, 3, 1}) Tap(Row(i));
    EXPECT_TRUE(choices_->got.empty()) << "nothing before OK";
    EXPECT_EQ(Row(1)->pendingState & kSelectMark, 0);
    EXPECT_EQ(Row(3)->pendingState & kSelectMark, kSelectMark) << "the mark's skin";
    Tap(box_->named(u"okBtn"));
    EXPECT_EQ(choices_->got, std::vector<std::string>{"1 -1 0001 9"});
    EXPECT_EQ(Stack(), "");
}

// Rows 0 and 2 are marked when Cancel is tapped, yet the report is 000 with code 0: marks are not
// handed over on Cancel.
TEST_F(SelectBoxTest, CancelReportsNothingMarked) {
    Open(Items(3), false);
    Tap(Row(0));
    Tap(Row(2));
    Tap(box_->named(u"cancelBtn"));
    EXPECT_EQ(choices_->got, std::vector<std::string>{"0 -1 000 9"});
    EXPECT_EQ(Stack(), "");
}

TEST_F(SelectBoxTest, ASeparatorIsHalfARowWithoutTextOrTap) {
    for (bool single : {true, false}) {
        choices_->got.clear();
        Open(Items(3, {1}), single);
        const auto content = Content();
        ASSERT_EQ(content->getItemCount(), 5) << "two spacers around three rows";
        // Position 0 holds the first spacer, so item i sits at i + 1 and the separator, item 1, at
        // 2.
        const guilib::GUIWidgetPtr blank = content->getItemWidget(2);
        EXPECT_FALSE(blank.sameOrEqual(Row(1))) << "the built row is not shown";
        EXPECT_EQ(blank->minSize.y, Row(0)->minSize.y >> 1);
        EXPECT_FALSE(blank->label);
        Tap(blank);
        // Calls the handler directly, since the built row is not in the grid to be tapped. The
        // handler itself must refuse a separator, in both modes.
        box_->onItemClick(1);
        gui_->update(16);
        const auto& item = *static_cast<SelectBoxWidgetController::SelectBoxItem*>(box_->selectItems->elementAt(1));
        EXPECT_TRUE(item.isSeparator);
        EXPECT_FALSE(item.selected);
        EXPECT_TRUE(choices_->got.empty()) << single;
        EXPECT_EQ(Stack(), "FaderWidgetController,SelectBoxWidgetController") << single;
        // Closes the box for the next round. The single report that follows also proves the
        // earlier taps reported nothing.
        box_->cancel();
        EXPECT_EQ(choices_->got, std::vector<std::string>{"0 -1 000 9"});
    }
}

// "QC-T-2" is found in the string table and shown as "OK"; "plain" has no entry and is shown as it
// stands.
TEST_F(SelectBoxTest, RowsShowTheirCaptionsThroughTheStringTableBetweenGrowingSpacers) {
    const lang::DObjectArrayPtr items(new lang::DArrayOf<sg::Button>(2));
    items[0] = new sg::Button(Str("a"), Str("QC-T-2"), nullptr);
    items[1] = new sg::Button(Str("b"), Str("plain"), nullptr);
    Open(items, true);
    const auto content = Content();
    EXPECT_EQ(Caption(0), "OK");
    EXPECT_EQ(Caption(1), "plain");
    ASSERT_EQ(content->growableRows->length(), 2);
    // With two items the grid rows are spacer 0, items 1 and 2, spacer 3. Just the spacers grow,
    // so they take up the free height around the items.
    EXPECT_EQ(content->growableRows->data()[0], 0);
    EXPECT_EQ(content->growableRows->data()[1], 3);
    EXPECT_TRUE(content->getItemWidget(1).sameOrEqual(Row(0)));
}

// Without items the two spacers remain, and OK still reports code 1, here with no selection bytes.
TEST_F(SelectBoxTest, AnEmptyListShowsTheSpacersAndConfirmsAnEmptySelection) {
    Open(Items(0), false);
    EXPECT_EQ(Content()->getItemCount(), 2);
    Tap(box_->named(u"okBtn"));
    EXPECT_EQ(choices_->got, std::vector<std::string>{"1 -1  9"});
}

// Marks can be confirmed just through OK, so a missing text for it is an error. It has to be
// raised before anything is put on the stack, or a half-built box would stay behind.
TEST_F(SelectBoxTest, SeveralChoicesWithoutAnOkTextRaiseBeforeShowing) {
    try {
        Open(Items(2), false, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_EQ(e.code(), lang::DIllegalStateException);
    }
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(engine_->getWindowCount(), 0);
    Open(Items(2), true, nullptr);
    EXPECT_EQ(Stack(), "FaderWidgetController,SelectBoxWidgetController") << "one choice needs no OK";
}

TEST_F(SelectBoxTest, LoadLayoutWithItemsBuildsTheRowsWithoutShowing) {
    // Builds the controller by hand instead of through showSelectBox(), so nothing is added to the
    // window stack.
    box_ = new SelectBoxWidgetController(gui_.raw(), 1, Str("QC-T-0"), nullptr, Items(3, {2}), false, Str("QC-T-2"),
                                         nullptr, choices_->delegate(), 0);
    const guilib::GUIWidgetPtr tree = box_->loadLayoutWithItems();
    EXPECT_TRUE(tree.sameOrEqual(box_->root));
    EXPECT_EQ(Content()->getItemCount(), 5);
    EXPECT_EQ(box_->selectItems->size(), 3);
    EXPECT_EQ(box_->named(u"scrollerPanel")->pendingState & guilib::GUIStateFlags::GUI_STATE_VISIBLE,
              guilib::GUIStateFlags::GUI_STATE_VISIBLE);
    EXPECT_EQ(engine_->getWindowCount(), 0);
    // No window took over this tree, so the test disposes of it itself.
    tree->dispose();
}

TEST_F(SelectBoxTest, FitToMessageTakesTheShorterSideAndEveryRowWithinTheScreen) {
    // Two rows fit on the 480 by 320 screen; forty are there to push the height against its limit.
    for (int n : {2, 40}) {
        Open(Items(n), true);
        box_->fitToMessage();
        const guilib::GUIRect r = box_->root->getRect();
        EXPECT_GE(r.width, 320) << n;
        EXPECT_LE(r.height, 320) << n;
        // The box is centred with a shift: a width of 320 gives x = (480 - 320) >> 1 = 80, and a
        // height of 320 gives y = 0.
        EXPECT_EQ(r.x, (480 - r.width) >> 1) << n;
        EXPECT_EQ(r.y, (320 - r.height) >> 1) << n;
        box_->cancel();
    }
}

}  // namespace
}  // namespace qmt::test
