/*
 * Drives widgets and the engine through state changes, pointer and key input, action chains,
 * painting, scrolling and focus moves, and checks the order of the events that result. Firing an
 * event queues copies of the bound actions, and Drain runs them; recording callbacks then add
 * "widget id:event id" to the shared g_guiLog, which tests clear before the part they check.
 * Pointer and key calls take effect in the next Frame, so the number of frames between them
 * matters. Key repeat follows fakeClockMs, which tests advance by hand.
 */
#include "tests/sdk/gamelib/gamelib_support.h"
#include "tests/sdk/guilib/guilib_fixture.h"

namespace qmt::test {
namespace {

using namespace gl::GUIStateFlags;
using namespace gl::GUISpotEvent;
using namespace gl::GUIActionType;

using StatesTest = GuiTest;
using EngineInputTest = GuiTest;
using ActionsTest = GuiTest;
using ScrollFocusTest = GuiTest;

// A skin that records where it is drawn; finished only when told.
class LoggingSkin final : public gl::GUIAnimation {
public:
    // The log is borrowed, not owned: the vector must outlive every drawing of the skin. Several
    // skins may share one log, and the order of its entries is then the order of drawing.
    LoggingSkin(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void fill(const DGraphicsPtr&, int32_t x, int32_t y, int32_t w, int32_t h) override {
        log_->push_back(name_ + " " + RecordingGraphics::Rect(x, y, w, h));
    }
    bool isFinished() const override { return finished; }
    // True by default, so a transition ends at once unless a test clears this first.
    bool finished = true;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Binds a recording action to each event id.
void RecordEvents(const GUIWidgetPtr& w, std::initializer_list<int32_t> events) {
    // The actions have type 0 and value 0, so the log entry from the callback is their only trace.
    for (int32_t e : events) w->createAction(e, 0, 0, nullptr, &RecordAction);
}

// Focus needs a visible widget, and an enabled one unless focusableWhenDisabled is set; that flag
// does not make up for being invisible. A refusal drops the whole call, so the USER9 bit asked for
// along with focus is not set either.
TEST_F(StatesTest, FocusIsRefusedToInvisibleOrDisabledWidgetsWithAllBitsOfTheCall) {
    struct Case {
        int32_t state;
        bool focusableWhenDisabled, takes;
    } cases[] = {{GUI_STATE_VISIBLE, false, false},
                 {GUI_STATE_ENABLED, true, false},
                 {GUI_STATE_VISIBLE, true, true},
                 {GUI_STATE_VISIBLE | GUI_STATE_ENABLED, false, true}};
    for (const Case& c : cases) {
        GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
        // Both fields are written directly so that no state event fires and no change is left
        // pending when the call under test begins.
        w->state = w->pendingState = c.state;
        w->focusableWhenDisabled = c.focusableWhenDisabled;
        // A bit's "on" event is 20 plus its bit number, here for bits 2 and 7. A call that is
        // accepted logs two events, a refused one none.
        RecordEvents(w, {20 + 2, 20 + 7});
        g_guiLog.clear();
        w->setState(GUI_STATE_FOCUSED | GUI_STATE_USER9, true);
        Drain();
        EXPECT_EQ(w->isInState(GUI_STATE_FOCUSED | GUI_STATE_USER9), c.takes);
        EXPECT_EQ(g_guiLog.size(), c.takes ? 2u : 0u);
    }
}

// The "off" event lies 32 above the "on" event: bit 5 gives 25 and 57. The two real changes happen
// before the drain, yet both are logged in order, so going back to the first state does not cancel
// the pair.
TEST_F(StatesTest, CommitFiresOnAndOffEventsByBitNumber) {
    struct Case {
        int32_t bit, on, off;
    } cases[] = {{GUI_STATE_VISIBLE, 20, 52}, {GUI_STATE_USER1, 35, 67}, {GUI_STATE_TOUCHED, 25, 57}};
    for (const Case& c : cases) {
        GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
        RecordEvents(w, {c.on, c.off});
        g_guiLog.clear();
        // Read from the widget and not assumed, because the bits differ in how they start; a bit
        // that is already set has to log its "off" event first.
        const bool initially = w->isInState(c.bit);
        w->setState(c.bit, !initially);
        w->setState(c.bit, !initially);  // already requested: nothing
        w->setState(c.bit, initially);
        Drain();
        const std::string on = "1:" + std::to_string(c.on), off = "1:" + std::to_string(c.off);
        EXPECT_EQ(g_guiLog, (initially ? std::vector<std::string>{off, on} : std::vector<std::string>{on, off}));
    }
}

TEST_F(StatesTest, ActivatedIsAPulse) {
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
    RecordEvents(w, {23, 55});
    // The bit is on and off again before the call returns, so code that asks for it later sees
    // nothing. The pair of queued events, 23 and 55, is the only sign of it.
    w->setState(GUI_STATE_ACTIVATED, true);
    EXPECT_FALSE(w->isInState(GUI_STATE_ACTIVATED));
    Drain();
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"1:23", "1:55"}));
}

// In setSkin the third argument gives the wanted bits and the fourth the bits that are looked at.
// On the unfocused widget part 2 thus takes "plain", which wants focus clear, over "focused".
// Entries that name GUI_STATE_TRANSITION stay out until a transition plays, so the 3 selected are
// parts 0, 1 and 2.
TEST_F(StatesTest, SkinScoresPickTheBestEntryPerPart) {
    std::vector<std::string> log;
    auto skin = [&](const char* n) { return gl::GUIAnimationPtr(new LoggingSkin(n, &log)); };
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
    gl::GUIAnimationPtr nomatch = skin("nomatch"), first = skin("first"), second = skin("second"),
                        focused = skin("focused"), trans = skin("trans");
    w->setSkin(0, nomatch, 0, GUI_STATE_VISIBLE);  // scores 0, still shown
    w->setSkin(1, first, GUI_STATE_VISIBLE, GUI_STATE_VISIBLE);
    w->setSkin(1, second, GUI_STATE_ENABLED, GUI_STATE_ENABLED);  // equal score: earlier wins
    w->setSkin(2, focused, GUI_STATE_FOCUSED | GUI_STATE_VISIBLE, GUI_STATE_FOCUSED | GUI_STATE_VISIBLE);
    w->setSkin(2, skin("plain"), GUI_STATE_VISIBLE, GUI_STATE_FOCUSED | GUI_STATE_VISIBLE);
    w->setSkin(3, trans, GUI_STATE_FOCUSED, GUI_STATE_TRANSITION | GUI_STATE_FOCUSED);
    w->setSkin(4, skin("usertrans"), GUI_STATE_USER1, GUI_STATE_TRANSITION | GUI_STATE_USER1);
    EXPECT_EQ(w->selectSkins(false), 3);
    EXPECT_EQ(w->getSkin(0), nomatch);
    EXPECT_EQ(w->getSkin(1), first);
    EXPECT_NE(w->getSkin(2), focused);
    EXPECT_EQ(w->getSkin(3), nullptr);
    // Must be cleared before the state is set: with a finished skin the focus bit would be
    // committed straight away and there would be no transition to look at.
    static_cast<LoggingSkin*>(trans.raw())->finished = false;
    w->setState(GUI_STATE_FOCUSED, true);  // a transition plays: only the changing bit counts
    EXPECT_FALSE(w->isInState(GUI_STATE_FOCUSED));
    EXPECT_EQ(w->getSkin(3), trans);
    EXPECT_EQ(w->getSkin(4), nullptr);  // score 0 in a transition
    EXPECT_EQ(w->getSkin(1), nullptr);  // steady parts are not drawn meanwhile
    // With the skin unfinished this call changes nothing. Once the skin reports that it is
    // finished, the same call commits the waiting focus bit and selects the steady skins again,
    // now with "focused" for part 2.
    w->updateTransition();
    EXPECT_FALSE(w->isInState(GUI_STATE_FOCUSED));
    static_cast<LoggingSkin*>(trans.raw())->finished = true;
    w->updateTransition();
    EXPECT_TRUE(w->isInState(GUI_STATE_FOCUSED));
    EXPECT_EQ(w->getSkin(2), focused);
}

TEST_F(StatesTest, FocusClimbsTheTreeAndLeavesTheSibling) {
    GUIWidgetPtr root = Make(0, 0, 0, 100, 100);
    GUIWidgetPtr box = root->addChild(Make(1, 0, 0, 50, 50));
    GUIWidgetPtr a = box->addChild(Make(2, 0, 0, 10, 10)), b = box->addChild(Make(3, 0, 20, 10, 10));
    a->requestFocus(true);
    EXPECT_TRUE(box->isInState(GUI_STATE_FOCUSED));
    EXPECT_TRUE(root->isInState(GUI_STATE_FOCUSED));
    EXPECT_EQ(root->focusedChild, box);
    // Moving focus between siblings takes it from a but stops at their common parent: box keeps
    // its own focus and just points focusedChild at b.
    b->requestFocus(true);
    EXPECT_FALSE(a->isInState(GUI_STATE_FOCUSED));
    EXPECT_EQ(box->focusedChild, b);
    EXPECT_FALSE(box->focusChangePending);
    GUIWidgetPtr over(new GUIWidget(4));
    over->layer = 1;
    over->requestFocus(true);  // outside layer 0: refused
    EXPECT_FALSE(over->isInState(GUI_STATE_FOCUSED));
}

// ---- the engine's input ----

class EngineFrames : public GuiTest {
protected:
    // The base set-up comes first, as engine_ is used here. The button covers x 10 to 60 and y 10
    // to 30 on the screen, which the pointer positions in these tests rely on. Index -1 puts the
    // window on top. Adding it can queue actions, so they are drained and the log cleared before a
    // test begins.
    void SetUp() override {
        GuiTest::SetUp();
        window_ = Make(0, 0, 0, 240, 320);
        button_ = window_->addChild(Make(1, 10, 10, 50, 20));
        RecordEvents(button_, {GUI_SPOT_CLICK, GUI_SPOT_TOUCHING, GUI_SPOT_DRAG});
        engine_->addWindow(window_, -1);
        Drain();
        g_guiLog.clear();
    }
    GUIWidgetPtr window_, button_;
};

TEST_F(EngineFrames, PressAndReleaseBetweenTwoFramesProduceNothing) {
    // Pointer calls only note the latest state. By the first frame the pointer is up again, so no
    // frame ever sees a press that could touch or click.
    GUIEngine::pointerPressed(20, 20);
    GUIEngine::pointerReleased(20, 20);
    Frame();
    Frame();
    EXPECT_TRUE(g_guiLog.empty());
}

// Both edges belong to the button: 60,30 and 10,10 click, while x 61 or y 31 is already outside.
// The widget pressed first keeps the touch until the release, so even a release outside gives a
// second touching event; only the click is left out.
TEST_F(EngineFrames, ReleaseOnTheEdgeClicksAndOutsideOnlyUntouches) {
    struct Case {
        int32_t x, y;
        bool clicks;
    } cases[] = {{60, 30, true}, {10, 10, true}, {61, 30, false}, {30, 31, false}};
    for (const Case& c : cases) {
        g_guiLog.clear();
        GUIEngine::pointerPressed(20, 20);
        Frame();
        EXPECT_TRUE(button_->isInState(GUI_STATE_TOUCHED));
        GUIEngine::pointerDragged(c.x, c.y);  // a single drag event after the press arms no drag here
        GUIEngine::pointerReleased(c.x, c.y);
        Frame();
        EXPECT_FALSE(button_->isInState(GUI_STATE_TOUCHED));
        std::vector<std::string> expected{"1:5", "1:5"};  // touching on the press and the release frame
        if (c.clicks) expected.push_back("1:4");
        EXPECT_EQ(g_guiLog, expected) << c.x << "," << c.y;
    }
}

// Each axis is compared on its own: 4,4 lies more than 5 pixels away in a straight line and still
// clicks, while 5 along one axis starts a drag. The release points stay inside the button, so a
// missing drag would show up as a click, 1:4, in the last entry.
TEST_F(EngineFrames, FourPixelsStayAPressFiveStartADrag) {
    button_->allowDrag = true;
    struct Case {
        int32_t dx, dy;
        const char* last;
    } cases[] = {{4, 4, "1:4"}, {5, 0, "1:17"}, {0, -5, "1:17"}};
    for (const Case& c : cases) {
        g_guiLog.clear();
        GUIEngine::pointerPressed(30, 20);
        Frame();
        GUIEngine::pointerDragged(30 + c.dx, 20 + c.dy);
        Frame();
        GUIEngine::pointerReleased(30 + c.dx, 20 + c.dy);
        Frame();
        Frame();
        ASSERT_FALSE(g_guiLog.empty());
        EXPECT_EQ(g_guiLog.back(), c.last) << c.dx << "," << c.dy;
        EXPECT_FALSE(button_->isInState(GUI_STATE_DRAGGED | GUI_STATE_TOUCHED));
        EXPECT_EQ(engine_->dragState, 0);
    }
}

// 15 pixels are well past the drag limit, so it is allowDrag alone that keeps this a press. Each
// of the four frames gives one touching event, and the release inside the button adds the click.
TEST_F(EngineFrames, DragOverAWidgetWithoutAllowDragStaysAPress) {
    GUIEngine::pointerPressed(20, 20);
    Frame();
    GUIEngine::pointerDragged(30, 22);
    Frame();
    GUIEngine::pointerDragged(35, 22);
    Frame();
    GUIEngine::pointerReleased(35, 22);
    Frame();
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"1:5", "1:5", "1:5", "1:5", "1:4"}));
}

