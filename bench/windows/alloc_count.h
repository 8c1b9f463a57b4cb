#pragma once
// Counts the heap allocations a loaded DLL makes: its imports of the allocation functions (the C
// runtime's, the heap's, BSTRs, COM task memory) are redirected to counting ones in this process.
#include <windows.h>

namespace vestrano::bench {

// Redirects module's imports; the number of functions redirected, 0 when it imports none.
int countAllocationsOf(HMODULE module);
// Allocations counted since the process started.
long long allocations() noexcept;

}  // namespace vestrano::bench
