#pragma once
// The tagged value that travels between the logic, process variables and late-bound members.
#include <cstdint>
#include <memory>
#include <variant>

#include "platform/text.h"

namespace vestrano {

class Object;
using ObjectRef = std::shared_ptr<Object>;

// 16-bit Boolean as the hosts exchange it: true is -1, false is 0.
using Bool16 = int16_t;
inline constexpr Bool16 kTrue = -1;
inline constexpr Bool16 kFalse = 0;
constexpr Bool16 toBool16(bool b) { return b ? kTrue : kFalse; }

enum class VarType : uint8_t { Empty, Integer, Long, Single, Double, String, Boolean, Object };

class Variant {
 public:
  Variant() = default;
  Variant(const Variant& other) : value_(copyOf(other.value_)), byRef_(other.byRef_) {}
  Variant(Variant&&) noexcept = default;
  Variant& operator=(const Variant& other) {
    if (this != &other) {
      value_ = copyOf(other.value_);
      byRef_ = other.byRef_;
    }
    return *this;
  }
  Variant& operator=(Variant&&) noexcept = default;
  ~Variant() = default;
  static Variant integer(int16_t v) { return Variant(Storage(std::in_place_index<1>, v)); }
  static Variant longInt(int32_t v) { return Variant(Storage(std::in_place_index<2>, v)); }
  static Variant single(float v) { return Variant(Storage(std::in_place_index<3>, v)); }
  static Variant dbl(double v) { return Variant(Storage(std::in_place_index<4>, v)); }
  static Variant text(Text v) { return Variant(Storage(std::in_place_index<5>, std::move(v))); }
  static Variant boolean(bool v) {
    return Variant(Storage(std::in_place_index<6>, BoolBox{vestrano::toBool16(v)}));
  }
  // A Boolean with its raw 16-bit value, for hosts that hand over something other than -1.
  static Variant booleanRaw(Bool16 v) { return Variant(Storage(std::in_place_index<6>, BoolBox{v})); }
  static Variant object(ObjectRef v) { return Variant(Storage(std::in_place_index<7>, std::move(v))); }

  VarType type() const noexcept { return static_cast<VarType>(value_.index()); }
  bool isEmpty() const noexcept { return type() == VarType::Empty; }
  bool isNumeric() const noexcept;

  // Marks an argument as handed over by reference; a COM host passes it as VT_BYREF.
  Variant& byRef() noexcept {
    byRef_ = true;
    return *this;
  }
  bool isByRef() const noexcept { return byRef_; }

  // Conversions as the hosts' late binding does them; each throws Failure.
  int16_t toInteger() const;  // nearest, halves to even; 6 outside -32768..32767; 13 for no number
  int32_t toLong() const;
  float toSingle() const;  // 6 outside the single range
  double toDouble() const;
  bool toBoolean() const;  // a number is true when not 0; "True"/"False" in any case
  Bool16 toBool16() const { return vestrano::toBool16(toBoolean()); }
  Text toText() const;         // numbers in decimal, Booleans as "True"/"False"
  ObjectRef toObject() const;  // 13 for anything but an object; an empty object reference is "Nothing"

  // Raw access for hosts that store and show values.
  Bool16 rawBoolean() const;  // 13 unless the tag is Boolean

  // Same tag and same value (objects by identity); the by-reference mark is ignored.
  friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

 private:
  struct BoolBox {
    Bool16 v;
    friend bool operator==(BoolBox a, BoolBox b) { return a.v == b.v; }
  };
  using Storage = std::variant<std::monostate, int16_t, int32_t, float, double, Text, BoolBox, ObjectRef>;
  explicit Variant(Storage s) : value_(std::move(s)) {}
  // std::variant's copy (GCC 12) leaves a bad index behind when copying its text runs out of
  // memory, and its destructor then crashes: the text is copied before the variant is made.
  static Storage copyOf(const Storage& s);

  Storage value_;
  bool byRef_ = false;
};

// Nearest integer with halves to even, as every integer conversion here rounds; 6 outside int16.
int16_t roundToInteger(double v);

// A description of the value for journals and dumps, e.g. `65535`, `"Version 3.1"`, `True`, `<Picture>`.
std::string describe(const Variant& v);

}  // namespace vestrano
