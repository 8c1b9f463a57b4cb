#include "win32/win32_form.h"

#include "controls/painter.h"
#include "win32/control/gdi_painter.h"

namespace vestrano::win32 {

namespace {

DesignControl surfaceDesign(const DesignTable& design) {
  DesignControl d;
  d.width = design.width;
  d.height = design.height;
  d.backColor = design.backColor;
  return d;
}

}  // namespace

Surface::Surface(Text name, const DesignTable& design, controls::Pitch pitch, DirtyArea dirty)
    : ModelObject(controls::surfaceKind(), surfaceDesign(design), pitch, std::move(dirty)),
      name_(std::move(name)) {}

void Surface::draw(HDC dc, POINT origin) const {
  GdiPainter painter(dc);
  controls::paint(model_, painter, controls::pixelRectOf(model_, pitch_, origin.x, origin.y));
}

}  // namespace vestrano::win32
