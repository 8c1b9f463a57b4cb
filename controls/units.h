#pragma once
// Lengths: twips (1/1440 inch) as the designs and the logic give them, HIMETRIC (1/100 mm) as OLE
// sizes go, pixels as a screen shows them. Every conversion of the library goes through here.
#include <cstdint>

namespace vestrano::controls {

inline constexpr int32_t kTwipsPerInch = 1440;
inline constexpr int32_t kHimetricPerInch = 2540;

// A screen's pitch: twips per pixel on each axis.
struct Pitch {
  float x = 15.0f;
  float y = 15.0f;
  bool operator==(const Pitch&) const = default;
};

// The one rule for a screen's pitch: a screen that reports none (0 or less, or no number) fails
// with 51.
float checkedPitch(float twipsPerPixel);
// The pitch of logical pixels per inch; fails with 51 for 0 or less, as checkedPitch does.
float twipsPerPixelOfDpi(int dpi);
Pitch pitchOfDpi(int dpiX, int dpiY);

// A twips coordinate to the pixel edge it lies on, floored: edges rather than lengths, so that
// controls that meet in twips meet on the screen. The small allowance keeps a float product such
// as 4875 * 0.8f = 3899.9998 on the pixel it means.
int32_t pixelEdge(float twips, float twipsPerPixel) noexcept;

// Twips to HIMETRIC, to the nearest unit.
int32_t himetricOfTwips(float twips) noexcept;
// HIMETRIC to twips: the whole twips length that gives this HIMETRIC length when there is one, so
// that a length set in twips survives the trip (6720 twips, 11853 HIMETRIC, 6720 twips), else the
// exact fraction.
float twipsOfHimetric(int32_t himetric) noexcept;
// A HIMETRIC length to pixels at dpi, to the nearest pixel (halves away from zero); fails with 51
// as twipsPerPixelOfDpi does.
int32_t pixelsOfHimetric(int32_t himetric, int dpi);
// A pixel length to twips at a pitch.
float twipsOfPixels(int32_t pixels, float twipsPerPixel) noexcept;

// A rectangle on a pixel grid; right and bottom are one past the last column and row.
struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;

  int32_t right() const noexcept { return left + width; }
  int32_t bottom() const noexcept { return top + height; }
  bool empty() const noexcept { return width <= 0 || height <= 0; }
  PixelRect intersect(const PixelRect& other) const noexcept;
  bool operator==(const PixelRect&) const = default;
};

// An area in twips, relative to the container it lies in.
struct Area {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Area&) const = default;
};

// The pixels an area covers with its container's origin at (x, y): its edges each snapped by
// pixelEdge, never of negative size.
PixelRect pixelRectOf(const Area& area, const Pitch& pitch, int32_t x = 0, int32_t y = 0) noexcept;

}  // namespace vestrano::controls
