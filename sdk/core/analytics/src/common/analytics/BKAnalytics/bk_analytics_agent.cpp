/*
 * Puts the enabled flag in front of the shared BKStatistic queue: init raises it only after the
 * queue is set up, and without it events, flushes and stop do nothing.
 */
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_analytics_agent.h"

#include "sdk/core/analytics/src/common/analytics/BKAnalytics/bk_statistic.h"

namespace analytics {

void BKAnalyticsAgent::init(const qmt::util::DHashtablePtr& config) {
    const lang::DStringPtr on = configValue(config, u"ENABLED");
    if (!on || !on->equals(u"1")) return;
    auto value = [&](const char16_t* key) { return configValue(config, key); };
    // The values are matched by position, so their order has to follow the members of Sources;
    // swapping two would upload each under the other's key.
    BKStatistic::init({value(u"URL"), value(u"APP_ID"), value(u"APP_TYPE"), value(u"PROV_ID"), value(u"PORT_ID"),
                       value(u"DEVICE_ID"), value(u"CHANNEL"), value(u"PHONE_SID"), value(u"APP_VER"),
                       value(u"SDK_VER"), value(u"LANG"), value(u"USR_ID")});
    enabled = true;
}

void BKAnalyticsAgent::stop() {
    if (!enabled) return;
    BKStatistic::shutdown();
    enabled = false;
}

void BKAnalyticsAgent::logEvent(const lang::DStringPtr& event, const DStringArray2dPtr& pairs) {
    if (enabled && event && event->length() > 0) BKStatistic::addEvent(event, pairs);
}

void BKAnalyticsAgent::flush() {
    if (enabled) BKStatistic::send();
}

}  // namespace analytics
