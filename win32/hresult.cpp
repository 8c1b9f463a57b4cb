/*
 * Translates failures between COM and the logic's error numbers, in both directions through one
 * table. Coming in, the failureOf overloads for an EXCEPINFO or an error object get a base Failure
 * from the plain overload, then lay the server's texts over it. Going out, exceptionOf wraps the
 * code that hresultOf picks.
 */
#include "win32/hresult.h"

#include <olectl.h>

#include "win32/com.h"

namespace vestrano::win32 {

namespace {

// One row per HRESULT; where a number has several, the first is the one a failure leaves as.
struct Row {
  HRESULT hr;
  int32_t number;
  TextView description;  // empty: the logic's standard description of the number
};
constexpr Row kRows[] = {
    {DISP_E_MEMBERNOTFOUND, err::kNoSuchMember, {}},
    {DISP_E_UNKNOWNNAME, err::kNoSuchMember, {}},
    {REGDB_E_CLASSNOTREG, err::kCannotCreate, {}},
    {CO_E_CLASSSTRING, err::kCannotCreate, {}},
    {CLASS_E_CLASSNOTAVAILABLE, err::kCannotCreate, {}},
    {CO_E_DLLNOTFOUND, err::kCannotCreate, {}},
    {DISP_E_TYPEMISMATCH, err::kTypeMismatch, {}},
    {DISP_E_OVERFLOW, err::kOverflow, {}},
    {DISP_E_DIVBYZERO, err::kDivisionByZero, {}},
    {DISP_E_BADINDEX, err::kSubscript, {}},
    {DISP_E_BADPARAMCOUNT, err::kWrongArguments, {}},
    {DISP_E_PARAMNOTOPTIONAL, 449, u"Argument not optional"},
    {E_NOINTERFACE, 430, u"Class does not support Automation or does not support expected interface"},
    {E_OUTOFMEMORY, err::kOutOfMemory, {}},
    {E_INVALIDARG, err::kInvalidCall, {}},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), err::kFileNotFound, {}},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), err::kPathNotFound, {}},
    {E_ACCESSDENIED, err::kPermissionDenied, {}},
    {CTL_E_INVALIDPICTURE, err::kInvalidPicture, {}},
};

constexpr TextView kAutomationError = u"Automation error";

// Each text falls back to the base on its own; SysStringLen gives 0 for a null BSTR as for an
// empty one.
Failure withText(const Failure& base, BSTR description, BSTR source) {
  Text d = SysStringLen(description) ? fromBstr(description) : base.description();
  Text s = SysStringLen(source) ? fromBstr(source) : base.source();
  return Failure(base.number(), std::move(d), std::move(s));
}

}  // namespace

Failure failureOf(HRESULT hr, TextView source) {
  for (const Row& row : kRows) {
    if (row.hr != hr) continue;
    return row.description.empty() ? Failure::of(row.number, source)
                                   : Failure(row.number, Text(row.description), Text(source));
  }
  if (HRESULT_FACILITY(hr) == FACILITY_CONTROL) return Failure::of(HRESULT_CODE(hr), source);
  // E_FAIL (0x80004005) becomes number -2147467259, which hresultOf turns back into the same
  // HRESULT.
  return Failure(static_cast<int32_t>(hr), Text(kAutomationError), Text(source));
}

Failure failureOf(HRESULT hr, EXCEPINFO& info) {
  if (hr != DISP_E_EXCEPTION) return failureOf(hr);
  // A server may put off filling the structure until asked, so this must run before the fields
  // below are read.
  if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  // scode is an HRESULT and goes through the table; wCode is used as the error number itself.
  const Failure base =
      info.scode != 0 ? failureOf(info.scode) : Failure::of(info.wCode != 0 ? info.wCode : err::kInternal);
  return withText(base, info.bstrDescription, info.bstrSource);
}

Failure failureOf(HRESULT hr, IUnknown* object, REFIID iid) {
  const Failure base = failureOf(hr);
  ComPtr<ISupportErrorInfo> supports;
  // The error object belongs to the thread, not to this call, so it counts only when the object
  // vouches for iid; it could stem from an earlier failure.
  if (!object || FAILED(object->QueryInterface(IID_ISupportErrorInfo, supports.outVoid())) ||
      supports->InterfaceSupportsErrorInfo(iid) != S_OK)
    return base;
  ComPtr<IErrorInfo> info;
  // With no error object GetErrorInfo returns S_FALSE, which FAILED would let through.
  if (GetErrorInfo(0, info.out()) != S_OK || !info) return base;
  Bstr description, source;
  info->GetDescription(description.out());
  info->GetSource(source.out());
  return withText(base, description.get(), source.get());
}

HRESULT hresultOf(const Failure& failure) noexcept {
  const int32_t number = failure.number();
  // A number below 0 is an HRESULT already, e.g. a COM call's failure passed through.
  if (number < 0) return static_cast<HRESULT>(number);
  for (const Row& row : kRows) {
    if (row.number == number) return row.hr;
  }
  // If no row has 1000, it leaves as 0x800A03E8, and failureOf reads 1000 back from the low 16
  // bits.
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, number & 0xFFFF);
}

HRESULT exceptionOf(const Failure& failure, EXCEPINFO* info) noexcept {
  const HRESULT hr = hresultOf(failure);
  if (!info) return hr;
  *info = EXCEPINFO{};
  // wCode stays 0, as an EXCEPINFO carries one or the other; the caller frees both strings.
  info->scode = hr;
  info->bstrDescription = SysAllocString(wide(failure.description()));
  info->bstrSource = SysAllocString(wide(failure.source()));
  return DISP_E_EXCEPTION;
}

}  // namespace vestrano::win32
