/*
 * Chooses, configures and drives the analytics agents behind one static facade. init matches the
 * candidates against the configured names, gives each match its own settings table and keeps it,
 * whether or not it came out enabled. From then on events, flushes and pause changes go through
 * the kept agents in candidate order, and the enabled flag is tested at each call. Before init and
 * after stop the agent vector is null, which turns the event and pause calls into no-ops.
 */
#include "sdk/core/analytics/src/common/analytics/analytics.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_analytics_agent.h"
#include "sdk/core/analytics/src/common/analytics/fb_app_events_agent.h"
#include "sdk/core/analytics/src/common/analytics/google_analytics_agent.h"
#include "sdk/core/analytics/src/velkaro/analytics/flurry/flurry_agent.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

namespace {

using qmt::lang::DStringPtr;
using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;
using qmt::util::DVector;
using qmt::util::DVectorPtr;

// The current player's service id, "" without one.
DStringPtr currentUserId() {
    // No profile counts as -1, so a missing profile and an id of 0 or below all give "".
    const com::brightkeel::sdk::QCProfilePtr profile = com::brightkeel::sdk::ProfileManager::getCurrentProfile();
    const int32_t id = profile ? profile->getUserId() : -1;
    return id > 0 ? qmt::lang::DInteger::toString(id) : DStringPtr(u"");
}

constexpr const char16_t* kFlushEvents[] = {u"app_start", u"iap_ok", u"banner_press"};

// The agents and names live from init to stop. The factory outlasts stop, so a later init uses it
// again.
struct FacadeState {
    DVectorPtr agents;
    qmt::lang::DStringArrayPtr agentNames;
    Analytics::AgentFactory factory;
};

FacadeState& state() {
    static FacadeState s;
    return s;
}

// Needs a non-null agent vector, so callers test that first. The pointer is borrowed; the vector
// keeps the agent alive.
analytics::AnalyticsAgent* agentAt(int i) { return static_cast<analytics::AnalyticsAgent*>(state().agents->elementAt(i)); }

void pauseChanged(qmt::lang::DObject*, bool paused) { Analytics::onPauseChanged(paused); }
// One constant serves both adding and removing, so stop takes away the very listener that init
// registered.
const PauseListener kListener{nullptr, &pauseChanged, 0};

// The match is exact: with "Google;BK" only the agents of those two names pass. Without a name
// list nothing is listed.
bool isListed(const DStringPtr& name) {
    const auto& names = state().agentNames;
    for (int i = 0; names && i < names->length(); ++i)
        if (names->elementAt(i) && names->elementAt(i)->equals(name)) return true;
    return false;
}

bool isFlushEvent(const DStringPtr& name) {
    if (!name) return false;
    for (const char16_t* e : kFlushEvents)
        if (name->equals(e)) return true;
    return false;
}

// A null value is stored as "", so a key that was put is present in the table even when its
// setting is missing.
void put(const DHashtablePtr& t, const char16_t* key, const DStringPtr& value) {
    t->put(DStringPtr(key), value ? value : DStringPtr(u""));
}

DStringPtr number(int32_t v) { return DStringPtr(u"") + v; }

}  // namespace

const DVectorPtr& Analytics::agents() { return state().agents; }

void Analytics::setAgentFactory(AgentFactory factory) { state().factory = std::move(factory); }

DVectorPtr Analytics::createAgents() {
    // An installed factory replaces the built-in candidates completely; its agents still have to
    // be listed to be used.
    if (state().factory) return state().factory();
    DVectorPtr out(new DVector);
    out->addElement(analytics::AnalyticsAgentPtr(new analytics::GoogleAnalyticsAgent));
    out->addElement(analytics::AnalyticsAgentPtr(new analytics::FlurryAgent));
    out->addElement(analytics::AnalyticsAgentPtr(new analytics::BKAnalyticsAgent));
    out->addElement(analytics::AnalyticsAgentPtr(new analytics::FBAppEventsAgent));
    return out;
}

DStringPtr Analytics::getUniqueUserId() {
    DStringPtr id = Utils::getDeviceId();
    // The phone's system id stands in when the device id is null or empty. If the chosen id is
    // blank the result is null, and the Flurry table then gets no "UID".
    if (!id || id->length() == 0) id = Utils::getPhoneSysId();
    if (!id || id->trim()->length() == 0) return DStringPtr();
    return Utils::urlEncode(id);
}

