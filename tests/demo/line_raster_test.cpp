#include "line_raster.h"

#include <gtest/gtest.h>

#include <vector>

namespace demo {
namespace {

using Pixels = std::vector<QPoint>;

// The pixels in the order they are visited.
Pixels LinePixels(const QPoint& From, const QPoint& To) {
  Pixels Visited;
  ForEachLinePixel(From, To, [&Visited](const QPoint& Pixel) { Visited.push_back(Pixel); });
  return Visited;
}

TEST(LinePixelsTest, LeavesOutTheEndPointWhicheverWayTheLineRuns) {
  EXPECT_EQ(LinePixels({10, 5}, {14, 5}), (Pixels{{10, 5}, {11, 5}, {12, 5}, {13, 5}}));
  EXPECT_EQ(LinePixels({14, 5}, {10, 5}), (Pixels{{14, 5}, {13, 5}, {12, 5}, {11, 5}}));
  EXPECT_EQ(LinePixels({3, 8}, {3, 5}), (Pixels{{3, 8}, {3, 7}, {3, 6}}));
  EXPECT_EQ(LinePixels({3, 5}, {3, 8}), (Pixels{{3, 5}, {3, 6}, {3, 7}}));
  EXPECT_EQ(LinePixels({0, 0}, {-3, -3}), (Pixels{{0, 0}, {-1, -1}, {-2, -2}}));
}

TEST(LinePixelsTest, SamePixelDrawsNothing) { EXPECT_TRUE(LinePixels({4, 4}, {4, 4}).empty()); }

TEST(LinePixelsTest, OnePixelPerStepNearestToTheTrueLine) {
  // Slope 1/3: rows change where the true line crosses the half.
  EXPECT_EQ(LinePixels({0, 0}, {6, 2}), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}));
  EXPECT_EQ(LinePixels({0, 0}, {-2, 6}),
            (Pixels{{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-1, 4}, {-2, 5}}));
  // Consecutive pixels always touch.
  const Pixels Long = LinePixels({-7, 300}, {500, -41});
  ASSERT_EQ(Long.size(), 507u);
  for (std::size_t I = 1; I < Long.size(); ++I) {
    EXPECT_LE(std::abs(Long[I].x() - Long[I - 1].x()), 1);
    EXPECT_LE(std::abs(Long[I].y() - Long[I - 1].y()), 1);
  }
}

TEST(LinePixelsTest, HalvesRoundAwayFromTheStart) {
  // Slope 1/2 puts every other pixel on a half, so the line and its reverse differ.
  EXPECT_EQ(LinePixels({0, 0}, {4, 2}), (Pixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
  EXPECT_EQ(LinePixels({4, 2}, {0, 0}), (Pixels{{4, 2}, {3, 1}, {2, 1}, {1, 0}}));
}

}  // namespace
}  // namespace demo
