/*
 * Checks what the static hooks of Utils answer before start, without a usable gui and during an
 * input lock, and when URL requests are let through. The answers depend on static fields of BKLib
 * and on the shared Utils instance, which the tests write directly. The hooks answer false until
 * BKLib is initialized and has a gui, while a running lock makes most of them answer true.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "framework/ostrel/src/velkaro/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using bk::BKLib;
using bk::Utils;

class UtilsHooksTest : public SdkTest {
protected:
    // These statics outlive a test, so they are put back before the base fixture shuts down.
    void TearDown() override {
        BKLib::initialized = false;
        BKLib::wapEnabled = false;
        BKLib::gui = nullptr;
        SdkTest::TearDown();
    }
    static bool anyHookAnswers() {
        // The chain stops at the first true, so only a false result proves that all five hooks
        // were asked.
        return Utils::onUpdate(40) || Utils::onPointerEvent(1, 5, 5) || Utils::containsPoint(5, 5) ||
               Utils::onKeyEvent(0, 7) || Utils::acceptsKey(7);
    }
};

TEST_F(UtilsHooksTest, BeforeStartAndWithoutGuiEveryHookAnswersFalse) {
    Utils::getInstance()->lastUpdateTime = 123;
    EXPECT_FALSE(anyHookAnswers());
    EXPECT_EQ(Utils::getInstance()->lastUpdateTime, 123) << "touches nothing before start";
    Utils::onPaint(nullptr);
    BKLib::initialized = true;
    EXPECT_FALSE(anyHookAnswers());
    // Once initialized is set, the hooks refresh the update time even though there is no gui.
    EXPECT_NE(Utils::getInstance()->lastUpdateTime, 123);
    // A plain DObject is not a gui the hooks can use, so having the pointer set is not enough.
    BKLib::gui = lang::DObjectPtr(new lang::DObject);
    EXPECT_FALSE(anyHookAnswers());
}

TEST_F(UtilsHooksTest, InputLockEndsStrictlyAfter600MsOfUpdateTime) {
    struct Case {
        int64_t sinceLock;
        bool locked;
    } cases[] = {{0, true}, {600, true}, {601, false}};
    // The last row must be the one that unlocks, since the check after the loop relies on the
    // release it leaves behind.
    for (const Case& c : cases) {
        bk::UtilsPtr u = Utils::getInstance();
        u->inputLockReleased = 0;
        u->lockStartTime = 1000;
        u->lastUpdateTime = 1000 + c.sinceLock;
        EXPECT_EQ(Utils::isInputLocked(), c.locked) << c.sinceLock;
    }
    // Once released it stays released.
    Utils::getInstance()->lastUpdateTime = 1000;
    // Elapsed time is 0 again, which would mean locked if the release were not remembered.
    EXPECT_FALSE(Utils::isInputLocked());
    // A running lock is what the input hooks answer for the game.
    BKLib::initialized = true;
    BKLib::gui = lang::DObjectPtr(new lang::DObject);
    bk::UtilsPtr u = Utils::getInstance();
    u->inputLockReleased = 0;
    // Both times are set to now, so the lock is still running when the hooks look at it.
    u->lockStartTime = u->lastUpdateTime = lang::DSystem::currentTimeMillis(true);
    EXPECT_TRUE(Utils::onPointerEvent(0, 1, 1));
    EXPECT_TRUE(Utils::containsPoint(1, 1));
    EXPECT_TRUE(Utils::onKeyEvent(0, 1));
    EXPECT_FALSE(Utils::acceptsKey(1));
}

TEST_F(UtilsHooksTest, UrlRequestsNeedTheWapFlagThenAMidlet) {
    EXPECT_FALSE(Utils::platformRequest(str("http://x")));
    EXPECT_FALSE(Utils::openUrlWithPlatformUtils(str("http://x")));
    BKLib::wapEnabled = true;
    // With the flag off the call returned false before needing a midlet; now it gets that far and
    // finds none.
    EXPECT_EQ(raised([] { Utils::platformRequest(str("http://x")); }), lang::DNullPointerException);
    EXPECT_EQ(raised([] { Utils::openUrlWithPlatformUtils(str("http://x")); }), lang::DNullPointerException);
}

}  // namespace
}  // namespace qmt::test
