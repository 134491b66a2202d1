/*
 * Checks the widget base class without drawing anything: construction and registration, layout by
 * size flags, positions in the parent and on screen, the child tree with its focus, actions,
 * labels and teardown. Each test builds a small tree, drives it through the widget's own calls and
 * reads the fields back. The fixture's engine is shared by them: it lists the widgets and supplies
 * the default font and the string table. The two teardown tests count destructor runs, so they let
 * their own pointers go before reading the count.
 */
#include "tests/sdk/guilib/guilib_fixture.h"
#include "tests/sdk/guilib/text_support.h"

namespace qmt::test {
namespace {

using namespace gl::GUIStateFlags;
using namespace gl::GUISpotEvent;

using WidgetCoreTest = GuiTest;

// Counts its own destructions.
class CountedWidget final : public GUIWidget {
public:
    explicit CountedWidget(int32_t id, int* destroyed) : GUIWidget(id), destroyed_(destroyed) {}
    ~CountedWidget() override { ++*destroyed_; }

private:
    // Not owned. It must outlive the widget, so the tests declare the counter before the block
    // that holds the pointers.
    int* destroyed_;
};

// The two constructors differ in more than the id: without one the widget gets -1 and a repeat
// interval of 200, with one it gets 350. State and pending state start equal, so a new widget has
// no transition waiting.
TEST_F(WidgetCoreTest, ConstructorsSetIdRepeatAndStartVisibleEnabled) {
    GUIWidgetPtr plain(new GUIWidget());
    GUIWidgetPtr withId(new GUIWidget(7));
    struct Case {
        GUIWidgetPtr w;
        int32_t id;
        int64_t repeat;
    } cases[] = {{plain, -1, 200}, {withId, 7, 350}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.w->id, c.id);
        EXPECT_EQ(c.w->repeatInterval, c.repeat);
        EXPECT_EQ(c.w->state, 3);
        EXPECT_EQ(c.w->pendingState, 3);
        EXPECT_EQ(c.w->tabOrder, -1);
        EXPECT_EQ(c.w->lastRepeatTime, 1000);
        // The constructor alone has registered the widget; nothing above asked the engine to.
        EXPECT_TRUE(engine_->isRegistered(c.w.raw()));
        // Listed once, however often it registers.
        const int32_t listed = engine_->registeredCount();
        engine_->registerWidget(c.w);
        EXPECT_EQ(engine_->registeredCount(), listed);
    }
}

TEST_F(WidgetCoreTest, UpdateLayoutAcceptsOnlyTheListedSizeFlagValues) {
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
    // Bits 2 and 4 form one pair, 8 and 16 another. A pair's two bits may be set together (6 and
    // 24), but mixing the pairs, as 10 does, or adding bit 1 to another bit, as 3 does, raises.
    for (int32_t flags = 0; flags < 32; ++flags) {
        w->sizeFlags = flags;
        const bool allowed = flags == 0 || flags == 1 || flags == 2 || flags == 4 || flags == 6 || flags == 8 ||
                             flags == 16 || flags == 24;
        // The flags are checked when the layout runs, not when the field is assigned, so a bad
        // value goes unnoticed until this call.
        EXPECT_EQ(raised([&] { w->updateLayout(false); }), allowed ? 0u : lang::DIllegalArgumentException)
            << flags;
    }
}

TEST_F(WidgetCoreTest, SetMinSizeGrowsBothDimensionsToTheMinimum) {
    GUIWidgetPtr w = Make(1, 0, 0, 100, 10);
    w->setMinSize(50, 20);
    // The height of 10 is below the minimum of 20, and the whole size becomes the minimum: the
    // width goes from 100 down to 50 although it was large enough already.
    EXPECT_EQ(w->rect, (gl::GUIRect{0, 0, 50, 20}));
}

TEST_F(WidgetCoreTest, PureMoveSetsMovingAndStillFiresResize) {
    GUIWidgetPtr w = Make(1, 0, 0, 30, 30);
    w->createAction(GUI_SPOT_RESIZE, 0, 0, nullptr, &RecordAction);
    w->setBounds(5, 6, 30, 30);
    EXPECT_TRUE(w->isInState(GUI_STATE_MOVING));
    w->setBounds(5, 6, 30, 30);  // unchanged: nothing
    Drain();
    // One entry for two calls: the move from (0, 0) to (5, 6) fired although the size stayed 30 x
    // 30, the repeat with equal bounds added none.
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"1:19"}));
}

