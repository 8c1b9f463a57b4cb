#pragma once
// The two picture formats decodePicture knows; each throws Failure (481) for anything it refuses.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {

// Limits on what a header may claim, checked before anything is allocated for it.
inline constexpr int32_t kMaxPictureSide = 8192;
inline constexpr int64_t kMaxPicturePixels = int64_t{16} << 20;

struct DecodedPixels {
  int32_t width = 0;
  int32_t height = 0;
  PixelBuffer argb;  // top row first
};

bool sizeWithinLimits(int64_t width, int64_t height);
[[noreturn]] void invalidPicture();

// A source's bytes in order through a window, for a decoder that need not hold the file whole.
class PictureStream {
 public:
  static constexpr size_t kWindow = 64 * 1024;
  // Reads the first window.
  explicit PictureStream(PictureSource& source);
  uint64_t size() const noexcept { return source_.size(); }
  // The first bytes of the file, at most kWindow of them: what headers are checked in. Valid until
  // the first read or skip goes beyond them.
  std::string_view head() const noexcept { return {window_.data(), window_.size()}; }
  // Up to n bytes from the current place, fewer only at the end of the file. A decoder asks for a
  // small buffer's worth at a time, nearly always within the window.
  size_t read(char* out, size_t n) {
    if (n > window_.size() - at_) return readAcross(out, n);
    std::memcpy(out, window_.data() + at_, n);
    at_ += n;
    return n;
  }
  void skip(uint64_t n);
  // The whole file, from a stream that has read no more than its first window.
  std::string whole();
  bool atEnd() const noexcept { return at_ == window_.size() && taken_ == size(); }

 private:
  size_t readAcross(char* out, size_t n);
  void refill();

  PictureSource& source_;
  std::vector<char> window_;
  size_t at_ = 0;       // in window_
  uint64_t taken_ = 0;  // bytes of the file read or skipped into window_ so far
};

bool looksLikeGif(std::string_view bytes);
bool looksLikeBmp(std::string_view bytes);
DecodedPixels decodeGif(std::string_view bytes);
DecodedPixels decodeBmp(std::string_view bytes);
DecodedPixels decodeBmp(PictureStream& stream);

}  // namespace vestrano::sim
