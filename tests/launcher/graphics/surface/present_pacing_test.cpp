#include "launcher/graphics/present_pacing.h"

#include <gtest/gtest.h>

namespace k7q {
namespace {

// A frame presented on time sets the next one interval on; one late by more than an interval
// starts the count again from when it was presented; the wait is what is left, in whole ms.
TEST(PresentPacing, FramesKeepTheirIntervalAndLateOnesStartAgain) {
    const struct {
        int64_t next;
        int32_t interval;
        int64_t now;
        int32_t wait;
        int64_t following;
    } cases[] = {
        {0, 1, 1000000, 0, 1000000 + kRefreshUs},                    // the first frame
        {10000, 1, 3500, 6, 10000 + kRefreshUs},                     // early: waits
        {10000, 1, 12000, 0, 10000 + kRefreshUs},                    // a little late: keeps the count
        {10000, 1, 10000 + 2 * kRefreshUs, 0, 10000 + 3 * kRefreshUs},  // late by an interval: starts again
        {10000, 2, 3500, 6, 10000 + 2 * kRefreshUs},                 // every second refresh
        {10000, 0, 4000, 0, 10000},                                  // unpaced
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PresentWaitMs(c.next, c.interval, c.now), c.wait) << c.next << " " << c.interval << " " << c.now;
        EXPECT_EQ(NextPresentUs(c.next, c.interval, c.now), c.following) << c.next << " " << c.interval << " " << c.now;
    }
}

}  // namespace
}  // namespace k7q