TEST_F(WidgetCoreTest, SetBoundsKeepsTheContentMargins) {
    GUIWidgetPtr w = Make(1, 0, 0, 100, 50);
    w->setContentRect(4, 5, 90, 40, false);  // right margin 6, bottom 5
    w->setBounds(0, 0, 60, 30);
    // The origin stays at (4, 5) and the far margins hold: 60 - 4 - 6 = 50 wide, 30 - 5 - 5 = 20
    // high.
    EXPECT_EQ(w->contentRect, (gl::GUIRect{4, 5, 50, 20}));
    w->setContentRect(4, 5, 200, 200, false);  // past the edges: cut there
    // Only the size gives way, not the origin: 60 - 4 = 56 and 30 - 5 = 25.
    EXPECT_EQ(w->contentRect, (gl::GUIRect{4, 5, 56, 25}));
}

TEST_F(WidgetCoreTest, FitToContentMovesTheContentOriginToTheChildren) {
    GUIWidgetPtr w = Make(1, 0, 0, 100, 100);
    w->addChild(Make(2, 10, 20, 30, 5));
    w->addChild(Make(3, 50, 4, 10, 10));
    w->sizeFlags = gl::GUISizeFlags::fit_content_horz | gl::GUISizeFlags::fit_content_vert;
    w->updateLayout(false);
    // The content becomes the union of the children: x from 10 to 50 + 10 = 60, y from 4 to 20 + 5
    // = 25, hence 50 x 21 at (10, 4).
    EXPECT_EQ(w->contentRect, (gl::GUIRect{10, 4, 50, 21}));
    // Both directions are fitted, so both of the minimum's dimensions follow the new size.
    EXPECT_EQ(w->minSize, (gl::GUIPoint{w->rect.width, w->rect.height}));
}

// The halves are shifts, not divisions, which shows on negative sizes: -3 / 2 would be -1 and put
// the last case at 51, while -3 >> 1 is -2 and gives 52.
TEST_F(WidgetCoreTest, PositionInParentHalvesArithmetically) {
    struct Case {
        // binding picks the point of the parent's content: 0 the near edge, 1 right, 2 the
        // horizontal middle, 4 bottom, 8 the vertical middle. alignment uses the same bits for the
        // point of the child that lands there, and x and y are added as an offset. With 6 and 5, x
        // is 50 - 3 - 7 = 40 and y is 51 - 9 = 42.
        int32_t binding, alignment, x, y, w, h;
        gl::GUIPoint expected;
    } cases[] = {
        {0, 0, 3, 4, 10, 10, {3, 4}},
        {1, 0, 0, 0, 10, 10, {101, 0}},     // right of a 101 x 51 content
        {2, 0, 0, 0, 10, 10, {50, 0}},      // 101 >> 1
        {8, 8, 0, 0, 11, 11, {0, 25 - 5}},  // 51 >> 1, minus 11 >> 1
        {2 | 4, 1 | 4, -3, 0, 7, 9, {50 - 3 - 7, 51 - 9}},
        {2, 2, 0, 0, -3, 0, {50 + 2, 0}},   // -3 >> 1 is -2
    };
    GUIWidgetPtr parent = Make(1, 0, 0, 200, 200);
    // Odd sizes make the rounding visible, and a content smaller than the 200 x 200 widget shows
    // which of the two the child is bound to.
    parent->setContentRect(0, 0, 101, 51, false);
    for (const Case& c : cases) {
        GUIWidgetPtr child = parent->addChild(Make(2, c.x, c.y, c.w, c.h));
        child->binding = c.binding;
        child->alignment = c.alignment;
        EXPECT_EQ(child->positionInParent({0, 0}, false), c.expected) << c.binding << "/" << c.alignment;
        parent->removeChild(child);
    }
}

