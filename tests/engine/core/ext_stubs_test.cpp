#include <gtest/gtest.h>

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

int32_t Answer42(char*, int32_t) { return 42; }

int AssertShow(int type, const char* text) {
    EXPECT_EQ(type, 2);
    g_asserts.emplace_back(text);
    return 0;
}
int ExtGetHash(uint32_t hash, void* target, uint32_t size) {
    g_asked.push_back(hash);
    if (hash != g_present) return 1;
    g_presentSize = size;
    auto** slots = static_cast<void**>(target);
    for (uint32_t i = 0; i < size / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&Answer42);
    return 0;
}

class ExtStubs : public ::testing::Test {
protected:
    void SetUp() override {
        g_asserts.clear();
        g_asked.clear();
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
    EXPECT_EQ(g_asked.size(), 1u) << "a failed loud load is not tried again";
    EXPECT_EQ(g_asked[0], k7q::Djb2Folded("k7qFacebook"));
}

TEST_F(ExtStubs, MissingFlurryDoesNothingAndReportsOnce) {
    EXPECT_FALSE(FlurryLoad());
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
    EXPECT_EQ(g_asserts, (std::vector<std::string>{"error loading extension: k7qFacebook",
                                                   "error loading extension: k7qGooglePlayGames"}));
}

TEST_F(ExtStubs, PresentExtensionForwardsToItsSlot) {
    g_present = k7q::Djb2Folded("k8qDeviceInfo");
    char b[8];
    EXPECT_EQ(k8qDeviceInfoGetAppDataPath(b, sizeof(b)), 42);
    EXPECT_EQ(g_presentSize, 13 * sizeof(void*));
    EXPECT_TRUE(k8qDeviceInfoAvailable());
    EXPECT_TRUE(g_asserts.empty());
}

TEST_F(ExtStubs, DefaultsTableOfMissingExtensions) {
    const struct {
        ExtId ext;
        int slot;
        intptr_t value;
    } cases[] = {
        {kExtDialog, 2, 1},         {kExtDialog, 4, 0},          {kExtIOSGameCenter, 2, -1},
        {kExtDeviceInfo, 0, -1},    {kExtDeviceInfo, 7, 0},      {kExtDeviceInfo, 8, -1},
        {kExtWebView, 3, 1},        {kExtThread, 4, 0},          {kExtThread, 9, 0},
        {kExtThread, 12, 1},        {kExtTest, 31, 1},           {kExtOSExec, 0, 1},
        {kExtReadString, 2, 1},     {kExtSharedProperties, 2, 0}, {kExtSMS, 3, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtDefaultOf(c.ext, c.slot), c.value) << kExtInfo[c.ext].name << c.slot;
    EXPECT_STREQ(reinterpret_cast<const char*>(ExtDefaultOf(kExtIOSGameCenter, 3)), "");
    for (uint32_t i = 0; i < kExtDefaultCount; ++i)
        EXPECT_LT(kExtDefaults[i].slot, kExtInfo[kExtDefaults[i].ext].slots) << kExtInfo[kExtDefaults[i].ext].name;
}

TEST_F(ExtStubs, ThreadCallsWithoutTheExtension) {
    EXPECT_EQ(CurrentThreadId(), 4000);
    PthreadMutex m = nullptr;
    EXPECT_EQ(pthread_mutex_lock(&m), -1);
    EXPECT_EQ(pthread_mutex_init(&m, nullptr), -1);
}

}  // namespace
}  // namespace zu::test
