/*
 * Checks how Automation's numeric types become Variants: which tag they get, which value they hold
 * and what the 16-bit conversion makes of them. A table drives the first test, with integerOf
 * reducing each conversion to a value or a failure number so that both kinds of outcome compare
 * alike. The second test covers decimals read as double and long, and the limit on their scale.
 */
#include "platform/automation.h"

#include <gtest/gtest.h>

#include <limits>

#include "fixture.h"
#include "platform/failure.h"

namespace vestrano {
namespace {

using testing::failureOf;
namespace automation = vestrano::automation;

// What the 16-bit conversion of v gives: its value, or the failure's number in place of it.
struct Seen {
  int32_t value = 0;
  int32_t failure = 0;
  friend bool operator==(const Seen&, const Seen&) = default;
};
Seen integerOf(const Variant& v) {
  Seen seen;
  // When toInteger throws, the assignment never happens and value stays 0, which is why failed()
  // expects 0 there.
  seen.failure = failureOf([&] { seen.value = v.toInteger(); });
  return seen;
}
constexpr Seen value(int32_t v) { return {v, 0}; }
constexpr Seen failed(int32_t number) { return {0, number}; }

// The number is hi32 times 2^64 plus lo64, divided by ten to the power of scale. Scale 1 with lo64
// 25 is 2.5, and hi32 1 with lo64 0 is 2^64.
automation::Decimal decimal(uint8_t scale, bool negative, uint32_t hi32, uint64_t lo64) {
  return {scale, negative, hi32, lo64};
}

// Whole numbers that fit a signed 32-bit long are expected as Long, even from currency or decimal,
// and larger ones as Double; int8 alone gives Integer. The date cases stay Double.
TEST(Automation, NumericTypesMapOntoTheCoresTagsAsTheIntegerConversionSeesThem) {
  struct Case {
    const char* what;
    Variant got;
    Variant expected;  // Empty: only the tag and the 16-bit conversion are checked
    VarType tag;
    Seen integer;
  };
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. Currency
  // counts ten-thousandths, so 25000 is 2.5. The range is checked after rounding: 32767.5 becomes
  // 32768 and fails with 6, the overflow number. The long decimals lie one unit in the 28th place
  // either side of 2.5, so their digits must count beyond what a double can hold.
  const Case cases[] = {
      {"int8 -128", automation::fromInt8(-128), Variant::integer(-128), VarType::Integer, value(-128)},
      {"uint16 65535", automation::fromUInt16(65535), Variant::longInt(65535), VarType::Long, failed(6)},
      {"uint32 max", automation::fromUInt32(4294967295u), Variant::dbl(4294967295.0), VarType::Double,
       failed(6)},
      {"uint32 small", automation::fromUInt32(7), Variant::longInt(7), VarType::Long, value(7)},
      {"int64 long min", automation::fromInt64(-2147483648LL), Variant::longInt(-2147483647 - 1),
       VarType::Long, failed(6)},
      {"int64 past long", automation::fromInt64(2147483648LL), Variant::dbl(2147483648.0), VarType::Double,
       failed(6)},
      {"int64 -3", automation::fromInt64(-3), Variant::longInt(-3), VarType::Long, value(-3)},
      {"uint64 max",
       automation::fromUInt64(std::numeric_limits<uint64_t>::max()),
       {},
       VarType::Double,
       failed(6)},
      {"uint64 32767", automation::fromUInt64(32767), Variant::longInt(32767), VarType::Long, value(32767)},
      {"currency 2.5", automation::fromCurrency(25000), Variant::dbl(2.5), VarType::Double, value(2)},
      {"currency 3.5", automation::fromCurrency(35000), Variant::dbl(3.5), VarType::Double, value(4)},
      {"currency -1.5", automation::fromCurrency(-15000), Variant::dbl(-1.5), VarType::Double, value(-2)},
      {"currency 3.0001", automation::fromCurrency(30001), {}, VarType::Double, value(3)},
      {"currency 32767.5", automation::fromCurrency(327675000), {}, VarType::Double, failed(6)},
      {"currency whole", automation::fromCurrency(30000), Variant::longInt(3), VarType::Long, value(3)},
      {"date noon", automation::fromDate(1.5), Variant::dbl(1.5), VarType::Double, value(2)},
      {"date today", automation::fromDate(45000.25), {}, VarType::Double, failed(6)},
      {"decimal 2.5", automation::fromDecimal(decimal(1, false, 0, 25)), Variant::dbl(2.5), VarType::Double,
       value(2)},
      {"decimal 123.00", automation::fromDecimal(decimal(2, false, 0, 12300)), Variant::longInt(123),
       VarType::Long, value(123)},
      {"decimal -7", automation::fromDecimal(decimal(0, true, 0, 7)), Variant::longInt(-7), VarType::Long,
       value(-7)},
      {"decimal 2^64", automation::fromDecimal(decimal(0, false, 1, 0)), Variant::dbl(18446744073709551616.0),
       VarType::Double, failed(6)},
      // 2.5 and one in the 28th place: above the half, though a plain double would read 2.5 (2).
      {"decimal just above 2.5",
       automation::fromDecimal(decimal(28, false, 1355252715, 11194970050983362561u)),
       {},
       VarType::Double,
       value(3)},
      {"decimal just below 2.5",
       automation::fromDecimal(decimal(28, false, 1355252715, 11194970050983362559u)),
       {},
       VarType::Double,
       value(2)},
      {"decimal -2.5 exactly", automation::fromDecimal(decimal(28, true, 1355252715, 11194970050983362560u)),
       Variant::dbl(-2.5), VarType::Double, value(-2)},
      // -32768.5 halves to -32768; a hair below it is out of range.
      {"decimal -32768.5",
       automation::fromDecimal(decimal(1, true, 0, 327685)),
       {},
       VarType::Double,
       value(-32768)},
      {"decimal below -32768.5",
       automation::fromDecimal(decimal(14, true, 0, 3276850000000000001u)),
       {},
       VarType::Double,
       failed(6)},
  };
  for (const Case& c : cases) {
    // Names the row in any failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.type(), c.tag);
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(c.got, c.expected) << describe(c.got);
    }
    // Checked for every row, because equal doubles are not enough: the decimal just above 2.5 must
    // give 3 while 2.5 itself gives 2.
    EXPECT_EQ(integerOf(c.got), c.integer) << describe(c.got);
  }
}

// The tiny excess in the 28th place must not disturb the double, which still reads 2.5, and 40004
// at scale 4 is 4.0004, so its long is 4. Scale 28 is the last one accepted; 29 fails as an
// invalid call even for the small number 1.
TEST(Automation, DecimalsKeepTheirValueAndRefuseAScaleBeyond28) {
  EXPECT_DOUBLE_EQ(automation::fromDecimal(decimal(3, false, 0, 1234)).toDouble(), 1.234);
  EXPECT_DOUBLE_EQ(automation::fromDecimal(decimal(28, false, 1355252715, 11194970050983362561u)).toDouble(),
                   2.5);
  EXPECT_EQ(automation::fromDecimal(decimal(4, false, 0, 40004)).toLong(), 4);
  EXPECT_EQ(failureOf([] { automation::fromDecimal(decimal(29, false, 0, 1)); }), err::kInvalidCall);
}

}  // namespace
}  // namespace vestrano
