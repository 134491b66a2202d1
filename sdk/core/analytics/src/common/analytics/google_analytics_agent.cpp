/*
 * Reports each event to the Google analytics extension as a view of the event's name and drops its
 * pairs. init only stores the tracking id; logEvent leads to logView, which starts the tracker
 * when needed.
 */
#include "sdk/core/analytics/src/common/analytics/google_analytics_agent.h"

#include "engine/core/ext_stubs.h"

namespace analytics {

void GoogleAnalyticsAgent::init(const qmt::util::DHashtablePtr& config) {
    trackingId = configValue(config, u"ANALITYCS_APP_KEY");
    enabled = hasText(trackingId);
}

void GoogleAnalyticsAgent::stop() { zu::k8qGAnalyticsStopTracker(); }

void GoogleAnalyticsAgent::logEvent(const lang::DStringPtr& event, const DStringArray2dPtr&) {
    if (enabled && hasText(event)) logView(event);
}

void GoogleAnalyticsAgent::logView(const lang::DStringPtr& view) {
    if (!enabled || !hasText(view)) return;
    // Started on first use, so a session without events never starts a tracker.
    if (!trackerStarted) {
        zu::k8qGAnalyticsStartTracker(chars(trackingId->getBytesUTF8(true)), kTrackerNumber);
        trackerStarted = true;
    }
    zu::k8qGAnalyticsTrackView(chars(view->getBytesUTF8(true)));
}

void GoogleAnalyticsAgent::flush() { zu::k8qGAnalyticsDispatch(); }

}  // namespace analytics
