/*
 * Counts a module's allocations by rewriting its import address table: a slot that names a known
 * allocation function gets the address of a counting wrapper, which adds one to a shared total and
 * forwards to the saved original. A table ties each name to its wrapper and to the pointer that
 * keeps the original. The redirection has to run before the calls of interest, and a caller
 * measures a stretch of work as the difference of two totals. Calls that do not pass through the
 * given module's import slots are not seen.
 */
#include "bench/windows/alloc_count.h"

#include <ole2.h>

#include <cstdlib>
#include <cstring>

namespace vestrano::bench {

namespace {

// Calls, not bytes: a reallocation adds one like a fresh block, and a call that fails counts too.
long long g_count = 0;

// The originals, called after counting; each has the calling convention of what it stands for.
void*(__cdecl* g_malloc)(size_t) = nullptr;
void*(__cdecl* g_calloc)(size_t, size_t) = nullptr;
void*(__cdecl* g_realloc)(void*, size_t) = nullptr;
LPVOID(WINAPI* g_heapAlloc)(HANDLE, DWORD, SIZE_T) = nullptr;
LPVOID(WINAPI* g_heapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;
HGLOBAL(WINAPI* g_globalAlloc)(UINT, SIZE_T) = nullptr;
HLOCAL(WINAPI* g_localAlloc)(UINT, SIZE_T) = nullptr;
BSTR(WINAPI* g_sysAllocString)(const OLECHAR*) = nullptr;
BSTR(WINAPI* g_sysAllocStringLen)(const OLECHAR*, UINT) = nullptr;
BSTR(WINAPI* g_sysAllocStringByteLen)(LPCSTR, UINT) = nullptr;
INT(WINAPI* g_sysReAllocString)(BSTR*, const OLECHAR*) = nullptr;
INT(WINAPI* g_sysReAllocStringLen)(BSTR*, const OLECHAR*, UINT) = nullptr;
LPVOID(WINAPI* g_coTaskMemAlloc)(SIZE_T) = nullptr;
LPVOID(WINAPI* g_coTaskMemRealloc)(LPVOID, SIZE_T) = nullptr;

// Reached through a patched slot, and by then g_malloc is set; the other wrappers rely on the same
// order.
void* __cdecl countedMalloc(size_t n) {
  ++g_count;
  return g_malloc(n);
}
void* __cdecl countedCalloc(size_t n, size_t size) {
  ++g_count;
  return g_calloc(n, size);
}
void* __cdecl countedRealloc(void* p, size_t n) {
  ++g_count;
  return g_realloc(p, n);
}
LPVOID WINAPI countedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T n) {
  ++g_count;
  return g_heapAlloc(heap, flags, n);
}
LPVOID WINAPI countedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T n) {
  ++g_count;
  return g_heapReAlloc(heap, flags, p, n);
}
HGLOBAL WINAPI countedGlobalAlloc(UINT flags, SIZE_T n) {
  ++g_count;
  return g_globalAlloc(flags, n);
}
HLOCAL WINAPI countedLocalAlloc(UINT flags, SIZE_T n) {
  ++g_count;
  return g_localAlloc(flags, n);
}
BSTR WINAPI countedSysAllocString(const OLECHAR* s) {
  ++g_count;
  return g_sysAllocString(s);
}
BSTR WINAPI countedSysAllocStringLen(const OLECHAR* s, UINT n) {
  ++g_count;
  return g_sysAllocStringLen(s, n);
}
BSTR WINAPI countedSysAllocStringByteLen(LPCSTR s, UINT n) {
  ++g_count;
  return g_sysAllocStringByteLen(s, n);
}
INT WINAPI countedSysReAllocString(BSTR* b, const OLECHAR* s) {
  ++g_count;
  return g_sysReAllocString(b, s);
}
INT WINAPI countedSysReAllocStringLen(BSTR* b, const OLECHAR* s, UINT n) {
  ++g_count;
  return g_sysReAllocStringLen(b, s, n);
}
LPVOID WINAPI countedCoTaskMemAlloc(SIZE_T n) {
  ++g_count;
  return g_coTaskMemAlloc(n);
}
LPVOID WINAPI countedCoTaskMemRealloc(LPVOID p, SIZE_T n) {
  ++g_count;
  return g_coTaskMemRealloc(p, n);
}

struct Redirect {
  const char* name;
  // Where the address found in the slot is kept; void** lets one table serve pointers of different
  // signatures.
  void** original;
  void* counted;
};
#define VESTRANO_REDIRECT(name, original, counted) \
  { name, reinterpret_cast<void**>(&original), reinterpret_cast<void*>(&counted) }
const Redirect kRedirects[] = {
    VESTRANO_REDIRECT("malloc", g_malloc, countedMalloc),
    VESTRANO_REDIRECT("calloc", g_calloc, countedCalloc),
    VESTRANO_REDIRECT("realloc", g_realloc, countedRealloc),
    VESTRANO_REDIRECT("HeapAlloc", g_heapAlloc, countedHeapAlloc),
    VESTRANO_REDIRECT("HeapReAlloc", g_heapReAlloc, countedHeapReAlloc),
    VESTRANO_REDIRECT("GlobalAlloc", g_globalAlloc, countedGlobalAlloc),
    VESTRANO_REDIRECT("LocalAlloc", g_localAlloc, countedLocalAlloc),
    VESTRANO_REDIRECT("SysAllocString", g_sysAllocString, countedSysAllocString),
    VESTRANO_REDIRECT("SysAllocStringLen", g_sysAllocStringLen, countedSysAllocStringLen),
    VESTRANO_REDIRECT("SysAllocStringByteLen", g_sysAllocStringByteLen, countedSysAllocStringByteLen),
    VESTRANO_REDIRECT("SysReAllocString", g_sysReAllocString, countedSysReAllocString),
    VESTRANO_REDIRECT("SysReAllocStringLen", g_sysReAllocStringLen, countedSysReAllocStringLen),
    VESTRANO_REDIRECT("CoTaskMemAlloc", g_coTaskMemAlloc, countedCoTaskMemAlloc),
    VESTRANO_REDIRECT("CoTaskMemRealloc", g_coTaskMemRealloc, countedCoTaskMemRealloc),
};
#undef VESTRANO_REDIRECT

}  // namespace

int countAllocationsOf(HMODULE module) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return 0;
  int redirected = 0;
  // The descriptors, one per imported DLL, end with one whose Name is 0.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    // After loading, the FirstThunk array holds function addresses, so the names are read from the
    // parallel OriginalFirstThunk array; entry i of one belongs to entry i of the other.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name to compare, so it stays uncounted.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const Redirect& r : kRedirects) {
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), r.name) != 0) continue;
        DWORD old = 0;
        // The slot may sit in a read-only page; if it cannot be made writable, it keeps its
        // address and is left out of the result.
        if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) continue;
        // Saved before the slot changes, or the wrapper would have nothing to call. Only the first
        // address is kept: were the module patched again, its slot would already hold
        // countedMalloc, and storing that in g_malloc would make the wrapper call itself without
        // end.
        if (!*r.original) *r.original = reinterpret_cast<void*>(slots->u1.Function);
        slots->u1.Function = reinterpret_cast<ULONG_PTR>(r.counted);
        VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
        // Counts slots, not distinct functions: malloc imported through two descriptors adds 2.
        ++redirected;
      }
    }
  }
  return redirected;
}

long long allocations() noexcept { return g_count; }

}  // namespace vestrano::bench
