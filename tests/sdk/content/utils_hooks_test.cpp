/*
 * Drives the static hooks of Utils with a fake GUI and fake adverts and checks who was called, in
 * which order, and what the hook answered. Both fakes append to the one string g_log, so a single
 * comparison covers the calls and their order across the two. The hooks depend on static state
 * (BKLib::initialized, BKLib::gui, the advert list, the lock times in the Utils instance), which a
 * test sets first and TearDown largely resets. A test that makes several calls clears g_log in
 * between, or the earlier entries would show up in the next comparison.
 */
#include <string>

#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/sdk/core/sdk_fixture.h"
#include "tests/sdk/fake_gui.h"

namespace qmt::test {
namespace {

using bk::BKLib;
using bk::ServerAd;
using bk::Utils;
using microedition::lcdui::DGraphics;

// An advert that records its calls under its name and answers pointer events with a fixed value.
// Kind and state stay with the base class, so the choice of which adverts are asked is the real
// code's.
class FakeAd final : public ServerAd {
public:
    FakeAd(const char* name, int32_t kind, bool takes, int32_t state = kStateShown)
        : ServerAd(kind), name(name), takes(takes) {
        // Needs this-> because the parameter hides the inherited member. In the initialisers
        // above, name(name) and takes(takes) resolve the same clash by themselves: the member
        // outside, the parameter inside.
        this->state = state;
    }
    void update(int32_t) override { g_log += name + ".update "; }
    void paint(DGraphics*) override { g_log += name + ".paint "; }
    bool onPointer(int32_t, int32_t, bool pressed) override {
        // The comma appends to the log first and then yields takes as the result. The log says
        // .release where pressed is true, which the pointer test shows for event type 1; types 0
        // and 2 and the hit test log .pointer.
        return g_log += name + (pressed ? ".release " : ".pointer "), takes;
    }
    std::string name;
    bool takes;
};

class UtilsHooksTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        g_log.clear();
    }
    // These are statics that outlive the fixture, so a test that left them set would change the
    // next one. The fakes are dropped before the base class takes down the SDK.
    void TearDown() override {
        BKLib::initialized = false;
        BKLib::wapEnabled = false;
        BKLib::gui = nullptr;
        ServerAd::releaseAll();
        g_log.clear();
        SdkTest::TearDown();
    }
    // The || chain stops at the first true, so a false result means that all five hooks ran and
    // all answered false. onPaint is not part of it, having no answer to give.
    static bool anyHookAnswers() {
        return Utils::onUpdate(40) || Utils::onPointerEvent(1, 5, 5) || Utils::containsPoint(5, 5) ||
               Utils::onKeyEvent(0, 7) || Utils::acceptsKey(7);
    }
    // BKLib::gui and the returned pointer refer to the same object, so the test can change active
    // or takes between calls while the hooks already use it.
    lang::DPtr<FakeGui> install() {
        lang::DPtr<FakeGui> g(new FakeGui);
        BKLib::gui = bk::gui::GUIPtr(g.raw());
        return g;
    }
    static void ad(const char* name, int32_t kind, bool takes, int32_t state = ServerAd::kStateShown) {
        ServerAd::addToList(lang::DPtr<ServerAd>(new FakeAd(name, kind, takes, state)));
    }
    // A non-null value to get past the null check in onPaint. It is really the address of the log
    // string and must not be drawn on; FakeAd::paint ignores its argument.
    static DGraphics* someGraphics() { return reinterpret_cast<DGraphics*>(&g_log); }
};

TEST_F(UtilsHooksTest, BeforeStartEveryHookAnswersFalseAndTouchesNothing) {
    // The GUI and the advert would both take anything offered, so only the unset initialized flag
    // can explain the false answers and the empty log.
    lang::DPtr<FakeGui> gui = install();
    gui->takes = true;
    ad("a", 1, true);
    // An arbitrary mark: onUpdate would overwrite it with the current time, so finding 123 again
    // shows that the hook returned before touching the clock.
    Utils::getInstance()->lastUpdateTime = 123;
    EXPECT_FALSE(anyHookAnswers());
    Utils::onPaint(someGraphics());
    EXPECT_EQ(Utils::getInstance()->lastUpdateTime, 123);
    EXPECT_EQ(g_log, "");
}

