// Any bytes into the picture decoder: a picture or Failure 481, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/runtime/sim_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto picture =
        vestrano::sim::decodePicture(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    const auto pixels =
        static_cast<size_t>(picture->widthPixels()) * static_cast<size_t>(picture->heightPixels());
    if (picture->widthPixels() <= 0 || picture->heightPixels() <= 0 || picture->pixels().size() != pixels)
      std::abort();
  } catch (const vestrano::Failure& failure) {
    if (failure.number() != vestrano::err::kInvalidPicture) std::abort();
  }
  return 0;
}
