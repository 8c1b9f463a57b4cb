#pragma once
// Between COM's HRESULTs and EXCEPINFO and the error numbers and texts the logic reports.
#include <oaidl.h>
#include <windows.h>

#include "platform/failure.h"

namespace vestrano::win32 {

// A failed call as the logic reports it: the number of a known HRESULT (438 for a missing member,
// 429 for a class that cannot be created, ...), a control's own code for FACILITY_CONTROL, else
// the HRESULT itself as number with "Automation error".
Failure failureOf(HRESULT hr, TextView source = kLibrarySource);
// Invoke's failure: DISP_E_EXCEPTION takes number, text and source from the EXCEPINFO.
Failure failureOf(HRESULT hr, EXCEPINFO& info);
// A vtable call's failure, with the object's error information when it offers some.
Failure failureOf(HRESULT hr, IUnknown* object, REFIID iid);

// Fills in what Invoke hands back for a failure and returns DISP_E_EXCEPTION (or the plain
// HRESULT when the caller gave no EXCEPINFO).
HRESULT exceptionOf(const Failure& failure, EXCEPINFO* info) noexcept;

}  // namespace vestrano::win32
