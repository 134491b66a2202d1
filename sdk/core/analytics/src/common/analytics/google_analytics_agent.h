// The Google agent over the analytics extension: every event becomes a view of its name; the
// tracker starts with the first view, and pending hits go out on flush only.
#pragma once

#include "sdk/core/analytics/src/common/analytics/analytics_agent.h"

namespace analytics {

class GoogleAnalyticsAgent final : public AnalyticsAgent {
public:
    GoogleAnalyticsAgent() : AnalyticsAgent(u"Google") {}
    QMT_CLASS_NAME(GoogleAnalyticsAgent)

    // Enabled by a non-empty "ANALITYCS_APP_KEY" (the tracking id).
    void init(const qmt::util::DHashtablePtr& config) override;
    void stop() override;
    using AnalyticsAgent::logEvent;
    void logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) override;
    void logView(const lang::DStringPtr& view) override;
    void flush() override;

    static constexpr int32_t kTrackerNumber = 5;

private:
    lang::DStringPtr trackingId;
    bool trackerStarted = false;
};

}  // namespace analytics
