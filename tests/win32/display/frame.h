#pragma once
// Screen frames for the display test: binary PPM (P6) as ImageMagick writes them, compared pixel
// by pixel inside a mask of rectangles.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vestrano::win32::test {

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // row by row, 3 bytes a pixel
  bool empty() const noexcept { return width == 0; }
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

// Empty when the file cannot be read or is no P6 file with 255 as its maximum.
Frame readPpm(const std::wstring& path);
bool writePpm(const std::wstring& path, const Frame& frame);

// Pixels to compare: the union of the included rectangles less the excluded ones.
class Mask {
 public:
  Mask(int width, int height) : width_(width), height_(height), in_(static_cast<size_t>(width * height), 0) {}
  void include(const RECT& r) { set(r, 1); }
  void exclude(const RECT& r) { set(r, 0); }
  bool operator()(int x, int y) const { return in_[static_cast<size_t>(y * width_ + x)] != 0; }
  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }

 private:
  void set(const RECT& r, uint8_t v);
  int width_, height_;
  std::vector<uint8_t> in_;
};

struct Comparison {
  long compared = 0, differing = 0;
  POINT firstDifference{-1, -1};
  uint32_t shot = 0, reference = 0;  // the colours there, 0xRRGGBB
  double agreement() const { return compared ? 1.0 - static_cast<double>(differing) / compared : 0.0; }
};
// The shot and the reference both start at the screen's top-left corner.
Comparison compare(const Frame& shot, const Frame& reference, const Mask& mask);
// The shot with every differing pixel of the mask in magenta and the rest of the mask dimmed.
Frame differences(const Frame& shot, const Frame& reference, const Mask& mask);

}  // namespace vestrano::win32::test
