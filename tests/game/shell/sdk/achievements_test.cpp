// The game's achievement reports over a recording Google Play Games network in the current
// profile's set: which reports become requests, the login-state rule, and the rules' reports
// arriving through the reporter the start-up installs. Then the whole road of a report over
// the platform's own kinds and the fake Google Play Games extension, with the start's login
// and the menu's achievement link.
#include <string>
#include <vector>

#include "framework/ostrel/src/common/util/vector.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/shell/achievements/achievements.h"
#include "game/shell/profile/profile.h"
#include "game/shell/sdk_calls.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/quillcrest/networks/gpg/google_play_games.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "tests/sdk/core/settings_fixture.h"
#include "tests/sdk/socialnetwork/scripted_sub_network.h"
#include "tests/sdk/socialnetwork/fake_extensions.h"

namespace qmt::test {
namespace {

using bk::ProfileManager;
using bk::QCProfile;
namespace snet = bk::socialnetwork;

// Logs each progress request; answers the login question from a script, then its last value.
class RecordingNetwork final : public scripted::ScriptedSubNetwork {
public:
    explicit RecordingNetwork(const snet::ISubNetworkTypePtr& kind) : ScriptedSubNetwork(kind), type(kind) {}
    QMT_CLASS_NAME(RecordingNetwork)
    bool isFeatureSupported(int32_t feature) override {
        return achievements && feature == snet::ISubNetwork::FEATURE_ACHIEVEMENTS;
    }
    snet::ISubNetworkTypePtr getType() override { return type; }
    bool isLoggedIn() override {
        if (loginAnswers.empty()) return loggedIn;
        loggedIn = loginAnswers.front();
        loginAnswers.erase(loginAnswers.begin());
        return loggedIn;
    }
    void syncAchievementsProgress(const snet::AchievementArrayPtr& list,
                                  const snet::ObserverOf<snet::AchievementArrayPtr>& observer,
                                  const snet::ActionParams& p, void* userData) override {
        std::string row;
        for (int i = 0; i < list->length(); ++i) row += utf8(list->elementAt(i)->toString());
        if (p.isShowProgress() || p.isShowErrorDialog() || userData || observer.isSet()) row += " flags";
        sent.push_back(row);
    }
    snet::ISubNetworkTypePtr type;
    bool achievements = true;
    bool loggedIn = true;
    std::vector<bool> loginAnswers;
    std::vector<std::string> sent;
};

std::string sentAs(int index, int percent) {
    return "Achievement{id=" + std::to_string(index) + ", prcnt=" + std::to_string(percent) + "}";
}

// A profile round of the game's start over the test's record stores, with the game's
// achievement reporter installed; what the round ends with, the derived test drops after it.
class ProfileRound : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        QCProfile::resetOnceFlags();
        ProfileManager::resetOnceFlags();
        wymr::Achievements::resetLoginState();
        wymr::ClearAchievementProgress();
    }
    void startRound() {
        QCProfile::init(0, 1);
        ProfileManager::init();
        wymr::installGameProfile();
        wymr::installAchievements();
        wymr::selectFirstProfile();
    }
    void TearDown() override {
        wymr::SetAchievementReporter(nullptr);
        wymr::releaseCurrentProfile();
        ProfileManager::shutdown();
        QCProfile::shutdown();
        ProfileManager::setProfileFactory(nullptr);
        afterRound();
        SettingsTest::TearDown();
    }
    virtual void afterRound() {}
};

class GameAchievements : public ProfileRound {
protected:
    void SetUp() override {
        ProfileRound::SetUp();
        kinds = new util::DVector();
        kinds->addElement(lang::DObjectPtr(new snet::UnavailableSubNetworkType(u"fb", u"Facebook")));
        kind = new scripted::ScriptedKind(u"gp", u"GooglePlayGames");
        kinds->addElement(lang::DObjectPtr(kind.raw()));
        bk::BKLib::registeredTypes = kinds;
        startRound();
        network = new RecordingNetwork(kind);
        wymr::currentProfile()->getPlatform()->getSubNetworkSet()->addSubNetwork(snet::ISubNetworkPtr(network.raw()));
    }
    void afterRound() override { bk::BKLib::registeredTypes = nullptr; }
    // The trace lines of one report, each with its line feed back.
    static inline std::string lines;
    static void keepLine(const char* text) { lines += std::string(text) + "\n"; }
    std::string traced(int index, int percent) {
        ApiPatch capture;
        capture.Set("k7qDebugTraceLine", &keepLine);
        lines.clear();
        wymr::Achievements::reportAchievement(index, percent);
        return lines;
    }

