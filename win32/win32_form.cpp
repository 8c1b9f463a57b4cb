/*
 * Keeps the values the logic sets by name on a form's surface, matching names without regard to
 * case and converting each value to its field's type. Win32Form offers nothing beyond that
 * surface.
 */
#include "win32/win32_form.h"

namespace vestrano::win32 {

namespace {
// Called before the name is looked at, so an unknown member with an index reports wrong arguments.
void noIndex(const Args& index) {
  if (!index.empty()) throw Failure::of(err::kWrongArguments);
}
}  // namespace

Variant Surface::get(TextView member, const Args& index) {
  noIndex(index);
  if (equalsNoCase(member, u"Width")) return Variant::single(width_);
  if (equalsNoCase(member, u"Height")) return Variant::single(height_);
  if (equalsNoCase(member, u"BackColor")) return Variant::longInt(backColor_);
  if (equalsNoCase(member, u"Picture")) return Variant::object(picture_);
  throwNoSuchMember();
}

void Surface::put(TextView member, const Variant& value, const Args& index) {
  noIndex(index);
  if (equalsNoCase(member, u"Width")) {
    width_ = value.toSingle();
  } else if (equalsNoCase(member, u"Height")) {
    height_ = value.toSingle();
  } else if (equalsNoCase(member, u"BackColor")) {
    backColor_ = value.toLong();
  } else if (equalsNoCase(member, u"Picture")) {
    picture_ = value.toObject();
  } else {
    throwNoSuchMember();
  }
}

// Only Picture holds an object, so a reference assignment to Width, Height or BackColor fails like
// an unknown name.
void Surface::putRef(TextView member, const Variant& value, const Args& index) {
  noIndex(index);
  if (!equalsNoCase(member, u"Picture")) throwNoSuchMember();
  picture_ = value.toObject();
}

ObjectRef Win32Form::control(TextView, int16_t) { throwNoSuchMember(); }

}  // namespace vestrano::win32
