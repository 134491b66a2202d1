// Promo codes, bonuses and the discussion over a recording network put into the client's set: what
// the profile asks the network, and how each answer reaches the game's hooks and listeners.
// Also the app-link rewrite by platform type and refused links counting no visit.
#include <string>
#include <vector>

#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_statics.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "tests/sdk/core/settings_fixture.h"
#include "tests/sdk/fake_gui.h"
#include "tests/sdk/socialnetwork/scripted_sub_network.h"

namespace qmt::test {
namespace {

using bk::BKLib;
using bk::QCProfile;
namespace sn = bk::socialnetwork;

// One log shared by the profile's hooks, the listeners and the analytics agent, so a single
// comparison covers the order between them too. SetUp empties it for each test.
std::vector<std::string> heard;

// Makes null visible as "<null>", so it can't be mistaken for an empty string in the comparisons.
std::string show(const lang::DStringPtr& s) { return s ? utf8(s) : "<null>"; }

class BonusProfile final : public QCProfile {
public:
    QMT_CLASS_NAME(BonusProfile)
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    void onStarted() override {}
    void writeGameData(const bk::DataOutputStreamExPtr&) override {}
    void readGameData(const bk::DataInputStreamExPtr&, int32_t) override {}
    void onBonuses(const util::DHashtablePtr& bonus) override {
        // A table without "item" would be logged as "bonus ?". No test expects that entry, so an
        // empty table wrongly passed to the hook makes the comparison fail.
        auto* v = bonus->get(lang::DObjectPtr(str("item")));
        heard.push_back("bonus " + (v ? show(v->toString()) : std::string("?")));
    }
    void onShowDiscussionResult(int32_t code, const lang::DStringPtr&) override {
        heard.push_back("discussion " + std::to_string(code));
    }
};

// Records each request with its flags and keeps the observer for the test to answer.
class RecordingNetwork final : public scripted::ScriptedSubNetwork {
public:
    RecordingNetwork() : ScriptedSubNetwork(sn::ISubNetworkTypePtr(new scripted::ScriptedKind(u"rn", u"Recording"))) {}
    QMT_CLASS_NAME(RecordingNetwork)
    bool isFeatureSupported(int32_t feature) override { return feature == 11 || (discussion && feature == 2); }
    void getBonuses(int32_t id, const sn::ValueObserver<sn::DHashtableArrayPtr>& o, const sn::ActionParams& p,
                    void* userData) override {
        note("bonuses " + std::to_string(id), p, userData);
        bonusObserver = o;
    }
    void activatePromocode(const lang::DStringPtr& code, const sn::ValueObserver<util::DHashtablePtr>& o,
                           const sn::ActionParams& p, void* userData) override {
        note("activate " + show(code), p, userData);
        promoObserver = o;
    }
    void checkOwnPromocode(const lang::DStringPtr& code, const sn::ValueObserver<util::DHashtablePtr>& o,
                           const sn::ActionParams& p, void* userData) override {
        note("check " + show(code), p, userData);
        // Activation and check share this observer, so the later request replaces the earlier one.
        // The check also passes user data, which is kept because the answer has to hand it back.
        promoObserver = o;
        marker = userData;
    }
    void getOwnPromocode(const sn::ValueObserver<lang::DStringPtr>& o, const sn::ActionParams& p,
                         void* userData) override {
        note("own", p, userData);
        textObserver = o;
    }
    // As the actions deliver: nothing for an empty observer or a target that died.
    template <class Observer, class V>
    void answer(const Observer& o, const V& value, int32_t code, void* userData = nullptr) {
        // An observer that was never set is skipped without a failure; the comparison of calls or
        // heard then shows the missing answer.
        if (!o.isSet()) return;
        try {
            o.invoke(value, sn::ResultStatePtr(new sn::ResultState(code, nullptr)), userData, sn::ISubNetworkPtr(this));
        } catch (const lang::DExceptionBase& e) {
            // Framework exceptions, such as the one for a dead weak target, are swallowed; others
            // go on to the test.
            if (!e.isFramework()) throw;
        }
    }
    std::vector<std::string> calls;
    sn::ValueObserver<sn::DHashtableArrayPtr> bonusObserver;
    sn::ValueObserver<util::DHashtablePtr> promoObserver;
    sn::ValueObserver<lang::DStringPtr> textObserver;
    // User data of the last check, owned by the caller and only passed back, never read here.
    void* marker = nullptr;
    bool discussion = false;

private:
    // Writes a request as its text, then " P" if progress is shown, " E" if the error dialog is
    // shown and " marker" if user data came along. "check B P marker" is thus a check of B with
    // progress, no error dialog and user data.
    void note(const std::string& what, const sn::ActionParams& p, void* userData) {
        calls.push_back(what + (p.isShowProgress() ? " P" : "") + (p.isShowErrorDialog() ? " E" : "") +
                        (userData ? " marker" : ""));
    }
};

// An empty list gives an array of length 0, which the bonus test treats as a separate case from a
// null array.
sn::DHashtableArrayPtr bonuses(std::initializer_list<util::DHashtablePtr> items) {
    sn::DHashtableArrayPtr out(new lang::DArrayOf<util::DHashtable>(static_cast<int>(items.size())));
    int i = 0;
    for (const util::DHashtablePtr& t : items) out->setElementAt(i++, t.raw());
    return out;
}

// A null item gives a table with no entries, standing for an answer that carries no bonus.
util::DHashtablePtr bonus(const char* item) {
    util::DHashtablePtr t(new util::DHashtable(4, 75));
    if (item) t->put(lang::DObjectPtr(str("item")), lang::DObjectPtr(str(item)));
    return t;
}

class ProfileNetwork : public SettingsTest {
protected:
    // The order matters: the platform must be set up before its network set can take the recording
    // network. The listener is attached last and logs the bare result code.
    void SetUp() override {
        SettingsTest::SetUp();
        heard.clear();
        BKLib::gameId = 9;
        QCProfile::resetOnceFlags();
        QCProfile::init(0, 3);
        profile = new BonusProfile;
        profile->initPlatform();
        network = new RecordingNetwork;
        profile->getPlatform()->getSubNetworkSet()->addSubNetwork(sn::ISubNetworkPtr(network.get()));
        profile->setPromocodeResultListener([](int32_t code) { heard.push_back("code " + std::to_string(code)); });
    }
    void TearDown() override {
        // The profile goes before the shared profile state is shut down, and the base fixture's
        // cleanup runs last, mirroring SetUp.
        profile = nullptr;
        QCProfile::shutdown();
        SettingsTest::TearDown();
    }
    // Hides both the error dialog and progress by default, so the plain call is logged as just
    // "own".
    void own(bool hideErrorDialog = true, bool hideProgress = true) {
        profile->getOwnPromocode(hideErrorDialog, hideProgress,
                                 [](const lang::DStringPtr& s) { heard.push_back("own " + show(s)); });
    }
    void check() {
        profile->checkOwnPromocodeActivated(true, true, [](bool b) { heard.push_back(b ? "activated" : "not"); });
    }
    // The tests rely on this being the reference that keeps the profile alive: setting it to null
    // ends the profile while its requests are still open.
    lang::DPtr<BonusProfile> profile;
    lang::DPtr<RecordingNetwork> network;
};

// With feature 2 off the hook gets 1002 and the network is not asked, which is why hooks holds a
// single entry after two calls. With it on, the network's own code 4 comes through unchanged.
TEST_F(ProfileNetwork, TheDiscussionGoesThroughTheSetAndItsCodeReachesTheHook) {
    sn::ActionQueue::init();
    profile->showDiscussion();
    network->discussion = true;
    network->code = 4;
    profile->showDiscussion();
    EXPECT_EQ(heard, (std::vector<std::string>{"discussion 1002", "discussion 4"}));
    EXPECT_EQ(network->hooks, std::vector<std::string>{"onShowDiscussion()"});
    sn::ActionQueue::shutdown();
}

TEST_F(ProfileNetwork, PromoCodeFlowsAnswerTheirListeners) {
    struct Case {
        const char* name;
        int flow;  // 0 activate, 1 own code, 2 activation check
        // Null makes the own-code answer carry a null string; in flow 2 that answer then also
        // fails, with code 4.
        const char* ownText;
        // Null answers with no table, "" with an empty table, and other text with a table holding
        // it under "item".
        const char* data;
        // Goes with the own-code answer in flow 1 and with the activation or check answer in flows
        // 0 and 2.
        int32_t code;
        std::vector<std::string> calls;
        std::vector<std::string> heard;
    };
    // The bonus is heard before the result code. For an own code, an error or an empty text both
    // reach the listener as null. In the check, code 18 counts as activated even without data,
    // while code 3 does not.
    const Case cases[] = {
        {"plain code with data", 0, nullptr, "gem", 0, {"activate ABC"}, {"bonus gem", "code 0"}},
        {"plain code refused", 0, nullptr, nullptr, 7, {"activate ABC"}, {"code 7"}},
        {"plain code, empty data", 0, nullptr, "", 0, {"activate ABC"}, {"code 0"}},
        {"own code arrives", 1, "XYZ", nullptr, 0, {"own"}, {"own XYZ"}},
        {"own code fails", 1, "XYZ", nullptr, 5, {"own"}, {"own <null>"}},
        {"own code empty", 1, "", nullptr, 0, {"own"}, {"own <null>"}},
        {"check with data", 2, "XYZ", "gem", 0, {"own", "check XYZ marker"}, {"bonus gem", "activated"}},
        {"check already used", 2, "XYZ", nullptr, 18, {"own", "check XYZ marker"}, {"activated"}},
        {"check refused", 2, "XYZ", "", 3, {"own", "check XYZ marker"}, {"not"}},
        {"check without own code", 2, nullptr, nullptr, 0, {"own"}, {"not"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        network->calls.clear();
        // The flows below store the own code and the activated flag, so both are cleared to keep
        // one case from affecting the next.
        BKLib::putStoredProperty(str("_PROMOC_OWN_"), nullptr);
        BKLib::putStoredBool(str("_PROMOC-ACTTD_"), false);
        if (c.flow == 0) profile->activatePromocode(str("ABC"), false, true, true);
        if (c.flow == 1) own();
        if (c.flow == 2) check();
        // In flow 2 this is only the first of two answers: it succeeds with code 0 if there is an
        // own code, and the case's code is saved for the check that follows.
        if (c.flow != 0)
            network->answer(network->textObserver, c.ownText ? lang::DStringPtr(str(c.ownText)) : nullptr,
                            c.flow == 1 ? c.code : (c.ownText ? 0 : 4));
        // If "own" is still the last call, no check was sent. The promo observer would then be a
        // leftover from an earlier case and must not be answered.
        if (c.flow != 1 && network->calls.back() != "own")
            network->answer(network->promoObserver, c.data ? bonus(*c.data ? c.data : nullptr) : nullptr, c.code,
                            c.flow == 2 ? network->marker : nullptr);
        EXPECT_EQ(network->calls, c.calls);
        EXPECT_EQ(heard, c.heard);
        // A non-empty own code is stored as soon as it arrives successfully, whatever the check
        // says later. For "check refused", XYZ is stored although the activated flag stays false.
        const bool stored = c.flow != 0 && c.ownText && *c.ownText && (c.flow == 2 || c.code == 0);
        EXPECT_EQ(show(BKLib::getStoredProperty(str("_PROMOC_OWN_"))), stored ? c.ownText : "<null>");
        const bool activated = c.flow == 2 && !c.heard.empty() && c.heard.back() == "activated";
        EXPECT_EQ(BKLib::getStoredBool(str("_PROMOC-ACTTD_"), false), activated);
    }
}

// Each flag needs both an SDK GUI and a hide argument of false. With the GUI set, activating B
// with true, true, false becomes a check that hides the error dialog and shows progress: "check B
// P marker".
TEST_F(ProfileNetwork, ActionFlagsFollowTheHideArguments) {
    profile->activatePromocode(str("A"), false, false, false);
    own(false, true);
    // Without an SDK GUI both flags are off.
    EXPECT_EQ(network->calls, (std::vector<std::string>{"activate A", "own"}));
    network->calls.clear();
    BKLib::gui = new FakeGui;
    profile->activatePromocode(str("A"), false, false, false);
    profile->activatePromocode(str("B"), true, true, false);
    own(false, true);
    bk::profileStatics().featureMask = QCProfile::kBonuses;
    profile->getBonuses(2, true, false);
    // Cleared before the comparison, so the shared pointer does not stay set for later tests.
    BKLib::gui = nullptr;
    EXPECT_EQ(network->calls, (std::vector<std::string>{"activate A P E", "check B P marker", "own E", "bonuses 2 P"}));
}

// The id -1 sends no request, and neither does any id once the feature mask lacks kBonuses. Of the
// four answers only the first is heard: the empty table between a and b is skipped, and the empty
// array, the null array and the answer with code 5 deliver nothing.
TEST_F(ProfileNetwork, BonusesArriveOneByOneWhenEnabled) {
    bk::profileStatics().featureMask = QCProfile::kBonuses;
    profile->getBonuses(-1, true, true);
    EXPECT_TRUE(network->calls.empty());
    profile->getBonuses(4, true, true);
    EXPECT_EQ(network->calls, (std::vector<std::string>{"bonuses 4"}));
    network->answer(network->bonusObserver, bonuses({bonus("a"), bonus(nullptr), bonus("b")}), 0);
    network->answer(network->bonusObserver, bonuses({}), 0);
    network->answer(network->bonusObserver, sn::DHashtableArrayPtr(), 0);
    network->answer(network->bonusObserver, bonuses({bonus("c")}), 5);
    EXPECT_EQ(heard, (std::vector<std::string>{"bonus a", "bonus b"}));

    bk::profileStatics().featureMask = 0;
    profile->getBonuses(5, true, true);
    // The count stays at the one request from before, so id 5 was never asked for.
    EXPECT_EQ(network->calls.size(), 1u);
}

// Three requests are left open, then the profile goes away and each is answered successfully.
// Neither a hook nor a listener may run, and the own code XYZ must not be stored either.
TEST_F(ProfileNetwork, AnswersAfterTheProfileDiedAreDropped) {
    bk::profileStatics().featureMask = QCProfile::kBonuses;
    profile->activatePromocode(str("ABC"), false, true, true);
    own();
    profile->getBonuses(1, true, true);
    profile = nullptr;
    network->answer(network->promoObserver, bonus("gem"), 0);
    network->answer(network->textObserver, lang::DStringPtr(str("XYZ")), 0);
    network->answer(network->bonusObserver, bonuses({bonus("a")}), 0);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(show(BKLib::getStoredProperty(str("_PROMOC_OWN_"))), "<null>");
}

class EventAgent final : public analytics::AnalyticsAgent {
public:
    using AnalyticsAgent::AnalyticsAgent;
    using AnalyticsAgent::logEvent;
    void init(const util::DHashtablePtr&) override { enabled = true; }
    void stop() override {}
    // Logs the event's name and ignores its values, which is enough to count the events.
    void logEvent(const lang::DStringPtr& event, const analytics::DStringArray2dPtr&) override {
        heard.push_back("event " + utf8(event));
    }
    void flush() override {}
    void onPause() override {}
    void onResume() override {}
};

// The lifecycle methods do nothing; the test just needs an object to pass to setMidlet.
struct RefusingMidlet final : microedition::midlet::DMIDlet {
    void destroyApp(bool) override {}
    void pauseApp() override {}
    void startApp() override {}
    void tick(int32_t) override {}
};

TEST_F(ProfileNetwork, AppLinksOnPlatformSixOnlyAndRefusedLinksCountNothing) {
    const struct {
        int32_t osId;  // 14 is platform type 6
        const char* address;
        const char* want;
    } cases[] = {
        {14, "fb://profile/42", "https://www.facebook.com/42"},
        {14, "https://facebook.com/page", "https://www.facebook.com/page"},
        {14, "https://www.facebook.com/page", "https://www.facebook.com/page"},
        {14, "http://other.invalid/x", "http://other.invalid/x"},
        {3, "fb://profile/42", "fb://profile/42"},
        {3, "https://facebook.com/page", "https://facebook.com/page"},
        {13, "fb://profile/42", "fb://profile/42"},
    };
    for (const auto& c : cases) {
        FakePlatform::osId = c.osId;
        EXPECT_EQ(show(QCProfile::toFacebookAppLink(str(c.address))), c.want) << c.osId << " " << c.address;
    }
    FakePlatform::osId = 14;
    // Null passes through as null even where rewriting is on.
    EXPECT_EQ(show(QCProfile::toFacebookAppLink(nullptr)), "<null>");

    bk::Analytics::setAgentFactory([] {
        util::DVectorPtr out(new util::DVector);
        out->addElement(analytics::AnalyticsAgentPtr(new EventAgent(u"Google")));
        return out;
    });
    BKLib::setProperty(str("ANALYTICS_AGENTS"), str("Google"));
    bk::Analytics::init();
    // Proves that events reach the agent, so the absence of further entries below really means
    // that no visit was counted.
    bk::Utils::logEvent(str("probe"), nullptr);
    BKLib::wapEnabled = true;
    bk::Utils::setMidlet(lang::DPtr<microedition::midlet::DMIDlet>(new RefusingMidlet));
    BKLib::setProperty(str("SSLST"), str("011"));
    // Link 1 is an app link that can be rewritten, link 2 a plain address of another host.
    BKLib::setProperty(str("SSURL1"), str("fb://profile/42"));
    BKLib::setProperty(str("SSURL2"), str("http://other.invalid/x"));
    // Tries both links with and without rewriting; none of the four attempts can be opened, so
    // "probe" stays the only event.
    for (int32_t os : {14, 3}) {
        FakePlatform::osId = os;
        profile->openSocialLink(1);
        profile->openSocialLink(2);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"event probe"}));

    // With the openers present an app link opens once: by the platform utilities, or, when
    // they refuse, the web page by OS execution.
    FakePlatform::osId = 14;
    FakePlatform::platformUtilsPresent = FakePlatform::osExecPresent = true;
    // Follows the change of the presence flags, so the openers count as available in the calls
    // below.
    zu::ExtStubsReset();
    for (int32_t answer : {1, 0}) {
        FakePlatform::platformUtilsAnswer = answer;
        FakePlatform::openedUrls.clear();
        profile->openSocialLink(1);
        EXPECT_EQ(FakePlatform::openedUrls,
                  answer ? std::vector<std::string>{"utils fb://profile/42"}
                         : (std::vector<std::string>{"utils fb://profile/42", "exec https://www.facebook.com/42"}));
    }
    // One "ext_net" for each of the two opened links, whichever opener took it; the refusal by the
    // utilities adds no event of its own.
    EXPECT_EQ(heard, (std::vector<std::string>{"event probe", "event ext_net", "event ext_net"}));
    // Undoes the process-wide settings of this test: the agents are stopped before their factory
    // is removed, then the midlet and the link switch are reset.
    bk::Analytics::stop();
    bk::Analytics::setAgentFactory(nullptr);
    bk::Utils::releaseMidlet();
    BKLib::wapEnabled = false;
}

}  // namespace
}  // namespace qmt::test
