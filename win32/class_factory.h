#pragma once
// The classes this DLL serves, each with its create function, and their class factories.
#include <windows.h>

#include <span>

#include "platform/identity.h"
#include "platform/text.h"

namespace vestrano::win32 {

struct ClassEntry {
  Guid clsid;
  TextView progId;
  TextView description;
  // The ToolboxBitmap32 resource and the coclass's name in the type library.
  int toolboxBitmap;
  TextView coclass;
  HRESULT (*create)(REFIID iid, void** out);
};

std::span<const ClassEntry> classTable() noexcept;

HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept;

}  // namespace vestrano::win32
