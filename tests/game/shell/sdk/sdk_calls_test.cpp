// The game's start and menu against the SDK over the test's record stores: the profile rounds
// select or create their player, a failing profile class ends the step, and the service
// commands reach the current profile.
#include <string>
#include <vector>

#include "game/shell/sdk_calls.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "tests/sdk/core/settings_fixture.h"

namespace qmt::test {
namespace {

using bk::ProfileManager;
using bk::QCProfile;

// Events the test profiles report, in call order. The list is shared by the whole file, so SetUp
// empties it and a test empties it again before the stretch whose events it compares.
std::vector<std::string> gameJournal;

class GameTestProfile final : public QCProfile {
public:
    QMT_CLASS_NAME(GameTestProfile)
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    // Journals the slot index, so starting the profile in slot 0 is heard as "started 0".
    void onStarted() override { gameJournal.push_back("started " + std::to_string(getSlotIndex())); }
    void writeGameData(const bk::DataOutputStreamExPtr&) override {}
    void readGameData(const bk::DataInputStreamExPtr&, int32_t) override {}
    void onMoreGamesResult(int32_t code, const lang::DStringPtr&) override {
        gameJournal.push_back("more games " + std::to_string(code));
    }
};

bk::QCProfilePtr makeGameProfile() { return bk::QCProfilePtr(new GameTestProfile); }
// A factory that throws before it yields a profile. The return type is there to match the
// factory's signature.
bk::QCProfilePtr failingProfile() { lang::throwException(lang::DIllegalStateException); }

class GameSdkCalls : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        gameJournal.clear();
        // The once flags go back before either init runs, so a test does not depend on what an
        // earlier one in the same process has set.
        QCProfile::resetOnceFlags();
        ProfileManager::resetOnceFlags();
        QCProfile::init(0, 1);
        ProfileManager::init();
    }
    void TearDown() override {
        // The manager goes down before the profile class it was built over, the reverse of SetUp.
        // Clearing the factory afterwards matters to the test that expects no player without one.
        ProfileManager::shutdown();
        QCProfile::shutdown();
        ProfileManager::setProfileFactory(nullptr);
        SettingsTest::TearDown();
    }
    // Names in index order, each closed by a semicolon: players "0" and "AppData" give
    // "0;AppData;", and no players give an empty string.
    static std::string names() {
        std::string out;
        for (int i = 0; i < ProfileManager::getPlayerCount(); ++i) out += utf8(ProfileManager::getPlayerName(i)) + ";";
        return out;
    }
    // A negative index means that no player is current, so it is answered here and not passed on
    // to getPlayerName.
    static std::string current() {
        const int i = ProfileManager::getCurrentPlayerIndex();
        return i < 0 ? "<none>" : utf8(ProfileManager::getPlayerName(i));
    }
};

TEST_F(GameSdkCalls, WithoutTheGamesProfileClassNoPlayerIsMade) {
    // A missing factory is no failure: the step returns true and leaves the player list empty,
    // unlike a factory that throws.
    EXPECT_TRUE(wymr::runSdkStartStep("first", wymr::selectFirstProfile));
    EXPECT_TRUE(wymr::runSdkStartStep("second", [] { wymr::selectSecondProfile(); }));
    EXPECT_EQ(ProfileManager::getPlayerCount(), 0);
    EXPECT_FALSE(ProfileManager::getCurrentProfile());
}

TEST_F(GameSdkCalls, RoundsCreateTheirPlayerOnceAndSelectItLater) {
    ProfileManager::setProfileFactory(&makeGameProfile);
    wymr::selectFirstProfile();
    EXPECT_EQ(names(), "0;");
    EXPECT_EQ(current(), "0");
    wymr::selectOrCreateProfile("AppData");
    EXPECT_EQ(names(), "0;AppData;");
    EXPECT_EQ(current(), "AppData");
    // Drops the starts heard while the two players were made, so the comparison at the end covers
    // the reselection alone: one start, in slot 0.
    gameJournal.clear();
    wymr::selectFirstProfile();
    EXPECT_EQ(names(), "0;AppData;") << "an existing player is selected, not made again";
    EXPECT_EQ(current(), "0");
    EXPECT_EQ(gameJournal, (std::vector<std::string>{"started 0"}));
}

TEST_F(GameSdkCalls, SecondRoundWithoutADataFolderKeepsTheCurrentProfile) {
    ProfileManager::setProfileFactory(&makeGameProfile);
    wymr::selectFirstProfile();
    // Held across the second round so that the raw pointers can be compared: the very same object
    // has to come back, not an equal one.
    const bk::QCProfilePtr before = ProfileManager::getCurrentProfile();
    // No device-information extension here: its path query answers 0.
    EXPECT_EQ(wymr::selectSecondProfile().raw(), before.raw());
    EXPECT_EQ(names(), "0;");
}

TEST_F(GameSdkCalls, AFailingProfileClassEndsTheStep) {
    ProfileManager::setProfileFactory(&failingProfile);
    // The factory's exception is turned into a false result, and no half-made player stays in the
    // list.
    EXPECT_FALSE(wymr::runSdkStartStep("the first profile round", wymr::selectFirstProfile));
    EXPECT_EQ(ProfileManager::getPlayerCount(), 0);
}

TEST_F(GameSdkCalls, ServiceCommandsReachTheCurrentProfile) {
    // Runs before a factory or a player exists, so the whole range of numbers, -1 included, has to
    // pass without a current profile.
    for (int n = -1; n <= 8; ++n) wymr::runSdkCommand(n);
    EXPECT_TRUE(gameJournal.empty()) << "no profile, no command";
    ProfileManager::setProfileFactory(&makeGameProfile);
    wymr::selectFirstProfile();
    gameJournal.clear();
    // Only the more-games page answers the profile; without a page it is refused. The
    // discussion needs a player-service platform, which is missing: the command does nothing.
    const struct {
        // The command number, and below it the exact journal expected afterwards; an empty list
        // means that the profile hears nothing.
        int n;
        std::vector<std::string> heard;
    } cases[] = {{0, {"more games 1002"}}, {1, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}, {-1, {}}};
    for (const auto& c : cases) {
        gameJournal.clear();
        EXPECT_NO_THROW(wymr::runSdkCommand(c.n)) << c.n;
        EXPECT_EQ(gameJournal, c.heard) << c.n;
    }
    // With a current profile in place, these two calls are checked for not throwing and for
    // nothing else.
    EXPECT_NO_THROW(wymr::setServerAdsShown(1));
    EXPECT_NO_THROW(wymr::refreshServerAds());
}

}  // namespace
}  // namespace qmt::test
