/*
 * Checks the order in which subsystems start and stop, and what a failed or disabled one does to
 * the rest. Fake handlers append "+Name" or "-Name" to a shared log, so a test compares whole
 * sequences and clears the log when only later calls matter. Configuration is the exception: its
 * handlers log and also run the real device, because the disable settings are read from it. The
 * last test covers the separate helpers that zero a static block once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"

using namespace k7q;

namespace {

std::vector<std::string> g_log;
// StartFile reads this when it is called, so a test can make the file subsystem fail after the
// handlers are registered.
int g_fileResult = 0;

// The result is pasted as an expression and evaluated on each start. Video is given 1 and so fails
// whenever it is started.
#define K7Q_FAKE(name, result)                                   \
    int Start##name() {                                          \
        g_log.push_back("+" #name);                              \
        return result;                                           \
    }                                                            \
    void Stop##name() { g_log.push_back("-" #name); }

K7Q_FAKE(File, g_fileResult)
K7Q_FAKE(Debug, 0)
K7Q_FAKE(Fibre, 0)
K7Q_FAKE(Sound, 0)
K7Q_FAKE(Video, 1)
K7Q_FAKE(Timer, 0)
K7Q_FAKE(Gl, 0)

int StartConfig() {
    g_log.push_back("+Config");
    return ConfigDeviceStart();
}
void StopConfig() {
    g_log.push_back("-Config");
    ConfigDeviceStop();
}

class SubsystemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        g_log.clear();
        g_fileResult = 0;
        SubsystemSetHandlers(kSubsystemFile, StartFile, StopFile);
        SubsystemSetHandlers(kSubsystemDebug, StartDebug, StopDebug);
        SubsystemSetHandlers(kSubsystemFibre, StartFibre, StopFibre);
        SubsystemSetHandlers(kSubsystemSound, StartSound, StopSound);
        SubsystemSetHandlers(kSubsystemVideo, StartVideo, StopVideo);
        SubsystemSetHandlers(kSubsystemTimer, StartTimer, StopTimer);
        SubsystemSetHandlers(kSubsystemGl, StartGl, StopGl);
        SubsystemSetHandlers(kSubsystemConfiguration, StartConfig, StopConfig);
    }
    void TearDown() override {
        // Stopping comes before the handlers are cleared, since the real configuration device is
        // shut down through its handler.
        SubsystemsStop(0xFFFFFFFFu);
        // The loop ends when the single bit is shifted out of the 32-bit value and leaves zero.
        // Bits that name no subsystem are simply refused.
        for (uint32_t bit = 1; bit; bit <<= 1) SubsystemSetHandlers(bit, nullptr, nullptr);
        ThreadRecordRelease();
    }
};

TEST_F(SubsystemsTest, StartsInTableOrderAndStopsInStopOrder) {
    // The mask is written out of order on purpose: bits carry no order, so the sequence comes from
    // the subsystem code.
    uint32_t mask = kSubsystemGl | kSubsystemSound | kSubsystemTimer | kSubsystemFibre | kSubsystemDebug |
                    kSubsystemFile;
    EXPECT_EQ(SubsystemsStart(mask), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"+File", "+Debug", "+Fibre", "+Timer", "+Sound", "+Gl"}));
    // The device core was not in the mask; starting the others enables it.
    EXPECT_TRUE(SubsystemIsEnabled(kSubsystemDeviceCore));
    EXPECT_EQ(DeviceCore().deviceState, kDeviceStateRunning);
    EXPECT_EQ(DeviceCore().architectureOverride, -1);
    g_log.clear();
    SubsystemsStop(0xFFFFFFFFu);
    // The stop order is its own sequence and not the start order reversed: Fibre starts third but
    // stops last.
    EXPECT_EQ(g_log, (std::vector<std::string>{"-Sound", "-Gl", "-Timer", "-Debug", "-File", "-Fibre"}));
    EXPECT_EQ(SubsystemsEnabledMask(), 0u);
}

TEST_F(SubsystemsTest, StartingRunningSubsystemsStartsNothing) {
    ASSERT_EQ(SubsystemsStart(kSubsystemFile | kSubsystemDebug), 0);
    g_log.clear();
    EXPECT_EQ(SubsystemsStart(kSubsystemFile | kSubsystemDebug), 0);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(SubsystemsTest, FailingFileStartStopsTheSequence) {
    g_fileResult = 1;
    EXPECT_EQ(SubsystemsStart(kSubsystemsFirstStage), 1);
    // File comes first and its failure counts, so nothing after it is even tried.
    EXPECT_EQ(g_log, (std::vector<std::string>{"+File"}));
    EXPECT_FALSE(SubsystemIsEnabled(kSubsystemFile | kSubsystemDebug | kSubsystemFibre));
}

TEST_F(SubsystemsTest, FailureThatDoesNotCountLeavesOnlyThatBitClear) {
    // Video fails here as well, yet the call returns 0 and goes on to Gl. Whether a failure ends
    // the sequence depends on the subsystem.
    EXPECT_EQ(SubsystemsStart(kSubsystemVideo | kSubsystemGl), 0);
    EXPECT_FALSE(SubsystemIsEnabled(kSubsystemVideo));
    EXPECT_TRUE(SubsystemIsEnabled(kSubsystemGl));
}

TEST_F(SubsystemsTest, DisableSettingsKeepSubsystemsOffOnceConfigurationRuns) {
    // Configuration has to run before the text is parsed and before the other subsystems start, or
    // the settings would not apply to them.
    ASSERT_EQ(SubsystemsStart(kSubsystemConfiguration), 0);
    const char text[] = "[K7Q]\nDisableSound=1\nDisableGL=0\n";
    // The size leaves out the terminating null of the array.
    ConfigParseText(text, sizeof text - 1, "test");
    g_log.clear();
    EXPECT_EQ(SubsystemsStart(kSubsystemSound | kSubsystemGl), 0);
    // A disabled subsystem is skipped without calling its handler, and the start still returns 0.
    EXPECT_EQ(g_log, (std::vector<std::string>{"+Gl"}));
    EXPECT_FALSE(SubsystemIsEnabled(kSubsystemSound));
    EXPECT_TRUE(SubsystemIsEnabled(kSubsystemGl));
}

TEST_F(SubsystemsTest, HandlersNeedOneKnownBit) {
    // Refused are two bits at once, a bit without a subsystem, and the device core, which takes no
    // outside handlers.
    EXPECT_FALSE(SubsystemSetHandlers(kSubsystemFile | kSubsystemDebug, StartFile, StopFile));
    EXPECT_FALSE(SubsystemSetHandlers(0x400, StartFile, StopFile));
    EXPECT_FALSE(SubsystemSetHandlers(kSubsystemDeviceCore, StartFile, StopFile));
}

TEST_F(SubsystemsTest, PauseSemaphoresLiveWithTheDeviceCore) {
    // Debug is started only to bring up the device core that owns the semaphores.
    ASSERT_EQ(SubsystemsStart(kSubsystemDebug), 0);
    // Nothing has been posted, so a wait with no timeout fails at once; the single post below lets
    // one wait through.
    EXPECT_FALSE(DeviceCoreSemaphoreWait(0, 0));
    DeviceCoreSemaphorePost(0);
    EXPECT_TRUE(DeviceCoreSemaphoreWait(0, 1000));
    SubsystemsStop(0xFFFFFFFFu);
    EXPECT_FALSE(DeviceCoreSemaphoreWait(0, 0));
}

TEST(Statics, ZeroOnceKeepsContentsUntilReleased) {
    static int block[4];
    // The marks are shared by the whole process, so earlier ones are dropped first.
    StaticsClearAll();
    block[0] = 7;
    StaticsZeroOnce(20, block, sizeof block);
    EXPECT_EQ(block[0], 0);
    block[0] = 9;
    // Slot 20 is already marked, so this call leaves the 9 alone. Releasing zeroes the block and
    // removes the mark, after which the next call zeroes again.
    StaticsZeroOnce(20, block, sizeof block);
    EXPECT_EQ(block[0], 9);
    EXPECT_TRUE(StaticsIsSet(20));
    StaticsRelease(20, block, sizeof block);
    EXPECT_EQ(block[0], 0);
    EXPECT_FALSE(StaticsIsSet(20));
    block[0] = 3;
    StaticsZeroOnce(20, block, sizeof block);
    EXPECT_EQ(block[0], 0);
    StaticsClearAll();
    EXPECT_FALSE(StaticsIsSet(20));
}

}  // namespace
