// The window's frame clock: what waits for a frame is shown once per frame, by every client alike.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <utility>

#include "support/Worker.h"
#include "ui/FrameClock.h"

namespace {

using kvx::FrameClock;
using kvxtest::PumpUntil;

TEST(FrameClock, RequestsOfOneFrameShowEveryClientOnce) {
    FrameClock clock;
    QObject pane;
    auto gone = std::make_unique<QObject>();
    int paneShows = 0;
    int goneShows = 0;
    bool askAgain = true;
    clock.Add(pane, [&] {
        ++paneShows;
        // Lines added while the frame is being shown wait for the next one.
        if (std::exchange(askAgain, false))
            clock.Request();
    });
    clock.Add(*gone, [&] { ++goneShows; });
    gone.reset();  // a client that went is not shown any more

    for (int n = 0; n < 5; ++n)
        clock.Request();
    ASSERT_TRUE(PumpUntil([&] { return clock.Frames() == 1; }));
    EXPECT_EQ(paneShows, 1);
    ASSERT_TRUE(PumpUntil([&] { return clock.Frames() == 2; }));
    EXPECT_EQ(paneShows, 2);
    EXPECT_EQ(goneShows, 0);
}

// Followers get frames without asking for each, until the last of them stops following: then
// the frame that was already due at most, and none after it.
TEST(FrameClock, FramesComeWhileFollowedAndStopAfterUnfollow) {
    FrameClock clock;
    QObject gauge;
    int shows = 0;
    clock.Add(gauge, [&] { ++shows; });
    clock.Follow();
    clock.Follow();
    ASSERT_TRUE(PumpUntil([&] { return shows == 3; }));
    clock.Unfollow();
    ASSERT_TRUE(PumpUntil([&] { return shows == 5; }));  // one follower left

    clock.Unfollow();
    const int followed = shows;
    ASSERT_TRUE(PumpUntil([&] { return !clock.FrameDue(); }));
    EXPECT_LE(shows, followed + 1);
    EXPECT_EQ(clock.Frames(), shows);

    // Stopped, not broken: a request still brings its one frame.
    const int stopped = shows;
    clock.Request();
    ASSERT_TRUE(PumpUntil([&] { return !clock.FrameDue(); }));
    EXPECT_EQ(shows, stopped + 1);
}

}  // namespace