TEST_F(EngineFrames, OpeningAWindowMidPressCancelsThePress) {
    GUIEngine::pointerPressed(20, 20);
    Frame();
    // Adding a window drops the press at once, before any frame and even when the new window does
    // not cover the button.
    engine_->addWindow(Make(9, 0, 0, 10, 10), 0);  // at the bottom: the top window stays
    EXPECT_FALSE(GUIEngine::pointerDown);
    Frame();
    EXPECT_FALSE(button_->isInState(GUI_STATE_TOUCHED));
    // The pointer counts as up: the press ends in the next frame, here inside the button.
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"1:5", "1:5", "1:4"}));
    EXPECT_EQ(engine_->getTopWindow(), window_);
}

TEST_F(EngineFrames, KeysApplyOnePerFrameAndRepeatByTheWidgetsInterval) {
    button_->requestFocus(true);
    RecordEvents(button_, {GUI_SPOT_KEY_PRESS, GUI_SPOT_KEY_LEFT});
    // Press and release are queued together but applied in two frames, so the short tap is not
    // lost. The first frame logs the direction event 10 before the general key event 18, the
    // second only clears the held flag.
    GUIEngine::keyPressed(9);  // left
    GUIEngine::keyReleased(9);
    fakeClockMs += 1000;  // past the repeat interval since construction
    Frame();
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"1:10", "1:18"}));
    g_guiLog.clear();
    Frame();  // the release
    EXPECT_FALSE(GUIEngine::keyLeftHeld);
    EXPECT_TRUE(g_guiLog.empty());

    struct Case {
        bool withId;
        int repeats;
    } cases[] = {{true, 2}, {false, 4}};  // 350 ms and 200 ms within one second
    // Time moves in steps of 10 ms from the press. The counts fit a repeat that needs more than
    // the interval to pass: with 350 ms at 360 and 720, with 200 ms at 210, 420, 630 and 840. A
    // repeat at exactly 200 ms would give 5 instead of 4.
    for (const Case& c : cases) {
        // A widget made with an id repeats at 350 ms, one made without at 200 ms, so the way of
        // construction is what differs between the two cases.
        GUIWidgetPtr key = window_->addChild(c.withId ? Make(5, 0, 100, 10, 10) : GUIWidgetPtr(new GUIWidget()));
        key->createAction(GUI_SPOT_KEY_LEFT, 0, 0, nullptr, &RecordAction);
        key->requestFocus(true);
        GUIEngine::keyPressed(9);
        Frame();
        // Drops what the press frame logged, so that only the repeats are counted.
        g_guiLog.clear();
        const int64_t start = fakeClockMs;
        for (fakeClockMs = start + 10; fakeClockMs <= start + 1000; fakeClockMs += 10) Frame();
        EXPECT_EQ(int(g_guiLog.size()), c.repeats);
        GUIEngine::keyReleased(9);
        Frame();
    }
}

