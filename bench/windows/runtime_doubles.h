#pragma once
// The runtime's three objects as the benchmark serves them, from memory and without allocating:
// process variables in a fixed table, paths under one project folder, an error server that only
// counts. Registered as this process's class objects under the runtime's CLSIDs.
#include <unknwn.h>
#include <windows.h>

namespace vestrano::bench {

struct RuntimeCounters {
  long reads = 0;
  long reports = 0;
  long lookups = 0;  // the error server's GetIDsOfNames
};

// Registers the class objects; project: the HMI project's folder the paths map into.
bool registerRuntimeDoubles(const wchar_t* project);
RuntimeCounters& runtimeCounters() noexcept;
// The variable access the library made, for reads of its own; null before the library made it.
IUnknown* variableAccess() noexcept;
// Sets a variable's value; true when the name is one of the table's.
bool setVariable(const wchar_t* name, short value);
// A read of this variable fails from now on (null: none fails).
void failVariable(const wchar_t* name);

}  // namespace vestrano::bench
