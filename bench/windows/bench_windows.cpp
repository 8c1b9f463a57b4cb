// The Windows benchmark: the page under Wine (or Windows) with the runtime's objects served from
// memory by this process, each goal timed against its yardstick in the same run.
//   steady refresh: a timer tick through the page to Ver1, against the tick's six bare reads of
//     the same variable access with names made once; and the library's heap allocations per tick
//   report: a refresh that reports a failing read, and how often the error server is asked for
//     its members' identifiers
//   start: creation to the first painted frame, against creating and activating the same
//     contained controls alone
// Usage: vestrano_bench_windows PROJECT [--rounds N] [--check] [--first page|controls]
#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/windows/alloc_count.h"
#include "bench/windows/runtime_doubles.h"
#include "page/vestrano.h"
#include "panel/ver1.h"
#include "tests/win32/client/test_site.h"
#include "vestrano_runtime.h"
#include "win32/com.h"
#include "win32/control/progids.h"

namespace vestrano::bench {

using win32::ComPtr;
using win32::toGUID;

namespace {

double seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void pumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK takeTimer(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  return message == WM_TIMER ? 0 : DefWindowProcW(w, message, wp, lp);
}

HWND hostWindow() {
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VestranoBenchForm";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"Form", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1300,
                             1100, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOW);
    return w;
  }();
  return window;
}

// A form's client and in-place site with the ambient properties of user mode.
ComPtr<win32::test::TestSite> formSite() {
  auto site =
      ComPtr<win32::test::TestSite>::adopt(new win32::test::TestSite(hostWindow(), RECT{0, 0, 1280, 1024}));
  site->offersAmbients = true;
  return site;
}

// An activated control of a form: created by ProgID, sited, in place active when visible.
struct Placed {
  ComPtr<IOleObject> object;
  ComPtr<win32::test::TestSite> site = formSite();
  double created = 0;  // when the object was made, before it was sited

  bool open(const wchar_t* progId, bool activate, SIZEL extent) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return false;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.outVoid())))
      return false;
    created = seconds();
    if (FAILED(object->SetClientSite(site.get()))) return false;
    ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(object->QueryInterface(IID_IPersistStreamInit, persist.outVoid()))) persist->InitNew();
    object->SetHostNames(L"Form", L"Bench");
    object->SetExtent(DVASPECT_CONTENT, &extent);
    if (!activate) return true;
    if (FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.get(), 0, hostWindow(), &site->rect)))
      return false;
    ComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid())))
      inPlace->SetObjectRects(&site->rect, &site->rect);
    return true;
  }
  HWND window() const {
    ComPtr<IOleInPlaceObject> inPlace;
    HWND w = nullptr;
    if (object && SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid())))
      inPlace->GetWindow(&w);
    return w;
  }
  void close() {
    if (!object) return;
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object = ComPtr<IOleObject>();
  }
  ~Placed() { close(); }
};

// The page's size at the design width, in HIMETRIC.
constexpr SIZEL kPageExtent{33867, 27093};

// What is on the screen now: every pending paint of the form and its children done.
void paintFrame() {
  RedrawWindow(hostWindow(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  pumpPending();
}

void resetControlDoubles() {
  using Reset = void (*)();
  if (HMODULE m = GetModuleHandleW(L"VestranoControlDoubles.dll"))
    if (auto reset =
            reinterpret_cast<Reset>(reinterpret_cast<void*>(GetProcAddress(m, "ControlDoublesReset"))))
      reset();
}

// The contained controls the page creates by ProgID, its own panel's included, Ver1 itself not.
struct Contained {
  std::wstring progId;
  bool visible;
};
std::vector<Contained> containedControls() {
  std::vector<Contained> out;
  for (const DesignTable* table : {&vestranoDesign(), &ver1Design()}) {
    for (const DesignControl& c : table->controls) {
      const TextView progId = win32::defaultProgIdOf(c.kind);
      if (progId.empty() || c.kind == ControlKind::Ver1) continue;
      out.push_back({std::wstring(progId.begin(), progId.end()), c.visible});
    }
  }
  return out;
}

// A picture file loaded as the library loads it: read whole, then decoded by OLE from memory.
bool loadPicture(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  DWORD got = 0;
  void* data = memory ? GlobalLock(memory) : nullptr;
  const BOOL read = data && ReadFile(file, data, size, &got, nullptr);
  if (data) GlobalUnlock(memory);
  CloseHandle(file);
  ComPtr<IStream> stream;
  if (!read || got != size || FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.out()))) {
    if (memory) GlobalFree(memory);
    return false;
  }
  ComPtr<IPicture> picture;
  return SUCCEEDED(
      OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, IID_IPicture, picture.outVoid()));
}

