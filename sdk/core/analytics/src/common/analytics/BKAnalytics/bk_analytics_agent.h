// The agent of the porter's statistics service (list name "BK"): every event goes to the
// statistics queue, a flush uploads it.
#pragma once

#include "sdk/core/analytics/src/common/analytics/analytics_agent.h"

namespace analytics {

class BKAnalyticsAgent final : public AnalyticsAgent {
public:
    BKAnalyticsAgent() : AnalyticsAgent(u"BK") {}
    QMT_CLASS_NAME(BKAnalyticsAgent)

    // Enabled when the table's "ENABLED" is "1".
    void init(const qmt::util::DHashtablePtr& config) override;
    void stop() override;
    using AnalyticsAgent::logEvent;
    void logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) override;
    void flush() override;
};

}  // namespace analytics
