#pragma once
// A control's own surface in this server; ControlForm holds it with the contained controls.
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

}  // namespace vestrano::win32