TEST_F(UtilsHooksTest, WithoutGuiOnlyTheHitTestAsksTheAdverts) {
    BKLib::initialized = true;
    ad("a", 1, true);
    EXPECT_FALSE(Utils::onPointerEvent(1, 5, 5));
    EXPECT_FALSE(Utils::onKeyEvent(0, 7));
    EXPECT_FALSE(Utils::acceptsKey(7));
    Utils::onPaint(someGraphics());
    EXPECT_EQ(g_log, "");
    // The same advert that the three input hooks above passed over is asked here, and its true
    // becomes the answer. Clearing the list then removes the only reason for a yes.
    EXPECT_TRUE(Utils::containsPoint(5, 5));
    EXPECT_EQ(g_log, "a.pointer ");
    ServerAd::releaseAll();
    EXPECT_FALSE(Utils::containsPoint(5, 5)) << "no advert list, no GUI, no lock";
}

TEST_F(UtilsHooksTest, PointerGoesToKindOneAdvertsThenTheGuiThenKindZeroAdverts) {
    BKLib::initialized = true;
    lang::DPtr<FakeGui> gui = install();
    // In the first row over takes the event, so neither the GUI nor under appears in the log. In
    // the third the GUI declines and under takes it. In the last the GUI is inactive and skipped
    // although it would take, and with nobody taking the answer is false.
    struct Case {
        bool overTakes, guiActive, guiTakes, underTakes;
        int32_t type;
        bool consumed;
        const char* log;
    } cases[] = {
        {true, true, true, true, 1, true, "hidden.release over.release "},
        {false, true, true, true, 0, true, "hidden.pointer over.pointer gui.pointer(0) "},
        {false, true, false, true, 1, true, "hidden.release over.release gui.pointer(1) under.release "},
        {false, false, true, false, 2, false, "hidden.pointer over.pointer under.pointer "},
    };
    for (const Case& c : cases) {
        // The list is static and addToList only adds, so without this the second case would find
        // the adverts of the first as well.
        ServerAd::releaseAll();
        // Offered from the last shown to the first; hidden ones and kinds 2 and 100 never.
        ad("under", 0, c.underTakes);
        ad("over", 1, c.overTakes);
        // State 0 with takes true: if it were asked it would end the walk early and leave its name
        // in the log.
        ad("gone", 1, true, 0);
        ad("ribbon", 2, true);
        // Added last and therefore asked first. It is in the shown state despite its name, and it
        // declines, so its entry starts every log.
        ad("hidden", 1, false);
        gui->active = c.guiActive;
        gui->takes = c.guiTakes;
        g_log.clear();
        EXPECT_EQ(Utils::onPointerEvent(c.type, 3, 4), c.consumed) << c.log;
        EXPECT_EQ(g_log, c.log);
    }
}

TEST_F(UtilsHooksTest, PaintPutsKindZeroUnderTheScreensAndKindOneOver) {
    BKLib::initialized = true;
    lang::DPtr<FakeGui> gui = install();
    ad("top", 1, false);
    ad("bottom", 0, false);
    ad("off", 0, false, 0);
    Utils::onPaint(nullptr);
    EXPECT_EQ(g_log, "") << "a null context paints nothing";
    Utils::onPaint(someGraphics());
    EXPECT_EQ(g_log, "bottom.paint gui.paint top.paint ");
    g_log.clear();
    gui->active = false;
    bk::UtilsPtr u = Utils::getInstance();
    // Starts a lock with no time elapsed. With the GUI inactive, paint then reaches gui.locked
    // where gui.paint stood before, still between the two advert kinds.
    u->inputLockReleased = 0;
    u->lockStartTime = u->lastUpdateTime;
    Utils::onPaint(someGraphics());
    EXPECT_EQ(g_log, "bottom.paint gui.locked top.paint ");
}

TEST_F(UtilsHooksTest, UpdateAdvancesShownAdvertsAndAnActiveGui) {
    BKLib::initialized = true;
    lang::DPtr<FakeGui> gui = install();
    ad("a", 0, false);
    ad("b", 5, false, 0);
    Utils::getInstance()->lastUpdateTime = 123;
    EXPECT_FALSE(Utils::onUpdate(40));
    // The mark 123 is gone because the update stores the time. The 40 passed in goes on to the
    // GUI, as the log shows.
    EXPECT_NE(Utils::getInstance()->lastUpdateTime, 123);
    EXPECT_EQ(g_log, "a.update gui.update(40) ");
    g_log.clear();
    gui->active = false;
    EXPECT_FALSE(Utils::onUpdate(40));
    EXPECT_EQ(g_log, "a.update ");
    gui->active = true;
    gui->raiseInUpdate = true;
    EXPECT_FALSE(Utils::onUpdate(40)) << "a framework exception makes the answer false";
}

