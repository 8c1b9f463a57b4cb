#pragma once
// The screen's pitch, asked of the system in one place; the conversions are the controls' units.
#include <windows.h>

#include "controls/units.h"

namespace vestrano::win32 {

// Logical pixels per inch of the screen on an axis (LOGPIXELSX, LOGPIXELSY); 0 when the system
// gives none, which every conversion refuses with 51.
int screenDpi(int axis) noexcept;
// Throws Failure 51 when the screen reports no pitch.
controls::Pitch screenPitch();

}  // namespace vestrano::win32
