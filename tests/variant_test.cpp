#include "platform/variant.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/failure.h"
#include "platform/object.h"

namespace vestrano {
namespace {

using testing::failureOf;

TEST(Variant, ToIntegerRoundsHalvesToEvenAndFailsOutsideTheRange) {
  struct Case {
    Variant value;
    int16_t expected;
    int32_t failure;
  };
  const Case cases[] = {
      {Variant::dbl(2.5), 2, 0},
      {Variant::dbl(3.5), 4, 0},
      {Variant::dbl(-0.5), 0, 0},
      {Variant::single(1.5f), 2, 0},
      {Variant::dbl(-32768.5), -32768, 0},
      {Variant::dbl(32767.5), 0, err::kOverflow},
      {Variant::longInt(40000), 0, err::kOverflow},
      {Variant::longInt(-32769), 0, err::kOverflow},
      {Variant::text(u" 3.5 "), 4, 0},
      {Variant::text(u"-12"), -12, 0},
      {Variant::text(u"abc"), 0, err::kTypeMismatch},
      {Variant::text(u""), 0, err::kTypeMismatch},
      {Variant::text(u"1e9"), 0, err::kOverflow},
      {Variant::boolean(true), -1, 0},
      {Variant(), 0, 0},
      {Variant::object(nullptr), 0, err::kTypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.value));
    int16_t got = 0;
    EXPECT_EQ(failureOf([&] { got = c.value.toInteger(); }), c.failure);
    if (c.failure == 0) {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(Variant, ToBooleanIsTrueForEveryNumberButZero) {
  EXPECT_FALSE(Variant::integer(0).toBoolean());
  EXPECT_TRUE(Variant::integer(2).toBoolean());
  EXPECT_TRUE(Variant::dbl(-0.25).toBoolean());
  EXPECT_TRUE(Variant::text(u"true").toBoolean());
  EXPECT_FALSE(Variant::text(u"False").toBoolean());
  EXPECT_EQ(Variant::boolean(true).rawBoolean(), -1);
  EXPECT_EQ(failureOf([] { (void)Variant::text(u"yes").toBoolean(); }), err::kTypeMismatch);
}

TEST(Variant, TextOfNumbersAndBooleans) {
  EXPECT_EQ(Variant::integer(-1).toText(), u"-1");
  EXPECT_EQ(Variant::dbl(2.5).toText(), u"2.5");
  EXPECT_EQ(Variant::boolean(true).toText(), u"True");
}

}  // namespace
}  // namespace vestrano
