/*
 * Checks what the forwarding functions of optional extensions do when the extension is missing and
 * when it is there. ExtGetHash plays the loader: it records each hash asked for and knows at most
 * one extension, the one in g_present. AssertShow collects the error texts, so a test can tell a
 * silent presence check from a loud first use. Bind resets the stub state before each test, which
 * the "reports once" checks depend on. The long table test compares the engine's own default
 * tables with a list written out here.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "tests/engine/core/fake_api.h"

namespace zu::test {
namespace {

std::vector<std::string> g_asserts;
std::vector<uint32_t> g_asked;
uint32_t g_present;  // hash of the one extension that exists
uint32_t g_presentSize;

// An answer that differs from the defaults expected in these tests, so 42 proves that a call
// reached the extension.
int32_t Answer42(char*, int32_t) { return 42; }

int AssertShow(int type, const char* text) {
    EXPECT_EQ(type, 2);
    g_asserts.emplace_back(text);
    return 0;
}
int ExtGetHash(uint32_t hash, void* target, uint32_t size) {
    g_asked.push_back(hash);
    // Answers 1 and leaves the target untouched, which is how the engine learns that the extension
    // is missing.
    if (hash != g_present) return 1;
    g_presentSize = size;
    auto** slots = static_cast<void**>(target);
    // The size is in bytes: 13 pointers make 13 slots. Each one gets the same function, so it does
    // not matter which slot a forwarder uses.
    for (uint32_t i = 0; i < size / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&Answer42);
    return 0;
}

class ExtStubs : public ::testing::Test {
protected:
    void SetUp() override {
        g_asserts.clear();
        g_asked.clear();
        // No extension is present unless a test names one.
        g_present = 0;
        api_.Set("k7qDebugAssertShow", &AssertShow).Set("k7qExtGetHash", &ExtGetHash);
        api_.Bind();
    }
    FakeApi api_;
};

TEST_F(ExtStubs, MissingExtensionReportsOnceAndAnswersItsDefault) {
    EXPECT_EQ(k7qFacebookRequestSend(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(g_asserts, std::vector<std::string>{"error loading extension: k7qFacebook"});
    EXPECT_EQ(k7qFacebookRequestSend(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(g_asserts.size(), 1u);
    // The failure is remembered: the second call gives the default 1 without another lookup and
    // without a second error text.
    EXPECT_EQ(g_asked.size(), 1u) << "a failed loud load is not tried again";
    EXPECT_EQ(g_asked[0], k7q::Djb2Folded("k7qFacebook"));
}

TEST_F(ExtStubs, MissingFlurryDoesNothingAndReportsOnce) {
    EXPECT_FALSE(FlurryLoad());
    // These calls return nothing, so the proof is that they come back and add no error text to the
    // one from FlurryLoad.
    FlurryStart("key");
    FlurryLogEvent("e");
    FlurryLogEventWithParams("e", "level|3|mode|hard");
    FlurrySetUserId("u");
    FlurryEnd();
    EXPECT_EQ(g_asserts, std::vector<std::string>{"error loading extension: Flurry"});
}

TEST_F(ExtStubs, SilentCheckReportsNothingAndALaterForwarderReportsOnce) {
    EXPECT_FALSE(k8qDeviceInfoAvailable());
    EXPECT_TRUE(g_asserts.empty());
    // The silent check has already found the extension missing, yet the first forwarder must still
    // report it. Whether it was looked up and whether it was reported are thus separate states.
    EXPECT_EQ(k8qDeviceInfoGetFreeSpace(0), -1);
    EXPECT_EQ(g_asserts, std::vector<std::string>{"error loading extension: k8qDeviceInfo"});
    EXPECT_FALSE(k8qDeviceInfoAvailable());
    EXPECT_EQ(g_asserts.size(), 1u);
}

TEST_F(ExtStubs, MissingDpiAndWindowExtensionsAnswerTheirDefaults) {
    EXPECT_FALSE(dpiExtAvailable());
    EXPECT_TRUE(g_asserts.empty()) << "the dots-per-inch check is silent";
    EXPECT_EQ(dpiExtGetDPI(), 0);
    int32_t count = 5;
    EXPECT_EQ(k7qWindowGetDisplayModes(nullptr, &count), 1);
    // A failed call leaves the caller's count as it was, so the answer 1 has to be checked before
    // count is used.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(k7qWindowSetSize(640, 480), 1);
    EXPECT_EQ(k7qWindowSetFullscreen(nullptr), 1);
}

TEST_F(ExtStubs, MissingSocialExtensionsAnswerTheirDefaults) {
    EXPECT_FALSE(k7qFacebookAvailable());
    EXPECT_FALSE(k7qGooglePlayGamesAvailable());
    EXPECT_TRUE(g_asserts.empty()) << "the presence checks are silent";
    int dummy = 0;
    EXPECT_EQ(k7qFacebookSessionNew("app"), nullptr);
    EXPECT_EQ(k7qFacebookSessionLogin(nullptr, nullptr, nullptr, nullptr, 0, 2), 1);
    // Only the low byte is compared; the higher bits of the answer do not matter.
    EXPECT_EQ(k7qFacebookSessionIsLoggedIn(&dummy) & 0xFF, 0);
    EXPECT_EQ(k7qFacebookDialogNew(nullptr, "apprequests"), nullptr);
    EXPECT_EQ(k7qFacebookDialogShow(nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(k7qFacebookDialogHasError(nullptr));
    EXPECT_EQ(k7qFacebookDialogGetResultUrl(nullptr), nullptr);
    EXPECT_EQ(k7qFacebookGraphRequestNew(nullptr, "me", nullptr), nullptr);
    EXPECT_EQ(k7qFacebookRequestGetErrorCode(nullptr), 0);
    EXPECT_EQ(k7qFacebookRequestGetResponse(nullptr), nullptr);
    EXPECT_EQ(k7qFacebookRequestDelete(nullptr), 1);
    EXPECT_EQ(k7qGooglePlayGamesSignIn(nullptr), 1);
    EXPECT_FALSE(k7qGooglePlayGamesLoadAchievements(nullptr, nullptr));
    EXPECT_FALSE(k7qGooglePlayGamesIsSignedIn());
    EXPECT_EQ(k7qGooglePlayGamesGetPlayerId(), nullptr);
    k7qGooglePlayGamesRegister(0, nullptr, nullptr);
    k7qGooglePlayGamesSubmitScore("t", 1);
    // Many calls but one text for each extension, in the order of their first loud use. The
    // presence checks at the top add nothing.
    EXPECT_EQ(g_asserts, (std::vector<std::string>{"error loading extension: k7qFacebook",
                                                   "error loading extension: k7qGooglePlayGames"}));
}

TEST_F(ExtStubs, PresentExtensionForwardsToItsSlot) {
    g_present = k7q::Djb2Folded("k8qDeviceInfo");
    char b[8];
    EXPECT_EQ(k8qDeviceInfoGetAppDataPath(b, sizeof(b)), 42);
    // The engine has to ask for the full table of 13 slots, the same count as the kExtDeviceInfo
    // row below.
    EXPECT_EQ(g_presentSize, 13 * sizeof(void*));
    EXPECT_TRUE(k8qDeviceInfoAvailable());
    EXPECT_TRUE(g_asserts.empty());
}

// The forwarded slots of every extension and their answers while it is missing, as the
// platform's stub table gives them: "N" a slot without a result, "E" the empty text.
TEST_F(ExtStubs, DefaultsTableOfMissingExtensions) {
    // One row per extension. For kExtDialog, 7 slots exist, the presence check is silent, slots 2
    // and 3 answer 1 and slot 4 answers 0. A slot that is not listed must have no default in the
    // engine either, which the total at the end enforces.
    const struct {
        ExtId ext;
        uint32_t slots;
        bool silentCheck;
        const char* defaults;  // slot:value pairs
    } table[] = {
        {kExtDialog, 7, true, "2:1 3:1 4:0"},
        {kExtFacebook, 49, true,
         "2:0 3:1 4:1 7:1 8:N 10:0 11:1 12:1 14:1 15:N 16:0 17:0 19:0 21:0 22:1 23:1 25:1 27:0 28:0 31:0"},
        {kExtGooglePlayGames, 15, true, "0:1 1:N 2:N 4:N 5:N 6:N 7:N 8:N 9:N 10:N 11:N 12:N 13:N 14:0"},
        {kExtIOSGameCenter, 48, true,
         "2:-1 3:E 4:1 27:1 28:0 30:1 32:1 33:1 34:1 35:1 36:1 37:1 38:1 39:1 40:1"},
        {kExtWebView, 27, false, "2:0 3:1 6:1 7:1 8:1 9:1 10:1 12:1"},
        {kExtAndroidActivity, 1, true, "0:0"},
        {kExtDeviceInfo, 13, true, "0:-1 1:-1 2:0 3:0 4:0 5:0 6:0 7:0 8:-1 9:0 10:0 11:0 12:0"},
        {kExtFacebookAppEvents, 8, true, "0:N 1:N 2:N 3:N 4:N 5:N 6:N"},
        {kExtGAnalytics, 8, false, "2:N 3:N 4:N 7:N"},
        {kExtBKOfferwallUI, 3, true, "0:1 2:N"},
        {kExtPlatformUtils, 1, true, "0:N"},
        {kExtReadString, 4, false, "1:0 2:1"},
        {kExtSharedProperties, 3, false, "0:0 1:N 2:0"},
        {kExtVkontakte, 9, true, "0:N 1:N 2:N 3:N 4:N 5:N 6:N 7:N 8:N"},
        {kExtOSReadString, 4, true, "1:0 3:0"},
        {kExtOSExec, 2, true, "0:1"},
        {kExtWindow, 18, false, "2:1 6:1 8:1 9:1 10:1"},
        {kExtClipboard, 4, true, "2:1"},
        {kExtTest, 35, true, "31:1"},
        {kExtThread, 20, true, "4:0 9:0 11:1 12:1 13:1"},
        {kExtSMS, 5, false, "0:1 1:1 3:1 4:N"},
    };
    uint32_t rows = 0;
    for (const auto& e : table) {
        const ExtInfo& info = kExtInfo[e.ext];
        EXPECT_EQ(info.slots, e.slots) << info.name;
        EXPECT_EQ(info.silentCheck, e.silentCheck) << info.name;
        EXPECT_EQ(std::string(info.loadError), std::string("error loading extension: ") + info.name);
        // Splits the text at spaces and each pair at its colon, so "2:-1" gives slot 2 and value
        // -1. The loop step counts each pair in rows.
        std::istringstream pairs(e.defaults);
        for (std::string pair; pairs >> pair; ++rows) {
            const int slot = std::stoi(pair.substr(0, pair.find(':')));
            const std::string value = pair.substr(pair.find(':') + 1);
            const ExtDefault* row = nullptr;
            for (uint32_t i = 0; i < kExtDefaultCount; ++i)
                if (kExtDefaults[i].ext == e.ext && kExtDefaults[i].slot == slot) row = &kExtDefaults[i];
            // Leaves the test at once, because row is dereferenced on the next line.
            ASSERT_NE(row, nullptr) << info.name << " " << slot;
            EXPECT_EQ(row->hasResult, value != "N") << info.name << " " << slot;
            if (value == "E") {
                // The default is kept as an integer, so for a text slot it is turned back into a
                // pointer: the answer must be an empty string, not null.
                EXPECT_STREQ(reinterpret_cast<const char*>(ExtDefaultOf(e.ext, slot)), "") << info.name;
            } else if (value != "N") {
                EXPECT_EQ(ExtDefaultOf(e.ext, slot), std::stoi(value)) << info.name << " " << slot;
            }
        }
    }
    // Beyond the platform's table only the two modules that no platform here provides.
    uint32_t others = 0;
    for (uint32_t i = 0; i < kExtDefaultCount; ++i) {
        // Adds 1 for each default that belongs to one of the two modules left out of the table
        // above.
        others += kExtDefaults[i].ext == kExtFlurry || kExtDefaults[i].ext == kExtDpi;
        // A slot number at or above the extension's slot count would lie outside its function
        // table.
        EXPECT_LT(kExtDefaults[i].slot, kExtInfo[kExtDefaults[i].ext].slots) << kExtInfo[kExtDefaults[i].ext].name;
    }
    // Together with the lookups above this makes the comparison work both ways. A default added to
    // the engine without a pair in this table, or entered twice, makes the total too large.
    EXPECT_EQ(rows + others, kExtDefaultCount);
}

TEST_F(ExtStubs, ThreadCallsWithoutTheExtension) {
    // Without the extension the caller counts as thread 4000, so code that needs a thread id still
    // gets a fixed one.
    EXPECT_EQ(CurrentThreadId(), 4000);
    PthreadMutex m = nullptr;
    // A null mutex is made by its first lock, and without the extension that cannot happen, so
    // both calls fail with -1 instead of pretending to hold a lock.
    EXPECT_EQ(pthread_mutex_lock(&m), -1);
    EXPECT_EQ(pthread_mutex_init(&m, nullptr), -1);
}

}  // namespace
}  // namespace zu::test
