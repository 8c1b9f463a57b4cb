/*
 * Serves the control's surface as a late-bound object whose four members are matched by name
 * without regard to case; an index or an unknown name throws. The writing methods note the old
 * values, store the new one, then call tell, which runs the callback only on a real difference.
 * The form has no controls to give.
 */
#include "win32/win32_form.h"

namespace vestrano::win32 {

namespace {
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

// The arguments are the values from before the write. Pictures compare by identity, so setting the
// same object again stays silent.
void Surface::tell(float width, float height, int32_t backColor, const Object* picture) const {
  if (changed_ &&
      (width != width_ || height != height_ || backColor != backColor_ || picture != picture_.get()))
    changed_();
}

void Surface::put(TextView member, const Variant& value, const Args& index) {
  noIndex(index);
  const float width = width_, height = height_;
  const int32_t backColor = backColor_;
  // Only compared later, never dereferenced: the assignment below may destroy the old picture.
  const Object* picture = picture_.get();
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
  tell(width, height, backColor, picture);
}

void Surface::putRef(TextView member, const Variant& value, const Args& index) {
  noIndex(index);
  if (!equalsNoCase(member, u"Picture")) throwNoSuchMember();
  const Object* picture = picture_.get();
  picture_ = value.toObject();
  tell(width_, height_, backColor_, picture);
}

ObjectRef Win32Form::control(TextView, int16_t) { throwNoSuchMember(); }

}  // namespace vestrano::win32
