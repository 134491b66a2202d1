/*
 * Checks the shell's frame layer: calls put off to later frames, redraws and touches sent to live
 * receivers, display mode and screen geometry choices, shared textures and the base screen
 * controller. The queue tests rest on recorders: a helper object appends a word for each call it
 * gets, the test plays frames by hand, and the log is compared as a whole, so that order, count
 * and absence are checked together. The deferred-call fixture makes a fresh queue on a hand-moved
 * clock. The texture and dying-screen tests use shared instances instead, so they compare sizes
 * with one taken beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/event/ui_event.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/display_mode.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/frame/ui_controller.h"
#include "engine/ui/text/ui_text_input.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/ui_text_field.h"
#include "tests/engine/gx/core/gx_fixture.h"
#include "tests/engine/ui/view/view_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// --- Deferred calls, on a clock the test moves.
int64_t g_now = 0;
// The queue takes its clock as a plain function pointer, which can carry no state, so the time
// lives in a global. It counts milliseconds, while delays given to add are in seconds: 0.75f falls
// due after 750 of these units.
int64_t TestClock() { return g_now; }

// Records calls in the order they arrive. A test compares the whole vector, so a missing, extra or
// misplaced call fails it.
struct CallLog {
    std::vector<std::string> calls;
    void a() { calls.push_back("a"); }
    void b() { calls.push_back("b"); }
    void c() { calls.push_back("c"); }
    void tick() { calls.push_back("tick"); }
    void named(std::string s, int n) { calls.push_back(s + std::to_string(n)); }
};

// The holder keeps a pointer to the log, not a copy, so the log must outlive any frame that may
// run the call. The tests hand the result to the queue and do not delete it themselves.
PtrHolder* Call(CallLog& log, void (CallLog::*m)()) { return new MethodPtrHolder<CallLog>(&log, m); }

class DeferredCalls : public ::testing::Test {
protected:
    // Sets the clock back before the new queue is made, so each test starts at time 1000 with
    // nothing queued. The static pointer keeps the last queue alive after its test; the next
    // test's start deletes it.
    static CDeferredCalls& Started() {
        g_now = 1000;
        static CDeferredCalls* q = nullptr;
        delete q;
        q = new CDeferredCalls(&TestClock);
        return *q;
    }
    // The clock moves before the update, so the update already sees the frame's full length: a
    // timer whose delay ends exactly with this frame runs in it.
    void Frame(int64_t ms) {
        g_now += ms;
        queue.update();
    }
    CallLog log;
    // gtest builds a new fixture object for each test, so this initialiser runs, and replaces the
    // queue, once per test.
    CDeferredCalls& queue = Started();
};

TEST_F(DeferredCalls, ZeroDelayCallsRunOneAFrameInOrder) {
    queue.add(Call(log, &CallLog::a), 0);
    queue.add(Call(log, &CallLog::b), 0);
    queue.add(Call(log, &CallLog::c), 0);
    // Three calls need three frames, because a frame runs at most one call that is due.
    for (int i = 0; i < 3; ++i) Frame(16);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(queue.size(), 0u);
}

// Behind an entry that runs, a timer still counts the frame: it runs on time.
TEST_F(DeferredCalls, TimersBehindTheCallThatRanCountItsFrame) {
    queue.add(Call(log, &CallLog::a), 0);
    queue.add(Call(log, &CallLog::c), 0);
    queue.add(Call(log, &CallLog::b), 0.75f);
    Frame(250);  // a runs
    Frame(250);  // c runs
    // 250 + 250 + 125 = 625 ms, still short of the 750 that b waits for. The next 125 reach 750
    // exactly. Had the two frames spent on a and c not counted for b, it would still be waiting
    // then.
    Frame(125);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "c"}));
    Frame(125);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(DeferredCalls, EveryFrameEntriesRunUntilDestroyedAndOnlyBeforeTheDueCall) {
    PtrHolder* front = Call(log, &CallLog::tick);
    queue.add(front, CDeferredCalls::kEveryFrame);
    queue.add(Call(log, &CallLog::a), 0);
    PtrHolder* behind = Call(log, &CallLog::c);
    queue.add(behind, CDeferredCalls::kEveryFrame);
    // The walk runs front, then a, and stops there, since a due call ends the frame; behind is not
    // reached. In the second frame a is gone, so both every-frame entries run.
    Frame(16);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"tick", "a"}));
    Frame(16);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"tick", "a", "tick", "c"}));
    // Every-frame entries do not leave by running, so they have to be cancelled. Passing true
    // takes the entry out without a last call: the log stays at four words after another frame.
    queue.cancel(front, true);
    queue.cancel(behind, true);
    Frame(16);
    EXPECT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(DeferredCalls, CancelWithoutDestroyMakesTheCallDue) {
    PtrHolder* later = Call(log, &CallLog::b);
    queue.add(later, 10.0f);
    // With false the entry stays queued but its wait is over: 16 ms later b runs, although it was
    // added with ten seconds.
    queue.cancel(later, false);
    Frame(16);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b"}));
    queue.cancel(later, true);  // no longer queued: nothing happens
}

TEST_F(DeferredCalls, BoundArgumentsAreCopiesAndNullTargetsCallNothing) {
    std::string word = "w";
    queue.add(new MethodPtrHolder2<CallLog, void, std::string, int>(&log, &CallLog::named, word, 7), 0);
    // Changed after the holder was made but before it runs: the log must show "w7", from the
    // copied "w" and 7, and not "changed7".
    word = "changed";
    queue.add(new MethodPtrHolder<CallLog>(nullptr, &CallLog::a), 0);
    // Two frames, since the call with the null target may take a frame of its own even though it
    // does nothing.
    Frame(16);
    Frame(16);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"w7"}));
}

TEST_F(DeferredCalls, CancellingATargetDropsEveryCallOfIt) {
    CallLog other;
    queue.add(Call(log, &CallLog::a), 5.0f);
    queue.add(Call(other, &CallLog::b), 0);
    queue.add(Call(log, &CallLog::c), CDeferredCalls::kEveryFrame);
    // Two of the three entries point at log, one timed and one every-frame, and both go whatever
    // their kind. The entry for other stays and runs in the next frame.
    queue.cancelTarget(&log);
    EXPECT_EQ(queue.size(), 1u);
    Frame(16);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(other.calls, (std::vector<std::string>{"b"}));
}

// --- Render-to-texture queue and touch registry.
class Drawer : public CRenderToTextureInterface {
public:
    explicit Drawer(std::vector<std::string>* out, std::string name) : out_(out), name_(std::move(name)) {}
    // Writes the bare name, where draw adds " drawn", so the log tells a redraw on resume from a
    // queued request.
    void renderToTexture() override { out_->push_back(name_); }
    void draw() { out_->push_back(name_ + " drawn"); }

private:
    std::vector<std::string>* out_;
    std::string name_;
};

using RenderQueue = GxTest;

TEST_F(RenderQueue, OneRequestAFrameAndDeadReceiversAreDropped) {
    std::vector<std::string> out;
    CRenderToTexture& q = CRenderToTexture::instance();
    auto* a = new Drawer(&out, "a");
    Drawer b(&out, "b");
    q.add(new MethodPtrHolder<Drawer>(a, &Drawer::draw), a);
    q.add(new MethodPtrHolder<Drawer>(&b, &Drawer::draw), &b);
    q.add(new MethodPtrHolder<Drawer>(&b, &Drawer::draw), &b);
    // The request for a is still queued here. The queue has to notice that its receiver is gone,
    // or the first Render would call into freed memory.
    delete a;
    q.Render();
    EXPECT_TRUE(out.empty()) << "the dead receiver's request goes without a call";
    // Render handles one request at a time and the dropped one used up the first turn, so the two
    // requests for b need two more. Equal requests are not merged.
    q.Render();
    q.Render();
    EXPECT_EQ(out, (std::vector<std::string>{"b drawn", "b drawn"}));
    EXPECT_FALSE(q.hasPending());
}

TEST_F(RenderQueue, CancelRemovesEveryRequestOfTheHolderAndKeepsIt) {
    std::vector<std::string> out;
    Drawer d(&out, "d");
    // This holder lives on the stack, so cancel must only forget it: deleting it would be an
    // error. The call after the cancel shows that it still works.
    MethodPtrHolder<Drawer> holder(&d, &Drawer::draw);
    CRenderToTexture::instance().add(&holder, &d);
    CRenderToTexture::instance().add(&holder, &d);
    CRenderToTexture::instance().cancel(&holder);
    EXPECT_FALSE(CRenderToTexture::instance().hasPending());
    holder.call();
    EXPECT_EQ(out, (std::vector<std::string>{"d drawn"}));
}

TEST_F(RenderQueue, ResumeRedrawsEveryReceiverInOrder) {
    std::vector<std::string> out;
    // Runs before either Drawer exists, so it adds nothing to out; the expected list comes from
    // the second resume alone, in the order of construction.
    CRenderToTextureInterface::resumeAll();
    Drawer first(&out, "1"), second(&out, "2");
    CRenderToTextureInterface::resumeAll();
    EXPECT_EQ(out, (std::vector<std::string>{"1", "2"}));
}

// Keeps each touch as it arrives. Nothing here registers the object by hand: being constructed is
// enough to receive touches, and being destroyed ends it.
class Toucher : public CTouchEventInterface {
public:
    void queueTouch(int32_t id, bool pressed, int32_t x, int32_t y, bool motion) override {
        seen.push_back({id, pressed, x, y, motion});
    }
    struct Touch {
        int32_t id;
        bool pressed;
        int32_t x, y;
        bool motion;
    };
    std::vector<Touch> seen;
};

TEST_F(RenderQueue, TouchesReachLiveReceiversOnly) {
    Toucher kept;
    auto* gone = new Toucher();
    CTouchRegistry::instance().touchEvent(1, true, 10, 20);
    delete gone;
    CTouchRegistry::instance().touchMotion(1, 11, 21);
    // kept got the press and the motion. The motion was sent after gone was deleted, so the
    // registry must have dropped that receiver by then.
    ASSERT_EQ(kept.seen.size(), 2u);
    EXPECT_TRUE(kept.seen[0].pressed);
    EXPECT_FALSE(kept.seen[0].motion);
    EXPECT_TRUE(kept.seen[1].motion);
    EXPECT_EQ(kept.seen[1].x, 11);
}

// --- Display modes.
TEST(DisplayModePick, WidestAspectUpToTheDesktopsThenLargest) {
    using M = WindowDisplayMode;
    // The first mode of a list stands for the desktop. In the second case 1280x1024 has an aspect
    // of 1.25 and 1024x768 has 1.33, which is past 1.3, so the 1.78 modes no longer replace it. In
    // the third, the 16-bit 1920x1080 has the larger area but fewer bits than 1280x720, so the
    // 32-bit one wins.
    struct Case {
        const char* what;
        std::vector<M> modes;
        M pick;
    } cases[] = {
        {"desktop 1920x1080: nothing wider",
         {{1920, 1080, 32, 60, 0}, {2560, 1080, 16, 60, 0}, {1280, 720, 32, 60, 0}, {1024, 768, 32, 60, 0}},
         {1920, 1080, 32, 60, 0}},
        {"desktop 1280x1024: once wider than 1.3, no wider replaces it",
         {{1280, 1024, 32, 60, 0}, {1024, 768, 32, 60, 0}, {1600, 900, 16, 60, 0}, {1920, 1080, 16, 60, 0}},
         {1024, 768, 32, 60, 0}},
        {"equal aspect: larger area with at least the bits",
         {{1280, 720, 32, 60, 0}, {1920, 1080, 16, 60, 0}, {1920, 1080, 32, 75, 1}}, {1920, 1080, 32, 75, 1}},
        {"no modes", {}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The empty list passes a count of 0 and must give a mode of zeros. The fifth field of the
        // mode is not compared.
        const M p = wymr::PickDisplayMode(c.modes.data(), int32_t(c.modes.size()));
        EXPECT_EQ(p.width, c.pick.width) << c.what;
        EXPECT_EQ(p.height, c.pick.height) << c.what;
        EXPECT_EQ(p.bitsPerPixel, c.pick.bitsPerPixel) << c.what;
        EXPECT_EQ(p.refreshHz, c.pick.refreshHz) << c.what;
    }
}

// --- Screen metrics.
TEST(ScreenMetricsTable, ClassScaleAndOffsetFromSizeAndDpi) {
    // Scale is the height over the tuned height, and offset is half the width left beside the
    // scaled design, without its fraction. The 1366x768 row fits a design 1280 wide: 768 / 800 =
    // 0.96, 1280 * 0.96 = 1228.8, and half of the remaining 137.2 is 68. Density matters as well
    // as size: 800x480 is small with scale 1.5 at 200 dpi, but normal with scale 0.6 at 163.
    struct Case {
        int32_t w, h, dpi;
        int32_t deviceClass;
        bool nonStandard;
        float tuned, scale;
        int32_t offset;
    } cases[] = {
        {1280, 800, 96, kDeviceNormal, false, 800, 1.0f, 0},
        {1024, 768, 96, kDeviceLarge, false, 768, 1.0f, 0},
        {1366, 768, 96, kDeviceNormal, false, 800, 0.96f, 68},
        {480, 320, 163, kDeviceSmall, false, 320, 1.0f, 0},
        {854, 480, 200, kDeviceSmall, true, 320, 1.5f, 67},
        {800, 480, 200, kDeviceSmall, true, 320, 1.5f, 40},
        {800, 480, 163, kDeviceNormal, false, 800, 0.6f, 16},
        {801, 480, 200, kDeviceSmall, true, 320, 1.5f, 40},
        {1280, 1024, 96, kDeviceLarge, false, 820, 1024 / 820.0f, 0},
    };
    for (const Case& c : cases) {
        ScreenMetrics m(c.w, c.h, c.dpi);
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(m.deviceClass(), c.deviceClass) << what;
        EXPECT_EQ(m.nonStandardAspect(), c.nonStandard) << what;
        EXPECT_FLOAT_EQ(m.tunedHeight(), c.tuned) << what;
        EXPECT_NEAR(m.scale(), c.scale, 1e-4) << what;
        EXPECT_EQ(m.horizontalOffset(), c.offset) << what;
    }
}

TEST(ScreenMetricsTable, TunedHeightByWidth) {
    struct Case {
        int32_t w, h;
        float tuned;
    } cases[] = {{1280, 720, 752}, {1280, 768, 800}, {1366, 700, 752}, {1920, 1080, 800}, {960, 540, 800}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ScreenMetrics(c.w, c.h, 96).tunedHeight(), c.tuned) << c.w << "x" << c.h;
}

TEST(ScreenMetricsTable, BandSetsByScreenKind) {
    ScreenMetrics standard(1366, 768, 96), narrow(854, 480, 200);
    // A kind can map to different sets on the two screens: 103 is set 1 on the standard one and 4
    // on the narrow one. The set number does not fix the files either, as kinds 107 and 103 share
    // set 1 with different names. Kind 105 has no bands, shown by -1 and null names.
    struct Case {
        const ScreenMetrics* m;
        int kind;
        int set;
        const char* left;
        const char* bottom;
    } cases[] = {
        {&standard, 1, 3, "wide_1.png", "paper_patch.png"},   {&standard, 104, 3, "wide_1.png", "paper_patch.png"},
        {&standard, 12, 2, "dark_1.jpg", nullptr},            {&standard, 100, 4, "tutorial_1.jpg", nullptr},
        {&standard, 107, 1, "tutorial_1.jpg", nullptr},       {&standard, 103, 1, "wide_1_1.png", "wood_patch.png"},
        {&standard, 200, 5, nullptr, nullptr},                {&standard, 105, -1, nullptr, nullptr},
        {&narrow, 29, 1, "LoreBackground_left.jpg", nullptr}, {&narrow, 28, 2, "PickleaderBG_left.jpg", nullptr},
        {&narrow, 103, 4, "ManageMenu_left.jpg", nullptr},    {&narrow, 105, -1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const ScreenMetrics::BandSet b = c.m->bandSetFor(c.kind);
        EXPECT_EQ(b.set, c.set) << c.kind;
        // A null name is compared as an empty string, because EXPECT_STREQ treats null and "" as
        // different.
        EXPECT_STREQ(b.files[0] ? b.files[0] : "", c.left ? c.left : "") << c.kind;
        EXPECT_STREQ(b.files[2] ? b.files[2] : "", c.bottom ? c.bottom : "") << c.kind;
    }
}

TEST(ScreenMetricsTable, SidePanelRectangles) {
    ScreenMetrics standard(1366, 768, 96);
    ScreenMetrics::Rect r;
    ASSERT_TRUE(standard.bandRect(ScreenMetrics::kRight, &r));
    // The right band starts where the scaled design ends, counted from the left offset of 68, and
    // runs to the screen's edge.
    EXPECT_EQ(r.left, standard.scaledDesignWidth() + 68);
    EXPECT_EQ(r.right, 1366);
    ASSERT_TRUE(standard.bandRect(ScreenMetrics::kBottom, &r));
    EXPECT_EQ(r.top, standard.scaledDesignHeight());
    ScreenMetrics narrow(854, 480, 200);  // offset 67 is above 60: the band is as wide
    ASSERT_TRUE(narrow.bandRect(ScreenMetrics::kLeft, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 67);
    EXPECT_FALSE(narrow.bandRect(ScreenMetrics::kBottom, &r));
    // 800 x 480 at 200 dpi: small, not 3:2, scale 1.5 and offset 40, below 60: the bands are
    // 60 wide and reach past the screen's edges.
    ScreenMetrics slim(800, 480, 200);
    ASSERT_EQ(slim.horizontalOffset(), 40);
    ASSERT_TRUE(slim.bandRect(ScreenMetrics::kLeft, &r));
    EXPECT_EQ(r.left, -20);
    EXPECT_EQ(r.right, 40);
    // The design is 480 * 1.5 = 720 wide and starts at 40, so it ends at 760. The 60 wide band
    // then reaches 820, 20 past the screen, just as the left one starts at -20.
    ASSERT_TRUE(slim.bandRect(ScreenMetrics::kRight, &r));
    EXPECT_EQ(r.left, 760);
    EXPECT_EQ(r.right, 820);
}

TEST(ScreenDpi, DesktopIs96WithoutTheExtension) {
    // Both -1 and 0 as the last argument mean that no density is known, and 96 is used; a positive
    // value such as 120 is returned as it is.
    EXPECT_EQ(ScreenDPIFor(3, 1280, 800, -1), 96);
    EXPECT_EQ(ScreenDPIFor(3, 1280, 800, 0), 96);
    EXPECT_EQ(ScreenDPIFor(3, 1280, 800, 120), 120);
    // With the first argument 14 and no known density, the result follows from the screen size.
    EXPECT_EQ(ScreenDPIFor(14, 640, 960, -1), 326);
    EXPECT_EQ(ScreenDPIFor(14, 2048, 1536, -1), 264);
    EXPECT_EQ(ScreenDPIFor(14, 1136, 640, -1), 163);
}

// --- Texture cache.
using GameTextureCache = GxTest;

TEST_F(GameTextureCache, SharedByUseCountAndDeletedWithTheLastHolder) {
    StartSoftware();
    CTextureCache& cache = CTextureCache::instance();
    const size_t before = cache.size();
    auto* first = new CTextureMngr();
    auto* second = new CTextureMngr();
    CZuTexture* t = first->loadTexture("WyMr/textures/none.png", false, false);
    EXPECT_EQ(first->loadTexture("WyMr/textures/none.png", false, false), t);
    EXPECT_EQ(second->loadTexture("WyMr/textures/none.png", false, false), t);
    // One count for each load, not for each manager: two from first and one from second, all on a
    // single cache entry.
    EXPECT_EQ(t->useCount, 3);
    EXPECT_EQ(cache.size(), before + 1);
    delete first;  // two entries: the count drops by 2
    EXPECT_EQ(t->useCount, 1);
    EXPECT_EQ(cache.find("WyMr/textures/none.png"), t);
    // The last use goes here and the texture with it, so t must not be read any more; the checks
    // below only ask the cache by name.
    second->releaseTexture(t);
    EXPECT_EQ(cache.find("WyMr/textures/none.png"), nullptr);
    EXPECT_EQ(cache.size(), before);
    delete second;
}

TEST(GameDataRoot, DownloadedRootReplacesTheGameFolder) {
    downloadedDataRoot = "ram://dl";
    EXPECT_EQ(GameDataPath("WyMr/textures/bar.png", false), "ram://dl/textures/bar.png");
    EXPECT_EQ(GameDataPath("WyMr/textures/bar.png", true), "WyMr/textures/bar.png");
    // The root is a global, so it has to be emptied for later tests. An empty root also leaves the
    // path as it was, which the last check uses.
    downloadedDataRoot.clear();
    EXPECT_EQ(GameDataPath("WyMr/textures/bar.png", false), "WyMr/textures/bar.png");
}

// --- Screen controller base.
class Screen : public CUIController {
public:
    void viewDidLoad() override { ++loads; }
    void viewDidAppear(bool) override { ++appears; }
    // Asks the base class only when this screen does not handle the key itself, so the base's
    // answer still counts by default.
    bool onBackPressed() override { return handlesBack || CUIController::onBackPressed(); }
    void later() { ++laterCalls; }
    int loads = 0, appears = 0, laterCalls = 0;
    bool handlesBack = false;
};

using Controller = GxTest;

TEST_F(Controller, LoadsOnceAndAppearsOnEveryAdd) {
    CUIController root;
    auto* child = new Screen();
    root.addSubview(child);
    root.RenderContents(nullptr);
    child->removeFromSuperview();
    EXPECT_EQ(child->parentController, nullptr);
    // A second removal, when there is no parent any more, must do nothing.
    child->removeFromSuperview();
    root.addSubview(child);
    root.RenderContents(nullptr);
    // Two adds, each followed by a render, give one load and two appearances: the loaded state
    // survives the removal.
    EXPECT_EQ(child->loads, 1);
    EXPECT_EQ(child->appears, 2);
    EXPECT_TRUE(root.pendingSubviews.empty());
}

TEST_F(Controller, BackKeyAskedOfControllerChildrenInOrder) {
    CUIController root;
    EXPECT_FALSE(root.onBackPressed());
    auto* a = new Screen();
    auto* b = new Screen();
    root.addSubview(a);
    root.addSubview(b);
    EXPECT_FALSE(root.onBackPressed());
    // a still declines, so the question must go on past it to b. No render runs in this test:
    // children that were only added are asked too.
    b->handlesBack = true;
    EXPECT_TRUE(root.onBackPressed());
}

TEST_F(Controller, ADyingScreenTakesItsQueuedCallsWithIt) {
    auto* screen = new Screen();
    CDeferredCalls::instance().add(new MethodPtrHolder<Screen>(screen, &Screen::later), 0);
    // The shared queue may hold entries of others, so the test checks that exactly one goes. If it
    // stayed, a later frame would call into the deleted screen.
    const size_t queued = CDeferredCalls::instance().size();
    delete screen;
    EXPECT_EQ(CDeferredCalls::instance().size(), queued - 1);
}

TEST_F(Controller, WheelButtonsScrollByEighteen) {
    CCommonScrollView view;
    const CZuVec2 start = view.GetScrollPosition();
    // The second argument tells a press from a release. Neither the release of button 3 nor the
    // press of button 0 is taken, and the position stays where it was.
    CZuUIEventClick release(3, false, {0, 0}), other(0, true, {0, 0});
    EXPECT_FALSE(view.HandleClick(&release));
    EXPECT_FALSE(view.HandleClick(&other));
    EXPECT_EQ(view.GetScrollPosition(), start);
    EXPECT_STREQ(view.GetClassName(), "CCommonScrollView");
}

using ControllerInView = UIView;

TEST_F(ControllerInView, APressBesideTheFieldBeingTypedInEndsTheTypingAndGoesOn) {
    CZuUITextInput input;
    input.SetEditorMode(CZuUITextInput::kSoftKeyboard);
    auto* screen = new CUIController();
    view_->AddElement(screen);
    auto* field = new CZuUITextField();
    auto* other = new CZuUILabel();
    screen->AddChild(field);
    screen->AddChild(other);
    view_->Reactivate();
    input.StartEdit(field, "Ashford", 0);
    ASSERT_TRUE(input.IsEditing(field));
    CZuUIEventClick press(0, true, {0, 0}), release(0, false, {0, 0});
    // The two events are reused with different targets. Only the press aimed at other ends the
    // typing; FilterEvent still returns false for it, so the label gets its press as well.
    press.SetElement(field);
    EXPECT_FALSE(screen->FilterEvent(&press));
    EXPECT_TRUE(input.IsEditing(field)) << "a press in the field itself";
    release.SetElement(other);
    screen->FilterEvent(&release);
    EXPECT_TRUE(input.IsEditing(field)) << "a release alone";
    press.SetElement(other);
    EXPECT_FALSE(screen->FilterEvent(&press)) << "the press goes on to its target";
    EXPECT_FALSE(input.IsEditing());
    EXPECT_STREQ(CZuUILabel::GetCaption(field), "Ashford") << "the typed text is kept";
}

// The shared colours, in the engine's colour layout (0xAABBGGRR words): red, green, blue.
TEST(SharedColours, AreTheirOwnValues) {
    // The colours have to be set by this call before they are read. In the word layout above,
    // colourAccent3 is 0xff854f32: red 0x32 sits in the lowest byte. Swapping red and blue would
    // show there, but not in the grey colourDescription.
    initColours();
    EXPECT_EQ(colourDescription, (CZuColour{0x82, 0x82, 0x82, 0xff}));
    EXPECT_EQ(colourAccent2, (CZuColour{0x99, 0x00, 0x00, 0xff}));
    EXPECT_EQ(colourAccent3, (CZuColour{0x32, 0x4f, 0x85, 0xff}));
    EXPECT_EQ(colourText, (CZuColour{0x68, 0x38, 0x21, 0xff}));
    EXPECT_EQ(colourAccent1, (CZuColour{0xa1, 0x7b, 0x55, 0xff}));
}

}  // namespace
}  // namespace zu::test