    util::DVectorPtr kinds;
    lang::DPtr<scripted::ScriptedKind> kind;
    lang::DPtr<RecordingNetwork> network;
};

TEST_F(GameAchievements, AReportBecomesOneQuietRequest) {
    EXPECT_EQ(traced(19, 55),
              "Achievements::reportAchievement - 19, 55\n<*> Try submit achievement index: 19 percent: 55%\n");
    EXPECT_EQ(network->sent, std::vector<std::string>{sentAs(19, 55)});
    network->sent.clear();
    wymr::Achievements::reportAchievement(3, 250);
    EXPECT_EQ(network->sent, std::vector<std::string>{sentAs(3, 100)}) << "the record holds the percent to 100";
}

TEST_F(GameAchievements, Index47EndsAfterTheFirstTrace) {
    EXPECT_EQ(traced(47, 100), "Achievements::reportAchievement - 47, 100\n");
    EXPECT_TRUE(network->sent.empty());
}

TEST_F(GameAchievements, WhatStopsAReportQuietly) {
    network->achievements = false;
    wymr::Achievements::reportAchievement(1, 100);
    EXPECT_TRUE(network->sent.empty()) << "no achievements feature";
    network->achievements = true;
    network->type = nullptr;
    wymr::Achievements::reportAchievement(1, 100);
    EXPECT_TRUE(network->sent.empty()) << "no member of the kind";
    network->type = kind;
    wymr::releaseCurrentProfile();
    wymr::Achievements::reportAchievement(1, 100);
    EXPECT_TRUE(network->sent.empty()) << "no current profile";
}

TEST_F(GameAchievements, AnUnsupportedKindEndsAfterTheFirstTrace) {
    kinds->removeAllElements();
    kinds->addElement(lang::DObjectPtr(new snet::UnavailableSubNetworkType(u"gp", u"GooglePlayGames")));
    EXPECT_EQ(traced(5, 100), "Achievements::reportAchievement - 5, 100\n");
    EXPECT_TRUE(network->sent.empty());
}

TEST_F(GameAchievements, LoggedOutFromTheStartOnlyTheFirstReportGetsOut) {
    network->loggedIn = false;
    for (int i = 0; i < 3; ++i) wymr::Achievements::reportAchievement(i, 100);
    EXPECT_EQ(network->sent, std::vector<std::string>{sentAs(0, 100)});
    network->loggedIn = true;
    wymr::Achievements::reportAchievement(3, 100);
    // Logged out again: the first report after the login still goes, the next does not.
    network->loggedIn = false;
    wymr::Achievements::reportAchievement(4, 100);
    wymr::Achievements::reportAchievement(5, 100);
    EXPECT_EQ(network->sent, (std::vector<std::string>{sentAs(0, 100), sentAs(3, 100), sentAs(4, 100)}));
}

TEST_F(GameAchievements, TheLoginStateIsReadAgainAfterTheRequest) {
    // Logged in before the request, out after it: the next report is dropped.
    network->loginAnswers = {true, false};
    wymr::Achievements::reportAchievement(7, 100);
    wymr::Achievements::reportAchievement(8, 100);
    EXPECT_EQ(network->sent, std::vector<std::string>{sentAs(7, 100)});
}

TEST_F(GameAchievements, TheRulesReportsArriveThroughTheInstalledReporter) {
    wymr::ReportAchievement(24, 40);
    wymr::ReportAchievement(24, 20);
    EXPECT_EQ(network->sent, (std::vector<std::string>{sentAs(24, 40), sentAs(24, 20)})) << "nothing filtered";
    network->sent.clear();
    wymr::reportAllAchievements();
    ASSERT_EQ(network->sent.size(), 47u);
    for (int i = 0; i < 47; ++i) EXPECT_EQ(network->sent[size_t(i)], sentAs(i, 100));
    EXPECT_EQ(wymr::AchievementProgress(46), 100);
}

TEST_F(GameAchievements, TheRecordsTextAndClamp) {
    const struct {
        int percent, held;
        bool unlocked;
    } cases[] = {{150, 100, true}, {-3, 0, false}, {100, 100, true}, {99, 99, false}};
    for (const auto& c : cases) {
        snet::Achievement a(4, c.percent);
        EXPECT_EQ(a.percent, c.held) << c.percent;
        EXPECT_EQ(a.isUnlocked(), c.unlocked) << c.percent;
    }
    snet::Achievement bare(9);
    EXPECT_FALSE(bare.isUnlocked());
    bare.unlock();
    EXPECT_EQ(utf8(bare.toString()), "Achievement{id=9, prcnt=100}");
    EXPECT_STREQ(wymr::kAchievementKeys[18], "Tutorial");
    EXPECT_STREQ(wymr::kAchievementKeys[45], "YsmerelGreaterDestiny");
}

