#pragma once
// What a control sees of itself at run time: its surface and the controls built from its design.
#include "platform/design.h"
#include "platform/object.h"

namespace vestrano {

class Form {
 public:
  virtual ~Form() = default;
  // The control's own surface (Width, Height, Picture, BackColor by name).
  virtual ObjectRef surface() = 0;
  // A contained control by design name and array index; throws Failure when there is none.
  virtual ObjectRef control(TextView name, int16_t index = kNoIndex) = 0;
  // A design name written as a literal: its length is known here, not counted at each lookup.
  template <size_t N>
  ObjectRef control(const char16_t (&name)[N], int16_t index = kNoIndex) {
    return control(TextView(name, N - 1), index);
  }
};

}  // namespace vestrano
