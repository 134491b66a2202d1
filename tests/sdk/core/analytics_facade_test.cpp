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

// One journal for all agents, in call order, so a test can check the order between agents as well.
// It lives outside them because the factory creates the agents and the tests keep no pointer to
// them.
std::vector<std::string> journal;

class RecordingAgent final : public analytics::AnalyticsAgent {
public:
    using AnalyticsAgent::AnalyticsAgent;
    using AnalyticsAgent::logEvent;
    // An agent is enabled only if its configuration table has entries, so a test switches one off
    // through settings. "init" is noted either way: an agent can be in the journal and still be
    // disabled.
    void init(const util::DHashtablePtr& config) override {
        enabled = config->size() > 0 && !enabledOff;
        note("init");
    }
    void stop() override { note("stop"); }
    void logEvent(const lang::DStringPtr& event, const analytics::DStringArray2dPtr& pairs) override {
        std::string text = "event " + utf8(event);
        // A null table skips the loop and ends as " -", while an empty table would add nothing.
        // That difference lets a test see which of the two the facade passed on.
        for (int i = 0; pairs && i < pairs->length(); ++i) {
            auto* row = static_cast<lang::DStringArray*>(pairs->at(i).raw());
            text += row ? " " + utf8(lang::DStringPtr(row->elementAt(0))) + "=" + utf8(lang::DStringPtr(row->elementAt(1)))
                        : " <null>";
        }
        if (!pairs) text += " -";
        note(text);
    }
    void flush() override { note("flush"); }
    void onPause() override { note("pause"); }
    void onResume() override { note("resume"); }
    void note(const std::string& what) { journal.push_back(utf8(name) + " " + what); }
    // Static because the agents don't exist yet when a test chooses. init() reads it, so it has to
    // be set before start().
    static inline bool enabledOff = false;
};

class Facade : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        journal.clear();
        RecordingAgent::enabledOff = false;
        // Offers the same four agents whatever the list says; picking from them by name is left to
        // the facade. There is none called MAT, which the list table relies on.
        Analytics::setAgentFactory([] {
            util::DVectorPtr out(new util::DVector);
            for (const char16_t* n : {u"Google", u"Flurry", u"BK", u"FB"})
                out->addElement(analytics::AnalyticsAgentPtr(new RecordingAgent(n)));
            return out;
        });
    }
    // Runs after tests that have already stopped the facade too, so a second stop has to do no
    // harm. The factory is cleared afterwards, so that the next suite doesn't get recording
    // agents.
    void TearDown() override {
        Analytics::stop();
        Analytics::setAgentFactory(nullptr);
        SettingsTest::TearDown();
    }
    // Needs a successful init() first: agents() is null after one that raised, and it is
    // dereferenced here without a check.
    static std::string names() {
        std::string out;
        for (int i = 0; i < Analytics::agents()->size(); ++i)
            out += utf8(static_cast<analytics::AnalyticsAgent*>(Analytics::agents()->elementAt(i))->name) + ";";
        return out;
    }
    // The list has to be set before init(), which raises an illegal state when the property is
    // missing.
    void start(const char* list) {
        BKLib::setProperty(str("ANALYTICS_AGENTS"), str(list));
        Analytics::init();
    }
};

TEST_F(Facade, AgentListTable) {
    // Names must match exactly: "bk" differs in case, " BK" and "Google " carry a space, so the
    // third list selects nobody. An unknown name such as MAT is passed over and the rest still
    // load.
    const std::pair<const char*, const char*> cases[] = {
        {"BK", "BK;"},
        {"Google;Flurry;BK;MAT;FB", "Google;Flurry;BK;FB;"},
        {"bk; BK;;Google ", ""},
        {"", ""},
    };
    for (auto [list, want] : cases) {
        start(list);
        EXPECT_EQ(names(), want) << list;
        // Without this stop the next round's init() would keep the agents of the round before.
        Analytics::stop();
    }
}

