// Unloading as COM and form hosts drive it: every object handed out keeps the DLL, server locks
// balance, the window class goes with the module, a last release on another thread ends the page
// on its own thread, and hundreds of load-create-release-unload cycles stay flat.

#include "tests/win32/container/hosts.h"

namespace vestrano::win32::test::hosts {

namespace {

CLSID classOf(const wchar_t* progId) {
  CLSID clsid{};
  CHECK_HR(CLSIDFromProgID(progId, &clsid), S_OK);
  return clsid;
}

bool classRegistered(const wchar_t* name) {
  WNDCLASSW wc{};
  return server() && GetClassInfoW(server(), name, &wc);
}

// Bytes in use on every heap of the process.
size_t heapBytes() {
  HANDLE heaps[64];
  const DWORD n = GetProcessHeaps(64, heaps);
  size_t total = 0;
  for (DWORD i = 0; i < n && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY e{};
    while (HeapWalk(heaps[i], &e))
      if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += e.cbData;
    HeapUnlock(heaps[i]);
  }
  return total;
}

BOOL CALLBACK countTopLevel(HWND w, LPARAM p) {
  *reinterpret_cast<size_t*>(p) += 1 + childWindows(w);
  return TRUE;
}

// The thread's windows: top-level ones with their children, and message-only ones.
size_t windows() {
  size_t n = 0;
  EnumThreadWindows(GetCurrentThreadId(), countTopLevel, reinterpret_cast<LPARAM>(&n));
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) ++n;
  return n;
}

DWORD WINAPI releaseThere(void* p) {
  static_cast<IOleObject*>(p)->Release();
  return 0;
}

// The process's handle count; where the system does not give it (Wine answers 0), the slot a new
// handle gets, which climbs as handles leak since the lowest free slot is taken first.
DWORD handles() {
  DWORD n = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return n;
  HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(probe);
  return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(probe) / 4);
}

}  // namespace

TEST_CASE("unload", "server locks balance and every object handed out keeps the DLL") {
  ComPtr<IClassFactory> factory;
  CHECK_HR(CoGetClassObject(classOf(L"Vestrano.Ver1"), CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                            factory.outVoid()),
           S_OK);
  if (!factory) return;
  // An unlock without its lock is refused and counts for nothing.
  CHECK_HR(factory->LockServer(FALSE), E_UNEXPECTED);
  ComPtr<IDispatch> ver1;
  CHECK_HR(factory->CreateInstance(nullptr, IID_IDispatch, ver1.outVoid()), S_OK);
  factory = ComPtr<IClassFactory>();
  CHECK_HR(canUnloadNow(), S_FALSE);
  CHECK_HR(CoGetClassObject(classOf(L"Vestrano.Ver1"), CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                            factory.outVoid()),
           S_OK);
  CHECK_HR(factory->LockServer(TRUE), S_OK);
  CHECK_HR(factory->LockServer(FALSE), S_OK);
  CHECK_HR(factory->LockServer(FALSE), E_UNEXPECTED);
  factory = ComPtr<IClassFactory>();

  // An enumerator outlives the control that made it.
  ComPtr<IConnectionPointContainer> container;
  CHECK_HR(ver1->QueryInterface(IID_IConnectionPointContainer, container.outVoid()), S_OK);
  ComPtr<IEnumConnectionPoints> points;
  if (container) CHECK_HR(container->EnumConnectionPoints(points.out()), S_OK);
  container = ComPtr<IConnectionPointContainer>();
  ver1 = ComPtr<IDispatch>();
  CHECK_HR(canUnloadNow(), S_FALSE);
  points = ComPtr<IEnumConnectionPoints>();
  CHECK_HR(canUnloadNow(), S_OK);
}

