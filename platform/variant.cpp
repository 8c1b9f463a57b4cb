#include "platform/variant.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/failure.h"
#include "platform/object.h"

namespace vestrano {

namespace {

[[noreturn]] void overflow() { throw Failure::of(err::kOverflow); }
[[noreturn]] void mismatch() { throw Failure::of(err::kTypeMismatch); }
[[noreturn]] void invalidNull() { throw Failure::of(err::kInvalidUseOfNull); }

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value of "&H" hex or "&O" octal digits; a larger value than every width reads alike is
// refused, since the width it is read in would decide its sign.
double radixNumber(TextView digits, unsigned radix) {
  constexpr uint32_t kAgreed = 0x7FFF;
  if (digits.empty()) mismatch();
  uint32_t v = 0;
  for (const char16_t c : digits) {
    const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    // A character that is no hex digit gets the value radix, so the one test below refuses it
    // along with digits too large for the base, such as 8 in octal.
    const uint32_t d = isDigit(c)                       ? uint32_t(c - u'0')
                       : lower >= u'a' && lower <= u'f' ? uint32_t(lower - u'a' + 10)
                                                        : radix;
    if (d >= radix) mismatch();
    v = v * radix + d;
    // Checked after each digit, which also keeps v small enough that the next multiplication
    // cannot wrap. "&H7FFF" gives 32767; "&H8000" is refused.
    if (v > kAgreed) mismatch();
  }
  return v;
}

// Text that reads as a number by the automation rules in the C locale: blanks (space, tab)
// around it; one leading sign; digits with at most one decimal point; an optional exponent (e or
// E, a sign, digits); or "&H" hex and "&O" octal digits. Refused as a type mismatch: a second
// sign, thousands separators and a decimal comma (the host's locale decides those), trailing
// signs, parentheses, currency, "inf" and "nan".
double parseNumber(const Text& text) {
  size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  const TextView t = TextView(text).substr(b, e - b);
  // A bare "&H" is too short for this branch and fails below for want of digits. A sign before the
  // prefix fails there too, since '&' is no digit.
  if (t.size() > 2 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h')) return radixNumber(t.substr(2), 16);
  if (t.size() > 2 && t[0] == u'&' && (t[1] == u'O' || t[1] == u'o')) return radixNumber(t.substr(2), 8);

  std::string ascii;
  size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    // A leading plus is accepted but not copied, because std::from_chars does not take one.
    if (t[i] == u'-') ascii += '-';
    ++i;
  }
  size_t digits = 0;
  bool point = false;
  for (; i < t.size() && (isDigit(t[i]) || (t[i] == u'.' && !point)); ++i) {
    point = point || t[i] == u'.';
    digits += isDigit(t[i]) ? 1 : 0;
    ascii += static_cast<char>(t[i]);
  }
  // Counts digits on both sides of the point, so ".5" and "5." pass while "." and "-" do not.
  if (digits == 0) mismatch();
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ascii += static_cast<char>(t[i++]);
    const size_t exponentStart = i;
    for (; i < t.size() && isDigit(t[i]); ++i) ascii += static_cast<char>(t[i]);
    if (i == exponentStart) mismatch();
  }
  // Whatever the scan did not consume makes the text no number: in "1.2.3" the loop stops at the
  // second point and ends up here.
  if (i != t.size()) mismatch();
  double v = 0;
  const auto [ptr, ec] =
      std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) overflow();
  if (ec != std::errc() || ptr != ascii.data() + ascii.size()) mismatch();
  return v;
}

// Shortest text that reads back as the same value of its own precision.
template <class T>
std::string formatNumber(T v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  // Formatting in T's own precision matters: a float 0.1 gives "0.1", where widening to double
  // first would show its extra digits. The shortest form of a double needs at most 24 characters,
  // so buf suffices.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Widens char by char, which is right for the plain ASCII that formatNumber returns.
Text ascii(const std::string& s) { return Text(s.begin(), s.end()); }

}  // namespace

Variant::Storage Variant::copyOf(const Storage& s) {
  if (const Text* text = std::get_if<5>(&s)) {
    // The allocation happens here, before a Storage exists; the move that follows allocates
    // nothing. Merging the two steps would put the copy back inside the variant.
    Text copy(*text);
    return Storage(std::in_place_index<5>, std::move(copy));
  }
  return s;  // every other alternative copies without allocating
}

int16_t roundToInteger(double v) {
  // NaN compares false with both limits below, so without this test it would reach the cast, which
  // is undefined for it.
  if (std::isnan(v)) overflow();
  const double r = std::nearbyint(v);  // default rounding mode: nearest, halves to even
  // The range is tested after rounding: 32767.5 rounds to 32768 and overflows, while -32768.5
  // rounds to -32768 and passes.
  if (r < -32768.0 || r > 32767.0) overflow();
  return static_cast<int16_t>(r);
}

bool Variant::isNumeric() const noexcept {
  switch (type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Boolean:
    case VarType::Byte:
      return true;
    default:
      return false;
  }
}