TEST_F(WidgetCoreTest, PositionsOfNormalChildrenScrollAndOthersDoNot) {
    GUIWidgetPtr parent = Make(1, 10, 20, 100, 100);
    parent->setContentRect(5, 6, 80, 80, false);
    parent->scrollPos = {3, 4};
    GUIWidgetPtr normal = parent->addChild(Make(2, 1, 1, 5, 5));
    GUIWidgetPtr over(new GUIWidget(3));
    over->setLayer(1);
    parent->addChild(over);
    over->setBounds(1, 1, 5, 5);
    EXPECT_EQ(normal->localToScreen(gl::GUIPoint{0, 0}), (gl::GUIPoint{10 + 5 + 1 - 3, 20 + 6 + 1 - 4}));
    // In layer 1 neither the content origin (5, 6) nor the scroll position counts: 10 + 1 and 20 +
    // 1. The normal child above has both in its sum and lands at (13, 23).
    EXPECT_EQ(over->localToScreen(gl::GUIPoint{0, 0}), (gl::GUIPoint{11, 21}));
    EXPECT_EQ(parent->getLayerChildren(1)->size(), 1);
    EXPECT_EQ(raised([&] { parent->getLayerChildren(3); }), lang::DIndexOutOfBoundsException);
}

TEST_F(WidgetCoreTest, FindChildByIdSearchesDepthFirst) {
    GUIWidgetPtr root = Make(0, 0, 0, 10, 10);
    GUIWidgetPtr first = root->addChild(Make(1, 0, 0, 1, 1));
    GUIWidgetPtr deep = first->addChild(Make(1, 0, 0, 1, 1))->addChild(Make(5, 0, 0, 1, 1));
    GUIWidgetPtr direct = root->addChild(Make(5, 0, 0, 1, 1));
    EXPECT_EQ(root->findChildById(5, false), direct);
    // The deep search goes down into first before it reaches the later sibling, so of the two
    // widgets with id 5 the nested one wins. The shallow search sees direct alone.
    EXPECT_EQ(root->findChildById(5, true), deep);
    EXPECT_EQ(root->findChildById(9, true), nullptr);
    EXPECT_TRUE(deep->hasAncestor(root, true));
    // root is three levels above deep; with false the search does not reach that far.
    EXPECT_FALSE(deep->hasAncestor(root, false));
}

TEST_F(WidgetCoreTest, AddChildTakesTheChildFromItsOwner) {
    GUIWidgetPtr a = Make(1, 0, 0, 10, 10), b = Make(2, 0, 0, 10, 10);
    GUIWidgetPtr child = a->addChild(Make(3, 0, 0, 1, 1));
    // No removeChild is needed before this: the move itself empties the old owner's list, so the
    // child is never listed under both.
    b->addChild(child);
    EXPECT_EQ(a->getLayerChildren(0)->size(), 0);
    EXPECT_EQ(child->parent, b);
    // A null child asks for a new default widget, which is added and returned.
    GUIWidgetPtr made = b->addChild(nullptr);
    EXPECT_EQ(made->id, -1);
    EXPECT_EQ(b->getLayerChildren(0)->size(), 2);
    GUIWidgetPtr bad = Make(4, 0, 0, 1, 1);
    // Written to the field directly, since setLayer would refuse the value. addChild therefore has
    // to check the layer itself, and before linking: the parent is still null afterwards.
    bad->layer = 3;
    EXPECT_EQ(raised([&] { b->addChild(bad); }), lang::DIndexOutOfBoundsException);
    EXPECT_EQ(bad->parent, nullptr);
    EXPECT_EQ(raised([&] { child->setLayer(3); }), lang::DIndexOutOfBoundsException);
    EXPECT_EQ(child->layer, 0);
}