TEST_F(EngineFrames, SoftAndDirectionKeysReachOnlyFocusedWidgets) {
    GUIWidgetPtr other = window_->addChild(Make(2, 100, 100, 10, 10));
    GUIWidgetPtr inner = other->addChild(Make(3, 0, 0, 5, 5));
    RecordEvents(other, {GUI_SPOT_KEY_LEFT});
    RecordEvents(inner, {GUI_SPOT_KEY_LEFT});
    RecordEvents(button_, {GUI_SPOT_KEY_LEFT});
    button_->requestFocus(true);
    // Passing true sends the event down through the window's children. Three of them bind the key,
    // but only the focused button records it.
    EXPECT_TRUE(window_->fireEvent(GUI_SPOT_KEY_LEFT, true, nullptr));
    Drain();
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"1:10"}));
}

TEST_F(EngineFrames, OpenQueuesEachRestoreBeforeTheWidgetsOwnHandlers) {
    GUIWidgetPtr w = Make(7, 0, 0, 240, 320);
    w->addChild(Make(8, 0, 0, 1, 1))->createAction(GUI_SPOT_OPEN, 0, 0, nullptr, &PassAction);
    w->createAction(GUI_SPOT_OPEN, 0, 0, nullptr, &PassAction);
    engine_->addWindow(w, 99);
    std::vector<int32_t> types;
    // The queue is read before the drain, since draining would empty it. The window's restore and
    // handler come first, then the child's pair, so a handler finds its own widget restored
    // already.
    for (int i = 0; i < engine_->actionQueue->size(); ++i)
        types.push_back(static_cast<GUIAction*>(engine_->actionQueue->elementAt(i))->type);
    EXPECT_EQ(types, (std::vector<int32_t>{GUI_ACTION_RESTORE, 0, GUI_ACTION_RESTORE, 0}));
    EXPECT_TRUE(w->isInState(GUI_STATE_FOCUSED));
    Drain();
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"7:7", "8:7"}));
}

