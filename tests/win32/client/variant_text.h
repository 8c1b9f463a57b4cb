#pragma once
// How the doubles write a VARIANT into their journals: its type as it arrived and its value.
#include <oaidl.h>

#include <string>

namespace vestrano::win32::test {

// e.g. "I2", "&BSTR", "VT8209" for a type without a name here.
std::wstring typeName(VARTYPE vt);
// Type and value, e.g. `&BSTR "Vestrano"`, `R8 438`, `BOOL -1`, `&VARIANT(I2 3)`.
std::wstring describe(const VARIANT& v);

}  // namespace vestrano::win32::test
