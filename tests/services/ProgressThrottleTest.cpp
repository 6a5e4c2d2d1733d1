/*
 * Checks that the throttle lets through the first value, then one per interval, always the final
 * value, and starts afresh after Start.
 */
#include <gtest/gtest.h>

#include "services/ProgressThrottle.h"

namespace {

using namespace std::chrono_literals;

TEST(ProgressThrottle, FirstLastAndOneEveryInterval) {
    kvx::ProgressThrottle throttle;
    const auto t0 = kvx::ProgressThrottle::Clock::now();
    throttle.Start(2048);
    EXPECT_TRUE(throttle.Due(512, t0));
    // 10 ms after the first value is too soon; 40 ms is not.
    EXPECT_FALSE(throttle.Due(1024, t0 + 10ms));
    EXPECT_TRUE(throttle.Due(1536, t0 + 40ms));
    EXPECT_TRUE(throttle.Due(2048, t0 + 41ms));  // the last value always shows
    // A new range starts afresh.
    throttle.Start(100);
    EXPECT_TRUE(throttle.Due(10, t0 + 42ms));
}

}  // namespace