// The SDK start's kinds of this platform, the profile's set built from them and the fake
// extension: a supported Google Play Games kind puts its network with the product's back-end
// into the set. The player-service session is held for the signed-in player.
class GooglePlayGamesOnThePlatform : public ProfileRound {
protected:
    void SetUp() override {
        ProfileRound::SetUp();
        extensions = std::make_unique<sntest::FakeExtensions>();
        extensions->forwardOthers = true;
        bk::BKLib::wapEnabled = true;
        setting("V3_SN_SPRT_gp", "1");
        setting("V3_SN_ACH_MAP_gp", "ACH0,ACH1,ACH2,ACH3");
    }
    void afterRound() override {
        bk::BKLib::releaseSubNetworks();
        bk::BKLib::wapEnabled = false;
        extensions.reset();
    }
    static void setting(const char* key, const char* value) {
        bk::Strings::settings->put(lang::DObjectPtr(str(key)), lang::DObjectPtr(str(value)));
    }
    // The SDK's and the game's start-up steps that the report goes through.
    void start() {
        bk::BKLib::initSubNetworks();
        startRound();
    }
    snet::ISubNetworkPtr googlePlayGames() {
        const bk::quillcrest::QuillcrestPlatformPtr platform = wymr::currentProfile()->getPlatform();
        return platform->getSubNetworkSet()->findSubNetwork(snet::GooglePlayGames::TYPE());
    }
    // The player-service session held for the player "p1", who is not signed in yet.
    snet::IUserPtr holdSession() {
        const snet::IUserPtr player(new snet::User(snet::GooglePlayGames::TYPE(), str("p1"), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr));
        bk::quillcrest::QuillcrestPlatform& platform = *wymr::currentProfile()->getPlatform();
        platform.setSession(str("S1"));
        platform.linkUser(player);
        return player;
    }

    std::unique_ptr<sntest::FakeExtensions> extensions;
};

TEST_F(GooglePlayGamesOnThePlatform, AReportReachesTheExtensionWithTheMergedPercent) {
    start();
    const snet::ISubNetworkPtr gpg = googlePlayGames();
    ASSERT_NE(gpg, nullptr);
    static_cast<snet::GooglePlayGames*>(gpg.raw())->setUser(holdSession());
    extensions->calls.clear();

    // Ahead there at 70 for achievement 2; ahead here at 80 for achievement 3.
    extensions->achievements = R"([{"id":"ACH2","type":"incremental","percent":70},)"
                               R"({"id":"ACH3","type":"incremental","percent":30}])";
    wymr::ReportAchievement(2, 40);
    wymr::ReportAchievement(3, 80);
    EXPECT_EQ(extensions->calls, std::vector<std::string>{"LoadAchievements"}) << "the second waits for the first";
    extensions->pump();
    EXPECT_EQ(extensions->calls,
              (std::vector<std::string>{"LoadAchievements", "LoadAchievements", "SetPercent(ACH3,80)"}));
}

TEST_F(GooglePlayGamesOnThePlatform, TheStartsLoginAndTheMenusAchievementLink) {
    start();
    holdSession();
    extensions->calls.clear();
    wymr::loginGooglePlayGames();
    EXPECT_EQ(extensions->calls, (std::vector<std::string>{"SignOut", "SignIn"})) << "a new installation id";
    extensions->signInEvent(1);
    const snet::ISubNetworkPtr gpg = googlePlayGames();
    ASSERT_NE(gpg->getUser(), nullptr);
    EXPECT_EQ(utf8(gpg->getUser()->getId()), "p1");
    EXPECT_TRUE(gpg->isLoggedIn());
    wymr::runSdkCommand(7);
    EXPECT_EQ(extensions->calls.back(), "ShowAchievements");
}

TEST_F(GooglePlayGamesOnThePlatform, WithoutTheExtensionTheReportFindsNoNetwork) {
    extensions->gpgPresent = false;
    start();
    EXPECT_EQ(googlePlayGames(), nullptr);
    extensions->console.clear();
    wymr::ReportAchievement(2, 100);
    wymr::loginGooglePlayGames();
    wymr::runSdkCommand(7);
    extensions->pump();
    EXPECT_EQ(extensions->console, "Achievements::reportAchievement - 2, 100\n");
    EXPECT_TRUE(extensions->calls.empty());
}

}  // namespace
}  // namespace qmt::test
