#pragma once
// The members the designs' controls are reached by, and the rules every member table follows: a
// name and, where it has one, a dispatch identifier; a value type that puts are converted to; the
// access it allows and its index argument. Both hosts resolve, check and convert through these.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/object.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace vestrano::controls {

// The types of values as they cross a COM boundary.
enum class ValueType : uint8_t {
  None,  // no value: a put's result, a failed get
  Empty,
  Null,
  Integer,  // 16-bit
  Long,     // 32-bit
  Byte,     // unsigned 8-bit
  Single,
  Double,
  Text,
  Boolean,
  Object,
  Unknown,  // an error value, an array, a type the runtime does not know
};

// clang-format off
enum class Member : uint8_t {
  // the container's extender properties
  Left, Top, Width, Height, Visible,
  // of the VisiWin and standard controls and the timer
  Text, FontClass, Alignment, Font, LayoutMode, BackColor, Variable, Picture, Caption, Enabled, Interval,
  // of the footer, the second panel, this library's panel
  TasteFreigabe, TasteFarbe, TasteBild, Mithilfe, Pfad, Aufbau, Anzeige, Lesen, SchaltIst,
  BildInit, BildShow, DatenLesen,
  // of a font
  Size, Name, Bold,
};
// clang-format on

enum Access : uint8_t { kGet = 1, kPut = 2, kGetPut = kGet | kPut };

// One row of a member table. The member answers to its name (memberName) and, when it has one, a
// dispatch identifier; values it takes are converted to its type (memberType).
struct MemberInfo {
  Member member;
  std::optional<DispId> id;
  uint8_t access = kGetPut;
  ValueType index = ValueType::None;  // the type of its one index argument, if it takes one
};

// The name a member answers to, e.g. "LayoutMode".
TextView memberName(Member member);
// The same in UTF-8, made once from the table.
std::string_view memberNameUtf8(Member member);
// The type the member holds its value in: Single for lengths, Long for colours, ...
ValueType memberType(Member member);

// A value as a member of that type holds it; throws Failure (6, 13) when it does not convert.
// Objects are pictures or Nothing; a Byte is what an unsigned 8-bit index takes.
Variant convertTo(ValueType type, const Variant& value);

// A member that takes reference assignment (putRef) besides assignment by value.
bool holdsObject(Member member);

// What a Picture member accepts: a Picture or an empty reference (Nothing); else 13.
Variant pictureValue(const Variant& value);

// The extender properties every placed control has, with the container's dispatch identifiers.
std::span<const MemberInfo> extenderMembers();
// The extender identifier of a name, or nothing when it names no extender property.
std::optional<DispId> extenderIdOf(TextView name) noexcept;
bool isExtender(DispId id) noexcept;

// The row of tables (searched in order) that answers to an identifier or a name; null for none.
const MemberInfo* findMember(std::span<const std::span<const MemberInfo>> tables, DispId id);
const MemberInfo* findMember(std::span<const std::span<const MemberInfo>> tables, TextView name);

// Throws 438 for no member or an access it lacks, 450 for a wrong count of index arguments, and
// the index's conversion failure.
void checkAccess(const MemberInfo* member, Access access, const Args& index);

// The value a put stores: access and index checked, converted to the member's type, and refused
// with 380 where the member takes no such value (a timer's interval outside 0 to 65535).
Variant acceptPut(const MemberInfo* member, const Variant& value, const Args& index, bool byReference);

// The longest interval a timer takes, in milliseconds.
inline constexpr int32_t kLongestInterval = 65535;

// Colour a control reports when neither its design nor the logic gave one: the system's button
// face, as the standard controls default to.
inline constexpr int32_t kButtonFace = static_cast<int32_t>(0x8000000F);

}  // namespace vestrano::controls
