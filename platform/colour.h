#pragma once
// The colours the designs and the logic use, as hosts hold them: 0x00BBGGRR.
#include <cstdint>

namespace vestrano::colour {
inline constexpr int32_t kLightGrey = 0x00C0C0C0;
inline constexpr int32_t kRed = 0x000000FF;
inline constexpr int32_t kOrange = 0x00007FFF;
inline constexpr int32_t kYellow = 0x0000FFFF;
inline constexpr int32_t kYellowGreen = 0x0000FF7F;
inline constexpr int32_t kGreen = 0x0000FF00;
}  // namespace vestrano::colour
