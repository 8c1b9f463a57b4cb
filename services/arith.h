#pragma once
// Floating-point steps fail as the hosts' arithmetic does: dividing by zero with 11, a result
// out of range or invalid with 6. C++ would go on quietly with an infinity or a NaN instead.
#include <cmath>

#include "platform/failure.h"

namespace vestrano::arith {

template <class T>
T checked(T v) {
  if (!std::isfinite(v)) throw Failure::of(err::kOverflow);
  return v;
}

template <class T>
T divide(T a, T b) {
  if (b == 0) throw Failure::of(a == 0 ? err::kOverflow : err::kDivisionByZero);
  return checked(a / b);
}

// A 16-bit product that fails on overflow, as the design's integer arithmetic does.
inline int16_t multiply(int16_t a, int16_t b) {
  const int32_t p = int32_t{a} * int32_t{b};
  if (p < INT16_MIN || p > INT16_MAX) throw Failure::of(err::kOverflow);
  return static_cast<int16_t>(p);
}

}  // namespace vestrano::arith
