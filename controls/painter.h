#pragma once
// How the model's controls are drawn: through a small painter each host implements over its own
// surface (the simulated runtime's canvas, GDI on Windows), so that both draw the same.
#include <cstdint>

#include "controls/model.h"
#include "controls/units.h"

namespace vestrano::controls {

enum class TextAlign : uint8_t { Left, Centre, Right };

class Painter {
 public:
  // Colours are 0x00BBGGRR; a system colour (high bit set) is the host's to resolve.
  virtual void fill(const PixelRect& r, int32_t colour) = 0;
  // The picture at its own size with its top-left corner at (x, y).
  virtual void picture(const Picture& picture, int32_t x, int32_t y) = 0;
  // One line, vertically centred in box and aligned in it.
  virtual void text(const Text& text, const PixelRect& box, const FontModel& font, int32_t colour,
                    TextAlign align) = 0;
  // Everything until the matching popClip is clipped to r as well.
  virtual void pushClip(const PixelRect& r) = 0;
  virtual void popClip() = 0;

 protected:
  ~Painter() = default;
};

// The pixels a control covers with its container's origin at (x, y).
PixelRect pixelRectOf(const ControlModel& control, const Pitch& pitch, int32_t x = 0, int32_t y = 0) noexcept;

// Draws a control at r (its pixelRectOf), clipped to it: nothing for a hidden one or a timer.
// backgroundDrawn: the painter already holds a surface's colour under it.
void paint(const ControlModel& control, Painter& painter, const PixelRect& r, bool backgroundDrawn = false);

}  // namespace vestrano::controls
