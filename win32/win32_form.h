#pragma once
// A control's form in this server: its own surface, and no contained controls yet (those come with
// the control protocol), so that the logic's steps on them fail as late binding does.
#include "platform/form.h"
#include "win32/control/plain.h"

namespace vestrano::win32 {

// The control's surface: the size, colour and picture the logic sets on it, as the model holds them.
class Surface final : public ModelObject {
 public:
  Surface(Text name, const DesignTable& design, controls::Pitch pitch, DirtyArea dirty = {});
  Text typeName() const override { return name_; }

  float width() const noexcept { return model_.width(); }
  float height() const noexcept { return model_.height(); }
  // Draws the surface with its top-left corner at origin (pixels).
  void draw(HDC dc, POINT origin) const;

 private:
  Text name_;
};

class Win32Form final : public Form {
 public:
  Win32Form(Text name, const DesignTable& design, controls::Pitch pitch)
      : surface_(std::make_shared<Surface>(std::move(name), design, pitch)) {}
  ObjectRef surface() override { return surface_; }
  ObjectRef control(TextView name, int16_t index = kNoIndex) override;

 private:
  std::shared_ptr<Surface> surface_;
};

}  // namespace vestrano::win32
