// The statistics queue: events oldest first, mirrored whole in one file after each change.
#pragma once

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/analytics/src/common/analytics/BKAnalytics/statistic_event.h"

namespace analytics {

class BKStatistic {
public:
    // Loads the queue from fileName ("bkstat" in the product).
    static void init(const lang::DStringPtr& fileName);
    static void shutdown();
    static bool initialised();

    static void load();
    // Appends a queue's events; a damaged queue leaves the vector empty.
    static void readEvents(const qmt::io::DDataInputStreamPtr& in, const qmt::util::DVectorPtr& events);
    static void save();
    // DIllegalStateException when initialised without a queue.
    static void addEvent(const lang::DStringPtr& type, const DStringArray2dPtr& pairs);
    static void removeEvents(bool onlySent);
    // The upload's reply, null when the request failed.
    static void applyReply(const lang::DStringPtr& reply);

    static lang::DStringPtr clip(const lang::DStringPtr& text, int limit);
    static lang::DStringPtr escapeJson(const lang::DStringPtr& text);

    // Null before init and after shutdown.
    static qmt::util::DVectorPtr& events();

    static constexpr int kMaxQueued = 1000;
};

}  // namespace analytics
