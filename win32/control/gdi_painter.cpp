#include "win32/control/gdi_painter.h"

#include <cmath>

#include "win32/bridge.h"
#include "win32/com.h"

namespace vestrano::win32 {

COLORREF colourOf(int32_t colour) noexcept {
  const auto v = static_cast<uint32_t>(colour);
  if (v & 0x80000000u) return GetSysColor(static_cast<int>(v & 0xFFu));
  return static_cast<COLORREF>(v & 0x00FFFFFFu);
}

RECT rectOf(const controls::PixelRect& r) noexcept { return RECT{r.left, r.top, r.right(), r.bottom()}; }

void renderPicture(HDC dc, const Picture& picture, const RECT& r) {
  const auto* ole = dynamic_cast<const Win32Picture*>(&picture);
  if (!ole) return;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  ole->picture()->get_Width(&w);
  ole->picture()->get_Height(&h);
  // HIMETRIC runs bottom-up: the source starts at the bottom and goes up.
  ole->picture()->Render(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, h, w, -h, nullptr);
}

GdiPainter::~GdiPainter() {
  while (!saved_.empty()) popClip();
}

void GdiPainter::fill(const controls::PixelRect& r, int32_t colour) {
  if (r.empty()) return;
  const RECT box = rectOf(r);
  HBRUSH brush = CreateSolidBrush(colourOf(colour));
  FillRect(dc_, &box, brush);
  DeleteObject(brush);
}

void GdiPainter::picture(const Picture& picture, int32_t x, int32_t y) {
  renderPicture(dc_, picture, RECT{x, y, x + picture.widthPixels(), y + picture.heightPixels()});
}

void GdiPainter::text(const Text& text, const controls::PixelRect& box, const controls::FontModel& font,
                      int32_t colour, controls::TextAlign align) {
  // Design points are at 96 dpi on the panel: a point is 4/3 of a pixel.
  const int pixels = static_cast<int>(std::lround(font.size() * 4.0f / 3.0f));
  HFONT handle =
      CreateFontW(-pixels, 0, 0, 0, font.bold() ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, wide(font.name()));
  HGDIOBJ old = SelectObject(dc_, handle);
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, colourOf(colour));
  RECT r = rectOf(box);
  const UINT horizontal = align == controls::TextAlign::Centre  ? DT_CENTER
                          : align == controls::TextAlign::Right ? DT_RIGHT
                                                                : DT_LEFT;
  DrawTextW(dc_, wide(text), static_cast<int>(text.size()), &r, horizontal | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc_, old);
  DeleteObject(handle);
}

void GdiPainter::pushClip(const controls::PixelRect& r) {
  saved_.push_back(SaveDC(dc_));
  IntersectClipRect(dc_, r.left, r.top, r.right(), r.bottom());
}

void GdiPainter::popClip() {
  if (saved_.empty()) return;
  RestoreDC(dc_, saved_.back());
  saved_.pop_back();
}

}  // namespace vestrano::win32
