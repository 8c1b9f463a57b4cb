/*
 * Resolves, checks and converts what a caller asks of a control's member. One constexpr table,
 * indexed by the Member enumerator, supplies names and value types, while callers bring their own
 * tables of identifiers, access and index types. A put normally looks up its row with findMember
 * and passes it, null or not, to acceptPut, which runs checkAccess and then convertTo. Refusals
 * are thrown as failures, and nothing here keeps mutable state.
 */
#include "controls/members.h"

#include <algorithm>
#include <iterator>

#include "platform/failure.h"
#include "platform/host.h"

namespace vestrano::controls {

namespace {

struct MemberRow {
  TextView name;
  ValueType type;
};

// Names and value types, in the order of Member.
constexpr MemberRow kMemberRows[] = {
    {u"Left", ValueType::Single},
    {u"Top", ValueType::Single},
    {u"Width", ValueType::Single},
    {u"Height", ValueType::Single},
    {u"Visible", ValueType::Boolean},
    {u"Text", ValueType::Text},
    {u"FontClass", ValueType::Text},
    {u"Alignment", ValueType::Integer},
    {u"Font", ValueType::Object},
    {u"LayoutMode", ValueType::Integer},
    {u"BackColor", ValueType::Long},
    {u"Variable", ValueType::Text},
    {u"Picture", ValueType::Object},
    {u"Caption", ValueType::Text},
    {u"Enabled", ValueType::Boolean},
    {u"Interval", ValueType::Long},
    {u"TasteFreigabe", ValueType::Boolean},
    {u"TasteFarbe", ValueType::Long},
    {u"TasteBild", ValueType::Text},
    {u"mithilfe", ValueType::Boolean},
    {u"Pfad", ValueType::Text},
    {u"Aufbau", ValueType::Boolean},
    {u"Anzeige", ValueType::Boolean},
    {u"Lesen", ValueType::Boolean},
    {u"SchaltIst", ValueType::Integer},
    {u"BildInit", ValueType::Boolean},
    {u"BildShow", ValueType::Boolean},
    {u"DatenLesen", ValueType::Boolean},
    {u"Size", ValueType::Single},
    {u"Name", ValueType::Text},
    {u"Bold", ValueType::Boolean},
};
// Catches a missing or surplus row, but not two swapped ones: Bold is 30, so there must be 31
// rows. A new last enumerator has to replace Bold here.
static_assert(std::size(kMemberRows) == static_cast<size_t>(Member::Bold) + 1);
// The names again in UTF-8, made here from the table, so that no journal entry converts one.
constexpr size_t kNameRoom = 16;
// Strictly shorter than the room, so a terminating zero always remains; "TasteFreigabe" takes 13
// of 16. Being ASCII, each UTF-16 unit becomes exactly one byte.
static_assert(std::all_of(std::begin(kMemberRows), std::end(kMemberRows), [](const MemberRow& r) {
  return r.name.size() < kNameRoom &&
         std::all_of(r.name.begin(), r.name.end(), [](char16_t c) { return c < 0x80; });
}));
constexpr auto kUtf8Names = [] {
  std::array<std::array<char, kNameRoom>, std::size(kMemberRows)> out{};
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t k = 0; k < kMemberRows[i].name.size(); ++k)
      out[i][k] = static_cast<char>(kMemberRows[i].name[k]);
  return out;
}();

// Access and index keep their defaults: readable, writable and without an index argument.
constexpr MemberInfo kExtender[] = {
    {Member::Left, dispid::kLeft},     {Member::Top, dispid::kTop},         {Member::Width, dispid::kWidth},
    {Member::Height, dispid::kHeight}, {Member::Visible, dispid::kVisible},
};

}  // namespace

// The enumerator is used as an index unchecked, so it must be a declared Member.
TextView memberName(Member member) { return kMemberRows[static_cast<size_t>(member)].name; }

std::string_view memberNameUtf8(Member member) {
  const auto i = static_cast<size_t>(member);
  // The UTF-16 length serves as the byte count because the names are ASCII. The view refers to
  // static storage and stays valid.
  return {kUtf8Names[i].data(), kMemberRows[i].name.size()};
}

