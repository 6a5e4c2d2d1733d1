#include <gtest/gtest.h>

#include "config/OrientationLayout.h"

namespace {

TEST(OrientationLayout, PartsAtTheDesignSize) {
    const kvx::TOrientationLayout l =
        kvx::OrientationLayout(kvx::kOrientationPictureSize, {30, 20});
    // Right and bottom edges exclusive: the unit fills (1, 1)-(458, 345), the car (242, 249)-(562,
    // 379).
    EXPECT_EQ(l.unit, QRect(QPoint(1, 1), QPoint(457, 344)));
    EXPECT_EQ(l.car, QRect(QPoint(242, 249), QPoint(561, 378)));
    EXPECT_EQ(l.car.size(), QSize(320, 130));
    EXPECT_EQ(l.numberBox, QRect(QPoint(533, 0), QPoint(572, 29)));
    EXPECT_EQ(l.numberClip, l.numberBox.adjusted(1, 1, -1, -1));
    // The unit's drawing does not reach the number box.
    EXPECT_FALSE(l.unit.intersects(l.numberBox));
    EXPECT_TRUE(QRect(QPoint(0, 0), kvx::kOrientationPictureSize).contains(l.car));
}

TEST(OrientationLayout, TextCentredWithTruncatedHalves) {
    EXPECT_EQ(kvx::CentredTextOrigin(QRect(10, 20, 11, 9), {4, 4}), QPoint(13, 22));
    EXPECT_EQ(kvx::CentredTextOrigin(QRect(0, 0, 10, 10), {12, 3}), QPoint(-1, 3));
}

}  // namespace