// The std::get indices follow the order of both VarType and Storage, since type() is the storage
// index; a change to one needs the others changed alike.
double Variant::toDouble() const {
  const Storage& d = data();
  switch (type()) {
    case VarType::Empty:
      return 0.0;
    case VarType::Integer:
      return std::get<1>(d);
    case VarType::Long:
      return std::get<2>(d);
    case VarType::Single:
      return std::get<3>(d);
    case VarType::Double:
      return std::get<4>(d);
    case VarType::String:
      return parseNumber(std::get<5>(d));
    case VarType::Boolean:
      // The raw 16-bit value, so True converts to -1 and a host's odd Boolean keeps its number.
      return std::get<6>(d).v;
    case VarType::Byte:
      return std::get<8>(d);
    case VarType::Null:
      invalidNull();
    case VarType::Object:
    case VarType::Error:
    case VarType::Array:
    case VarType::Unknown:
      break;
  }
  mismatch();
}

int16_t Variant::roundedInteger() const { return roundToInteger(toDouble()); }

int32_t Variant::toLong() const {
  if (type() == VarType::Long) return std::get<2>(data());
  const double v = toDouble();
  if (std::isnan(v)) overflow();
  const double r = std::nearbyint(v);
  if (r < -2147483648.0 || r > 2147483647.0) overflow();
  return static_cast<int32_t>(r);
}

uint8_t Variant::toByte() const {
  if (type() == VarType::Byte) return std::get<8>(data());
  const double v = toDouble();
  if (std::isnan(v)) overflow();
  const double r = std::nearbyint(v);
  // Rounding comes first: 255.5 becomes 256 and overflows, 254.5 becomes 254, and -0.5 becomes
  // negative zero, which passes as 0. A Boolean True is -1 and overflows.
  if (r < 0.0 || r > 255.0) overflow();
  return static_cast<uint8_t>(r);
}

float Variant::toSingle() const {
  if (type() == VarType::Single) return std::get<3>(data());
  const double v = toDouble();
  // Tested as double, before the narrowing. Only finite values are refused; infinities and NaN
  // carry over into the float.
  if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) overflow();
  return static_cast<float>(v);
}

bool Variant::toBoolean() const {
  // The words must match whole, without trimming. Other text is parsed as a number, so "0" is
  // false, "2" is true and empty text is a type mismatch.
  if (type() == VarType::String) {
    const Text& t = std::get<5>(data());
    if (equalsNoCase(t, u"True")) return true;
    if (equalsNoCase(t, u"False")) return false;
  }
  return toDouble() != 0.0;
}

Text Variant::toText() const {
  const Storage& d = data();
  switch (type()) {
    case VarType::Empty:
      return {};
    case VarType::Integer:
      return decimal(std::get<1>(d));
    case VarType::Long:
      return decimal(std::get<2>(d));
    case VarType::Single:
      return ascii(formatNumber(std::get<3>(d)));
    case VarType::Double:
      return ascii(formatNumber(std::get<4>(d)));
    case VarType::String:
      return std::get<5>(d);
    case VarType::Boolean:
      // Any raw value other than 0 reads as "True"; describe is the one that shows the odd ones.
      return std::get<6>(d).v != 0 ? u"True" : u"False";
    case VarType::Byte:
      return decimal(std::get<8>(d));
    case VarType::Null:
      invalidNull();
    case VarType::Object:
    case VarType::Error:
    case VarType::Array:
    case VarType::Unknown:
      break;
  }
  mismatch();
}

ObjectRef Variant::toObject() const {
  // Empty is refused as well, but an Object tag holding no object passes and returns a null
  // reference, which the caller has to test.
  if (type() != VarType::Object) mismatch();
  return std::get<7>(data());
}

void Variant::typeMismatch() { mismatch(); }

int32_t Variant::errorCode() const {
  if (type() != VarType::Error) mismatch();
  return std::get<10>(data()).code;
}

uint16_t Variant::typeCode() const {
  if (type() == VarType::Array) return std::get<11>(data()).elementType;
  if (type() == VarType::Unknown) return std::get<12>(data()).typeCode;
  mismatch();
}

// Tags for which toText would throw get their own case, so that Null, errors and arrays can be
// journaled too; numbers are left to the default branch.
std::string describe(const Variant& v) {
  std::string out = v.isByRef() ? "&" : "";
  switch (v.type()) {
    case VarType::Empty:
      return out + "Empty";
    case VarType::String:
      return out + "\"" + toUtf8(v.toText()) + "\"";
    case VarType::Boolean:
      // A raw value of 1 shows as "Boolean(1)", so a Boolean other than -1 or 0 stands out.
      return out + (v.rawBoolean() == kTrue    ? "True"
                    : v.rawBoolean() == kFalse ? "False"
                                               : "Boolean(" + std::to_string(v.rawBoolean()) + ")");
    case VarType::Object: {
      const ObjectRef o = v.toObject();
      return out + (o ? "<" + toUtf8(o->typeName()) + ">" : "Nothing");
    }
    case VarType::Null:
      return out + "Null";
    case VarType::Error:
      return out + "Error(" + std::to_string(v.errorCode()) + ")";
    case VarType::Array:
      return out + "Array(" + std::to_string(v.typeCode()) + ")";
    case VarType::Unknown:
      return out + "Unknown(" + std::to_string(v.typeCode()) + ")";
    default:
      return out + toUtf8(v.toText());
  }
}

}  // namespace vestrano
