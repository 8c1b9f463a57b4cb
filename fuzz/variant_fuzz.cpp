// Any tag and value into every conversion: a result or Failure 6, 13 or 94, nothing else, and the
// conversions agree with each other. Input: a byte for the tag, then the value's bytes (a text
// is read as Windows-1252, so that digits are easy to find).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/failure.h"
#include "platform/object.h"
#include "platform/variant.h"

namespace {

using namespace vestrano;

void check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
T take(std::string_view bytes) {
  T v{};
  std::memcpy(&v, bytes.data(), bytes.size() < sizeof v ? bytes.size() : sizeof v);
  return v;
}

class Thing : public Object {
 public:
  Text typeName() const override { return u"Thing"; }
};

Variant variantOf(uint8_t tag, std::string_view bytes) {
  switch (tag % 14) {
    case 0:
      return Variant();
    case 1:
      return Variant::integer(take<int16_t>(bytes));
    case 2:
      return Variant::longInt(take<int32_t>(bytes));
    case 3:
      return Variant::single(take<float>(bytes));
    case 4:
      return Variant::dbl(take<double>(bytes));
    case 5:
      return Variant::booleanRaw(take<int16_t>(bytes));
    case 6:
      return Variant::object(bytes.empty() ? nullptr : std::make_shared<Thing>());
    case 8:
      return Variant::byte(take<uint8_t>(bytes));
    case 9:
      return Variant::null();
    case 10:
      return Variant::error(take<int32_t>(bytes));
    case 11:
      return Variant::array(take<uint16_t>(bytes));
    case 12:
      return Variant::unknown(take<uint16_t>(bytes));
    default:
      return Variant::text(fromAnsi(bytes));
  }
}

// The value of a conversion, or nothing for Failure 6 or 13; any other failure is a fault.
template <class F>
auto attempt(F&& f) -> std::optional<decltype(f())> {
  try {
    return f();
  } catch (const Failure& failure) {
    check(failure.number() == err::kOverflow || failure.number() == err::kTypeMismatch ||
          failure.number() == err::kInvalidUseOfNull);
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Variant v = variantOf(data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  const auto d = attempt([&] { return v.toDouble(); });
  const auto i = attempt([&] { return v.toInteger(); });
  const auto l = attempt([&] { return v.toLong(); });
  const auto f = attempt([&] { return v.toSingle(); });
  const auto by = attempt([&] { return v.toByte(); });
  const auto b = attempt([&] { return v.toBoolean(); });
  const auto t = attempt([&] { return v.toText(); });
  attempt([&] { return v.toObject(); });
  attempt([&] { return v.rawBoolean(); });
  attempt([&] { return describe(v); });

  // Every number conversion goes through the double; a text that reads as a number is finite.
  if (i) check(d && static_cast<double>(*i) == std::nearbyint(*d));
  if (l) check(d && static_cast<double>(*l) == std::nearbyint(*d));
  if (by) check(d && static_cast<double>(*by) == std::nearbyint(*d));
  if (d && !i) check(std::isnan(*d) || std::nearbyint(*d) < -32768.0 || std::nearbyint(*d) > 32767.0);
  if (f && std::isfinite(*f)) check(d && static_cast<float>(*d) == *f);
  if (b && v.type() != VarType::String) check(d && *b == (*d != 0.0));
  if (v.type() == VarType::String && d) check(std::isfinite(*d));
  if (v.type() == VarType::Object || v.type() == VarType::Null || v.type() == VarType::Error ||
      v.type() == VarType::Array || v.type() == VarType::Unknown)
    check(!t && !d);

  // A finite number's text reads back as the same value.
  const bool number = v.isNumeric() && v.type() != VarType::Boolean;
  if (t && d && std::isfinite(*d) && number) {
    const auto back = attempt([&] { return Variant::text(*t).toDouble(); });
    check(back.has_value());
    if (v.type() == VarType::Single)
      check(static_cast<float>(*back) == static_cast<float>(*d));
    else
      check(*back == *d);
  }
  return 0;
}