TEST_F(Facade, MissingListRaisesAndEventsOutsideARunReachNobody) {
    Analytics::logEvent(str("early"), nullptr);
    EXPECT_EQ(raised([] { Analytics::init(); }), lang::DIllegalStateException);
    EXPECT_FALSE(Analytics::agents());
    BKLib::setProperty(str("ANALYTICS_AGENTS"), str("Google"));
    Analytics::init();
    Analytics::init();  // keeps the first agents
    EXPECT_EQ(names(), "Google;");
    Analytics::stop();
    Analytics::logEvent(str("late"), nullptr);
    // A single init shows that the second call didn't initialise the agent again, and neither the
    // early nor the late event left an entry.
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
    // Of the two events only app_start brings a flush. The disabled BK agent misses events, flush
    // and pause calls but is still stopped, after Google. The single pause listener turns true
    // into onPause and false into onResume, and it is gone after stop.
    EXPECT_EQ(journal, (std::vector<std::string>{"Google event news_show -", "Google event app_start -", "Google flush",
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

// The stored flag is set only once an enabled agent has had the event. With all agents disabled it
// stays false, so a later start can still report the install; once it is true, the second
// trackInstall() sends nothing.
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
    EXPECT_EQ(journal, (std::vector<std::string>{"Google event AppFirstStart -"}));
    EXPECT_TRUE(BKLib::getStoredBool(str("INSTALL_EVENT_TRACKED"), false));
}

TEST_F(Facade, EventHelpersTable) {
    start("Google");
    // Items are split at commas, then at "=". An item without "=" gets the key slotN, N being its
    // place in the list counted from 1: in ",x" the empty first item is slot1 and x is slot2.
    // Whatever follows a second "=" is dropped, so "a=b=c" gives a=b.
    const std::pair<const char*, const char*> cases[] = {
        {"a=1,b=2", "Google event e a=1 b=2"},
        {"5,x=y", "Google event e slot1=5 x=y"},
        {"", "Google event e slot1="},
        {"a=b=c", "Google event e a=b"},
        {",x", "Google event e slot1= slot2=x"},
        {"a=", "Google event e a="},
    };
    for (auto [text, want] : cases) {
        journal.clear();
        bk::Utils::logEvent(str("e"), str(text));
        EXPECT_EQ(journal, std::vector<std::string>{want}) << text;
    }
    journal.clear();
    bk::Utils::logEvent(str("e"), nullptr);
    bk::Utils::logEvent(str(""), str("a=1"));
    bk::Utils::logEvent(nullptr, str("a=1"));
    bk::Utils::logEventTable(str("t"), util::DHashtablePtr(new util::DHashtable(11, 75)));
    bk::Utils::log(2, nullptr, str("m"));
    // Five calls leave three entries, since an empty or null event name is dropped. The empty
    // hashtable arrives as a null table, hence the " -" after t.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0], "Google event e -");
    EXPECT_EQ(journal[1], "Google event t -");
    EXPECT_EQ(journal[2].rfind("Google event debug ", 0), 0u);
    // The pairs are looked for one by one, so the test doesn't depend on their order.
    for (const char* item : {" type=error", " tag=", " msg=m"})
        EXPECT_NE(journal[2].find(item), std::string::npos) << item;
}

TEST_F(Facade, ProductAgentsStayDisabledWithoutKeysOrStatistics) {
    // With no factory set the facade creates the product's own agents. The class names below stand
    // in the order of the list given to start(), because they are compared by index.
    Analytics::setAgentFactory(nullptr);
    start("Google;Flurry;BK;MAT;FB");
    EXPECT_EQ(names(), "Google;Flurry;BK;FB;");
    const char* classes[] = {"GoogleAnalyticsAgent", "FlurryAgent", "BKAnalyticsAgent", "FBAppEventsAgent"};
    for (int i = 0; i < Analytics::agents()->size(); ++i) {
        auto* agent = static_cast<analytics::AnalyticsAgent*>(Analytics::agents()->elementAt(i));
        EXPECT_TRUE(agent->instanceOf(classes[i])) << classes[i];
        EXPECT_FALSE(agent->enabled) << classes[i];
    }
    Analytics::trackInstall();
    EXPECT_FALSE(BKLib::getStoredBool(str("INSTALL_EVENT_TRACKED"), false));
}

}  // namespace
}  // namespace qmt::test