DHashtablePtr Analytics::configurationFor(const DStringPtr& agentName) {
    DHashtablePtr t(new DHashtable(11, 75));
    if (agentName->equals(u"Google")) {
        put(t, u"ANALITYCS_APP_KEY", BKLib::getPropertyOr(u"GA_UA_ID", u""));
    } else if (agentName->equals(u"Flurry")) {
        put(t, u"ANALITYCS_APP_KEY", BKLib::getPropertyOr(u"FLURRY_UA_ID", u""));
        DStringPtr uid = getUniqueUserId();
        if (uid && uid->length() > 0) put(t, u"UID", uid);
    } else if (agentName->equals(u"BK")) {
        // This agent is off unless the property turns it on; its table then stays empty, without
        // even "ENABLED".
        if (!BKLib::getBoolProperty(u"BKANALYTICS_ENABLED", false)) return t;
        put(t, u"ENABLED", u"1");
        put(t, u"URL", BKLib::getPropertyOr(u"BKSTAT_URL", u""));
        put(t, u"APP_ID", number(BKLib::getGameId()));
        put(t, u"APP_TYPE", BKLib::getPropertyOr(u"GAME_TYPE", u"unknown"));
        put(t, u"PROV_ID", number(BKLib::getProvId()));
        put(t, u"PORT_ID", number(BKLib::getPortId()));
        put(t, u"DEVICE_ID", Utils::getDeviceId());
        put(t, u"CHANNEL", BKLib::getPropertyOr(u"channel", u""));
        put(t, u"PHONE_SID", Utils::getPhoneSysId());
        put(t, u"APP_VER", BKLib::getAppVersion());
        put(t, u"SDK_VER", BKLib::getSdkVersion());
        put(t, u"LANG", BKLib::getLanguageCode());
        // Read once, while init builds the table; a later change of player does not reach this
        // table.
        put(t, u"USR_ID", currentUserId());
    } else if (agentName->equals(u"FB")) {
        DStringPtr appId = BKLib::getProperty(u"sn.fb.app_id");
        // Here the property defaults to true, so the app id decides. Without "APP_ID" in the table
        // the agent's init leaves it disabled.
        if (BKLib::getBoolProperty(u"FB_ANALYTICS_ENABLED", true) && appId && appId->length() > 0)
            put(t, u"APP_ID", appId);
    }
    return t;
}

void Analytics::init() {
    FacadeState& s = state();
    if (s.agents) return;
    DStringPtr list = BKLib::getProperty(u"ANALYTICS_AGENTS");
    // Thrown before any state is set, so init can be called again once the property exists.
    if (!list) qmt::lang::throwException(qmt::lang::DIllegalStateException);
    s.agentNames = Utils::split(list, u';');
    s.agents = new DVector;
    DVectorPtr candidates = createAgents();
    for (int i = 0; i < candidates->size(); ++i) {
        auto* agent = static_cast<analytics::AnalyticsAgent*>(candidates->elementAt(i));
        if (!isListed(agent->name)) continue;
        agent->init(configurationFor(agent->name));
        // Added even if its init left it disabled, so stop reaches it as well.
        s.agents->addElement(qmt::lang::DObjectPtr(agent));
    }
    BKLib::addPauseListener(kListener);
}

void Analytics::logEvent(const DStringPtr& name, const analytics::DStringArray2dPtr& pairs) {
    FacadeState& s = state();
    if (!s.agents || s.agents->size() == 0) return;
    int count = s.agents->size();
    for (int i = 0; i < count; ++i)
        if (agentAt(i)->enabled) agentAt(i)->logEvent(name, pairs);
    // Flushing is a second pass, so every enabled agent has been handed the event before the first
    // flush starts.
    if (!isFlushEvent(name)) return;
    for (int i = 0; i < s.agents->size(); ++i)
        if (agentAt(i)->enabled) agentAt(i)->flush();
}

void Analytics::trackInstall() {
    FacadeState& s = state();
    if (!s.agents || s.agents->size() == 0) return;
    if (BKLib::getStoredBool(u"INSTALL_EVENT_TRACKED", false)) return;
    // Stored only once an agent took the event, so a start without one does not lose it.
    bool delivered = false;
    for (int i = 0; i < s.agents->size(); ++i) delivered = delivered || agentAt(i)->enabled;
    // The flag is stored only after this returns; if an agent throws, the install event is sent
    // again at a later start.
    logEvent(u"AppFirstStart", analytics::DStringArray2dPtr());
    if (!delivered) return;
    BKLib::putStoredBool(u"INSTALL_EVENT_TRACKED", true);
    BKLib::saveStoredProperties();
}

void Analytics::onPauseChanged(bool paused) {
    FacadeState& s = state();
    if (!s.agents) return;
    for (int i = 0; i < s.agents->size(); ++i) {
        if (!agentAt(i)->enabled) continue;
        if (paused)
            agentAt(i)->onPause();
        else
            agentAt(i)->onResume();
    }
}

void Analytics::stop() {
    FacadeState& s = state();
    // The listener goes first, so no pause change is passed to agents that are being stopped.
    BKLib::removePauseListener(kListener);
    if (s.agents)
        for (int i = 0; i < s.agents->size(); ++i) agentAt(i)->stop();
    // Null, not just empty: init returns at once while a vector is set, so this is what allows a
    // new start.
    s.agents = nullptr;
    s.agentNames = nullptr;
}

}  // namespace com::brightkeel::sdk
