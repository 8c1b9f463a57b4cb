/*
 * Pins down how twips, HIMETRIC lengths and dots per inch turn into one another and into whole
 * pixels, mostly at values where rounding could go either way. Pixel edges round down, lengths
 * converted to HIMETRIC or from it to pixels round to the nearest, and a resolution or pitch that
 * cannot be used is a kInternal failure. Rectangles are built from pixel edges, so the edge rule
 * also decides how areas meet.
 */
#include "controls/units.h"

#include <gtest/gtest.h>

#include <limits>

#include "failure_of.h"
#include "platform/failure.h"

namespace vestrano::controls {
namespace {

TEST(Units, PixelEdgesFloorWithAnAllowanceForFloatProducts) {
  // -16 gives -2 because edges round down, not towards zero. The allowance must stay small: 1604.9
  // at 15 is 106.993 and still belongs to pixel 106.
  struct Case {
    float twips, pitch;
    int32_t edge;
  } cases[] = {
      {1605, 15, 107},
      {1604.9f, 15, 106},
      {4875 * 0.8f, 1, 3900},
      {0, 15, 0},
      {-15, 15, -1},
      {-16, 15, -2},
      {6720, 15, 448},
      {19200, 15, 1280},
      {14.9f, 15, 0},
      {225 * 0.53333330f, 15, 8},  // 119.99999: a scaled length a hair short of its pixel {12, 12, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pixelEdge(c.twips, c.pitch), c.edge) << c.twips << " / " << c.pitch;
}

TEST(Units, HimetricRoundTripsToTheNearestUnit) {
  EXPECT_EQ(himetricOfTwips(1440), 2540);
  EXPECT_EQ(himetricOfTwips(6720), 11853);  // 11853.33
  // Back, a length set in whole twips is what it was: 6719.81 would lose the panel's last pixel row.
  EXPECT_EQ(twipsOfHimetric(11853), 6720.0f);
  EXPECT_EQ(pixelEdge(twipsOfHimetric(himetricOfTwips(6720)), 15), 448);
  // One twip is about 1.76 HIMETRIC units, so whole twips survive the rounding and can come back
  // exactly.
  for (int twips = -3000; twips <= 30000; ++twips) {
    const auto t = static_cast<float>(twips);
    ASSERT_EQ(twipsOfHimetric(himetricOfTwips(t)), t) << twips;
  }
  // A HIMETRIC length that no whole twips length gives stays exact.
  EXPECT_NEAR(twipsOfHimetric(1), 0.567f, 0.001f);
  EXPECT_NEAR(twipsOfHimetric(11854), 6720.38f, 0.01f);
  EXPECT_EQ(himetricOfTwips(-1440), -2540);
}

TEST(Units, HimetricToPixelsRoundsAndRefusesAScreenWithoutPitch) {
  EXPECT_EQ(pixelsOfHimetric(2540, 96), 96);
  EXPECT_EQ(pixelsOfHimetric(26, 96), 1);  // 0.98
  EXPECT_EQ(pixelsOfHimetric(13, 96), 0);  // 0.49
  EXPECT_EQ(pixelsOfHimetric(-26, 96), -1);
  EXPECT_EQ(pixelsOfHimetric(2540, 120), 120);
  EXPECT_EQ(failureOf([] { pixelsOfHimetric(2540, 0); }), err::kInternal);
  EXPECT_EQ(failureOf([] { pixelsOfHimetric(2540, -96); }), err::kInternal);
}

TEST(Units, PitchOfDpi) {
  EXPECT_FLOAT_EQ(twipsPerPixelOfDpi(96), 15.0f);
  EXPECT_FLOAT_EQ(twipsPerPixelOfDpi(120), 12.0f);
  EXPECT_EQ(pitchOfDpi(96, 120), (Pitch{15.0f, 12.0f}));
  EXPECT_EQ(failureOf([] { twipsPerPixelOfDpi(0); }), err::kInternal);
  EXPECT_EQ(failureOf([] { pitchOfDpi(96, 0); }), err::kInternal);
  EXPECT_FLOAT_EQ(checkedPitch(12.5f), 12.5f);
  // NaN fails every ordered comparison, so a check for values at or below zero alone would let it
  // through.
  for (float none :
       {0.0f, -15.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_EQ(failureOf([&] { checkedPitch(none); }), err::kInternal) << none;
}

TEST(Units, AreasSnapEachEdgeSoThatNeighboursMeet) {
  const Pitch pitch{15, 15};
  const PixelRect a = pixelRectOf({0, 0, 1605, 100}, pitch);
  // Its left edge is a's right edge, 1605 / 15 = 107, and the offset of 10 is added in pixels. The
  // right edge, 3210 / 15 = 214, gives the width 107.
  const PixelRect b = pixelRectOf({1605, 0, 1605, 100}, pitch, 10, 20);
  EXPECT_EQ(a, (PixelRect{0, 0, 107, 6}));
  EXPECT_EQ(b, (PixelRect{117, 20, 107, 6}));
  // The right edge falls at -2, left of 2; the width is held at 0 instead of -4.
  EXPECT_EQ(pixelRectOf({30, 30, -60, 15}, pitch), (PixelRect{2, 2, 0, 1}));
}

TEST(Units, IntersectionNeverHasANegativeSize) {
  EXPECT_EQ((PixelRect{0, 0, 10, 10}).intersect({5, 5, 10, 10}), (PixelRect{5, 5, 5, 5}));
  // The overlap would run from 20 back to 10, so both sides are cut to 0.
  const PixelRect apart = PixelRect{0, 0, 10, 10}.intersect({20, 20, 5, 5});
  EXPECT_TRUE(apart.empty());
  EXPECT_EQ(apart.width, 0);
  EXPECT_EQ(apart.height, 0);
}

}  // namespace
}  // namespace vestrano::controls