TEST_F(EngineFrames, PaintStartsAtTheTopmostOpaqueFullScreenWindow) {
    std::vector<std::string> log;
    auto window = [&](const char* name, bool seeThrough) {
        GUIWidgetPtr w = Make(0, 0, 0, 240, 320);
        w->seeThrough = seeThrough;
        w->setSkin(gl::GUISkinPart::GUI_ANIM_BACKGROUND, gl::GUIAnimationPtr(new LoggingSkin(name, &log)), 0, 0);
        w->refreshSkins();
        return w;
    };
    // Takes away the fixture's window, so that "a" is at the bottom and nothing else can be
    // painted.
    engine_->closeAllWindows();
    engine_->addWindow(window("a", false), -1);
    engine_->addWindow(window("b", false), -1);
    GUIWidgetPtr c = window("c", false);
    engine_->addWindow(c, -1);
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    // Painting starts at the highest window that hides what is under it. With c opaque that is c
    // itself; once c is see-through it is b, and a stays unpainted in both cases. Passing true
    // paints the top window alone.
    engine_->paint(DGraphicsPtr(g), false);
    EXPECT_EQ(log, (std::vector<std::string>{"c 0,0 240x320"}));
    log.clear();
    c->seeThrough = true;
    engine_->paint(DGraphicsPtr(g), false);
    EXPECT_EQ(log, (std::vector<std::string>{"b 0,0 240x320", "c 0,0 240x320"}));
    log.clear();
    engine_->paint(DGraphicsPtr(g), true);
    EXPECT_EQ(log, (std::vector<std::string>{"c 0,0 240x320"}));
}

// ---- actions ----