TEST_F(WidgetCoreTest, RemovingTheFocusedChildFocusesTheNextByTabOrder) {
    GUIWidgetPtr root = Make(0, 0, 0, 100, 100);
    GUIWidgetPtr a = root->addChild(Make(1, 0, 0, 10, 10)), b = root->addChild(Make(2, 0, 20, 10, 10));
    GUIWidgetPtr c = root->addChild(Make(3, 0, 40, 10, 10));
    // Tab order and order of adding differ on purpose. Taking the first child added, or going on
    // from c's 3 to the next higher 5, would both pick a and fail below.
    a->tabOrder = 5, b->tabOrder = 1, c->tabOrder = 3;
    c->requestFocus(true);
    ASSERT_EQ(root->focusedChild, c);
    root->removeChild(Make(9, 0, 0, 1, 1));  // not a child: nothing
    EXPECT_EQ(root->focusedChild, c);
    root->removeChild(c);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(root->focusedChild, b);  // nothing focused any more: the first by tab order
    EXPECT_TRUE(b->isInState(GUI_STATE_FOCUSED));
}

TEST_F(WidgetCoreTest, ChainedActionsAreAppendedAndSetActionReplaces) {
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
    w->createChainedAction(GUI_SPOT_CLICK, 0, 1, nullptr, nullptr);
    w->createChainedAction(GUI_SPOT_CLICK, 0, 2, nullptr, nullptr);
    EXPECT_EQ(w->getAction(GUI_SPOT_CLICK)->next->value, 2);
    // Replaces the chain of two as a whole, not just its head: the new action has no successor.
    w->createAction(GUI_SPOT_CLICK, 0, 3, nullptr, nullptr);
    EXPECT_EQ(w->getAction(GUI_SPOT_CLICK)->value, 3);
    EXPECT_EQ(w->getAction(GUI_SPOT_CLICK)->next, nullptr);
    w->setAction(GUI_SPOT_CLICK, nullptr);
    EXPECT_EQ(w->getAction(GUI_SPOT_CLICK), nullptr);
}

TEST_F(WidgetCoreTest, LabelsTakeLiteralTextsOrKeysThroughTheStringTable) {
    util::DStringManagerPtr strings(new util::DStringManager(0));
    strings->getTable()->put(lang::DObjectPtr(str("QC-T-1")), lang::DObjectPtr(str("Hello")));
    engine_->setStringManager(strings);
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
    // Set before there is a text; the setting must survive the setLabelTextId that follows.
    w->setLabelMarkup(false, false);
    w->setLabelTextId(str("QC-T-1"));
    EXPECT_EQ(utf8(w->label->getText()), "Hello");
    EXPECT_FALSE(w->label->getMarkup());
    w->setLabelTextId(str("QC-T-2"));
    // A key that the table lacks is shown as it stands instead of raising or leaving the old text.
    EXPECT_EQ(utf8(w->label->getText()), "QC-T-2");
    w->setLabelText(str("literal"));
    EXPECT_EQ(utf8(w->label->getText()), "literal");
    w->setLabelText(nullptr);
    EXPECT_EQ(w->label, nullptr);
}