// The window classes are registered while pages have windows and go once the DLL may unload.
TEST_CASE("unload", "the window classes go with the module") {
  panelVariables(1280);
  {
    HostPage page;
    if (!page.open()) return CHECK(!"the page opens");
    CHECK(classRegistered(L"VestranoControlWindow"));
    CHECK(classRegistered(L"VestranoOverlayWindow"));  // the row symbols' windows
  }
  CHECK_HR(canUnloadNow(), S_OK);
  CHECK(!classRegistered(L"VestranoControlWindow"));
  CHECK(!classRegistered(L"VestranoOverlayWindow"));
  // And comes back for the next page.
  HostPage again;
  if (!again.open()) return CHECK(!"the page opens again");
  CHECK(again.window() != nullptr);
}

// The host's last reference dropped on another thread: the page is not freed there; it ends on
// its own thread at its next message, its window never pointing at freed memory.
TEST_CASE("unload", "the last release on another thread") {
  panelVariables(1280);
  HostPage page;
  if (!page.open()) return CHECK(!"the page opens");
  HWND w = page.window();
  IOleObject* raw = page.object.detach();
  HANDLE t = CreateThread(nullptr, 0, releaseThere, raw, 0, nullptr);
  if (!t) return CHECK(!"a thread");
  WaitForSingleObject(t, 5000);
  CloseHandle(t);
  // Still whole: its window's messages reach a live page.
  CHECK(IsWindow(w));
  CHECK(controlDoubles().live() > 0);
  SendMessageW(w, WM_TIMER, 1, 0);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  pump(200);
  CHECK(!IsWindow(w));
  CHECK_EQ(controlDoubles().live(), 0L);
  CHECK_EQ(page.site->deactivations, 1);
  CHECK_HR(canUnloadNow(), S_OK);
}

// A host that frees unused libraries after every screen: 300 cycles of load, create, release,
// unload, flat in heap bytes, windows and handles.
TEST_CASE("reload", "300 load-create-release-unload cycles") {
  panelVariables(1280);
  const CLSID clsid = classOf(L"Vestrano.Vestrano");
  bool stayed = false;
  auto cycle = [&] {
    HMODULE m = LoadLibraryW(setup().ocx.c_str());
    if (!m) return CHECK(!"the DLL loads");
    using GetClass = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    auto getClass =
        reinterpret_cast<GetClass>(reinterpret_cast<void*>(GetProcAddress(m, "DllGetClassObject")));
    auto canUnload =
        reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(m, "DllCanUnloadNow")));
    {
      ComPtr<IClassFactory> factory;
      CHECK_HR(getClass(clsid, IID_IClassFactory, factory.outVoid()), S_OK);
      ComPtr<IOleObject> page;
      if (factory) CHECK_HR(factory->CreateInstance(nullptr, IID_IOleObject, page.outVoid()), S_OK);
      if (page) CHECK_HR(page->Close(OLECLOSE_NOSAVE), S_OK);
    }
    CHECK_HR(canUnload(), S_OK);
    FreeLibrary(m);
    // COM let go too: it loaded the DLL again for the page's own panel.
    CoFreeUnusedLibrariesEx(0, 0);
    stayed = GetModuleHandleW(setup().ocx.c_str()) != nullptr;
    // The doubles' journals would grow with every cycle.
    doubles().reset();
    doubles().setProject(setup().project.c_str());
    controlDoubles().reset();
    panelVariables(1280);
  };
  for (int i = 0; i < 20; ++i) cycle();
  const size_t bytes0 = heapBytes(), windows0 = windows();
  const DWORD handles0 = handles();
  for (int i = 20; i < 300; ++i) cycle();
  const size_t bytes1 = heapBytes(), windows1 = windows();
  const DWORD handles1 = handles();
  std::printf("  280 cycles: heap %zu -> %zu bytes, windows %zu -> %zu, handles %lu -> %lu; module %s\n",
              bytes0, bytes1, windows0, windows1, static_cast<unsigned long>(handles0),
              static_cast<unsigned long>(handles1), stayed ? "kept loaded" : "unloaded");
  // A leak of a page or of a load is tens of kilobytes a cycle; this allows 128 bytes a cycle.
  CHECK(bytes1 <= bytes0 + 280 * 128);
  CHECK_EQ(windows1, windows0);
  CHECK(handles1 <= handles0 + 2);
  CHECK_EQ(controlDoubles().live(), 0L);
}

}  // namespace vestrano::win32::test::hosts