TEST_F(ActionsTest, ChainsPostACopyOfEachActionWithSourceAndActivation) {
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10), other = Make(2, 0, 0, 10, 10);
    lang::DObjectPtr arg(str("arg"));
    // The values 1 to 3 mark the three actions, so the order they come out in can be checked.
    for (int v = 1; v <= 3; ++v) w->createChainedAction(GUI_SPOT_CLICK, 0x10001, v, arg, nullptr);
    w->getAction(GUI_SPOT_CLICK)->next->source = other;  // a source already set stays
    lang::DObjectPtr click(new GUIWidget::SActivationClick(1, 2));
    EXPECT_TRUE(w->fireEvent(GUI_SPOT_CLICK, false, click));
    // ASSERT and not EXPECT: nextAction returns null when it has nothing to give, and the loop
    // below uses its result without a check.
    ASSERT_EQ(engine_->queuedActionCount(), 3);
    int32_t sources[3], values[3];
    for (int i = 0; i < 3; ++i) {
        GUIActionPtr a = engine_->nextAction();
        sources[i] = a->source->id, values[i] = a->value;
        EXPECT_EQ(a->activation, click);
        EXPECT_EQ(a->argument, arg);
        EXPECT_EQ(a->eventId, GUI_SPOT_CLICK);
        // A queued copy is cut off from its chain. If it kept the link, the actions after it could
        // be reached both through the chain and through their own queue entries.
        EXPECT_EQ(a->next, nullptr);
    }
    EXPECT_EQ(std::vector<int32_t>(sources, sources + 3), (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(std::vector<int32_t>(values, values + 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(w->getAction(GUI_SPOT_CLICK)->source, nullptr);  // the bound actions never change
}

// Each append would close the chain into a ring, and firing the event would then never reach an
// end. The chain must come out unchanged: three actions in the order 1, 2, 3.
TEST_F(ActionsTest, AnActionAppendedIntoItsOwnChainStaysBoundOnce) {
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
    for (int v = 1; v <= 3; ++v) w->createChainedAction(GUI_SPOT_CLICK, 0x10001, v, nullptr, nullptr);
    GUIActionPtr first = w->getAction(GUI_SPOT_CLICK);
    first->append(first);              // itself
    first->next->append(first);        // a chain that leads back to its own end
    first->append(first->next->next);  // its own last action
    EXPECT_TRUE(w->fireEvent(GUI_SPOT_CLICK, false, nullptr));
    ASSERT_EQ(engine_->queuedActionCount(), 3);
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(engine_->nextAction()->value, v);
}

TEST_F(ActionsTest, ConsumingCallbacksStopTheirActionAndWidgetCallbacksFillIn) {
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
    // The widget's callback is used only for an action that has none. The first action therefore
    // goes to RecordAction, which consumes it, so USER1 stays off. The second has PassAction,
    // which logs and lets the built-in effect set USER9.
    w->actionCallback = &RecordAction;  // consumes
    w->createChainedAction(GUI_SPOT_CLICK, GUI_ACTION_STATE_ON, GUI_STATE_USER1, nullptr, nullptr);
    w->createChainedAction(GUI_SPOT_CLICK, GUI_ACTION_STATE_ON, GUI_STATE_USER9, nullptr, &PassAction);
    w->fireEvent(GUI_SPOT_CLICK, false, nullptr);
    Drain();
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"1:4", "1:4"}));
    EXPECT_FALSE(w->isInState(GUI_STATE_USER1));
    EXPECT_TRUE(w->isInState(GUI_STATE_USER9));
}

bool RepostAction(const GUIActionPtr& a) {
    // Puts a copy of the action back in the queue before consuming it, so the queue never gets
    // shorter by running it.
    a->post(a->source, a->eventId, nullptr, nullptr);
    return true;
}

TEST_F(ActionsTest, DrainingStopsAfterTheFrameBudgetAndKeepsTheRestInOrder) {
    GUIWidgetPtr w = Make(1, 0, 0, 10, 10);
    w->createAction(GUI_SPOT_CLICK, 0, 0, nullptr, &RepostAction);  // posts itself again for ever
    w->createChainedAction(GUI_SPOT_CLICK, 0, 0, nullptr, &RepostAction);
    w->fireEvent(GUI_SPOT_CLICK, false, nullptr);
    // A consumed action is not handed out, so nextAction goes on to the next entry. Here each one
    // posts a successor, and only the frame budget ends the call, with null though two actions are
    // still waiting.
    EXPECT_EQ(engine_->nextAction(), nullptr);
    EXPECT_EQ(engine_->actionsThisFrame, GUIEngine::kActionsPerFrame + 1);
    EXPECT_EQ(engine_->queuedActionCount(), 2);
    // Starts a new frame: the counter goes back to 0 and the entries already handed out leave the
    // queue.
    engine_->processInput();
    EXPECT_EQ(engine_->actionsThisFrame, 0);
    EXPECT_EQ(engine_->actionQueue->size(), 2);  // the handed-out entries are gone, the rest kept
    // At most four blocks remain: the two actions bound to the widget and the two copies in the
    // queue.
    EXPECT_LE(GUIAction::pooledBlocksInUse(), 2 + 2);  // the copies went back to the pool
    GUIEngine::shutdown();
}

TEST_F(ActionsTest, ActionsComeFromThePoolAndSubclassesFromTheHeap) {
    class Wider final : public GUIAction {
    public:
        Wider() : GUIAction(0, 0, nullptr, nullptr) {}
        int64_t extra = 0;
    };
    // Counts are compared with this starting value, because other actions may already hold blocks.
    const int before = GUIAction::pooledBlocksInUse();
    GUIActionPtr a(new GUIAction(1, 0, nullptr, nullptr));
    EXPECT_EQ(GUIAction::pooledBlocksInUse(), before + 1);
    // The subclass adds a field and so needs more room than a pool block for GUIAction; the count
    // must not move, neither when it is made nor when it is released.
    GUIActionPtr b(new Wider());
    EXPECT_EQ(GUIAction::pooledBlocksInUse(), before + 1);
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(GUIAction::pooledBlocksInUse(), before);
}