TEST_F(UtilsHooksTest, KeysAndTheHitTestGoToAnActiveGui) {
    BKLib::initialized = true;
    lang::DPtr<FakeGui> gui = install();
    gui->takes = true;
    EXPECT_TRUE(Utils::onKeyEvent(2, 9));
    EXPECT_TRUE(Utils::acceptsKey(9));
    EXPECT_TRUE(Utils::containsPoint(1, 2));
    // acceptsKey(9) arrives at the GUI as key(0,-1): the key code asked about is not passed on.
    EXPECT_EQ(g_log, "gui.key(2,9) gui.key(0,-1) gui.contains ");
    g_log.clear();
    gui->active = false;
    EXPECT_FALSE(Utils::onKeyEvent(2, 9));
    EXPECT_FALSE(Utils::acceptsKey(9));
    EXPECT_FALSE(Utils::containsPoint(1, 2));
    EXPECT_EQ(g_log, "");
}

TEST_F(UtilsHooksTest, InputLockEndsStrictlyAfter600MsOfUpdateTime) {
    struct Case {
        int64_t sinceLock;
        // Elapsed time is lastUpdateTime minus lockStartTime, so with a start of 1000 the lock
        // holds at 1600 and ends at 1601.
        bool locked;
    } cases[] = {{0, true}, {600, true}, {601, false}};
    for (const Case& c : cases) {
        bk::UtilsPtr u = Utils::getInstance();
        u->inputLockReleased = 0;
        u->lockStartTime = 1000;
        u->lastUpdateTime = 1000 + c.sinceLock;
        EXPECT_EQ(Utils::isInputLocked(), c.locked) << c.sinceLock;
    }
    // Once released it stays released.
    Utils::getInstance()->lastUpdateTime = 1000;
    // By the times alone 1000 - 1000 = 0 would mean locked again. The answer stays false because
    // the 601 case above left its release recorded in inputLockReleased.
    EXPECT_FALSE(Utils::isInputLocked());
    // A running lock is what the input hooks answer for the game while no screen is open.
    BKLib::initialized = true;
    lang::DPtr<FakeGui> gui = install();
    gui->active = false;
    bk::UtilsPtr u = Utils::getInstance();
    u->inputLockReleased = 0;
    // Equal times put the lock at 0 ms elapsed, and the real clock keeps them plausible if a hook
    // compares them with the current time.
    u->lockStartTime = u->lastUpdateTime = lang::DSystem::currentTimeMillis(true);
    EXPECT_TRUE(Utils::onPointerEvent(0, 1, 1));
    EXPECT_TRUE(Utils::containsPoint(1, 1));
    EXPECT_TRUE(Utils::onKeyEvent(0, 1));
    // The exception among the input hooks: a running lock does not make acceptsKey answer true.
    EXPECT_FALSE(Utils::acceptsKey(1));
}

TEST_F(UtilsHooksTest, UrlRequestsNeedTheWapFlagThenAMidlet) {
    EXPECT_FALSE(Utils::platformRequest(str("http://x")));
    EXPECT_FALSE(Utils::openUrlWithPlatformUtils(str("http://x")));
    BKLib::wapEnabled = true;
    // With the flag off the same call returned false before it needed a midlet. Now it gets that
    // far, and as the fixture has none it raises.
    EXPECT_EQ(raised([] { Utils::platformRequest(str("http://x")); }), lang::DNullPointerException);
    EXPECT_EQ(raised([] { Utils::openUrlWithPlatformUtils(str("http://x")); }), lang::DNullPointerException);
}

TEST_F(UtilsHooksTest, InitPlacesTheBuiltInSettingAndSixSettingNames) {
    bk::Strings::init();
    Utils::init();
    auto* delays = static_cast<lang::DdlongArray*>(BKLib::getObjectProperty(str("RTRYD")).raw());
    ASSERT_NE(delays, nullptr);
    EXPECT_EQ(delays->length(), Utils::kRetryDelayCount);
    const char* names[] = {"GAME_ID", "PORT_ID", "PROD_ID", "PROV_ID", "PLATF_ID", "version",
                           "LANG_ID", "PNAME",   "APILEVEL", "Wap_Java", "lang_list", "df_usage"};
    // The order counts, not just the presence: slot i must hold names[i]. The bound comes from
    // BKLib, so if kSettingNameCount grows beyond the twelve names here, the table has to grow
    // with it.
    for (int i = 0; i < BKLib::kSettingNameCount; ++i)
        EXPECT_EQ(utf8(lang::DStringPtr(static_cast<lang::DString*>(BKLib::settingNames->elementAt(i)))), names[i]);
    // Eight slots are too few for the names init places, so the array's bounds check stops it.
    BKLib::settingNames = new lang::DStringArray(8);
    EXPECT_EQ(raised([] { Utils::init(); }), lang::DIndexOutOfBoundsException);
    bk::Strings::release();
}

}  // namespace
}  // namespace qmt::test
