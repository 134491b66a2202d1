// An analytics agent: a list name, an enabled flag that init sets from the agent's
// configuration table, and the event operations that the facade calls while it is enabled
// (init and stop always).
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/statistic_event.h"

namespace analytics {

class AnalyticsAgent : public lang::DObject {
public:
    explicit AnalyticsAgent(const char16_t* listName) : name(listName) {}
    QMT_CLASS_NAME(AnalyticsAgent)

    virtual void init(const qmt::util::DHashtablePtr& config) = 0;
    virtual void stop() = 0;
    virtual void logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) = 0;
    virtual void logEvent(const lang::DStringPtr& event) { logEvent(event, DStringArray2dPtr()); }
    virtual void logView(const lang::DStringPtr& view) { logEvent(view); }
    // No agent uses it.
    virtual void reserved(const lang::DObjectPtr&) {}
    virtual void setUserId(const lang::DStringPtr&) {}
    virtual void flush() = 0;
    virtual void onPause() {}
    virtual void onResume() {}

    // A table value, or null.
    static lang::DStringPtr configValue(const qmt::util::DHashtablePtr& config, const char16_t* key) {
        return config ? lang::DStringPtr(static_cast<lang::DString*>(config->get(lang::DStringPtr(key)))) : nullptr;
    }
    static bool hasText(const lang::DStringPtr& s) { return s && s->length() > 0; }
    // A byte array's data as the extensions' C text.
    static const char* chars(const lang::DbyteArrayPtr& b) { return reinterpret_cast<const char*>(b->data()); }

    const lang::DStringPtr name;
    bool enabled = false;
};

using AnalyticsAgentPtr = lang::DPtr<AnalyticsAgent>;

}  // namespace analytics