TEST_F(ActionsTest, BuiltInEffects) {
    GUIWidgetPtr window = Make(0, 0, 0, 240, 320);
    GUIWidgetPtr child = window->addChild(Make(4, 0, 0, 10, 10));
    child->tabOrder = 0;
    engine_->addWindow(window, -1);
    Drain();
    // Runs an action as if the child had fired it. It goes straight to runAction without being
    // queued, and the drain afterwards runs whatever the effect itself has queued.
    auto run = [&](int32_t type, int32_t value, const lang::DObjectPtr& arg, int32_t event = GUI_SPOT_CLICK,
                   const lang::DObjectPtr& activation = nullptr) {
        GUIActionPtr a(new GUIAction(type, value, arg, nullptr));
        a->source = child;
        a->eventId = event;
        a->activation = activation;
        engine_->runAction(a);
        Drain();
    };
    RecordEvents(child, {GUI_SPOT_CLICK, 9, 18, 513});
    lang::DObjectPtr click(new GUIWidget::SActivationClick(1, 1));
    // With value 0 the effect fires the event the action came with, here the click, 4. Any other
    // value, such as 9 in the next call, names the event to fire.
    run(GUI_ACTION_FIRE_SOURCE, 0, nullptr, GUI_SPOT_CLICK, click);
    run(GUI_ACTION_FIRE_SOURCE, 9, nullptr);  // unfocused: a direction key is refused
    run(GUI_ACTION_KEY_PRESS, 11, nullptr);
    run(GUI_ACTION_KEY_PRESS, 40, nullptr);
    EXPECT_EQ(g_guiLog, (std::vector<std::string>{"4:4", "4:513", "4:18"}));

    run(GUI_ACTION_OPEN_LINK, 0, lang::DObjectPtr(str("example.org/a")));
    run(GUI_ACTION_OPEN_LINK, 0, lang::DObjectPtr(str("https://host/x")));
    run(GUI_ACTION_OPEN_LINK, 0, nullptr);
    run(GUI_ACTION_OPEN_LINK, 0, lang::DObjectPtr(str("ftp://host/x")));  // no plain link: the system never sees it
    EXPECT_EQ(g_guiRequests, (std::vector<std::string>{"http://example.org/a", "https://host/x"}));

    GUIWidgetPtr dialog = Make(5, 0, 0, 50, 50);
    run(GUI_ACTION_OPEN_WINDOW, 0, dialog);
    EXPECT_EQ(engine_->getTopWindow(), dialog);
    run(GUI_ACTION_CLOSE_TOP, 0, nullptr);
    EXPECT_EQ(engine_->getTopWindow(), window);
    run(GUI_ACTION_FOCUS_ID, 4, nullptr);
    EXPECT_TRUE(child->isInState(GUI_STATE_FOCUSED));
    // These types are run with no expectation of their own; the loop shows that they return with a
    // widget as argument.
    for (int32_t type : {26, 28, 30, 31, 32, 33, 0x10001}) run(type, 1, child);
    // The child's content is taller than its empty scroll bounds (range -10) and the track no
    // longer than the indicator (length 0): placing puts the indicator at the top, dragging
    // leaves it.
    for (auto [type, y] : {std::pair{GUI_ACTION_SYNC_INDICATOR, 0}, std::pair{GUI_ACTION_DRAG_INDICATOR, 3}}) {
        GUIWidgetPtr track = Make(6, 0, 0, 10, 10);
        // The indicator starts at 3, neither end of the track, so "placed at the top" and "left
        // alone" give different results.
        GUIWidgetPtr indicator = track->addChild(Make(7, 0, 3, 10, 10));
        run(type, 0, indicator, GUI_SPOT_DRAG, lang::DObjectPtr(new GUIWidget::SActivationDrag(0, 0, 5, 5)));
        EXPECT_EQ(indicator->rect.y, y) << type;
    }
    EXPECT_EQ(midlet_->running, 1);
    // Leaving closes the windows still open as well as ending the midlet, so both counts drop to
    // 0.
    run(GUI_ACTION_EXIT, 0, nullptr);
    EXPECT_EQ(engine_->getWindowCount(), 0);
    EXPECT_EQ(midlet_->running, 0);
}

// ---- scrolling and focus ----

// A 120 x 120 content over children spanning 300 x 400.
GUIWidgetPtr Scroller() {
    // The bounds are measured from the children, so they are computed after the child is added.
    // The scroll range is what does not fit: 300 - 120 = 180 across and 400 - 120 = 280 down.
    GUIWidgetPtr s = GuiTest::Make(1, 0, 0, 120, 120);
    s->addChild(GuiTest::Make(2, 0, 0, 300, 400));
    s->computeScrollBounds();
    return s;
}

