#pragma once
// The two controls' create functions, for the class table.
#include <windows.h>

namespace vestrano::win32 {

HRESULT createVestrano(REFIID iid, void** out);
HRESULT createVer1(REFIID iid, void** out);

}  // namespace vestrano::win32
