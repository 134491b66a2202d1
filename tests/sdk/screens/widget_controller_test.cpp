// The widget-library controller base with a tree of the test's own: its hit rectangle, the
// full-screen stop, the fired actions it takes, and the helpers findWidget, fitLabelHeight
// and setItemBorders.
#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "tests/sdk/guilib/text_support.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

// A window of one child at the rectangle given; notes the action types it handles.
class TreeScreen final : public sg::GUILibWidgetController {
public:
    // The rectangle is stored for loadLayout(), which uses it when the tree is built.
    TreeScreen(sg::GUIController* gui, guilib::GUIRect r) : GUILibWidgetController(gui), r(r) {}
    // The child is kept as a member so that Fire() can send actions from inside the tree and not
    // from its root.
    guilib::GUIWidgetPtr loadLayout() override {
        const guilib::GUIWidgetPtr top = GuiTest::Make(1, r.x, r.y, r.width, r.height);
        child = top->addChild(GuiTest::Make(2, 0, 0, 10, 10));
        return top;
    }
    // Notes just the types that get through the base class, so what is missing from the list was
    // held back on the way.
    void handleAction(const guilib::GUIActionPtr& a) override { handled.push_back(a->type); }
    // Fires an action of the type from the child, as a bound handler does.
    void Fire(int32_t type) {
        // The action is bound to the click first and the click is fired right after. It reaches
        // handleAction() no sooner than the next gui_->update().
        child->createAction(guilib::GUISpotEvent::GUI_SPOT_CLICK, type, 0, nullptr, nullptr);
        child->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
    }
    guilib::GUIRect r;
    guilib::GUIWidgetPtr child;
    std::vector<int32_t> handled;
};
using TreeScreenPtr = lang::DPtr<TreeScreen>;

class WidgetControllerTest : public ScreensTest {
protected:
    // Adds the screen to the GUI, which puts it on top of those added before. The returned pointer
    // lets a test fire actions from it and read its list.
    TreeScreenPtr Tree(guilib::GUIRect r) {
        const TreeScreenPtr s(new TreeScreen(gui_.raw(), r));
        gui_->addController(s);
        return s;
    }
};

