#pragma once
// What a frozen view shows: the control as it was drawn when frozen, kept as a bitmap and
// stretched into whatever bounds a host draws it in until it thaws.
#include <windows.h>

#include <utility>

namespace vestrano::win32 {

class ViewSnapshot {
 public:
  ViewSnapshot() = default;
  ViewSnapshot(const ViewSnapshot&) = delete;
  ViewSnapshot& operator=(const ViewSnapshot&) = delete;
  ~ViewSnapshot() { reset(); }

  // draw(dc) paints the control at its own size, size, from the DC's origin.
  template <class Draw>
  void take(SIZE size, Draw&& draw) {
    reset();
    if (size.cx <= 0 || size.cy <= 0) return;
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = dc_ ? CreateCompatibleBitmap(screen, size.cx, size.cy) : nullptr;
    ReleaseDC(nullptr, screen);
    if (!bitmap_) return reset();
    old_ = SelectObject(dc_, bitmap_);
    size_ = size;
    std::forward<Draw>(draw)(dc_);
  }
  bool empty() const noexcept { return !bitmap_; }
  void drawInto(HDC dc, const RECTL& bounds) const {
    if (!bitmap_) return;
    const int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, dc_, 0, 0,
               size_.cx, size_.cy, SRCCOPY);
    SetStretchBltMode(dc, mode);
  }
  void reset() noexcept {
    if (dc_ && old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    old_ = nullptr;
    size_ = SIZE{};
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  SIZE size_{};
};

}  // namespace vestrano::win32
