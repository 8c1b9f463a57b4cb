#include "controls/painter.h"

namespace vestrano::controls {

namespace {
constexpr int32_t kBlack = 0;
}

PixelRect pixelRectOf(const ControlModel& control, const Pitch& pitch, int32_t x, int32_t y) noexcept {
  return pixelRectOf(control.shownArea(), pitch, x, y);
}

void paint(const ControlModel& c, Painter& painter, const PixelRect& r, bool backgroundDrawn) {
  if (c.kind() == Kind::Timer || c.kind() == Kind::Foreign) return;
  if (c.kind() != Kind::Surface && !c.visible()) return;
  painter.pushClip(r);
  switch (c.kind()) {
    case Kind::Surface:
      if (!backgroundDrawn) painter.fill(r, c.backColor().value_or(kButtonFace));
      break;
    case Kind::PictureBox:
    case Kind::Label:
      // Without a colour of its own the control lets what lies under it show through: the row
      // frames of the panel's background lie under the status boxes.
      if (c.backColor()) painter.fill(r, *c.backColor());
      break;
    default:
      break;
  }
  if (c.picture() && c.kind() != Kind::Label) painter.picture(*c.picture(), r.left, r.top);
  // A label's caption is left-justified unless told otherwise, and nothing tells these.
  if (c.kind() == Kind::Label && c.font()) painter.text(c.text(), r, *c.font(), kBlack, TextAlign::Left);
  painter.popClip();
}

}  // namespace vestrano::controls
