#pragma once
// The screens the layout is made for: each width with its height, in pixels.
#include <cstdint>

namespace vestrano {

// 0 for a width the layout does not know.
constexpr int16_t screenHeightOf(int32_t width) noexcept {
  switch (width) {
    case 800:
      return 600;
    case 1024:
      return 768;
    case 1280:
      return 1024;
    default:
      return 0;
  }
}

}  // namespace vestrano
