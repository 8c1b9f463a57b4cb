#pragma once
// A decoded picture of the simulated runtime: its pixels and where it came from.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host.h"

namespace vestrano::sim {

// Pixels in a block from malloc, so that a decoder's own output can be kept where it lies instead of
// being copied: a screen-sized picture is 4 MB, and fresh memory costs a page fault every 4 KB.
class PixelBuffer {
 public:
  using value_type = uint32_t;
  using iterator = const uint32_t*;
  using const_iterator = const uint32_t*;

  PixelBuffer() = default;
  // count pixels of one value; throws std::bad_alloc.
  PixelBuffer(size_t count, uint32_t value);
  explicit PixelBuffer(const std::vector<uint32_t>& pixels);
  // Takes a block from malloc that holds count pixels.
  static PixelBuffer adopt(void* block, size_t count) noexcept;

  uint32_t* data() noexcept { return block_.get(); }
  const uint32_t* data() const noexcept { return block_.get(); }
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const uint32_t* begin() const noexcept { return data(); }
  const uint32_t* end() const noexcept { return data() + size_; }
  uint32_t operator[](size_t i) const noexcept { return block_.get()[i]; }
  uint32_t front() const noexcept { return block_.get()[0]; }
  operator std::span<const uint32_t>() const noexcept { return {data(), size_}; }

  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) noexcept { return a.equals(b.data(), b.size()); }
  friend bool operator==(const PixelBuffer& a, const std::vector<uint32_t>& b) noexcept {
    return a.equals(b.data(), b.size());
  }

 private:
  struct Free {
    void operator()(uint32_t* p) const noexcept;
  };
  bool equals(const uint32_t* other, size_t count) const noexcept;

  std::unique_ptr<uint32_t, Free> block_;
  size_t size_ = 0;
};

class SimPicture : public Picture {
 public:
  SimPicture(std::string name, int32_t width, int32_t height, PixelBuffer rgba)
      : name_(std::move(name)),
        width_(width),
        height_(height),
        rgba_(std::move(rgba)),
        opaque_(std::all_of(rgba_.begin(), rgba_.end(), [](uint32_t p) { return p >> 24 == 0xFFu; })) {}
  SimPicture(std::string name, int32_t width, int32_t height, const std::vector<uint32_t>& rgba)
      : SimPicture(std::move(name), width, height, PixelBuffer(rgba)) {}

  int32_t widthPixels() const override { return width_; }
  int32_t heightPixels() const override { return height_; }
  // The project-relative name (backslashes) when the file lies in the project, else its path.
  const std::string& name() const noexcept { return name_; }
  // Row-major, top row first, one 0xAARRGGBB value per pixel; transparent GIF pixels have alpha 0.
  const PixelBuffer& pixels() const noexcept { return rgba_; }
  // No pixel lets anything under it show through.
  bool opaque() const noexcept { return opaque_; }

 private:
  std::string name_;
  int32_t width_;
  int32_t height_;
  PixelBuffer rgba_;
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
