/*
 * Turns a VARIANT into one journal line: describe takes the type from the original through
 * typeName and the value from a dereferenced copy it owns and clears.
 */
#include "tests/win32/client/variant_text.h"

#include <oleauto.h>

#include <utility>

namespace vestrano::win32::test {

std::wstring typeName(VARTYPE vt) {
  static const std::pair<VARTYPE, const wchar_t*> kNames[] = {
      {VT_EMPTY, L"Empty"},     {VT_NULL, L"Null"},
      {VT_I2, L"I2"},           {VT_I4, L"I4"},
      {VT_R4, L"R4"},           {VT_R8, L"R8"},
      {VT_CY, L"CY"},           {VT_DATE, L"DATE"},
      {VT_BSTR, L"BSTR"},       {VT_DISPATCH, L"DISPATCH"},
      {VT_ERROR, L"ERROR"},     {VT_BOOL, L"BOOL"},
      {VT_VARIANT, L"VARIANT"}, {VT_UNKNOWN, L"UNKNOWN"},
      {VT_DECIMAL, L"DECIMAL"}, {VT_I1, L"I1"},
      {VT_UI1, L"UI1"},         {VT_UI2, L"UI2"},
      {VT_UI4, L"UI4"},         {VT_I8, L"I8"},
      {VT_UI8, L"UI8"},
  };
  // The by-reference flag becomes a prefix and is masked off before the lookup, so 0x6011 gives
  // "&VT8209".
  std::wstring name = (vt & VT_BYREF) ? L"&" : L"";
  const VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
  for (const auto& [t, n] : kNames) {
    if (t == base) return name + n;
  }
  return name + L"VT" + std::to_wstring(base);
}

std::wstring describe(const VARIANT& v) {
  if (v.vt == (VT_BYREF | VT_VARIANT)) return L"&VARIANT(" + describe(*v.pvarVal) + L")";
  VARIANT copy;
  VariantInit(&copy);
  VariantCopyInd(&copy, const_cast<VARIANT*>(&v));
  // Named from v, because the copy has lost VT_BYREF.
  std::wstring out = typeName(v.vt);
  if (copy.vt == VT_BSTR) {
    // The stored length keeps embedded nulls; a null BSTR has length 0 and prints as "".
    out += L" \"" + std::wstring(copy.bstrVal ? copy.bstrVal : L"", SysStringLen(copy.bstrVal)) + L"\"";
  } else if (copy.vt != VT_EMPTY && copy.vt != VT_NULL && copy.vt != VT_DISPATCH && copy.vt != VT_UNKNOWN) {
    VARIANT text;
    VariantInit(&text);
    // The fixed US English locale keeps decimal points independent of the machine; with flags 0 a
    // true BOOL reads -1. If conversion fails, the type stands alone.
    if (SUCCEEDED(VariantChangeTypeEx(&text, &copy, MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0),
                                      0, VT_BSTR))) {
      out += L" " + std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
      VariantClear(&text);
    }
  }
  VariantClear(&copy);
  return out;
}

}  // namespace vestrano::win32::test
