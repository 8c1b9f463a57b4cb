#pragma once
// What a COM host calls to hand the core a value of an automation type the core has no tag for.
// Each function gives the Variant the core should see: the same number where a tag holds it
// exactly, else a Double whose 16-bit and 32-bit conversions (nearest, halves to even) come out as
// the exact value's would. No platform header: the host unpacks its VARIANT and calls these.
#include <cstdint>

#include "platform/variant.h"

namespace vestrano::automation {

// Signed 8-bit becomes Integer; unsigned 16-bit becomes Long.
Variant fromInt8(int8_t v);
Variant fromUInt16(uint16_t v);
// Long when the value fits 32 bits, else Double.
Variant fromUInt32(uint32_t v);
Variant fromInt64(int64_t v);
Variant fromUInt64(uint64_t v);
// Currency: a 64-bit integer scaled by 10,000.
Variant fromCurrency(int64_t scaled);
// A date is its day count as a double; its number is what the conversions see.
Variant fromDate(double days);

// The 96-bit decimal: value = (negative ? -1 : 1) * (hi32 * 2^64 + lo64) / 10^scale, scale 0..28.
struct Decimal {
  uint8_t scale = 0;
  bool negative = false;
  uint32_t hi32 = 0;
  uint64_t lo64 = 0;
};
// A whole value as fromInt64 would give it; otherwise a Double on the same side of every half
// that matters to the integer conversions. 5 for a scale above 28.
Variant fromDecimal(const Decimal& d);

}  // namespace vestrano::automation