ValueType memberType(Member member) { return kMemberRows[static_cast<size_t>(member)].type; }

Variant pictureValue(const Variant& value) {
  ObjectRef object = value.toObject();
  // An empty reference skips the cast and is accepted, which is how a picture is cleared.
  if (object && !dynamic_cast<Picture*>(object.get())) throw Failure::of(err::kTypeMismatch);
  return Variant::object(std::move(object));
}

Variant convertTo(ValueType type, const Variant& value) {
  switch (type) {
    case ValueType::Integer:
      return Variant::integer(value.toInteger());
    case ValueType::Long:
      return Variant::longInt(value.toLong());
    case ValueType::Byte:
      return Variant::byte(value.toByte());
    case ValueType::Single:
      return Variant::single(value.toSingle());
    case ValueType::Double:
      return Variant::dbl(value.toDouble());
    case ValueType::Text:
      return Variant::text(value.toText());
    // Raw 1 and raw -1 therefore end up as the same stored value; other types take their own
    // conversion.
    case ValueType::Boolean:
      // Whatever its raw value, a Boolean other than 0 is stored as true.
      return Variant::booleanRaw(value.type() == VarType::Boolean ? toBool16(value.rawBoolean() != 0)
                                                                  : value.toBool16());
    case ValueType::Object:
      return pictureValue(value);
    // None, Empty, Null and Unknown describe values but are no target for a conversion.
    default:
      throw Failure::of(err::kTypeMismatch);
  }
}

// Font is also of type Object, yet is not included, so acceptPut refuses to assign it by
// reference.
bool holdsObject(Member member) { return member == Member::Picture; }

std::span<const MemberInfo> extenderMembers() { return kExtender; }

std::optional<DispId> extenderIdOf(TextView name) noexcept {
  for (const MemberInfo& m : kExtender)
    if (equalsNoCase(memberName(m.member), name)) return m.id;
  return std::nullopt;
}

bool isExtender(DispId id) noexcept {
  return std::any_of(std::begin(kExtender), std::end(kExtender),
                     [&](const MemberInfo& m) { return m.id == id; });
}

// The first match wins, so a row in an earlier table hides one with the same identifier in a later
// table. Rows without an identifier never match and are reachable by name only. The result points
// into the caller's tables.
const MemberInfo* findMember(std::span<const std::span<const MemberInfo>> tables, DispId id) {
  for (const auto table : tables)
    for (const MemberInfo& m : table)
      if (m.id == id) return &m;
  return nullptr;
}

const MemberInfo* findMember(std::span<const std::span<const MemberInfo>> tables, TextView name) {
  for (const auto table : tables)
    for (const MemberInfo& m : table)
      if (equalsNoCase(memberName(m.member), name)) return &m;
  return nullptr;
}

void checkAccess(const MemberInfo* member, Access access, const Args& index) {
  // Any shared bit passes, so ask for kGet or kPut alone: kGetPut would be satisfied by a member
  // that allows just one of them.
  if (!member || !(member->access & access)) throwNoSuchMember();
  if (index.size() != (member->index != ValueType::None ? 1u : 0u)) throw Failure::of(err::kWrongArguments);
  // The result is dropped; the call is made only for the failure it throws when the index does not
  // convert.
  if (member->index != ValueType::None) convertTo(member->index, index[0]);
}

Variant acceptPut(const MemberInfo* member, const Variant& value, const Args& index, bool byReference) {
  // Must come first: it throws on a null member, which the lines below dereference.
  checkAccess(member, kPut, index);
  if (byReference && !holdsObject(member->member)) throwNoSuchMember();
  Variant converted = convertTo(memberType(member->member), value);
  if (member->member == Member::Interval) {
    const int32_t ms = converted.toLong();
    // Tested after conversion, on the number that would be stored: 0 and 65535 pass, -1 and 65536
    // are refused.
    if (ms < 0 || ms > kLongestInterval) throw Failure::of(err::kInvalidValue);
  }
  return converted;
}

}  // namespace vestrano::controls