// The rectangle starts at 10,20 and is 100 by 50. The points 10 + 100 = 110 and 20 + 50 = 70 still
// count as inside, and one further on either axis is outside.
TEST_F(WidgetControllerTest, BothFarEdgesAreInside) {
    Start();
    const TreeScreenPtr s = Tree({10, 20, 100, 50});
    const struct {
        int32_t x, y;
        bool inside;
    } cases[] = {{110, 70, true}, {111, 70, false}, {110, 71, false}, {10, 20, true}, {9, 20, false}};
    for (const auto& c : cases) EXPECT_EQ(s->containsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(s->isFullScreen());
    EXPECT_TRUE(gui_->hitTest(60, 40));
    EXPECT_FALSE(s->getCommand(Str("reopen")));
}

TEST_F(WidgetControllerTest, AFullScreenWindowStopsThePointer) {
    Start();
    const PlainScreenPtr below = Plain("below");
    gui_->addController(below);
    const TreeScreenPtr s = Tree({0, 0, 480, 320});
    EXPECT_TRUE(s->isFullScreen());
    EXPECT_TRUE(gui_->isFullScreenShown());
    // A full-screen window claims points far beyond its own rectangle as well.
    EXPECT_TRUE(s->containsPoint(1000, 1000));
    // Clears what opening the windows may have logged, so the check below sees the pointer event
    // alone.
    g_screenLog.clear();
    EXPECT_TRUE(gui_->pointerEvent(0, 5, 5));
    EXPECT_EQ(g_screenLog, "") << "nothing below it was asked";
}

TEST_F(WidgetControllerTest, OnlyTheTopWindowsTreeTakesScreenActions) {
    Start();
    // The two windows do not overlap. Being on top of the stack decides who gets the actions, not
    // whether one hides the other.
    const TreeScreenPtr covered = Tree({0, 0, 50, 50}), top = Tree({60, 60, 50, 50});
    top->Fire(0x10000);
    top->Fire(0x10001);
    covered->Fire(0x10002);
    gui_->update(16);
    EXPECT_EQ(top->handled, std::vector<int32_t>{0x10001}) << "0x10000 is the GUI library's own";
    EXPECT_TRUE(covered->handled.empty());
    top->close();
    // 0x10002, fired while the window was covered, is not delivered late: the list holds 0x10003
    // alone.
    covered->Fire(0x10003);
    gui_->update(16);
    EXPECT_EQ(covered->handled, std::vector<int32_t>{0x10003}) << "on top again";
}

// The name is turned into an id through the table, then the id is searched below the root at any
// depth; here 6 lies under 5. An id that no widget has gives null, while a name absent from the
// table raises.
TEST_F(WidgetControllerTest, FindWidgetLooksTheVariableUpUnderTheRoot) {
    const guilib::GUIWidgetPtr root = Make(1, 0, 0, 10, 10);
    const guilib::GUIWidgetPtr inner = root->addChild(Make(5, 0, 0, 1, 1))->addChild(Make(6, 0, 0, 1, 1));
    const util::DHashtablePtr names(new util::DHashtable(11, 75));
    names->put(lang::DObjectPtr(Str("inner")), lang::DObjectPtr(new lang::DInteger(6)));
    names->put(lang::DObjectPtr(Str("gone")), lang::DObjectPtr(new lang::DInteger(9)));
    EXPECT_TRUE(sg::GUILibWidgetController::findWidget(root, names, Str("inner")).sameOrEqual(inner));
    EXPECT_FALSE(sg::GUILibWidgetController::findWidget(root, names, Str("gone")));
    try {
        sg::GUILibWidgetController::findWidget(root, names, Str("missing"));
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_EQ(e.code(), lang::DNullPointerException);
    }
    // The tree was not given to a window, so the test disposes of it.
    root->dispose();
}

TEST_F(WidgetControllerTest, FitLabelHeightTruncatesTheScaledLineHeight) {
    const guilib::GUIWidgetPtr w = Make(1, 0, 0, 30, 5);
    w->setMinSize(30, 5);
    w->setLabelText(Str("label"));
    w->label->setFont(guilib::GUIFontPtr(new guilib::GUIFont(gamelib::DImageFontPtr(new FixedFont(6, 3, 13)))));
    // 13 * 2.0 is 26, and 13 * 1.5 = 19.5 is cut to 19. The second result starts from the font
    // again and not from the 26 set before, and the width of 30 stays.
    for (const auto& [factor, height] : {std::pair{2.0f, 26}, {1.5f, 19}}) {
        sg::GUILibWidgetController::fitLabelHeight(w, factor);
        EXPECT_EQ(w->minSize, (guilib::GUIPoint{30, height})) << factor;
    }
    // With no label to ask, the height comes from this font: 10 * 1.5 = 15.
    engine_->setDefaultFont(gamelib::DImageFontPtr(new FixedFont(6, 3, 10)));
    const guilib::GUIWidgetPtr bare = Make(2, 0, 0, 8, 8);
    sg::GUILibWidgetController::fitLabelHeight(bare, 1.5f);
    EXPECT_EQ(bare->minSize.y, 15) << "the engine's default font without a label";
}

TEST_F(WidgetControllerTest, ItemBordersReachNestedSizersDepthFirst) {
    const lang::DPtr<guilib::GUIBoxLayout> outer(new guilib::GUIBoxLayout), inner(new guilib::GUIBoxLayout);
    inner->add(Make(3, 0, 0, 5, 5), guilib::GUISizerFlags::wxALL, 0, true);
    outer->add(Make(1, 0, 0, 5, 5), guilib::GUISizerFlags::wxALL, 0, true);
    // The inner sizer is added as an item of the outer one. It gets a border in that role, and its
    // own items get theirs in turn.
    outer->add(guilib::GUIWidgetPtr(inner.raw()), guilib::GUISizerFlags::wxALL, 0, true);
    sg::GUILibWidgetController::setItemBorders(outer, 7);
    EXPECT_EQ(outer->getItem(0)->border, 7);
    EXPECT_EQ(outer->getItem(1)->border, 7);
    EXPECT_EQ(inner->getItem(0)->border, 7);
}

}  // namespace
}  // namespace qmt::test