// "aa bbb" in 10-pixel characters and spaces, 12 high: 60 x 12 on one row, two rows of 12
// below 60. The widget is 100 x 50 around a content of (5, 5, 80, 40): margins 15 and 5.
TEST_F(WidgetCoreTest, FitToLabelSizesTheContentByTheFlags) {
    engine_->setDefaultFont(gamelib::DImageFontPtr(new FixedFont(10, 10, 12)));
    using namespace gl::GUISizeFlags;
    struct Case {
        int32_t flags, contentW;
        gl::GUIRect content;
        gl::GUIPoint size, minSize;
    } cases[] = {
        {fit_text_horz | fit_text_vert, 80, {5, 5, 60, 12}, {80, 22}, {80, 22}},  // within the screen's 240
        {fit_text_horz, 80, {5, 5, 60, 40}, {80, 50}, {80, 0}},
        {fit_text_vert, 80, {5, 5, 80, 12}, {100, 22}, {0, 22}},
        {fit_text_vert, 40, {5, 5, 40, 24}, {60, 34}, {0, 34}},  // two rows within 40
    };
    for (const Case& c : cases) {
        // 100 - 80 is the horizontal margin of 5 + 15, so a content of 40 makes a widget 60 wide.
        GUIWidgetPtr w = Make(1, 0, 0, 100 - 80 + c.contentW, 50);
        w->setContentRect(5, 5, c.contentW, 40, false);
        w->setLabelText(str("aa bbb"));
        w->sizeFlags = c.flags;
        w->updateLayout(false);
        EXPECT_EQ(w->contentRect, c.content) << c.flags << "/" << c.contentW;
        EXPECT_EQ((gl::GUIPoint{w->rect.width, w->rect.height}), c.size) << c.flags << "/" << c.contentW;
        // A direction takes part in the minimum only if it is fitted: with fit_text_horz alone the
        // width is 60 + 20 = 80 and the height stays 0.
        EXPECT_EQ(w->minSize, c.minSize) << c.flags << "/" << c.contentW;
        // The label measures as before at the fitted width: nothing is resized again.
        w->setContentRect(5, 5, c.content.width, 3, false);
        // The height of 3 is a marker: where the height is fitted, a second fit would put 12 or 24
        // back.
        w->updateLayout(false);
        EXPECT_EQ(w->contentRect.height, 3) << c.flags << "/" << c.contentW;
    }
}

TEST_F(WidgetCoreTest, DisposeLeavesNoLiveObject) {
    int destroyed = 0;
    {
        GUIWidgetPtr root(new CountedWidget(0, &destroyed));
        GUIWidgetPtr mid = root->addChild(GUIWidgetPtr(new CountedWidget(1, &destroyed)));
        mid->addChild(GUIWidgetPtr(new CountedWidget(2, &destroyed)));
        GUIWidgetPtr over(new CountedWidget(3, &destroyed));
        over->layer = 1;
        root->addChild(over);
        // The action's reference to root closes a cycle with the child lists. Unless dispose
        // breaks it, reference counting alone would keep these widgets alive and the final count
        // would fall short of 4.
        mid->createAction(GUI_SPOT_CLICK, 3, 0, lang::DObjectPtr(root), nullptr);  // refers back up
        mid->setSkin(8, gl::GUIAnimationPtr(new gl::GUIAnimation()), 0, 0);
        mid->refreshSkins();
        mid->requestFocus(true);
        EXPECT_EQ(engine_->registeredCount(), 4);
        root->dispose();
        // Unregistering does not wait for destruction: root, mid and over are still held here and
        // go at the end of the block.
        EXPECT_EQ(engine_->registeredCount(), 0);
    }
    EXPECT_EQ(destroyed, 4);
}

TEST_F(WidgetCoreTest, ShutdownReleasesEveryRegisteredWidget) {
    int destroyed = 0;
    {
        GUIWidgetPtr root(new CountedWidget(0, &destroyed));
        root->addChild(GUIWidgetPtr(new CountedWidget(1, &destroyed)))
            ->addChild(GUIWidgetPtr(new CountedWidget(2, &destroyed)));
        // From the end of this block on, the engine is what keeps the tree alive.
        engine_->addWindow(root, -1);
    }
    // The fixture's own reference goes first, so that it does not hold the engine through the
    // shutdown.
    engine_ = nullptr;
    GUIEngine::shutdown();
    EXPECT_EQ(destroyed, 3);
    // Gives the fixture an engine again; it must not have inherited any widget.
    engine_ = GUIEngine::getInstance();
    EXPECT_EQ(engine_->registeredCount(), 0);
}

}  // namespace
}  // namespace qmt::test
