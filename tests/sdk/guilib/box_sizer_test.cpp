// The box sizer: cells, hidden items, borders by alignment, expanding items, parent fits,
// adding and removing, invalidation and the debug outlines.
#include "tests/sdk/gamelib/gamelib_support.h"
#include "tests/sdk/guilib/sizer_support.h"

namespace qmt::test {
namespace {

using gl::GUIBoxLayout;

// Checks how a box sizer sizes its items, its panel and itself. InPanel puts a sizer into a panel,
// add wraps each widget in a layout item that becomes the widget's parent, and Settle runs the
// layout until the rectangles can be compared. Tables of cases feed the parameterized tests for
// cells, borders and parent fits, while the rest build their own small trees. Tests of
// invalidation look at the dirty flag before the next Settle, and where a state or size change
// leads to it, they call Drain first.
struct BoxCellCase {
    const char* name;
    int32_t orient;
    std::vector<GUIRect> widgets;  // sizes only; a negative x hides the widget
    int32_t panelW, panelH;
    std::vector<GUIRect> items;    // expected rectangles of the visible items
    // The sizer's own size, which can exceed the sum of its cells when the division leaves a
    // remainder.
    int32_t sizerW, sizerH;
};

// A cell is the larger of the biggest visible widget and an equal share of the panel. Three items
// in 200 get 200 / 3 = 66 each, and the 2 left over stay unused at the end. With a hidden fourth
// item the share is 200 / 4 = 50, yet the visible items close up and the empty share comes last.
// Widgets of 90 and 120 in a panel of 100 both get 120, so the sizer grows to 240.
const BoxCellCase kBoxCellCases[] = {
    {"three items share the panel width", 0, {{0, 0, 30, 10}, {0, 0, 50, 20}, {0, 0, 40, 15}}, 200, 40,
     {{0, 0, 66, 40}, {66, 0, 66, 40}, {132, 0, 66, 40}}, 200, 40},
    {"a hidden item keeps its share empty", 0,
     {{0, 0, 30, 10}, {-1, 0, 30, 10}, {0, 0, 20, 10}, {0, 0, 30, 12}}, 200, 40,
     {{0, 0, 50, 40}, {50, 0, 50, 40}, {100, 0, 50, 40}}, 200, 40},
    {"items wider than the panel keep their cells", 0, {{0, 0, 90, 10}, {0, 0, 120, 30}}, 100, 20,
     {{0, 0, 120, 30}, {120, 0, 120, 30}}, 240, 30},
    {"vertical box shares the height", 1, {{0, 0, 30, 10}, {0, 0, 50, 20}}, 40, 101,
     {{0, 0, 50, 50}, {0, 50, 50, 50}}, 50, 101},
    {"zero-size panel takes the largest cell", 0, {{0, 0, 7, 3}, {0, 0, 5, 9}}, 0, 0,
     {{0, 0, 7, 9}, {7, 0, 7, 9}}, 14, 9},
    {"huge panel divides without overflow", 0, {{0, 0, 1, 1}, {0, 0, 1, 1}}, 2000000000, 5,
     {{0, 0, 1000000000, 5}, {1000000000, 0, 1000000000, 5}}, 2000000000, 5},
};

class BoxCells : public SizerTest, public testing::WithParamInterface<BoxCellCase> {};

TEST_P(BoxCells, ItemsStandInEqualCells) {
    const BoxCellCase& c = GetParam();
    auto sizer = InPanel<GUIBoxLayout>(c.panelW, c.panelH);
    sizer->setOrient(c.orient);
    std::vector<GUIWidgetPtr> shown;
    for (const GUIRect& r : c.widgets) {
        GUIWidgetPtr w = Make(10, 0, 0, r.width, r.height);
        // The hidden widget is still added below, because it has to count when the panel is
        // divided.
        if (r.x < 0) w->setState(gl::GUIStateFlags::GUI_STATE_VISIBLE, false), w->commitState();
        else shown.push_back(w);
        sizer->add(w, 0, 0, true);
    }
    Settle(panel_);
    ASSERT_EQ(shown.size(), c.items.size());
    // The cell is the rectangle of the layout item, reached as the widget's parent. The widget
    // itself may be smaller than its cell.
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(RectOf(shown[i]->parent), c.items[i]) << i;
    EXPECT_EQ(sizer->getWidth(), c.sizerW);
    EXPECT_EQ(sizer->getHeight(), c.sizerH);
}

// The case names are sentences, while a test name may hold only letters, digits and underscores
// and has to be unique within the suite, so they go through GuiCaseName.
INSTANTIATE_TEST_SUITE_P(Box, BoxCells, testing::ValuesIn(kBoxCellCases),
                         [](const auto& info) { return GuiCaseName(info.param.name); });

struct BorderCase {
    const char* name;
    int32_t flags, border;
    GUIRect widget;  // expected, in the 100 x 30 item (binding and alignment are the flags' low bits)
    // The item's minimum: the 20 x 10 widget plus the border on each side that the flags select.
    int32_t minW, minH;
};

// Positions count from the aligned place, not from the item's left top corner. Centred with border
// 5 on both sides, the shifts cancel to 0; with a left border alone the shift is 5 / 2 = 2. Right
// and bottom borders push back inward, hence -6 and -3. Expanding with border 4 leaves 100 - 8 =
// 92 by 30 - 8 = 22. In the last row, negating INT32_MIN does not fit an int, so the offset stops
// at INT32_MAX.
const BorderCase kBorderCases[] = {
    {"left and top border", sf::wxALL, 4, {4, 4, 20, 10}, 28, 18},
    {"centred with border on all sides", sf::wxALL | sf::wxALIGN_CENTER_HORIZONTAL, 5, {0, 5, 20, 10}, 30, 20},
    {"centred with left border only", sf::wxLEFT | sf::wxALIGN_CENTER_HORIZONTAL, 5, {2, 0, 20, 10}, 25, 10},
    {"right aligned with right border", sf::wxRIGHT | sf::wxALIGN_RIGHT, 6, {-6, 0, 20, 10}, 26, 10},
    {"bottom with bottom border", sf::wxBOTTOM | sf::wxALIGN_BOTTOM, 3, {0, -3, 20, 10}, 20, 13},
    {"alignment 3 gets no horizontal offset", sf::wxALL | 3, 8, {0, 8, 20, 10}, 36, 26},
    {"alignments 3 and 12 get no offset", sf::wxALL | 15, 8, {0, 0, 20, 10}, 36, 26},
    {"expand with border 4", sf::wxEXPAND | sf::wxALL, 4, {4, 4, 92, 22}, 28, 18},
    {"shaped changes nothing", sf::wxSHAPED | sf::wxLEFT, 4, {4, 0, 20, 10}, 24, 10},
    {"zero border", sf::wxALL, 0, {0, 0, 20, 10}, 20, 10},
    // A layout file may give any int: sizes and places stop at the int range's ends.
    {"a border past the int range saturates", sf::wxALL, INT32_MAX, {INT32_MAX, INT32_MAX, 20, 10}, INT32_MAX,
     INT32_MAX},
    {"so does a negative one", sf::wxRIGHT | sf::wxALIGN_RIGHT, INT32_MIN, {INT32_MAX, 0, 20, 10}, INT32_MIN + 20, 10},
};

class ItemBorders : public SizerTest, public testing::WithParamInterface<BorderCase> {};

TEST_P(ItemBorders, OffsetByAlignment) {
    const BorderCase& c = GetParam();
    const GUILayoutItemPtr item(new GUILayoutItem);
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    GUIWidgetPtr w = Make(5, 0, 0, 20, 10);
    // The item is built by hand and goes in through addItem, so its widget's minimum is set
    // explicitly instead of being left to add.
    w->setMinSize(20, 10);
    item->setWidget(w);
    item->setFlags(c.flags);
    item->setBorder(c.border);
    sizer->addItem(item, true);
    // The minimum is already expected here, before any layout has run.
    EXPECT_EQ(item->minSize, (gl::GUIPoint{c.minW, c.minH}));
    // The bounds are set by hand and the item is laid out alone, so the empty panel has no say in
    // the 100 x 30 the cases assume.
    item->setBounds(0, 0, 100, 30);
    item->layout();
    EXPECT_EQ(RectOf(w), c.widget);
    EXPECT_EQ(w->binding, c.flags & 0xF);
    EXPECT_EQ(w->alignment, c.flags & 0xF);
}

INSTANTIATE_TEST_SUITE_P(Item, ItemBorders, testing::ValuesIn(kBorderCases),
                         [](const auto& info) { return GuiCaseName(info.param.name); });

TEST_F(SizerTest, ExpandDoesNotShrinkBelowTheWidgetMinimum) {
    const GUILayoutItemPtr item(new GUILayoutItem);
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    GUIWidgetPtr w = Make(5, 0, 0, 120, 10);
    w->setMinSize(120, 10);
    // Starts with a flag set so that the check for 0 at the end shows that expanding cleared it.
    w->sizeFlags = gl::GUISizeFlags::fit_back;
    item->setWidget(w);
    item->setFlags(sf::wxEXPAND | sf::wxALL);
    item->setBorder(4);
    sizer->addItem(item, true);
    item->setBounds(0, 0, 100, 30);
    item->layout();
    // The width left inside the borders is 100 - 8 = 92, below the minimum of 120, so 120 wins and
    // the widget overhangs the item. The height has room and expands to 30 - 8 = 22.
    EXPECT_EQ(RectOf(w), (GUIRect{4, 4, 120, 22}));
    EXPECT_EQ(w->sizeFlags, 0);
}

struct FitCase {
    const char* name;
    int32_t fit;
    int32_t panelW, panelH;  // current size, over a minimum of 50 x 10
    int32_t wantW, wantH;
};

// Two 30 x 20 widgets give the sizer 60 x 20. Each fit takes its own axis from that and leaves the
// other as it was. In the last case the current 20 x 5 is raised to the minimum of 50 x 10.
const FitCase kFitCases[] = {
    {"none keeps the panel", gl::GUIParentFit::none, 300, 100, 300, 100},
    {"fit_both shrinks the panel to the sizer", gl::GUIParentFit::fit_both, 300, 100, 60, 20},
    {"fit_vert takes the sizer height", gl::GUIParentFit::fit_vert, 300, 100, 300, 20},
    {"fit_horz takes the sizer width", gl::GUIParentFit::fit_horz, 300, 100, 60, 100},
    {"none never below the panel minimum", gl::GUIParentFit::none, 20, 5, 50, 10},
};

class ParentFits : public SizerTest, public testing::WithParamInterface<FitCase> {};

TEST_P(ParentFits, SizeThePanel) {
    const FitCase& c = GetParam();
    auto sizer = InPanel<GUIBoxLayout>(50, 10);
    // Changes the current size after InPanel has set the minimum, so that the two can differ.
    panel_->setSize(c.panelW, c.panelH);
    sizer->setParentFit(c.fit);
    sizer->add(Make(10, 0, 0, 30, 20), 0, 0, true);
    sizer->add(Make(11, 0, 0, 30, 20), 0, 0, true);
    Settle(panel_);
    EXPECT_EQ(panel_->getWidth(), c.wantW);
    EXPECT_EQ(panel_->getHeight(), c.wantH);
}

INSTANTIATE_TEST_SUITE_P(Box, ParentFits, testing::ValuesIn(kFitCases),
                         [](const auto& info) { return GuiCaseName(info.param.name); });

// With no items there is nothing to fit to, so the panel must not collapse to the sizer's zero
// size.
TEST_F(SizerTest, EmptySizerLeavesItsParentAlone) {
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    panel_->setSize(70, 30);
    Settle(panel_);
    EXPECT_EQ(RectOf(panel_), (GUIRect{0, 0, 70, 30}));
    EXPECT_EQ(RectOf(sizer), (GUIRect{}));
}

TEST_F(SizerTest, AddMakesTheCurrentSizeTheMinimum) {
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    GUIWidgetPtr w = Make(3, 0, 0, 80, 24);
    sizer->add(w, 0, 0, true);
    EXPECT_EQ(w->minSize, (gl::GUIPoint{80, 24}));
    EXPECT_EQ(w->layer, gl::GUILayer::GUI_LAYER_OVER_BORDER);
    EXPECT_EQ(sizer->getItemCount(), 1);
    EXPECT_TRUE(sizer->getItemWidget(0).sameOrEqual(w));
}

TEST_F(SizerTest, AddInFrontAndSpacers) {
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    GUIWidgetPtr a = Make(3, 0, 0, 10, 10), b = Make(4, 0, 0, 10, 10);
    sizer->add(a, 0, 0, true);
    // The last argument false inserts at the front, so b comes before a although it was added
    // later.
    sizer->add(b, 0, 0, false);
    sizer->addSpacer(6, 2, 0, 0);
    sizer->addSpacer(0, 0, 0, 0);
    ASSERT_EQ(sizer->getItemCount(), 4);
    EXPECT_TRUE(sizer->getItemWidget(0).sameOrEqual(b));
    EXPECT_TRUE(sizer->getItemWidget(1).sameOrEqual(a));
    EXPECT_EQ(RectOf(sizer->getItemWidget(2)).width, 6);
    // A spacer with a size gets a widget of that size but a zero minimum, while a 0 x 0 spacer is
    // an item without a widget.
    EXPECT_EQ(sizer->getItemWidget(2)->minSize, (gl::GUIPoint{}));
    EXPECT_TRUE(sizer->getItemWidget(3).isNull());
    // A box sizer reads every item's widget.
    gl::GUIPoint size;
    // The null widget of the 0 x 0 spacer makes measuring raise, which is why this test never
    // settles the panel.
    EXPECT_EQ(raised([&] { sizer->itemsSize(size); }), lang::DNullPointerException);
}

TEST_F(SizerTest, RemovingAWrappedWidgetRemovesItsItem) {
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    GUIWidgetPtr a = Make(3, 0, 0, 10, 10), b = Make(4, 0, 0, 10, 10);
    sizer->add(a, 0, 0, true);
    sizer->add(b, 0, 0, true);
    Settle(panel_);
    // The widget's parent is its layout item, not the sizer, so the sizer has to find the wrapper
    // and drop it along with the widget.
    sizer->removeChild(a);
    ASSERT_EQ(sizer->getItemCount(), 1);
    EXPECT_TRUE(sizer->getItemWidget(0).sameOrEqual(b));
    EXPECT_TRUE(sizer->dirty);
}

TEST_F(SizerTest, NamesAnswered) {
    lang::DPtr<GUIBoxLayout> box(new GUIBoxLayout);
    EXPECT_TRUE(box->instanceOf("GUILayout"));
    // A box layout answers to its base's name but not to its own class name, so code that asks by
    // name cannot tell it from another layout.
    EXPECT_FALSE(box->instanceOf("GUIBoxLayout"));
    EXPECT_FALSE(box->instanceOf("GUIWidget"));
    EXPECT_TRUE(GUILayoutItemPtr(new GUILayoutItem)->instanceOf("GUILayoutItem"));
    EXPECT_TRUE(box->transpForClicks && box->transpForDrag);
}

TEST_F(SizerTest, VisibilityToggleSettlesWithinTwoPasses) {
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    GUIWidgetPtr a = Make(3, 0, 0, 10, 10), b = Make(4, 0, 0, 20, 10);
    sizer->add(a, 0, 0, true);
    sizer->add(b, 0, 0, true);
    Settle(panel_);
    // Both cells take the larger width, 20, so b starts at 20. Once a is hidden, b moves to 0 and
    // the panel narrows to a single cell.
    EXPECT_EQ(RectOf(b->parent), (GUIRect{20, 0, 20, 10}));
    a->setState(gl::GUIStateFlags::GUI_STATE_VISIBLE, false);
    a->commitState();
    // The change reaches the sizer when the queue is drained. The flag is read before Settle,
    // which would lay the sizer out again.
    Drain();
    EXPECT_TRUE(sizer->dirty);
    EXPECT_LE(Settle(panel_), 3);
    EXPECT_EQ(RectOf(b->parent), (GUIRect{0, 0, 20, 10}));
    EXPECT_EQ(panel_->getWidth(), 20);
}

TEST_F(SizerTest, NestedSizerInAnExpandingItemInvalidatesUpward) {
    auto outer = InPanel<GUIBoxLayout>(100, 20);
    lang::DPtr<GUIBoxLayout> inner(new GUIBoxLayout);
    GUIWidgetPtr w = Make(3, 0, 0, 10, 10);
    inner->add(w, 0, 0, true);
    outer->add(inner, sf::wxEXPAND, 0, true);
    Settle(panel_);
    EXPECT_EQ(RectOf(inner), (GUIRect{0, 0, 100, 20}));
    EXPECT_EQ(RectOf(w->parent), (GUIRect{0, 0, 100, 20}));
    // Cleared by hand so that the check below can pass only if the inner sizer's invalidation
    // climbed through its item to the outer one.
    outer->dirty = false;
    inner->invalidate();
    EXPECT_TRUE(outer->dirty);
}

TEST_F(SizerTest, PanelResizeActionInvalidatesItsSizer) {
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    sizer->add(Make(3, 0, 0, 10, 10), 0, 0, true);
    gl::GUILayout::attachPanelResizeAction(panel_);
    EXPECT_LE(Settle(panel_), 3);
    // Confirms a clean start, so that the flag checked after the resize comes from the attached
    // action.
    EXPECT_FALSE(sizer->dirty);
    panel_->setSize(90, 40);
    Drain();
    EXPECT_TRUE(sizer->dirty);
}

TEST_F(SizerTest, DebugOutlinesInTheirColours) {
    auto sizer = InPanel<GUIBoxLayout>(0, 0);
    sizer->add(Make(3, 0, 0, 10, 10), sf::wxEXPAND, 0, true);
    sizer->add(Make(4, 0, 0, 10, 10), 0, 0, true);
    Settle(panel_);
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    panel_->paint(DGraphicsPtr(g), 0, 0, 0, 0);
    auto count = [&](const std::string& what) { return std::count(g->log.begin(), g->log.end(), what); };
    EXPECT_EQ(count("drawRect 0,0 9x9 colour FF00FF00"), 0);
    sizer->setShowBorder(true);
    g->log.clear();
    panel_->paint(DGraphicsPtr(g), 0, 0, 0, 0);
    // A MIDP drawRect covers one pixel more than its width and height, so a 10 x 10 item is
    // outlined as 9x9. Each item gets a green outline plus a second one, red for the expanding
    // item and blue for the other.
    EXPECT_EQ(count("drawRect 0,0 9x9 colour FF00FF00"), 1);
    EXPECT_EQ(count("drawRect 0,0 9x9 colour FFFF0000"), 1);
    EXPECT_EQ(count("drawRect 10,0 9x9 colour FF00FF00"), 1);
    EXPECT_EQ(count("drawRect 10,0 9x9 colour FF0000FF"), 1);
}

}  // namespace
}  // namespace qmt::test
