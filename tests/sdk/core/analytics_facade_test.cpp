// The analytics facade over recording agents: the agent list, configuration tables, flush
// events, the install event, pause calls and stop.
#include <string>
#include <vector>

#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "tests/sdk/core/settings_fixture.h"

namespace qmt::test {
namespace {

using bk::Analytics;
using bk::BKLib;

std::vector<std::string> journal;

class RecordingAgent final : public analytics::AnalyticsAgent {
public:
    using AnalyticsAgent::AnalyticsAgent;
    void init(const util::DHashtablePtr& config) override {
        enabled = config->size() > 0 && !enabledOff;
        note("init");
    }
    void stop() override { note("stop"); }
    void logEvent(const lang::DStringPtr& event, const analytics::DStringArray2dPtr&) override {
        note("event " + utf8(event));
    }
    void flush() override { note("flush"); }
    void onPause() override { note("pause"); }
    void onResume() override { note("resume"); }
    void note(const std::string& what) { journal.push_back(utf8(name) + " " + what); }
    static inline bool enabledOff = false;
};

class Facade : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        journal.clear();
        RecordingAgent::enabledOff = false;
        Analytics::setAgentFactory([] {
            util::DVectorPtr out(new util::DVector);
            for (const char16_t* n : {u"Google", u"Flurry", u"BK", u"FB"})
                out->addElement(analytics::AnalyticsAgentPtr(new RecordingAgent(n)));
            return out;
        });
    }
    void TearDown() override {
        Analytics::stop();
        Analytics::setAgentFactory(nullptr);
        SettingsTest::TearDown();
    }
    static std::string names() {
        std::string out;
        for (int i = 0; i < Analytics::agents()->size(); ++i)
            out += utf8(static_cast<analytics::AnalyticsAgent*>(Analytics::agents()->elementAt(i))->name) + ";";
        return out;
    }
    void start(const char* list) {
        BKLib::setProperty(str("ANALYTICS_AGENTS"), str(list));
        Analytics::init();
    }
};

TEST_F(Facade, AgentListTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"BK", "BK;"},
        {"Google;Flurry;BK;MAT;FB", "Google;Flurry;BK;FB;"},
        {"bk; BK;;Google ", ""},
        {"", ""},
    };
    for (auto [list, want] : cases) {
        start(list);
        EXPECT_EQ(names(), want) << list;
        Analytics::stop();
    }
}

TEST_F(Facade, MissingListRaisesAndEventsOutsideARunReachNobody) {
    Analytics::logEvent(str("early"), nullptr);
    BKLib::setProperty(str("ANALYTICS_AGENTS"), str("Google"));
    Analytics::init();
    Analytics::init();  // keeps the first agents
    EXPECT_EQ(names(), "Google;");
    Analytics::stop();
    Analytics::logEvent(str("late"), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"Google init", "Google stop"}));
}

TEST_F(Facade, FlushEventsPauseAndStopReachEnabledAgents) {
    BKLib::setProperty(str("BKANALYTICS_ENABLED"), str("0"));
    start("Google;BK");  // BK gets an empty table and stays disabled
    journal.clear();
    Analytics::logEvent(str("news_show"), nullptr);
    Analytics::logEvent(str("app_start"), nullptr);
    // As the SDK's pause and resume call it.
    ASSERT_EQ(BKLib::pauseListeners().size(), 1u);
    BKLib::pauseListeners()[0].invoke(true);
    BKLib::pauseListeners()[0].invoke(false);
    Analytics::stop();
    EXPECT_TRUE(BKLib::pauseListeners().empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"Google event news_show", "Google event app_start", "Google flush",
                                                 "Google pause", "Google resume", "Google stop", "BK stop"}));
}

TEST_F(Facade, BKTableFromSettings) {
    BKLib::setProperty(str("BKANALYTICS_ENABLED"), str("1"));
    BKLib::setProperty(str("BKSTAT_URL"), str("http://stats.invalid/"));
    BKLib::gameId = 77;
    util::DHashtablePtr t = Analytics::configurationFor(str("BK"));
    auto value = [&](const char* k) {
        auto* v = static_cast<lang::DString*>(t->get(str(k)));
        return v ? utf8(lang::DStringPtr(v)) : "<none>";
    };
    EXPECT_EQ(value("ENABLED"), "1");
    EXPECT_EQ(value("URL"), "http://stats.invalid/");
    EXPECT_EQ(value("APP_ID"), "77");
    EXPECT_EQ(value("APP_TYPE"), "unknown");
    EXPECT_EQ(value("USR_ID"), "");
    EXPECT_EQ(Analytics::configurationFor(str("MAT"))->size(), 0);
}

TEST_F(Facade, InstallEventOnceAndOnlyWhenAnAgentTookIt) {
    RecordingAgent::enabledOff = true;
    start("Google");
    Analytics::trackInstall();
    EXPECT_FALSE(BKLib::getStoredBool(str("INSTALL_EVENT_TRACKED"), false));
    Analytics::stop();

    RecordingAgent::enabledOff = false;
    start("Google");
    journal.clear();
    Analytics::trackInstall();
    Analytics::trackInstall();
    EXPECT_EQ(journal, (std::vector<std::string>{"Google event AppFirstStart"}));
    EXPECT_TRUE(BKLib::getStoredBool(str("INSTALL_EVENT_TRACKED"), false));
}

TEST_F(Facade, ProductAgentsAreAbsent) {
    Analytics::setAgentFactory(nullptr);
    start("Google;Flurry;BK;MAT;FB");
    EXPECT_EQ(names(), "Google;Flurry;BK;FB;");
    for (int i = 0; i < Analytics::agents()->size(); ++i)
        EXPECT_FALSE(static_cast<analytics::AnalyticsAgent*>(Analytics::agents()->elementAt(i))->enabled);
    Analytics::trackInstall();
    EXPECT_FALSE(BKLib::getStoredBool(str("INSTALL_EVENT_TRACKED"), false));
}

}  // namespace
}  // namespace qmt::test