TEST_F(ScrollFocusTest, IndicatorActionsPlaceThePageAndTheOffset) {
    GUIWidgetPtr s = Scroller();  // scroll range 400 - 120 = 280
    GUIWidgetPtr track = Make(5, 0, 0, 10, 100);
    GUIWidgetPtr indicator = track->addChild(Make(6, 0, 0, 10, 20));  // track length 80
    auto run = [&](int32_t type, int32_t event, GUIWidget::SActivationClick* click, const GUIWidgetPtr& arg) {
        GUIActionPtr a(new GUIAction(type, 0, arg, nullptr));
        a->source = s;
        a->eventId = event;
        // Takes over the click object made by the caller, so each call needs a new one or null.
        a->activation = lang::DObjectPtr(click);
        engine_->runAction(a);
        Drain();
    };
    // Halfway through the range: 140 of 280 puts the indicator at 40 of its 80 pixels of travel.
    s->scrollPos.y = 140;
    run(GUI_ACTION_SYNC_INDICATOR, GUI_SPOT_SCROLL, nullptr, indicator);
    EXPECT_EQ(indicator->rect.y, 40);
    RecordEvents(s, {GUI_SPOT_PAGEUP, GUI_SPOT_PAGEDOWN});
    // Without an indicator the content is split at half its height, so 59 pages up and 60 pages
    // down. With one, which now covers 40 to 60, a tap on it does nothing, but its two edges
    // already count as outside.
    struct Case {
        bool withIndicator;
        int32_t y;
        const char* fired;
    } pages[] = {{false, 59, "1:13"}, {false, 60, "1:14"}, {true, 40, "1:13"}, {true, 50, ""}, {true, 60, "1:14"}};
    for (const Case& c : pages) {
        g_guiLog.clear();
        run(GUI_ACTION_PAGE_BY_TAP, GUI_SPOT_CLICK, new GUIWidget::SActivationClick(0, c.y),
            c.withIndicator ? indicator : nullptr);
        EXPECT_EQ(g_guiLog, *c.fired ? std::vector<std::string>{c.fired} : std::vector<std::string>{}) << c.y;
    }
    GUIActionPtr drag(new GUIAction(GUI_ACTION_DRAG_INDICATOR, 0, indicator, nullptr));
    drag->source = s;
    drag->eventId = GUI_SPOT_DRAG;
    drag->activation = lang::DObjectPtr(new GUIWidget::SActivationDrag(0, 0, 3, 30));
    engine_->runAction(drag);
    EXPECT_EQ(indicator->rect.y, 60);  // 40 + 30 in the track, less half the indicator
    EXPECT_EQ(s->scrollPos.y, 280 * 60 / 80);
    // The target moves along with the offset. If it stayed behind, the next scroll step would ease
    // the page back to the old place.
    EXPECT_EQ(s->scrollTarget.y, s->scrollPos.y);
}

TEST_F(ScrollFocusTest, DragHitTestPrefersEarlierSiblingsAndLaterLayers) {
    GUIWidgetPtr root = Make(0, 0, 0, 100, 100);
    // a covers 0 to 50 and b 10 to 60, so 20,20 lies in both and goes to a, which was added first.
    GUIWidgetPtr a = root->addChild(Make(1, 0, 0, 50, 50)), b = root->addChild(Make(2, 10, 10, 50, 50));
    const gl::GUIRect screen = GUIEngine::getScreenRect();
    EXPECT_EQ(root->findWidgetAt(screen, screen, 20, 20), a);
    EXPECT_EQ(root->findWidgetAt(screen, screen, 55, 55), b);
    EXPECT_EQ(root->findWidgetAt(screen, screen, 90, 90), root);
    b->transpForDrag = true;
    // Its place is relative to b, which makes it 45 to 65 on the screen. 48,48 is thus inside both
    // a and inner, and the earlier sibling a still wins.
    GUIWidgetPtr inner = b->addChild(Make(3, 35, 35, 20, 20));
    EXPECT_EQ(root->findWidgetAt(screen, screen, 55, 20), root);  // b is looked through
    EXPECT_EQ(root->findWidgetAt(screen, screen, 58, 58), inner);
    EXPECT_EQ(root->findWidgetAt(screen, screen, 48, 48), a);  // a's answer wins over b's
    GUIWidgetPtr over(new GUIWidget(4));
    over->layer = 1;
    root->addChild(over);
    over->setBounds(0, 0, 30, 30);
    // A higher layer beats the order of the siblings: over was added last and still wins over a.
    EXPECT_EQ(root->findWidgetAt(screen, screen, 20, 20), over);
    over->state = over->pendingState = 0;  // invisible: never hit
    EXPECT_EQ(root->findWidgetAt(screen, screen, 20, 20), a);
}

// The range is 180 across and 280 down. The vertical moves repeat the step until the target
// reaches the current position, as in 20, 30, 40, 50 for a position of 50, while the sideways ones
// step once. In the row that starts from a target of 230, past the range, the wanted 60 is the
// position 50 plus one step.
TEST_F(ScrollFocusTest, SteppingMovesTheTargetThenClamps) {
    struct Case {
        void (GUIWidget::*op)(int32_t);
        int32_t step, posX, posY, targetX, targetY;
        gl::GUIPoint expected;
    } cases[] = {
        {&GUIWidget::scrollUp, 10, 0, 0, 35, 35, {35, 0}},   // 35 -> -5, clamped to 0
        {&GUIWidget::scrollUp, 10, 0, 50, 0, 80, {0, 50}},  // 80, 70, 60, 50
        {&GUIWidget::scrollLeft, 10, 0, 0, 35, 35, {25, 35}},
        {&GUIWidget::scrollDown, 10, 0, 50, 0, 20, {0, 50}},
        {&GUIWidget::scrollRight, 10, 50, 0, 230, 0, {60, 0}},
        {&GUIWidget::scrollDown, 0, 0, 0, 0, 0, {0, 40}},   // an eighth of 320
        {&GUIWidget::scrollDown, -3, 0, 10, 0, 10, {0, 10}},  // a negative step leaves the target
        {&GUIWidget::scrollRight, 0, 0, 0, 0, 0, {30, 0}},  // an eighth of 240
        {&GUIWidget::scrollLeft, -10, 0, 0, 35, 35, {45, 35}},  // sideways any step goes once
    };
    for (const Case& c : cases) {
        GUIWidgetPtr s = Scroller();
        s->scrollPos = {c.posX, c.posY};
        s->scrollTarget = {c.targetX, c.targetY};
        ((*s).*c.op)(c.step);
        EXPECT_EQ(s->scrollTarget, c.expected) << c.step;
    }
}

