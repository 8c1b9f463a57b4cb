/*
 * Converts lengths between twips, HIMETRIC and pixels, and snaps areas to the pixel grid.
 * Conversions to whole HIMETRIC units or pixel lengths round to nearest, while positions are
 * floored to edges by pixelEdge, on which pixelRectOf builds. Functions taking a dpi check it
 * first; those taking a pitch divide or multiply by it unchecked, so it should come through
 * checkedPitch or twipsPerPixelOfDpi.
 */
#include "controls/units.h"

#include <algorithm>
#include <cmath>

#include "platform/failure.h"

namespace vestrano::controls {

namespace {
void checkDpi(int dpi) {
  if (dpi <= 0) throw Failure::of(err::kInternal);
}
}  // namespace

float checkedPitch(float twipsPerPixel) {
  // Written as a negated comparison so that NaN, which compares false with everything, fails too.
  if (!(twipsPerPixel > 0) || !std::isfinite(twipsPerPixel)) throw Failure::of(err::kInternal);
  return twipsPerPixel;
}

float twipsPerPixelOfDpi(int dpi) {
  checkDpi(dpi);
  return static_cast<float>(kTwipsPerInch) / static_cast<float>(dpi);
}

Pitch pitchOfDpi(int dpiX, int dpiY) { return {twipsPerPixelOfDpi(dpiX), twipsPerPixelOfDpi(dpiY)}; }

int32_t pixelEdge(float twips, float twipsPerPixel) noexcept {
  // floor, not a plain cast, so that -0.5 gives -1 rather than 0.
  return static_cast<int32_t>(std::floor(twips / twipsPerPixel + 1e-3f));
}

int32_t himetricOfTwips(float twips) noexcept {
  return static_cast<int32_t>(std::lround(static_cast<double>(twips) * kHimetricPerInch / kTwipsPerInch));
}

float twipsOfHimetric(int32_t himetric) noexcept {
  const double exact = static_cast<double>(himetric) * kTwipsPerInch / kHimetricPerInch;
  // A twip is coarser than a HIMETRIC unit, so at most one whole twips length gives this one: a
  // length set in whole twips comes back as it was set, not a fraction short of its pixel edge.
  const auto whole = static_cast<float>(std::round(exact));
  // 11853 gives 6719.81, and 6720 converts back to 11853, so 6720 is returned. 1 gives 0.567, but
  // a whole twip converts to 2, so the fraction is kept.
  if (himetricOfTwips(whole) == himetric) return whole;
  return static_cast<float>(exact);
}

int32_t pixelsOfHimetric(int32_t himetric, int dpi) {
  checkDpi(dpi);
  return static_cast<int32_t>(std::lround(static_cast<double>(himetric) * dpi / kHimetricPerInch));
}

float twipsOfPixels(int32_t pixels, float twipsPerPixel) noexcept {
  return static_cast<float>(pixels) * twipsPerPixel;
}

PixelRect PixelRect::intersect(const PixelRect& other) const noexcept {
  const int32_t l = std::max(left, other.left), t = std::max(top, other.top);
  const int32_t r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
  // Rectangles that do not meet give size 0, not a negative one.
  return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

PixelRect pixelRectOf(const Area& area, const Pitch& pitch, int32_t x, int32_t y) noexcept {
  const int32_t l = pixelEdge(area.left, pitch.x), t = pixelEdge(area.top, pitch.y);
  // At pitch 15, left 10 and width 10 have edges 0 and 1, so one pixel is covered.
  return {x + l, y + t, std::max(0, pixelEdge(area.left + area.width, pitch.x) - l),
          std::max(0, pixelEdge(area.top + area.height, pitch.y) - t)};
}

}  // namespace vestrano::controls
