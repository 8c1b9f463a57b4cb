#pragma once
// A decoded picture of the simulated runtime: its pixels and where it came from.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace vestrano::sim {

class SimPicture : public Picture {
 public:
  SimPicture(std::string name, int32_t width, int32_t height, std::vector<uint32_t> rgba)
      : name_(std::move(name)),
        width_(width),
        height_(height),
        rgba_(std::move(rgba)),
        opaque_(std::all_of(rgba_.begin(), rgba_.end(), [](uint32_t p) { return p >> 24 == 0xFFu; })) {}

  int32_t widthPixels() const override { return width_; }
  int32_t heightPixels() const override { return height_; }
  // The project-relative name (backslashes) when the file lies in the project, else its path.
  const std::string& name() const noexcept { return name_; }
  // Row-major, top row first, one 0xAARRGGBB value per pixel; transparent GIF pixels have alpha 0.
  const std::vector<uint32_t>& pixels() const noexcept { return rgba_; }
  // No pixel lets anything under it show through.
  bool opaque() const noexcept { return opaque_; }

 private:
  std::string name_;
  int32_t width_;
  int32_t height_;
  std::vector<uint32_t> rgba_;
  bool opaque_;
};

// Decodes a GIF or Windows BMP file held in memory. Checks the dimensions the header claims
// against sane limits and the data's size before decoding; throws Failure (481) on anything bad.
std::shared_ptr<SimPicture> decodePicture(const std::string& bytes, std::string name);

// A picture file read in order, so that a large bitmap is never held whole beside its pixels.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // The file's size when it was opened; nothing beyond it is asked for.
  virtual uint64_t size() const noexcept = 0;
  // The next n bytes, or the next n skipped; both throw Failure as reading does.
  virtual void read(char* out, size_t n) = 0;
  virtual void skip(uint64_t n) = 0;
};

// The same decoding of the bytes a source reads, with the same pixels and failures; a failure of
// the source itself comes out as it was thrown.
std::shared_ptr<SimPicture> decodePicture(PictureSource& source, std::string name);

}  // namespace vestrano::sim
