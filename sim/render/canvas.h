#pragma once
// The renderer's drawing surface: an RGBA image with rectangles, pictures, text and PNG files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/units.h"

namespace vestrano::sim {

class Font;
class Helpers;
class PngEncoder;
class SimPicture;

// The logic's colours are 0x00BBGGRR; the canvas holds opaque 0xAARRGGBB.
constexpr uint32_t fromBgr(int32_t bgr) {
  const auto v = static_cast<uint32_t>(bgr);
  return 0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu);
}

using Rect = controls::PixelRect;

enum class Align { Left, Centre, Right };

// How a PNG is written. Runs: each row filtered Up or Sub, whichever leaves more pixels equal to
// their prediction, and coded as literals and runs of zeros with deflate's fixed codes; a screenshot
// is mostly such runs, so this is several times faster than zlib for about 1.6 times the bytes.
// Zlib: one PNG row filter for every row, and zlib's level and strategy.
enum class PngDeflate : uint8_t { Runs, Zlib };
enum class PngFilter : uint8_t { None = 0, Sub = 1, Up = 2 };
struct PngOptions {
  PngDeflate deflate = PngDeflate::Runs;
  PngFilter filter = PngFilter::Up;
  int level = 1;
  int strategy = 0;  // zlib's default; 3 is run lengths only
};

class Canvas {
 public:
  // Throws std::invalid_argument for a negative or absurd size.
  Canvas(int32_t width, int32_t height, uint32_t background = 0xFFFFFFFFu);
  // Starts over at this size in one colour, keeping the memory when it is large enough, so that a
  // caller drawing frame after frame pays for its buffer once. Throws as the constructor does.
  void reset(int32_t width, int32_t height, uint32_t background);

  int32_t width() const noexcept { return width_; }
  int32_t height() const noexcept { return height_; }
  Rect bounds() const noexcept { return {0, 0, width_, height_}; }
  // Row-major, top row first, 0xAARRGGBB.
  const std::vector<uint32_t>& pixels() const {
    settle();
    return pixels_;
  }
  uint32_t pixel(int32_t x, int32_t y) const {
    const size_t i = index(x, y);
    settle();
    return pixels_[i];
  }
  // Gives the background to the rows nothing has drawn on yet; reading the canvas does it too.
  void settle() const;
  // No pixel lets anything under it show through.
  bool opaque() const;

  // Everything below is clipped to the canvas and composited source-over: alpha 0 leaves the
  // canvas as it was, 0xFF replaces it.
  void fillRect(const Rect& rect, uint32_t argb);
  void strokeRect(const Rect& rect, uint32_t argb, int32_t thickness = 1);
  // A picture of width × height pixels, top row first, with its top left corner at (x, y);
  // only the part inside clip (when given) is drawn.
  void blit(std::span<const uint32_t> pixels, int32_t width, int32_t height, int32_t x, int32_t y,
            std::optional<Rect> clip = std::nullopt);
  // A screen-sized opaque picture is copied by the helpers, when given, side by side.
  void blit(const SimPicture& picture, int32_t x, int32_t y, std::optional<Rect> clip = std::nullopt,
            Helpers* helpers = nullptr);
  // One line of UTF-8 text centred vertically in box, aligned horizontally, clipped to box and to
  // clip when given. Points are design points at 96 dpi.
  void drawText(std::string_view utf8, const Rect& box, Font& font, float points, uint32_t argb,
                Align align = Align::Left, std::optional<Rect> clip = std::nullopt);

  // A PNG of the canvas: RGB when every pixel is opaque, else RGBA. Throws std::runtime_error.
  // Each call starts the encoder's threads anew; a caller writing many keeps a PngEncoder.
  std::string encodePng(const PngOptions& options = {}) const;
  // Both throw std::runtime_error naming the file and what went wrong.
  void savePng(const std::filesystem::path& path, PngEncoder* encoder = nullptr) const;
  static Canvas loadPng(const std::filesystem::path& path);

 private:
  size_t index(int32_t x, int32_t y) const;
  uint32_t* row(int32_t y) const noexcept;
  // Row y is about to be written over [left, right) without being read: while it is still blank
  // the rest of it gets the background, so that a row is never filled only to be covered.
  void paintRow(int32_t y, int32_t left, int32_t right) const noexcept;
  // The part r of a picture at (x, y); an opaque one is copied row by row without looking.
  void blitRows(std::span<const uint32_t> pixels, int32_t width, int32_t x, int32_t y, Rect r, bool opaque,
                Helpers* helpers = nullptr);

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t background_ = 0;
  // The background is laid down row by row when a row is first drawn on or read, never ahead.
  mutable std::vector<uint32_t> pixels_;
  mutable std::vector<uint8_t> blank_;  // per row: still waits for the background
  mutable int32_t blankRows_ = 0;
  // Source-over never makes an opaque pixel translucent: a canvas begun opaque stays so.
  bool opaque_ = false;
};

}  // namespace vestrano::sim
