#include "sim/render/canvas.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "sim/render/font.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {

namespace {

// Far above any screen the panels have; keeps a typo from allocating gigabytes.
constexpr int32_t kMaxSide = 16384;

uint32_t channel(uint32_t argb, int shift) { return argb >> shift & 0xFFu; }

uint32_t withAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | alpha << 24; }

// Source-over with straight (not premultiplied) alpha on both sides.
uint32_t over(uint32_t dst, uint32_t src) {
  const uint32_t sa = channel(src, 24);
  if (sa == 0) return dst;
  if (sa == 255) return src;
  const uint32_t da = channel(dst, 24);
  const uint32_t dw = da * (255 - sa);  // destination weight, scaled by 255
  const uint32_t outA255 = sa * 255 + dw;
  uint32_t out = (outA255 + 127) / 255 << 24;
  for (int shift : {16, 8, 0}) {
    const uint32_t c = (channel(src, shift) * sa * 255 + channel(dst, shift) * dw + outA255 / 2) / outA255;
    out |= c << shift;
  }
  return out;
}

std::string pngError(const std::filesystem::path& path, const char* what, const png_image& image) {
  return std::string(what) + " " + path.string() + ": " +
         (image.message[0] ? image.message : "unknown error");
}

}  // namespace

Rect Rect::intersect(const Rect& other) const noexcept {
  const int32_t l = std::max(left, other.left);
  const int32_t t = std::max(top, other.top);
  const int32_t r = std::min(right(), other.right());
  const int32_t b = std::min(bottom(), other.bottom());
  return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

Canvas::Canvas(int32_t width, int32_t height, uint32_t background) : width_(width), height_(height) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
    throw std::invalid_argument("canvas size " + std::to_string(width) + " x " + std::to_string(height));
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), background);
}

size_t Canvas::index(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) + " outside the canvas");
  return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
}

void Canvas::blend(int32_t x, int32_t y, uint32_t argb) {
  uint32_t& p = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  p = over(p, argb);
}

void Canvas::fillRect(const Rect& rect, uint32_t argb) {
  const Rect r = rect.intersect(bounds());
  for (int32_t y = r.top; y < r.bottom(); ++y)
    for (int32_t x = r.left; x < r.right(); ++x) blend(x, y, argb);
}

void Canvas::strokeRect(const Rect& rect, uint32_t argb, int32_t thickness) {
  if (rect.empty() || thickness <= 0) return;
  const int32_t t = std::min({thickness, (rect.width + 1) / 2, (rect.height + 1) / 2});
  // Four bands that do not overlap, so a translucent colour is applied once per pixel.
  fillRect({rect.left, rect.top, rect.width, t}, argb);
  fillRect({rect.left, rect.bottom() - t, rect.width, std::min(t, rect.height - t)}, argb);
  const int32_t inner = rect.height - 2 * t;
  fillRect({rect.left, rect.top + t, t, inner}, argb);
  fillRect({rect.right() - t, rect.top + t, std::min(t, rect.width - t), inner}, argb);
}

void Canvas::blit(std::span<const uint32_t> pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                  std::optional<Rect> clip) {
  if (width <= 0 || height <= 0) return;
  if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    throw std::invalid_argument("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " with only " + std::to_string(pixels.size()) + " pixels");
  Rect r = Rect{x, y, width, height}.intersect(bounds());
  if (clip) r = r.intersect(*clip);
  for (int32_t py = r.top; py < r.bottom(); ++py) {
    const size_t row = static_cast<size_t>(py - y) * static_cast<size_t>(width);
    for (int32_t px = r.left; px < r.right(); ++px) blend(px, py, pixels[row + static_cast<size_t>(px - x)]);
  }
}

void Canvas::blit(const SimPicture& picture, int32_t x, int32_t y, std::optional<Rect> clip) {
  blit(picture.pixels(), picture.widthPixels(), picture.heightPixels(), x, y, clip);
}

void Canvas::drawText(std::string_view utf8, const Rect& box, Font& font, float points, uint32_t argb,
                      Align align) {
  const Rect area = box.intersect(bounds());
  if (area.empty() || utf8.empty()) return;
  const std::u32string text = decodeUtf8(utf8);
  const Font::Metrics m = font.metrics(points);
  const int64_t lineWidth = font.textWidth(text, points);
  int64_t x = box.left;
  if (align == Align::Centre) x += (box.width - lineWidth) / 2;
  if (align == Align::Right) x += box.width - lineWidth;
  const int32_t baseline = box.top + (box.height - (m.ascender + m.descender)) / 2 + m.ascender;

  const uint32_t alpha = channel(argb, 24);
  int64_t pen = x * 64;
  uint32_t previous = 0;
  for (char32_t c : text) {
    const Glyph& g = font.glyph(c, points);
    pen += font.kerning(previous, g.index, points);
    previous = g.index;
    const int64_t left = (pen + 32) / 64 + g.left;
    if (left + g.width < area.left || left > area.right()) {
      pen += g.advance;
      continue;
    }
    const auto gx = static_cast<int32_t>(left);
    const int32_t gy = baseline - g.top;
    const Rect glyphArea = Rect{gx, gy, g.width, g.rows}.intersect(area);
    for (int32_t py = glyphArea.top; py < glyphArea.bottom(); ++py) {
      for (int32_t px = glyphArea.left; px < glyphArea.right(); ++px) {
        const uint32_t cover = g.coverage[static_cast<size_t>((py - gy) * g.width + (px - gx))];
        if (cover != 0) blend(px, py, withAlpha(argb, (cover * alpha + 127) / 255));
      }
    }
    pen += g.advance;
  }
}

void Canvas::savePng(const std::filesystem::path& path) const {
  std::vector<png_byte> rgba(pixels_.size() * 4);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const uint32_t p = pixels_[i];
    rgba[i * 4 + 0] = static_cast<png_byte>(channel(p, 16));
    rgba[i * 4 + 1] = static_cast<png_byte>(channel(p, 8));
    rgba[i * 4 + 2] = static_cast<png_byte>(channel(p, 0));
    rgba[i * 4 + 3] = static_cast<png_byte>(channel(p, 24));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    const std::string message = pngError(path, "cannot write PNG", image);
    png_image_free(&image);
    throw std::runtime_error(message);
  }
}

Canvas Canvas::loadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error(pngError(path, "cannot read PNG", image));
  image.format = PNG_FORMAT_RGBA;
  if (image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    throw std::runtime_error("cannot read PNG " + path.string() + ": too large");
  }
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    const std::string message = pngError(path, "cannot read PNG", image);
    png_image_free(&image);
    throw std::runtime_error(message);
  }
  Canvas canvas(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height), 0);
  for (size_t i = 0; i < canvas.pixels_.size(); ++i) {
    canvas.pixels_[i] = static_cast<uint32_t>(rgba[i * 4 + 3]) << 24 |
                        static_cast<uint32_t>(rgba[i * 4]) << 16 |
                        static_cast<uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
  }
  return canvas;
}

}  // namespace vestrano::sim
