/*
 * Checks the accelerometer, vibra, compass and location sensors as a game meets them, through the
 * system API table by entry name and through extension lookups by name hash. The fixture brings up
 * only the base subsystems, so a test can write its settings with ConfigSet first and start the
 * sensors afterwards. Errors are read back through the API's own getters as a code with its text.
 * The expected answers differ by device: present but unable to start, not marked as enabled, or
 * failing when looked up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/k7q_hash.h"
#include "api/system_api.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/config/config.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/media/sensors/sensors.h"

using namespace k7q;

namespace {

// Started by the fixture for every test. The sensor bits are kept apart so that a test can change
// the configuration before they start.
constexpr uint32_t kBase = kSubsystemConfiguration | kSubsystemExtensions;
constexpr uint32_t kSensors = kSubsystemAccelerometer | kSubsystemVibra;

// The game's view: entries of the system API table by name.
template <typename F>
F* Entry(const char* name) {
    // The index found in the name list is also the index of the function, so both must keep the
    // same order. The cast is unchecked: F has to match the entry's real signature.
    for (uint32_t i = 0; i < kSystemApiCount; ++i)
        if (std::strcmp(kSystemApiNames[i], name) == 0) return reinterpret_cast<F*>(SystemApiRawFunction(i));
    ADD_FAILURE() << name;
    // Callers call the result at once, so each name passed in has to exist in the table.
    return nullptr;
}

// The text is held as a copy, so later API calls cannot change what a test compares.
struct Error {
    int32_t code;
    std::string text;
};

class Sensors : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        DeviceWiringInstall();
        // The subsystems come up last, on top of the thread record, error recording and device
        // wiring. A failed assertion here makes gtest skip the test body.
        ASSERT_EQ(SubsystemsStart(kBase), 0);
    }
    void TearDown() override {
        // All bits are set, so a test need not keep track of which subsystems it started.
        SubsystemsStop(0xFFFFFFFFu);
        VibraDeviceStop();  // the core never stops it: it never enables it
        ErrorRecordingLower();
        ThreadRecordRelease();
    }
    // A failed ASSERT returns from this helper only; the calling test carries on.
    void StartSensors() { ASSERT_EQ(SubsystemsStart(kSensors), 0); }

    static Error Accel() {
        // The text is copied before the code getter runs, so nothing that getter does can alter
        // it.
        std::string text = Entry<const char*()>("k7qAccelerometerGetErrorString")();
        return {Entry<int32_t()>("k7qAccelerometerGetError")(), text};
    }
    static Error Vibra() {
        std::string text = Entry<const char*()>("k7qVibraGetErrorString")();
        return {Entry<int32_t()>("k7qVibraGetError")(), text};
    }
};

TEST_F(Sensors, AccelerometerIsEnabledButNeverStarts) {
    StartSensors();
    EXPECT_TRUE(SubsystemIsEnabled(kSubsystemAccelerometer));
    // Being enabled and being able to start are separate here: the subsystem bit is set, yet the
    // start returns 1 and records an error.
    EXPECT_EQ(Entry<int32_t()>("k7qAccelerometerStart")(), 1);
    Error e = Accel();
    EXPECT_EQ(e.code, K7Q_ERR_UNAVAIL);
    EXPECT_NE(e.text.find("K7Q_ACCELEROMETER_ERR_UNAVAIL"), std::string::npos) << e.text;
    for (const char* axis : {"k7qAccelerometerGetX", "k7qAccelerometerGetY", "k7qAccelerometerGetZ"})
        EXPECT_EQ(Entry<int32_t()>(axis)(), 0) << axis;
    // The axis reads give 0 without recording an error, and the UNAVAIL read above does not come
    // back.
    EXPECT_EQ(Accel().code, 0);
    Entry<void()>("k7qAccelerometerStop")();  // not started: nothing to stop, no error
    EXPECT_EQ(Accel().code, 0);
}

TEST_F(Sensors, AccelerometerPropertiesAnswerWithOrWithoutTheDevice) {
    auto getInt = Entry<int32_t(int32_t)>("k7qAccelerometerGetInt");
    // The order matters: started sensors stay up until TearDown, so the round without them has to
    // come first.
    for (bool started : {false, true}) {
        if (started) StartSensors();
        EXPECT_EQ(getInt(0), 0);
        EXPECT_EQ(Accel().code, 0);
        // The result -1 goes with a parameter error, in contrast to property 0, which answers 0
        // with no error.
        EXPECT_EQ(getInt(1), -1);
        Error e = Accel();
        EXPECT_EQ(e.code, K7Q_ERR_PARAM);
        EXPECT_NE(e.text.find("K7Q_ACCELEROMETER_ERR_PARAM"), std::string::npos) << e.text;
    }
}

TEST_F(Sensors, DisabledAccelerometerAnswersUnavailable) {
    // Has to precede StartSensors, because the test expects the start itself to leave the
    // accelerometer disabled.
    ConfigSet("K7Q", "DisableAccelerometer", "1", true);
    StartSensors();
    EXPECT_FALSE(SubsystemIsEnabled(kSubsystemAccelerometer));
    EXPECT_EQ(Entry<int32_t()>("k7qAccelerometerStart")(), 1);
    EXPECT_EQ(Accel().code, K7Q_ERR_UNAVAIL);
    EXPECT_EQ(Entry<int32_t()>("k7qAccelerometerGetY")(), 0);
    // With the subsystem disabled even an axis read records UNAVAIL, while the enabled device
    // above returns the same 0 with no error.
    EXPECT_EQ(Accel().code, K7Q_ERR_UNAVAIL);
    Entry<void()>("k7qAccelerometerStop")();
    EXPECT_EQ(Accel().code, K7Q_ERR_UNAVAIL);
}

TEST_F(Sensors, AccelerometerSettingsAreReadAndDampingClamped) {
    struct Case {
        const char* damping;
        int32_t kept;
    };
    // Damping is kept within 0 to 99: "150" and "100" come down to 99, "-3" goes up to 0, and the
    // limits 99 and 0 pass unchanged.
    const Case cases[] = {{"150", 99}, {"100", 99}, {"99", 99}, {"42", 42}, {"0", 0}, {"-3", 0}};
    ConfigSet("K7Q", "AccelFlipY", "1", true);
    ConfigSet("K7Q", "AccelScaleFactor", "7", true);
    ConfigSet("K7Q", "AccelRot", "2", true);
    for (const Case& c : cases) {
        ConfigSet("K7Q", "AccelDampingFactor", c.damping, true);
        // The settings are taken at the start, so each round starts and stops the subsystem to
        // have its own damping text read.
        ASSERT_EQ(SubsystemsStart(kSubsystemAccelerometer), 0);
        AccelerometerSettings s = AccelerometerSettingsGet();
        EXPECT_EQ(s.damping, c.kept) << c.damping;
        // AccelFlipX is not configured here, so a true value would mean the two flips were mixed
        // up.
        EXPECT_FALSE(s.flipX);
        EXPECT_TRUE(s.flipY);
        EXPECT_EQ(s.scale, 7);
        EXPECT_EQ(s.rotation, 2);
        SubsystemsStop(kSubsystemAccelerometer);
        EXPECT_EQ(AccelerometerSettingsGet().damping, 0);  // the stop zeroes the block
    }
}

TEST_F(Sensors, VibraNeverBecomesEnabled) {
    StartSensors();
    // The start reports success for both sensors, yet the vibra bit stays clear. The property
    // reads below still work without it.
    EXPECT_FALSE(SubsystemIsEnabled(kSubsystemVibra));
    auto getInt = Entry<int32_t(int32_t)>("k7qVibraGetInt");
    auto setInt = Entry<int32_t(int32_t, int32_t)>("k7qVibraSetInt");
    struct Read {
        int32_t property, value, error;
    };
    // Properties 0 to 2 can be read and give 0, 1 and 0. The values 3 and -1 lie just outside on
    // either side and give -1 with a parameter error.
    for (const Read& r : {Read{0, 0, 0}, Read{1, 1, 0}, Read{2, 0, 0}, Read{3, -1, K7Q_ERR_PARAM},
                          Read{-1, -1, K7Q_ERR_PARAM}}) {
        EXPECT_EQ(getInt(r.property), r.value) << r.property;
        Error e = Vibra();
        EXPECT_EQ(e.code, r.error) << r.property;
        if (r.error) {
            EXPECT_NE(e.text.find("K7Q_VIBRA_ERR_PARAM in "), std::string::npos) << e.text;
            EXPECT_NE(e.text.find(" - enum out of range"), std::string::npos) << e.text;
        }
    }
    struct Write {
        int32_t property, error;
    };
    // Every write fails, but property 3 reports PARAM, not UNAVAIL, so a bad property takes
    // precedence over the missing device.
    for (const Write& w : {Write{3, K7Q_ERR_PARAM}, Write{1, K7Q_ERR_UNAVAIL}, Write{2, K7Q_ERR_UNAVAIL},
                           Write{0, K7Q_ERR_UNAVAIL}}) {
        EXPECT_EQ(setInt(w.property, 1), 1) << w.property;
        EXPECT_EQ(Vibra().code, w.error) << w.property;
    }
    EXPECT_EQ(Entry<int32_t(int32_t, int32_t)>("k7qVibraVibrate")(100, 250), 1);
    Error e = Vibra();
    EXPECT_EQ(e.code, K7Q_ERR_UNAVAIL);
    EXPECT_NE(e.text.find("K7Q_VIBRA_ERR_UNAVAIL"), std::string::npos) << e.text;
    // The stop returns 0 even though it records UNAVAIL, so the return value alone does not show
    // the failure.
    EXPECT_EQ(Entry<int32_t()>("k7qVibraStop")(), 0);
    EXPECT_EQ(Vibra().code, K7Q_ERR_UNAVAIL);
}

TEST_F(Sensors, DisabledVibraStaysUnmarked) {
    ConfigSet("K7Q", "DisableVibra", "1", true);
    StartSensors();
    // Property 1 reads 1 in the test above; with the DisableVibra setting it reads 0.
    EXPECT_EQ(Entry<int32_t(int32_t)>("k7qVibraGetInt")(1), 0);
}

// The compass's slots, as the game would type them.
struct CompassTable {
    // The members are filled by position, so their order and signatures have to match the
    // extension's slots.
    int32_t (*start)();
    void (*stop)();
    int32_t (*fourth)();
    int32_t (*reading)(int32_t*);
};

TEST_F(Sensors, CompassFoundOnlyAsCompassHasItsState) {
    CompassTable t{};
    // The state does not exist until the extension is first looked up. It is then found under the
    // prefixed name, although the lookup used the plain one.
    EXPECT_EQ(k7qEdkGlobalsGet(Djb2Folded("k7qCompass")), nullptr);
    ASSERT_EQ(k7qExtGetHash(Djb2Folded("Compass"), &t, sizeof(t)), 0);
    EXPECT_NE(k7qEdkGlobalsGet(Djb2Folded("k7qCompass")), nullptr);
    EXPECT_EQ(t.fourth(), -1);
    EXPECT_EQ(t.start(), 0);
    EXPECT_EQ(t.fourth(), -1);
    // The sevens are markers: a failed reading has to leave all four values untouched.
    int32_t reading[4] = {7, 7, 7, 7};
    EXPECT_EQ(t.reading(reading), 1);
    for (int32_t v : reading) EXPECT_EQ(v, 7);
    t.stop();
    EXPECT_EQ(t.reading(reading), 1);

    CompassTable prefixed{};
    ASSERT_EQ(k7qExtGetHash(Djb2Folded("k7qCompass"), &prefixed, sizeof(prefixed)), 0);
    // Both names lead to the same functions, not to a second copy of the extension.
    EXPECT_EQ(prefixed.start, t.start);
    EXPECT_EQ(k7qExtGetHash(Djb2Folded("compass"), nullptr, 5 * sizeof(void*)), 1);  // four slots only
}

TEST_F(Sensors, LocationIsRegisteredButEveryLookupFails) {
    void* table[10] = {};
    // The second round shows that a failed lookup is not remembered as a success.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(k7qExtGetHash(Djb2Folded("Location"), table, sizeof(table)), 1);
        EXPECT_EQ(k7qExtGetHash(Djb2Folded("k7qLocation"), table, sizeof(table)), 1);
    }
    EXPECT_EQ(table[0], nullptr);
    EXPECT_EQ(k7qEdkGlobalsGet(Djb2Folded("k7qLocation")), nullptr);
    EXPECT_FALSE(k7qEdkIsInitialised(Djb2Folded("Location")));
    EXPECT_EQ(k7qExtGetHash(Djb2Folded("NoSuchSensor"), nullptr, 0), 1);
    EXPECT_EQ(k7qExtGetError(), K7Q_ERR_NOT_FOUND);  // not the answer of the failed init
}

}  // namespace