TEST_F(ScrollFocusTest, ScrollStepEasesShortDistancesAndJumpsLongOnes) {
    GUIWidgetPtr s = Scroller();
    s->createAction(GUI_SPOT_SCROLL, 0, 0, nullptr, &RecordAction);
    s->setScrollTarget(100, 80);
    // Each axis is switched off in turn, so one call to scrollStep moves only the axis being
    // checked.
    s->scrollVertical = false;
    s->scrollStep();
    EXPECT_EQ(s->scrollPos.x, 100);  // 100 >= 90 of a 120 width: at once
    s->scrollHorizontal = false;
    s->scrollVertical = true;
    std::vector<int32_t> ys;
    for (int i = 0; i < 3; ++i) s->scrollStep(), ys.push_back(s->scrollPos.y);
    EXPECT_EQ(ys, (std::vector<int32_t>{10, 18, 25}));  // 80 >> 3, then 70 >> 3, 62 >> 3
    // Once less than 8 is left, the shift gives 0, so reaching exactly 80 shows that the steps do
    // not stall short of the target. The limit of 200 keeps a stall from hanging the test.
    for (int i = 0; i < 200 && s->scrollPos.y != 80; ++i) s->scrollStep();
    EXPECT_EQ(s->scrollPos.y, 80);
    Drain();
    // One sideways step and three vertical ones moved the page for certain, hence at least 4
    // scroll events.
    EXPECT_GE(g_guiLog.size(), 4u);
    s->setScrollTarget(0, 999);  // past the bounds: stops at them and the target follows
    for (int i = 0; i < 400; ++i) s->scrollStep();
    EXPECT_EQ(s->scrollPos.y, 280);
    EXPECT_EQ(s->scrollTarget.y, 280);
}

TEST_F(ScrollFocusTest, EnsureChildVisibleCentresOnlyHiddenChildren) {
    GUIWidgetPtr s = Scroller();
    GUIWidgetPtr inside = s->addChild(Make(3, 10, 10, 20, 20)), below = s->addChild(Make(4, 0, 200, 20, 20));
    s->ensureChildVisible(inside);
    EXPECT_EQ(s->scrollTarget, (gl::GUIPoint{0, 0}));
    s->ensureChildVisible(below);
    // The target puts the child's centre, 10,210, in the middle of the 120 x 120 content, which
    // gives -50,150. The negative x is left as it is, so this call does not limit the target to
    // the scroll bounds.
    EXPECT_EQ(s->scrollTarget, (gl::GUIPoint{10 + 0 - 60, 10 + 200 - 60}));
}

TEST_F(ScrollFocusTest, FocusMovesByTabOrderAndByDirection) {
    // A 3 x 2 grid of buttons at 40-pixel steps, tab order row by row.
    GUIWidgetPtr box = Make(0, 0, 0, 200, 200);
    GUIWidgetPtr cells[6];
    for (int i = 0; i < 6; ++i) {
        cells[i] = box->addChild(Make(i, (i % 3) * 40, (i / 3) * 40, 30, 30));
        cells[i]->tabOrder = i;
    }
    // Moves wrap at the ends. Tab order runs from 5 on to 0 and back, while a direction stays in
    // its row or column: right from 2 comes round to 0, and up from 1 to 4.
    struct Case {
        int from;
        void (GUIWidget::*op)();
        int to;
    } cases[] = {
        {5, &GUIWidget::focusNext, 0},     {0, &GUIWidget::focusPrevious, 5}, {1, &GUIWidget::focusNext, 2},
        {1, &GUIWidget::focusDown, 4},     {4, &GUIWidget::focusUp, 1},       {1, &GUIWidget::focusUp, 4},
        {2, &GUIWidget::focusRight, 0},    {0, &GUIWidget::focusLeft, 2},     {4, &GUIWidget::focusLeft, 3},
    };
    for (const Case& c : cases) {
        cells[c.from]->requestFocus(true);
        // Checks that the start cell really took focus; otherwise the move would begin elsewhere
        // and the result would say nothing about it.
        ASSERT_EQ(box->focusedChild, cells[c.from]);
        ((*box).*c.op)();
        EXPECT_EQ(box->focusedChild, cells[c.to]) << c.from << " -> " << c.to;
    }
    cells[3]->tabOrder = -1;  // not a candidate
    // With cell 3 out by its tab order and cell 4 disabled, cell 5 is the one candidate left in
    // the lower row.
    cells[4]->state &= ~GUI_STATE_ENABLED;
    cells[0]->requestFocus(true);
    box->focusDown();  // nothing below overlaps: wraps to the top-most behind, itself excluded
    EXPECT_EQ(box->focusedChild, cells[5]);
}

}  // namespace
}  // namespace qmt::test
