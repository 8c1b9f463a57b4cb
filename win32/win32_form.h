#pragma once
// A control's form in this server: its own surface, and no contained controls yet (those come with
// the control protocol), so that the logic's steps on them fail as late binding does.
#include <functional>

#include "platform/form.h"

namespace vestrano::win32 {

// The control's surface: the size, colour and picture the logic sets on it, by name.
class Surface final : public Object {
 public:
  explicit Surface(Text name) : name_(std::move(name)) {}
  Text typeName() const override { return name_; }
  Variant get(TextView member, const Args& index = kNoArgs) override;
  void put(TextView member, const Variant& value, const Args& index = kNoArgs) override;
  void putRef(TextView member, const Variant& value, const Args& index = kNoArgs) override;
  // Told of every put that changes the surface's size, colour or picture.
  void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  void tell(float width, float height, int32_t backColor, const Object* picture) const;

  std::function<void()> changed_;
  Text name_;
  float width_ = 0, height_ = 0;
  int32_t backColor_ = 0;
  ObjectRef picture_;
};

class Win32Form final : public Form {
 public:
  explicit Win32Form(Text name) : surface_(std::make_shared<Surface>(std::move(name))) {}
  ObjectRef surface() override { return surface_; }
  ObjectRef control(TextView name, int16_t index = kNoIndex) override;

 private:
  std::shared_ptr<Surface> surface_;
};

}  // namespace vestrano::win32
