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

// Byte is the unsigned 8-bit integer. Null is the value of a process variable that has none.
// Error, Array and Unknown stand for what a host receives and the core does not take: an error
// value, an array, a type it does not know; none of them converts (13).
enum class VarType : uint8_t {
  Empty,
  Integer,
  Long,
  Single,
  Double,
  String,
  Boolean,
  Object,
  Byte,
  Null,
  Error,
  Array,
  Unknown,
};

class Variant {
 public:
  Variant() = default;
  Variant(const Variant& other) : value_(copyOf(other.value_)), target_(other.target_) {}
  Variant(Variant&&) noexcept = default;
  Variant& operator=(const Variant& other) {
    if (this != &other) {
      value_ = copyOf(other.value_);
      target_ = other.target_;
    }
    return *this;
  }
  Variant& operator=(Variant&&) noexcept = default;
  ~Variant() = default;
  static Variant integer(int16_t v) { return Variant(std::in_place_index<1>, v); }
  static Variant longInt(int32_t v) { return Variant(std::in_place_index<2>, v); }
  static Variant single(float v) { return Variant(std::in_place_index<3>, v); }
  static Variant dbl(double v) { return Variant(std::in_place_index<4>, v); }
  static Variant text(Text v) { return Variant(std::in_place_index<5>, std::move(v)); }
  static Variant boolean(bool v) {
    return Variant(std::in_place_index<6>, BoolBox{vestrano::toBool16(v)});
  }
  // A Boolean with its raw 16-bit value, for hosts that hand over something other than -1.
  static Variant booleanRaw(Bool16 v) { return Variant(std::in_place_index<6>, BoolBox{v}); }
  static Variant object(ObjectRef v) { return Variant(std::in_place_index<7>, std::move(v)); }
  static Variant byte(uint8_t v) { return Variant(std::in_place_index<8>, v); }
  static Variant null() { return Variant(std::in_place_index<9>); }
  // An error value with its code (an HRESULT, e.g. DISP_E_PARAMNOTFOUND for a missing argument).
  static Variant error(int32_t code) { return Variant(std::in_place_index<10>, ErrorBox{code}); }
  // An array of any element type; the core takes none, so only its element type is kept.
  static Variant array(uint16_t elementType) {
    return Variant(std::in_place_index<11>, ArrayBox{elementType});
  }
  // A type the core does not know, with the host's type code.
  static Variant unknown(uint16_t typeCode) {
    return Variant(std::in_place_index<12>, UnknownBox{typeCode});
  }

  // A by-reference argument: reads as target, and a callee that writes through referent() writes to
  // target itself. target must outlive every copy; a COM host passes it as VT_BYREF and copies
  // what the callee left back into target. A reference to a reference refers to the first target.
  static Variant ref(Variant& target) noexcept {
    Variant v;
    v.target_ = target.target_ ? target.target_ : &target;
    return v;
  }
  bool isByRef() const noexcept { return target_ != nullptr; }
  // The caller's value a by-reference argument refers to; nothing for a value handed over by value.
  Variant* referent() const noexcept { return target_; }
  // The value itself, never a reference: what a callee keeps beyond the call.
  Variant deref() const { return target_ ? *target_ : *this; }

  VarType type() const noexcept { return static_cast<VarType>(data().index()); }
  bool isEmpty() const noexcept { return type() == VarType::Empty; }
  bool isNull() const noexcept { return type() == VarType::Null; }
  bool isNumeric() const noexcept;

  // Conversions as the hosts' late binding does them; each throws Failure: 94 for Null, 13 for an
  // error value, an array or an unknown type.
  // nearest, halves to even; 6 outside -32768..32767; 13 for no number
  int16_t toInteger() const {
    // Read once a row a refresh: an integer already is one without a call.
    if (const int16_t* v = std::get_if<1>(&data())) return *v;
    return roundedInteger();
  }
  int32_t toLong() const;
  uint8_t toByte() const;  // nearest, halves to even; 6 outside 0..255
  float toSingle() const;  // 6 outside the single range
  double toDouble() const;
  bool toBoolean() const;  // a number is true when not 0; "True"/"False" in any case
  Bool16 toBool16() const { return vestrano::toBool16(toBoolean()); }
  Text toText() const;         // numbers in decimal, Booleans as "True"/"False"
  ObjectRef toObject() const;  // 13 for anything but an object; an empty object reference is "Nothing"

  // Raw access for hosts that store and show values.
  Bool16 rawBoolean() const {  // 13 unless the tag is Boolean
    if (const BoolBox* b = std::get_if<6>(&data())) return b->v;
    typeMismatch();
  }
  int32_t errorCode() const;  // 13 unless the tag is Error
  uint16_t typeCode() const;  // the element type of an Array, the host's code of an Unknown; else 13
  // The text without a copy; empty unless the tag is String.
  TextView textView() const noexcept {
    const Text* t = std::get_if<5>(&data());
    return t ? TextView(*t) : TextView();
  }

  // Same tag and same value (objects by identity); whether either is a reference is ignored.
  friend bool operator==(const Variant& a, const Variant& b) { return a.data() == b.data(); }

 private:
  struct BoolBox {
    Bool16 v;
    friend bool operator==(BoolBox a, BoolBox b) = default;
  };
  struct NullBox {
    friend bool operator==(NullBox, NullBox) = default;
  };
  struct ErrorBox {
    int32_t code;
    friend bool operator==(ErrorBox, ErrorBox) = default;
  };
  struct ArrayBox {
    uint16_t elementType;
    friend bool operator==(ArrayBox, ArrayBox) = default;
  };
  struct UnknownBox {
    uint16_t typeCode;
    friend bool operator==(UnknownBox, UnknownBox) = default;
  };
  using Storage = std::variant<std::monostate, int16_t, int32_t, float, double, Text, BoolBox, ObjectRef,
                               uint8_t, NullBox, ErrorBox, ArrayBox, UnknownBox>;
  // Made in place: a made value is not moved, nor its empty source destroyed, through the
  // variant's tables.
  template <size_t I, class... A>
  explicit Variant(std::in_place_index_t<I> i, A&&... a) : value_(i, std::forward<A>(a)...) {}
  const Storage& data() const noexcept { return target_ ? target_->value_ : value_; }
  // std::variant's copy (GCC 12) leaves a bad index behind when copying its text runs out of
  // memory, and its destructor then crashes: the text is copied before the variant is made.
  static Storage copyOf(const Storage& s);
  int16_t roundedInteger() const;  // toInteger() for anything but an integer
  [[noreturn]] static void typeMismatch();

  Storage value_;
  Variant* target_ = nullptr;
};

// Nearest integer with halves to even, as every integer conversion here rounds; 6 outside int16.
int16_t roundToInteger(double v);

// A description of the value for journals and dumps, e.g. `65535`, `"Version 3.1"`, `True`, `<Picture>`.
std::string describe(const Variant& v);

}  // namespace vestrano
