#include "sim/runtime/sim_picture.h"

#include "sim/runtime/decoders.h"

namespace vestrano::sim {

bool sizeWithinLimits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

void invalidPicture() { throw Failure::of(err::kInvalidPicture); }

std::shared_ptr<SimPicture> decodePicture(const std::string& bytes, std::string name) {
  DecodedPixels decoded;
  if (looksLikeGif(bytes)) {
    decoded = decodeGif(bytes);
  } else if (looksLikeBmp(bytes)) {
    decoded = decodeBmp(bytes);
  } else {
    invalidPicture();
  }
  return std::make_shared<SimPicture>(std::move(name), decoded.width, decoded.height,
                                      std::move(decoded.argb));
}

}  // namespace vestrano::sim
