// The screen test kit on a small screen of its own: a layout from text, a handler fired by
// name and by its button, a call that waits on the kit's clock, the game state and read-back.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/signal/signal.h"
#include "game/shell/root/root_controller.h"
#include "tests/support/screen_kit.h"

using namespace wymr;

namespace zu::test {
namespace {

// Exercises the ScreenKit helpers on a tiny controller whose layout is the text below. That text
// binds the button's click to KitController.go, and the constructor registers a delegate under the
// same two names, so firing by name and pressing the button reach one handler. The handler leaves
// a counter, a changed caption and two queued calls for the tests to read. LoadScreenGroup must
// run before a controller is built, because the constructor clones its layout from the loaded
// group.
const char* const kLayouts = R"(
element KitController size 480 320
element KitTitle class CZuUILabel parent KitController size 200 30
prop caption "Before"
element KitGo class CZuUIButton parent KitController size 80 40 pos 10 200
prop OnButtonClick [ class:KitController.go ]
)";

class KitController : public CUIController {
public:
    KitController() {
        layout = ZuUICloneElementResource("KitController", ZuResManager()->GetGroupNamed(resGroupName()));
        if (layout) AddChild(layout);
        CZuUIView::Get()->AddDelegate("KitController", "kit",
                                      new CZuUISlot1<KitController, CZuUIElement*>(this, &KitController::go, "go"));
    }
    // The delegate's slot holds a raw pointer to this controller, so it has to go before the
    // object does.
    ~KitController() override { CZuUIView::Get()->RemoveDelegatesFor(this); }
    void go(CZuUIElement*) {
        ++goes;
        CZuUILabel::SetCaption(layout->FindChild("KitTitle", true), "After");
        CDeferredCalls::instance().add(new MethodPtrHolder<KitController>(this, &KitController::later), 0.5f);
        // The null target tells this navigation call apart from the timed one: the clock test
        // cancels by it, so the call is counted but not run there.
        CDeferredCalls::instance().add(new MethodPtrHolder<RootController>(nullptr, &RootController::backToMainScreen), 0);
    }
    void later() { ++laters; }
    CZuUIElement* layout = nullptr;
    int goes = 0, laters = 0;
};

class ScreenKitTest : public ScreenKit {};

TEST_F(ScreenKitTest, ALayoutFromTextClonesWithItsCaptions) {
    ASSERT_NE(LoadScreenGroup(kLayouts), nullptr);
    KitController* screen = Show(new KitController());
    ASSERT_NE(screen->layout, nullptr);
    EXPECT_EQ(Caption(screen, "KitTitle"), "Before");
    EXPECT_TRUE(Visible(screen, "KitGo"));
    EXPECT_EQ(Caption(screen, "NoSuchChild"), "<none>");
    EXPECT_FALSE(Visible(screen, "NoSuchChild"));
}

TEST_F(ScreenKitTest, HandlersRunByNameAndByTheirButton) {
    LoadScreenGroup(kLayouts);
    KitController* screen = Show(new KitController());
    EXPECT_TRUE(Fire("KitController", "go"));
    EXPECT_FALSE(Fire("KitController", "stay"));
    EXPECT_TRUE(Press(screen, "KitGo"));
    // One run from Fire and one from Press; the unknown name "stay" adds none.
    EXPECT_EQ(screen->goes, 2);
    EXPECT_EQ(Caption(screen, "KitTitle"), "After");
}

TEST_F(ScreenKitTest, QueuedCallsWaitForTheKitsClock) {
    LoadScreenGroup(kLayouts);
    KitController* screen = Show(new KitController());
    Fire("KitController", "go");
    EXPECT_EQ(Queued(&RootController::backToMainScreen), 1);
    EXPECT_EQ(Queued(&KitController::later), 1);
    EXPECT_EQ(Queued(&RootController::showMainScreen), 0);
    // Clears what the first go queued, so that only one timed call is left to reach laters by the
    // end.
    DropQueuedCalls();
    Fire("KitController", "go");
    // The navigation is read and dropped; the timed call alone is left to run.
    for (const PtrHolder* h : CDeferredCalls::instance().holders())
        if (!h->target()) CDeferredCalls::instance().cancel(const_cast<PtrHolder*>(h), true);
    RunDueCalls();
    EXPECT_EQ(screen->laters, 0) << "half a second has not passed";
    // The delay is 0.5 s, so 499 ms must leave the call waiting and 1 ms more, 500 in all, must
    // run it.
    Advance(499);
    EXPECT_EQ(screen->laters, 0);
    Advance(1);
    EXPECT_EQ(screen->laters, 1);
}

TEST_F(ScreenKitTest, TheGameStateIsBuiltAndReadBack) {
    game.World(3);
    game.Zones({{1, {1}}, {2, {0}}, {3, {}}});
    ASSERT_NE(ScreenGame::Player(), nullptr);
    EXPECT_EQ(ClanCount(), 3);
    EXPECT_EQ(ZoneCount(), 3);
    // Zones count from zero here: index 1 is the second entry, {2, {0}}, whose owner is 2.
    EXPECT_EQ(zoneOwner(1), 2);
    ScreenGame::Var(kVarSafeExploration, 1);
    ScreenGame::VarText(kVarMapPseudoTribeText, "Tribe");
    EXPECT_EQ(Var(kVarSafeExploration), 1);
    EXPECT_EQ(VarText(kVarMapPseudoTribeText), "Tribe");
}

}  // namespace
}  // namespace zu::test
