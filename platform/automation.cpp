#include "platform/automation.h"

#include <cmath>
#include <limits>

#include "platform/failure.h"

namespace vestrano::automation {

namespace {

constexpr int64_t kLongMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kLongMax = std::numeric_limits<int32_t>::max();

// A 96-bit unsigned number as three 32-bit words, most significant first.
struct Wide {
  uint32_t w[3];
  bool isZero() const { return w[0] == 0 && w[1] == 0 && w[2] == 0; }
  // Divides by 10 in place and gives the remainder.
  uint32_t divideBy10() {
    uint64_t rest = 0;
    for (uint32_t& word : w) {
      const uint64_t cur = rest << 32 | word;
      word = static_cast<uint32_t>(cur / 10);
      rest = cur % 10;
    }
    return static_cast<uint32_t>(rest);
  }
  bool fitsUInt64() const { return w[0] == 0; }
  uint64_t low64() const { return static_cast<uint64_t>(w[1]) << 32 | w[2]; }
  double toDouble() const { return (static_cast<double>(w[0]) * 4294967296.0 + w[1]) * 4294967296.0 + w[2]; }
};

// How the dropped fraction compares with one half.
enum class Half { Below, Exactly, Above };

}  // namespace

Variant fromInt8(int8_t v) { return Variant::integer(v); }
Variant fromUInt16(uint16_t v) { return Variant::longInt(v); }
Variant fromUInt32(uint32_t v) { return fromInt64(v); }

Variant fromInt64(int64_t v) {
  if (v >= kLongMin && v <= kLongMax) return Variant::longInt(static_cast<int32_t>(v));
  // Beyond 32 bits every integer conversion overflows, so the nearest double serves.
  return Variant::dbl(static_cast<double>(v));
}

Variant fromUInt64(uint64_t v) {
  if (v <= static_cast<uint64_t>(kLongMax)) return Variant::longInt(static_cast<int32_t>(v));
  return Variant::dbl(static_cast<double>(v));
}

Variant fromCurrency(int64_t scaled) {
  if (scaled % 10000 == 0) return fromInt64(scaled / 10000);
  // Correctly rounded division keeps the order of values, and every half is a double: no value
  // crosses a half, so the integer conversions see what the exact value gives.
  return Variant::dbl(static_cast<double>(scaled) / 10000.0);
}

Variant fromDate(double days) { return Variant::dbl(days); }

Variant fromDecimal(const Decimal& d) {
  if (d.scale > 28) throw Failure::of(err::kInvalidCall);
  Wide whole{{d.hi32, static_cast<uint32_t>(d.lo64 >> 32), static_cast<uint32_t>(d.lo64)}};
  // Drop the scale's digits; the last one dropped is the first after the point.
  bool sticky = false;  // a non-zero digit below the first dropped one
  uint32_t first = 0;
  double fraction = 0;  // enough of the dropped digits for the double's own digits
  for (uint8_t i = 0; i < d.scale; ++i) {
    if (i > 0) sticky = sticky || first != 0;
    first = whole.divideBy10();
    fraction = (fraction + first) / 10.0;
  }
  const Half half = first > 5 || (first == 5 && sticky) ? Half::Above
                    : first == 5                        ? Half::Exactly
                                                        : Half::Below;
  const bool exact = first == 0 && !sticky;
  if (exact && whole.fitsUInt64()) {
    const uint64_t magnitude = whole.low64();
    if (!d.negative) return fromUInt64(magnitude);
    if (magnitude <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return fromInt64(-static_cast<int64_t>(magnitude));
  }
  const double base = whole.toDouble();
  double v = base + fraction;
  // Where the sum cannot hold the fraction, keep it on the side of the half the exact value is on.
  // From 2^52 on a double holds no halves, and every integer conversion overflows anyway.
  const double middle = base + 0.5;
  if (!exact && base < 4503599627370496.0) {
    if (half == Half::Exactly) v = middle;
    if (half == Half::Above && v <= middle) v = std::nextafter(middle, HUGE_VAL);
    if (half == Half::Below && v >= middle) v = std::nextafter(middle, -HUGE_VAL);
  }
  return Variant::dbl(d.negative ? -v : v);
}

}  // namespace vestrano::automation
