#pragma once
// Late-bound objects: members reached by dispatch identifier or by name at run time.
#include <cstdint>
#include <vector>

#include "platform/failure.h"
#include "platform/variant.h"

namespace vestrano {

using DispId = int32_t;
using Args = std::vector<Variant>;  // index arguments of an indexed member, or call arguments
// No arguments: one shared empty list, so that a member reached without any makes none each time.
inline const Args kNoArgs;

// Standard dispatch identifiers.
namespace dispid {
inline constexpr DispId kBackColor = -501;
// Extender properties the container adds to every placed control.
inline constexpr DispId kLeft = static_cast<DispId>(0x80010003);
inline constexpr DispId kTop = static_cast<DispId>(0x80010004);
inline constexpr DispId kWidth = static_cast<DispId>(0x80010005);
inline constexpr DispId kHeight = static_cast<DispId>(0x80010006);
inline constexpr DispId kVisible = static_cast<DispId>(0x80010007);
}  // namespace dispid

// Every member fails with 438 unless the object supplies it, as late binding does.
class Object {
 public:
  virtual ~Object() = default;

  // The class name the object reports, e.g. "VWSIndex".
  virtual Text typeName() const = 0;

  // put assigns a value; putRef assigns an object by reference (a host's put-reference call,
  // DISPATCH_PROPERTYPUTREF), as a picture is assigned to a Picture member.
  virtual Variant get(DispId id, const Args& index = kNoArgs);
  virtual void put(DispId id, const Variant& value, const Args& index = kNoArgs);
  virtual void putRef(DispId id, const Variant& value, const Args& index = kNoArgs);
  // Names are compared without regard to letter case, as dispatch interfaces do.
  virtual Variant get(TextView name, const Args& index = kNoArgs);
  virtual void put(TextView name, const Variant& value, const Args& index = kNoArgs);
  virtual void putRef(TextView name, const Variant& value, const Args& index = kNoArgs);
  // A callee may write through the by-reference arguments (Variant::ref) to the caller's values.
  virtual Variant invoke(TextView name, Args& args);
};

[[noreturn]] void throwNoSuchMember();

}  // namespace vestrano
