// An analytics agent as the facade sees it: a list name, an enabled flag set by init from
// its configuration table, and the event operations. The platform agents whose extensions
// are not delivered here stay disabled.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/statistic_event.h"

namespace analytics {

class AnalyticsAgent : public lang::DObject {
public:
    explicit AnalyticsAgent(const char16_t* listName) : name(listName) {}
    QMT_CLASS_NAME(AnalyticsAgent)

    virtual void init(const qmt::util::DHashtablePtr& config) { (void)config; }
    virtual void stop() {}
    virtual void logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) {
        (void)event;
        (void)pairs;
    }
    virtual void flush() {}
    virtual void onPause() {}
    virtual void onResume() {}

    const lang::DStringPtr name;
    bool enabled = false;
};

using AnalyticsAgentPtr = lang::DPtr<AnalyticsAgent>;

}  // namespace analytics
