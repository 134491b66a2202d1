// The SDK's one entry point for usage analytics: the agents named by "ANALYTICS_AGENTS",
// each configured from the SDK settings, every event handed to the enabled ones.
#pragma once

#include <functional>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/analytics/src/common/analytics/analytics_agent.h"

namespace com::brightkeel::sdk {

class Analytics {
public:
    // DIllegalStateException when "ANALYTICS_AGENTS" is absent; a second call does nothing.
    static void init();
    static void trackInstall();
    static void logEvent(const qmt::lang::DStringPtr& name, const analytics::DStringArray2dPtr& pairs);
    static void stop();
    static void clearPending() {}
    static void releaseStatics() {}
    static void releasePending() {}

    // The candidates in their fixed order; tests put recording agents in their place.
    using AgentFactory = std::function<qmt::util::DVectorPtr()>;
    static void setAgentFactory(AgentFactory factory);
    static qmt::util::DVectorPtr createAgents();
    static qmt::util::DHashtablePtr configurationFor(const qmt::lang::DStringPtr& agentName);
    static qmt::lang::DStringPtr getUniqueUserId();

    static const qmt::util::DVectorPtr& agents();
    static void onPauseChanged(bool paused);
};

}  // namespace com::brightkeel::sdk
