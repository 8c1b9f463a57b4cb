/*
 * Pins down the conversions between Variant types: which value comes out, or which failure number
 * is raised in its place. Each table row pairs an input with its expected result, and failureOf
 * runs the conversion and yields the number, 0 standing for success. Results are compared just for
 * rows that convert, since a failed conversion leaves the local at its initial value. The shorter
 * tests after the tables cover equality, truth values and text.
 */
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
  // Rounding comes before the range check, with halves going to the even neighbour. So 2.5 gives 2
  // and 3.5 gives 4; -32768.5 rounds to -32768 and still fits, while 32767.5 rounds to 32768 and
  // overflows. Text follows the same path once read as a number: " 3.5 " gives 4.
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
    // On a failure the assignment in the lambda did not happen, so got says nothing.
    if (c.failure == 0) {
      EXPECT_EQ(got, c.expected);
    }
  }
}

// The automation conversion's rules for text, in the C locale; what the locale would decide
// (thousands separators, a decimal comma) and the rarer forms (trailing signs, parentheses,
// currency) are refused rather than guessed.
TEST(Variant, TextReadsAsANumberByTheAutomationRules) {
  struct Case {
    const char16_t* text;
    double expected;
    int32_t failure;
  };
  // Two failures are kept apart: text that is no number is a type mismatch, while a well-formed
  // number too large for a Double, such as 1e400, is an overflow. Prefixed forms take no sign and
  // end at &H7FFF, with &H8000 a mismatch; &O17 is octal, 1 * 8 + 7 = 15.
  const Case cases[] = {
      {u"42", 42, 0},
      {u" \t42\t ", 42, 0},
      {u"+1", 1, 0},
      {u"-1", -1, 0},
      {u"+-1", 0, err::kTypeMismatch},
      {u"-+1", 0, err::kTypeMismatch},
      {u"--1", 0, err::kTypeMismatch},
      {u"- 1", 0, err::kTypeMismatch},
      {u"1-", 0, err::kTypeMismatch},
      {u"(1)", 0, err::kTypeMismatch},
      {u"$1", 0, err::kTypeMismatch},
      {u"1.5", 1.5, 0},
      {u".5", 0.5, 0},
      {u"5.", 5, 0},
      {u"-.5", -0.5, 0},
      {u".", 0, err::kTypeMismatch},
      {u"1.2.3", 0, err::kTypeMismatch},
      {u"1,5", 0, err::kTypeMismatch},
      {u"1,000", 0, err::kTypeMismatch},
      {u"1 000", 0, err::kTypeMismatch},
      {u"1e3", 1000, 0},
      {u"2.5E-1", 0.25, 0},
      {u"1e+2", 100, 0},
      {u"1e", 0, err::kTypeMismatch},
      {u"1e+", 0, err::kTypeMismatch},
      {u"e5", 0, err::kTypeMismatch},
      {u"1e5e5", 0, err::kTypeMismatch},
      {u"1e400", 0, err::kOverflow},
      {u"&H10", 16, 0},
      {u"&hff", 255, 0},
      {u"&H7FFF", 32767, 0},
      {u"&H8000", 0, err::kTypeMismatch},
      {u"&HG", 0, err::kTypeMismatch},
      {u"&H", 0, err::kTypeMismatch},
      {u"-&H10", 0, err::kTypeMismatch},
      {u"&O17", 15, 0},
      {u"&o8", 0, err::kTypeMismatch},
      {u"inf", 0, err::kTypeMismatch},
      {u"nan", 0, err::kTypeMismatch},
      {u"0x10", 0, err::kTypeMismatch},
      {u"", 0, err::kTypeMismatch},
      {u"  ", 0, err::kTypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::utf8(c.text));
    double got = 0;
    EXPECT_EQ(failureOf([&] { got = Variant::text(c.text).toDouble(); }), c.failure);
    if (c.failure == 0) {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(Variant, ConversionsOfTheUnsigned8BitNullAndUnconvertibleTags) {
  // Each conversion's value, or in its place the number it fails with.
  struct Case {
    Variant value;
    int32_t integer, byte, text;  // failures; 0 when it converts
    int16_t integerValue;
    uint8_t byteValue;
    const char16_t* textValue;
    std::string described;
  };
  // The byte column shows a range check after rounding: 254.5 goes to the even 254 and fits, 255.5
  // goes to 256, which an Integer holds and a Byte does not. Null fails with a number of its own,
  // whereas Error, Array and Unknown are plain mismatches.
  const Case cases[] = {
      {Variant::byte(200), 0, 0, 0, 200, 200, u"200", "200"},
      {Variant::byte(0), 0, 0, 0, 0, 0, u"0", "0"},
      {Variant::integer(255), 0, 0, 0, 255, 255, u"255", "255"},
      {Variant::integer(256), 0, err::kOverflow, 0, 256, 0, u"256", "256"},
      {Variant::integer(-1), 0, err::kOverflow, 0, -1, 0, u"-1", "-1"},
      {Variant::dbl(254.5), 0, 0, 0, 254, 254, u"254.5", "254.5"},
      {Variant::dbl(255.5), 0, err::kOverflow, 0, 256, 0, u"255.5", "255.5"},
      {Variant::text(u"12"), 0, 0, 0, 12, 12, u"12", "\"12\""},
      {Variant::null(), err::kInvalidUseOfNull, err::kInvalidUseOfNull, err::kInvalidUseOfNull, 0, 0, u"",
       "Null"},
      {Variant::error(-2147352572), err::kTypeMismatch, err::kTypeMismatch, err::kTypeMismatch, 0, 0, u"",
       "Error(-2147352572)"},
      {Variant::array(3), err::kTypeMismatch, err::kTypeMismatch, err::kTypeMismatch, 0, 0, u"", "Array(3)"},
      {Variant::unknown(36), err::kTypeMismatch, err::kTypeMismatch, err::kTypeMismatch, 0, 0, u"",
       "Unknown(36)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.described);
    EXPECT_EQ(describe(c.value), c.described);
    int16_t i = 0;
    uint8_t b = 0;
    Text t;
    EXPECT_EQ(failureOf([&] { i = c.value.toInteger(); }), c.integer);
    EXPECT_EQ(failureOf([&] { b = c.value.toByte(); }), c.byte);
    EXPECT_EQ(failureOf([&] { t = c.value.toText(); }), c.text);
    if (c.integer == 0) {
      EXPECT_EQ(i, c.integerValue);
    }
    if (c.byte == 0) {
      EXPECT_EQ(b, c.byteValue);
    }
    if (c.text == 0) {
      EXPECT_EQ(t, c.textValue);
    }
    // The other numeric conversions fail alike.
    const int32_t number = c.integer;
    // One expected number serves these three because no row fails toInteger merely for its size. A
    // row such as longInt(40000) would overflow there and still convert here, so it belongs in
    // another test.
    EXPECT_EQ(failureOf([&] { (void)c.value.toLong(); }), number);
    EXPECT_EQ(failureOf([&] { (void)c.value.toDouble(); }), number);
    EXPECT_EQ(failureOf([&] { (void)c.value.toBoolean(); }), number);
  }
  // An object is asked of Null here, and that is a mismatch, not the invalid use of Null the other
  // conversions report.
  EXPECT_EQ(failureOf([] { (void)Variant::null().toObject(); }), err::kTypeMismatch);
  EXPECT_TRUE(Variant::byte(1).isNumeric());
  EXPECT_FALSE(Variant::null().isNumeric());
  // The code behind an Error or Array tag can be read even though no conversion takes the value.
  EXPECT_EQ(Variant::error(5).errorCode(), 5);
  EXPECT_EQ(Variant::array(8).typeCode(), 8);
}

// The tag is compared along with the content: a Byte 4 differs from an Integer 4, and Array(3)
// from Unknown(3) although both carry the code 3.
TEST(Variant, EqualityKeepsTheTagsApart) {
  EXPECT_NE(Variant::byte(4), Variant::integer(4));
  EXPECT_EQ(Variant::byte(4), Variant::byte(4));
  EXPECT_EQ(Variant::null(), Variant::null());
  EXPECT_NE(Variant::null(), Variant());
  EXPECT_NE(Variant::error(1), Variant::error(2));
  EXPECT_NE(Variant::array(3), Variant::unknown(3));
}

TEST(Variant, ToBooleanIsTrueForEveryNumberButZero) {
  EXPECT_FALSE(Variant::integer(0).toBoolean());
  EXPECT_TRUE(Variant::integer(2).toBoolean());
  // Truth is decided on the number itself; rounded to an Integer first, -0.25 would become 0 and
  // read as False.
  EXPECT_TRUE(Variant::dbl(-0.25).toBoolean());
  EXPECT_TRUE(Variant::text(u"true").toBoolean());
  EXPECT_FALSE(Variant::text(u"False").toBoolean());
  // True is stored as -1, the same number toInteger gives for it.
  EXPECT_EQ(Variant::boolean(true).rawBoolean(), -1);
  EXPECT_EQ(failureOf([] { (void)Variant::text(u"yes").toBoolean(); }), err::kTypeMismatch);
}

TEST(Variant, TextOfNumbersAndBooleans) {
  EXPECT_EQ(Variant::integer(-1).toText(), u"-1");
  EXPECT_EQ(Variant::dbl(2.5).toText(), u"2.5");
  // A Boolean becomes its word, not the -1 it holds as a number.
  EXPECT_EQ(Variant::boolean(true).toText(), u"True");
}

}  // namespace
}  // namespace vestrano
