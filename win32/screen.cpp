/*
 * Reads the screen's DPI through a device context, released before returning, and builds a pitch
 * from both axes.
 */
#include "win32/screen.h"

namespace vestrano::win32 {

int screenDpi(int axis) noexcept {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const int dpi = GetDeviceCaps(screen, axis);
  ReleaseDC(nullptr, screen);
  return dpi;
}

controls::Pitch screenPitch() { return controls::pitchOfDpi(screenDpi(LOGPIXELSX), screenDpi(LOGPIXELSY)); }

}  // namespace vestrano::win32