// The pictures a start at 1280 loads: the panel's background, the six symbols, a status picture
// per state row.
std::vector<std::wstring> startPictures(const std::wstring& project) {
  std::vector<std::wstring> out{project + L"\\Vestrano\\VestranoVer1_1280.bmp"};
  for (const ver1::Row& row : ver1::kRowTable)
    out.push_back(project + L"\\Vestrano\\Vestrano_" + std::wstring(row.symbol.begin(), row.symbol.end()) +
                  L"_1280.gif");
  for (size_t row = 0; row < ver1::kStateRows; ++row)
    out.push_back(project + L"\\Vestrano\\Vestrano_Ok_1280.gif");
  return out;
}

struct Figures {
  double tick = 0, reads = 0, emptyMessage = 0, datenLesen = 0, windowLong = 0, windowVisible = 0,
         ownTimer = 0, failingTick = 0, start = 0, controlsAlone = 0, pictures = 0, creation = 0,
         activation = 0, firstStart = 0;
  double allocationsPerTick = -1;
  long lookupsPerReport = -1;
};

int fail(const char* what) {
  std::fprintf(stderr, "vestrano_bench_windows: %s\n", what);
  return 1;
}

// A process's first start alone, of the page or of its contained controls alone: with everything
// loaded for the first time on both sides. Prints the milliseconds.
int firstOnly(const wchar_t* project, bool page) {
  if (!registerRuntimeDoubles(project)) return fail("the runtime's class objects cannot be registered");
  hostWindow();
  const std::vector<Contained> contained = containedControls();
  const double t0 = seconds();
  {
    std::vector<Placed> placed(page ? 1 : contained.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      const bool ok =
          page ? placed[i].open(L"Vestrano.Vestrano", true, kPageExtent)
               : placed[i].open(contained[i].progId.c_str(), contained[i].visible, SIZEL{2540, 2540});
      if (!ok) return fail("a control cannot be created");
    }
    paintFrame();
    std::printf("first %s: %.3f ms\n", page ? "page" : "controls", (seconds() - t0) * 1e3);
  }
  pumpPending();
  return 0;
}

