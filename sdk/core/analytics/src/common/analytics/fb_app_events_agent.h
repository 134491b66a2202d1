// The Facebook app-events agent. Its extension is not delivered here, so the silent check
// at init fails and the agent stays disabled; with the extension, events go out with their
// pairs and "iap_ok" also as a purchase.
#pragma once

#include "sdk/core/analytics/src/common/analytics/analytics_agent.h"

namespace analytics {

class FBAppEventsAgent final : public AnalyticsAgent {
public:
    FBAppEventsAgent() : AnalyticsAgent(u"FB") {}
    QMT_CLASS_NAME(FBAppEventsAgent)

    void init(const qmt::util::DHashtablePtr& config) override;
    void stop() override {}
    using AnalyticsAgent::logEvent;
    // DNullPointerException for a null row, DIndexOutOfBoundsException for a short one.
    void logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) override;
    void flush() override;
    void onPause() override;
    void onResume() override;

    struct PurchaseInfo {
        double amount = 0.0;
        lang::DStringPtr currency{u"RUB"};
    };
    // The third pair's value read as a store's price text; the defaults when it is not one.
    static PurchaseInfo parsePurchase(const DStringArray2dPtr& pairs);
};

}  // namespace analytics
