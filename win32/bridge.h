#pragma once
// The bridge between COM automation and the logic's late-bound objects, both ways.
#include <oaidl.h>
#include <ocidl.h>
#include <windows.h>

#include <array>
#include <atomic>

#include "platform/host.h"
#include "platform/object.h"
#include "win32/com.h"

namespace vestrano::win32 {

// Any automation value as the logic holds it; by-reference values are read through. Numeric
// types without a tag of their own keep the value the conversions see; arrays, errors and types
// the logic does not know keep only their kind, and no conversion takes them.
Variant fromVariant(const VARIANT& v);
// The logic's value as an automation value the caller owns (VariantClear).
void toVariant(const Variant& value, VARIANT& out);

// An IDispatch seen by the logic: members by dispatch identifier or by name, failures as the
// logic's numbers, by-reference arguments written back.
class ComObject final : public Object {
 public:
  explicit ComObject(ComPtr<IDispatch> dispatch) : dispatch_(std::move(dispatch)) {}
  Text typeName() const override;
  Variant get(DispId id, const Args& index = kNoArgs) override;
  void put(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  Variant get(TextView name, const Args& index = kNoArgs) override;
  void put(TextView name, const Variant& value, const Args& index = kNoArgs) override;
  void putRef(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  void putRef(TextView name, const Variant& value, const Args& index = kNoArgs) override;
  Variant invoke(TextView name, Args& args) override;

  IDispatch* dispatch() const noexcept { return dispatch_.get(); }
  // A name's identifier is asked for once: an object's identifiers stay as long as it lives.
  DispId idOf(TextView name) const;
  // One call: arguments in their order, the property value last for a put. Up to four arguments
  // travel in arrays on the stack, so that a call allocates nothing of its own.
  Variant call(DispId id, WORD flags, const Args& args, const Variant* value = nullptr);

 private:
  ComPtr<IDispatch> dispatch_;
  struct KnownId {
    Text name;
    DispId id = 0;
  };
  static constexpr size_t kKnownIds = 8;
  mutable std::array<KnownId, kKnownIds> known_;
  mutable size_t knownCount_ = 0;
};

// A picture loaded through OLE, as a control's Picture property takes it.
class Win32Picture final : public Picture {
 public:
  explicit Win32Picture(ComPtr<IPicture> picture) : picture_(std::move(picture)) {}
  int32_t widthPixels() const override;
  int32_t heightPixels() const override;
  IPicture* picture() const noexcept { return picture_.get(); }
  short pictureType() const;

 private:
  ComPtr<IPicture> picture_;
};

// The IDispatch a logic object is handed to COM as: the COM object itself for a ComObject, the
// picture's IPictureDisp, or a wrapper that serves the object's members.
ComPtr<IDispatch> dispatchOf(const ObjectRef& object);

// Wrappers the bridge made that are still alive; the server may not unload while there are any.
std::atomic<long>& bridgeObjects() noexcept;

}  // namespace vestrano::win32