// check: exits with 1 when a counted goal (allocations, look-ups) is not met; times are only shown.
int run(const wchar_t* project, int rounds, bool check) {
  if (!registerRuntimeDoubles(project)) return fail("the runtime's class objects cannot be registered");
  hostWindow();
  Figures f;

  // --- the steady refresh ---
  // The process's first page: everything loaded and decoded for the first time.
  Placed page;
  const double firstStart = seconds();
  if (!page.open(L"Vestrano.Vestrano", true, kPageExtent))
    return fail("the page cannot be created: are Vestrano.ocx and the control doubles registered?");
  paintFrame();
  f.firstStart = seconds() - firstStart;
  HMODULE library = GetModuleHandleW(L"Vestrano.ocx");
  if (!library) return fail("Vestrano.ocx is not loaded");
  if (countAllocationsOf(library) == 0) return fail("Vestrano.ocx imports no allocation function to count");
  const HWND window = page.window();
  auto* variables = reinterpret_cast<_VariableAccess*>(variableAccess());
  if (!window || !variables) return fail("the page has no window, or the library made no variable access");

  std::vector<BSTR> names;
  for (const ver1::Row& row : ver1::kRowTable) {
    const TextView n = row.variable;
    names.push_back(
        SysAllocStringLen(reinterpret_cast<const wchar_t*>(n.data()), static_cast<UINT>(n.size())));
  }
  // A tick as the form's message loop hands it over: the timer's message dispatched to the page.
  const MSG timerMessage{window, WM_TIMER, 1, 0, 0, {0, 0}};
  auto tick = [&] { DispatchMessageW(&timerMessage); };
  auto bareReads = [&] {
    for (BSTR name : names) {
      VARIANT v;
      variables->read(name, &v);
      VariantClear(&v);
    }
  };
  constexpr int kTicks = 2000;
  for (int i = 0; i < 200; ++i) tick();  // warm: every name made, every identifier known

  const long readsBefore = runtimeCounters().reads;
  const long long allocationsBefore = allocations();
  for (int i = 0; i < kTicks; ++i) tick();
  const long long allocated = allocations() - allocationsBefore;
  if (runtimeCounters().reads - readsBefore != static_cast<long>(kTicks * names.size()))
    return fail("a tick did not reach the panel's six reads");
  f.allocationsPerTick = static_cast<double>(allocated) / kTicks;

  std::vector<double> tickTimes, readTimes;
  for (int r = 0; r < rounds; ++r) {
    double t0 = seconds();
    for (int i = 0; i < kTicks; ++i) tick();
    double t1 = seconds();
    for (int i = 0; i < kTicks; ++i) bareReads();
    double t2 = seconds();
    tickTimes.push_back((t1 - t0) / kTicks);
    readTimes.push_back((t2 - t1) / kTicks);
  }
  f.tick = median(tickTimes);
  f.reads = median(readTimes);

  // Where the excess goes: the message's own delivery to a window that does nothing with it, and
  // the panel's DatenLesen assigned straight through its IDispatch.
  {
    WNDCLASSW quiet{};
    quiet.lpfnWndProc = takeTimer;
    quiet.hInstance = GetModuleHandleW(nullptr);
    quiet.lpszClassName = L"VestranoBenchQuiet";
    RegisterClassW(&quiet);
    const HWND empty = CreateWindowExW(0, quiet.lpszClassName, L"", WS_CHILD, 0, 0, 1, 1, hostWindow(),
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    const MSG emptyTimer{empty, WM_TIMER, 1, 0, 0, {0, 0}};
    Placed panel;
    if (!panel.open(L"Vestrano.Ver1", false, SIZEL{2540, 2540})) return fail("Ver1 cannot be created alone");
    ComPtr<IDispatch> ver1;
    panel.object->QueryInterface(IID_IDispatch, ver1.outVoid());
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    // The page's window takes a message of its other timer, the visibility watch's: everything
    // of a tick up to the refresh itself.
    const MSG watchMessage{window, WM_TIMER, 2, 0, 0, {0, 0}};
    std::vector<double> messageTimes, assignTimes, longTimes, visibleTimes, ownTimes;
    volatile LONG_PTR sink = 0;
    for (int r = 0; r < rounds; ++r) {
      const double l0 = seconds();
      for (int i = 0; i < kTicks; ++i) sink = sink + GetWindowLongPtrW(window, GWLP_USERDATA);
      const double l1 = seconds();
      for (int i = 0; i < kTicks; ++i) sink = sink + IsWindowVisible(window);
      const double l2 = seconds();
      for (int i = 0; i < kTicks; ++i) DispatchMessageW(&watchMessage);
      const double l3 = seconds();
      ownTimes.push_back((l3 - l2) / kTicks);
      longTimes.push_back((l1 - l0) / kTicks);
      visibleTimes.push_back((l2 - l1) / kTicks);
      const double t0 = seconds();
      for (int i = 0; i < kTicks; ++i) DispatchMessageW(&emptyTimer);
      const double t1 = seconds();
      for (int i = 0; i < kTicks; ++i)
        ver1->Invoke(ver1::kDatenLesen, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                     nullptr);
      const double t2 = seconds();
      messageTimes.push_back((t1 - t0) / kTicks);
      assignTimes.push_back((t2 - t1) / kTicks);
    }
    f.emptyMessage = median(messageTimes);
    f.datenLesen = median(assignTimes);
    f.windowLong = median(longTimes);
    f.windowVisible = median(visibleTimes);
    f.ownTimer = median(ownTimes);
    DestroyWindow(empty);
  }

  // --- a refresh that reports: one read fails on every tick ---
  failVariable(reinterpret_cast<const wchar_t*>(ver1::kRowTable[0].variable.data()));
  tick();  // the first report may make the server and ask for its identifiers
  const long lookupsBefore = runtimeCounters().lookups, reportsBefore = runtimeCounters().reports;
  std::vector<double> failingTimes;
  constexpr int kFailingTicks = 500;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = seconds();
    for (int i = 0; i < kFailingTicks; ++i) tick();
    failingTimes.push_back((seconds() - t0) / kFailingTicks);
  }
  const long reports = runtimeCounters().reports - reportsBefore;
  failVariable(nullptr);
  if (reports != static_cast<long>(rounds) * kFailingTicks)
    return fail("a failing read was not reported once");
  f.lookupsPerReport = runtimeCounters().lookups - lookupsBefore;
  f.failingTick = median(failingTimes);
  page.close();
  for (BSTR name : names) SysFreeString(name);
  pumpPending();

  // --- the start ---
  const std::vector<Contained> contained = containedControls();
  std::vector<double> startTimes, aloneTimes, creationTimes, activationTimes;
  const int startRounds = std::max(3, rounds / 2);
  for (int r = 0; r < startRounds + 1; ++r) {
    resetControlDoubles();
    double t0 = seconds();
    {
      Placed p;
      if (!p.open(L"Vestrano.Vestrano", true, kPageExtent)) return fail("the page cannot be created again");
      const double activated = seconds();
      paintFrame();
      const double t1 = seconds();
      if (r > 0) {  // the first round loads what every later one finds
        startTimes.push_back(t1 - t0);
        creationTimes.push_back(p.created - t0);
        activationTimes.push_back(activated - p.created);
      }
    }
    pumpPending();
    resetControlDoubles();
    t0 = seconds();
    {
      std::vector<Placed> controls(contained.size());
      for (size_t i = 0; i < contained.size(); ++i) {
        if (!controls[i].open(contained[i].progId.c_str(), contained[i].visible, SIZEL{2540, 2540}))
          return fail("a contained control cannot be created alone");
      }
      paintFrame();
      const double t1 = seconds();
      if (r > 0) aloneTimes.push_back(t1 - t0);
    }
    pumpPending();
  }
  const std::vector<std::wstring> pictures = startPictures(project);
  std::vector<double> pictureTimes;
  for (int r = 0; r < startRounds; ++r) {
    const double t0 = seconds();
    for (const std::wstring& path : pictures)
      if (!loadPicture(path)) return fail("a sample picture cannot be loaded");
    pictureTimes.push_back(seconds() - t0);
  }
  f.pictures = median(pictureTimes);
  f.start = median(startTimes);
  f.creation = median(creationTimes);
  f.activation = median(activationTimes);
  f.controlsAlone = median(aloneTimes);

  const char* bits = sizeof(void*) == 8 ? "x64" : "x86";
  const double refresh = f.tick / f.reads, start = f.start / f.controlsAlone;
  std::printf("Windows benchmark, %s, %d rounds (medians)\n", bits, rounds);
  std::printf("steady refresh: %.3f us a tick, six bare reads %.3f us: %.2fx (goal <= 1.5x: %s)\n",
              f.tick * 1e6, f.reads * 1e6, refresh, refresh <= 1.5 ? "met" : "not met");
  std::printf(
      "  of a tick: %.3f us the timer message's delivery to a window that only takes it; %.3f us (%.2fx the "
      "reads) Ver1.DatenLesen assigned through its IDispatch alone\n",
      f.emptyMessage * 1e6, f.datenLesen * 1e6, f.datenLesen / f.reads);
  std::printf(
      "  the page's window taking its other timer's message (delivery, window procedure, visibility check): "
      "%.3f us; the window system's calls alone: GetWindowLongPtrW %.3f us, IsWindowVisible %.3f us\n",
      f.ownTimer * 1e6, f.windowLong * 1e6, f.windowVisible * 1e6);
  std::printf("steady refresh: %.3f heap allocations a tick in the library (goal 0: %s)\n",
              f.allocationsPerTick, f.allocationsPerTick == 0 ? "met" : "not met");
  std::printf(
      "report: %.3f us a tick with one failing read (%.2fx a steady tick); %ld look-ups of the "
      "server's members in %d reports (goal 0: %s)\n",
      f.failingTick * 1e6, f.failingTick / f.tick, f.lookupsPerReport, rounds * kFailingTicks,
      f.lookupsPerReport == 0 ? "met" : "not met");
  std::printf(
      "start again (the screen shown again): %.2f ms to the first painted frame, the %zu contained "
      "controls alone %.2f ms: %.2fx (goal <= 2x: %s)\n",
      f.start * 1e3, contained.size(), f.controlsAlone * 1e3, start, start <= 2.0 ? "met" : "not met");
  std::printf(
      "  of it: %.2f ms creating the page (its controls, its panel's set-up), %.2f ms siting and "
      "activating it, %.2f ms painting the frame\n",
      f.creation * 1e3, f.activation * 1e3, (f.start - f.creation - f.activation) * 1e3);
  std::printf(
      "first start in the process: %.2f ms, %.2fx the controls alone; its %zu pictures read and "
      "decoded alone take %.2f ms\n",
      f.firstStart * 1e3, f.firstStart / f.controlsAlone, pictures.size(), f.pictures * 1e3);
  if (check && (f.allocationsPerTick != 0 || f.lookupsPerReport != 0))
    return fail("a steady tick allocates in the library, or a report looks the server's members up again");
  return 0;
}

}  // namespace

}  // namespace vestrano::bench

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || std::wcscmp(argv[1], L"--help") == 0) {
    std::printf(
        "usage: vestrano_bench_windows PROJECT [--rounds N]\n"
        "Times the page's steady refresh, a reporting refresh and its start against their\n"
        "yardsticks; Vestrano.ocx and the control doubles must be registered. --check: exit 1\n"
        "when a steady tick allocates in the library or a report looks members up again.\n"
        "--first: only the process's first start of the page, or of its contained controls.\n");
    return argc < 2 ? 2 : 0;
  }
  int rounds = 15;
  bool check = false;
  const wchar_t* first = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(3, _wtoi(argv[++i]));
    } else if (std::wcscmp(argv[i], L"--check") == 0) {
      check = true;
    } else if (std::wcscmp(argv[i], L"--first") == 0 && i + 1 < argc &&
               (std::wcscmp(argv[i + 1], L"page") == 0 || std::wcscmp(argv[i + 1], L"controls") == 0)) {
      first = argv[++i];
    } else {
      std::fprintf(stderr, "vestrano_bench_windows: unknown argument (try --help)\n");
      return 2;
    }
  }
  if (FAILED(OleInitialize(nullptr))) return vestrano::bench::fail("OLE cannot be initialised");
  int rc = 1;
  try {
    rc = first ? vestrano::bench::firstOnly(argv[1], std::wcscmp(first, L"page") == 0)
               : vestrano::bench::run(argv[1], rounds, check);
  } catch (...) {
    rc = vestrano::bench::fail("an unexpected failure");
  }
  OleUninitialize();
  return rc;
}
