#pragma once
// The two picture formats decodePicture knows; each throws Failure (481) for anything it refuses.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vestrano::sim {

// Limits on what a header may claim, checked before anything is allocated for it.
inline constexpr int32_t kMaxPictureSide = 8192;
inline constexpr int64_t kMaxPicturePixels = int64_t{16} << 20;

struct DecodedPixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;  // top row first
};

bool sizeWithinLimits(int64_t width, int64_t height);
[[noreturn]] void invalidPicture();

bool looksLikeGif(std::string_view bytes);
bool looksLikeBmp(std::string_view bytes);
DecodedPixels decodeGif(std::string_view bytes);
DecodedPixels decodeBmp(std::string_view bytes);

}  // namespace vestrano::sim
