// The Flurry agent over the Flurry extension's stubs: events with their pairs as one text
// of names and values between vertical bars, and the tracking ended and restarted after
// every 33 events.
#pragma once

#include <cstdint>

#include "sdk/core/analytics/src/common/analytics/analytics_agent.h"

namespace analytics {

class FlurryAgent final : public AnalyticsAgent {
public:
    FlurryAgent() : AnalyticsAgent(u"Flurry") {}
    QMT_CLASS_NAME(FlurryAgent)

    // Enabled by a non-empty "ANALITYCS_APP_KEY"; "UID" becomes the user id.
    void init(const qmt::util::DHashtablePtr& config) override;
    void stop() override;
    // DIllegalArgumentException for a null name; DNullPointerException for a null row,
    // DIndexOutOfBoundsException for a row shorter than two.
    using AnalyticsAgent::logEvent;
    void logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) override;
    void setUserId(const lang::DStringPtr& id) override;
    void flush() override;

    // "name|value|name|value", a null text as "null"; "" without rows.
    static lang::DStringPtr pairText(const DStringArray2dPtr& pairs);

    static constexpr int32_t kEventsPerFlush = 33;

private:
    lang::DStringPtr appKey;
    lang::DStringPtr installEventName{u"AppFirstStart"};
    bool trackingStarted = false;
    int32_t eventCount = 0;
};

}  // namespace analytics
