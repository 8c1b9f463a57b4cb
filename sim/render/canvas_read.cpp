// Reading PNG files, apart from the rest of the canvas, so that a program that only writes them
// does not load the PNG library.
#include <png.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/render/canvas.h"

namespace vestrano::sim {

namespace {

// Far above any screen the panels have.
constexpr png_uint_32 kMaxSide = 16384;

std::string pngError(const std::filesystem::path& path, const char* what, const png_image& image) {
  return std::string(what) + " " + path.string() + ": " +
         (image.message[0] ? image.message : "unknown error");
}

}  // namespace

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
  canvas.settle();  // every pixel is written below, past the rows' bookkeeping
  for (size_t i = 0; i < canvas.pixels_.size(); ++i) {
    canvas.pixels_[i] = static_cast<uint32_t>(rgba[i * 4 + 3]) << 24 |
                        static_cast<uint32_t>(rgba[i * 4]) << 16 |
                        static_cast<uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
  }
  return canvas;
}

}  // namespace vestrano::sim
