#pragma once
// The controls' model drawn with GDI into any device context.
#include <windows.h>

#include <vector>

#include "controls/painter.h"

namespace vestrano::win32 {

class GdiPainter final : public controls::Painter {
 public:
  explicit GdiPainter(HDC dc) : dc_(dc) {}
  ~GdiPainter();
  GdiPainter(const GdiPainter&) = delete;
  GdiPainter& operator=(const GdiPainter&) = delete;

  void fill(const controls::PixelRect& r, int32_t colour) override;
  void picture(const Picture& picture, int32_t x, int32_t y) override;
  void text(const Text& text, const controls::PixelRect& box, const controls::FontModel& font, int32_t colour,
            controls::TextAlign align) override;
  void pushClip(const controls::PixelRect& r) override;
  void popClip() override;

 private:
  HDC dc_;
  std::vector<int> saved_;
};

// An OLE colour as GDI takes it: a system colour (high bit set) resolved, else 0x00BBGGRR.
COLORREF colourOf(int32_t colour) noexcept;

RECT rectOf(const controls::PixelRect& r) noexcept;

// Renders an OLE picture into r.
void renderPicture(HDC dc, const Picture& picture, const RECT& r);

}  // namespace vestrano::win32
