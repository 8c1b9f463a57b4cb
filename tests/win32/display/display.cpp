// The page on a real display: Wine's X11 driver on an X server, the page in a top-level window at
// the screen's top-left corner, the screen captured from the X server with ImageMagick's import.
// At 800, 1024 and 1280, after the show and after each change of a scenario, the areas the library
// draws itself and the boxes' colours are compared pixel by pixel with the simulated runtime's
// frame of the same world, the windows on top are checked where the designs overlap, and the
// paints and invalidated areas of our windows are counted.
//
// Groups: "scenario" writes the simulated runtime's scripts and values (run.sh runs them first);
// "screen" is the comparison; "view" checks IViewObject::Draw and the view's advise sink.
// Environment: VESTRANO_DISPLAY_WORK (the work folder, a Windows path), VESTRANO_DISPLAY_UNIX_WORK
// (the same as a Unix path, for import), VESTRANO_IMPORT (import's Windows path), DISPLAY.
#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/win32/client/client.h"
#include "tests/win32/client/test_site.h"
#include "tests/win32/display/dump.h"
#include "tests/win32/display/frame.h"
#include "win32/com.h"

namespace vestrano::win32::test {

namespace {

std::wstring env(const wchar_t* name) {
  wchar_t buffer[2048];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
  return n > 0 && n < 2048 ? std::wstring(buffer, n) : std::wstring();
}
std::wstring work(const std::wstring& file) { return env(L"VESTRANO_DISPLAY_WORK") + L"\\" + file; }
std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// --- the scenario, written once for both worlds ---

constexpr short kFailingRead = SHRT_MIN;
constexpr short kStates[] = {0, 1, 2, 3, 4, 9, kFailingRead};
constexpr int kWidths[] = {800, 1024, 1280};
const wchar_t* const kRowVariables[] = {L"Ch1.T_diagnose2<.mb_temp_ist>", L"Ch1.T_diagnose2<.mb_fan_ist>",
                                        L"Ch1.T_diagnose2<.mb_volt_ist>", L"Ch1.T_diagnose2<.mb_batt_ist>",
                                        L"Ch1.T_diagnose2<.mb_schalt_ist>"};
const wchar_t kAccu[] = L"Ch1.T_diagnose<.mb_accu_capacity>";

enum class Action : uint8_t {
  Show,        // the page opened and shown
  Refresh,     // one timer tick
  Key4,        // footer key 4 clicked
  Resize,      // the host sizes the page wrongly, then right again
  HideShow,    // the host hides the page and shows it again
  Reactivate,  // the host deactivates the page in place and activates it again
};

struct Step {
  std::string what;
  std::array<short, 5> rows{};
  short accu = 0;
  Action action = Action::Refresh;
};

// Step 0 is the show. Steps 1 to 7 take each of rows 0 to 4 through every state (a failing read
// among them), the accumulator from 85 to -1, 0 and 50; then key 4; a refresh with nothing
// changed; the host's resize and its hide and show, after which the stacking must still hold.
std::vector<Step> scenario() {
  std::vector<Step> steps;
  steps.push_back({"show", {1, 1, 1, 1, 1}, 85, Action::Show});
  const short accu[] = {-1, 0, 50, 50, 50, 50, 50};
  for (int k = 0; k < 7; ++k) {
    Step s{"refresh " + std::to_string(k + 1), {}, accu[k], Action::Refresh};
    for (int i = 0; i < 5; ++i) s.rows[static_cast<size_t>(i)] = kStates[(k + i) % 7];
    steps.push_back(s);
  }
  for (const auto& [what, action] :
       {std::pair{"key 4", Action::Key4}, std::pair{"steady refresh", Action::Refresh},
        std::pair{"resize", Action::Resize}, std::pair{"hide and show", Action::HideShow},
        std::pair{"re-activation", Action::Reactivate}}) {
    Step s = steps.back();
    s.what = what;
    s.action = action;
    steps.push_back(s);
  }
  return steps;
}

std::string frameName(int width, size_t step, const char* ext) {
  return "sim-" + std::to_string(width) + "-" + std::to_string(step) + "." + ext;
}

VARIANT i2v(short v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I2;
  x.iVal = v;
  return x;
}

// before: the step before, or none to start afresh.
void setWorld(const Step& s, const Step* before) {
  for (size_t i = 0; i < 5; ++i) {
    const std::wstring fail = L"read " + std::wstring(kRowVariables[i]);
    if (s.rows[i] == kFailingRead) {
      doubles().fail(fail.c_str(), E_FAIL);
    } else {
      if (!before || before->rows[i] == kFailingRead) doubles().fail(fail.c_str(), S_OK);
      doubles().setVariable(kRowVariables[i], i2v(s.rows[i]));
    }
  }
  doubles().setVariable(kAccu, i2v(s.accu));
}

TEST_CASE("scenario", "the simulated runtime's scripts of the scenario") {
  const auto steps = scenario();
  FILE* values = _wfopen(work(L"values.ini").c_str(), L"wb");
  CHECK(values != nullptr);
  if (!values) return;
  std::fprintf(values, "[Values]\nCh-1.param_client<.arabisch>=0\nCh-1.intern<.passwort>=3\n");
  for (const wchar_t* v : kRowVariables) std::fprintf(values, "%s=1\n", narrow(v).c_str());
  std::fprintf(values, "%s=85\n", narrow(kAccu).c_str());
  CHECK(std::fclose(values) == 0);
  for (int width : kWidths) {
    FILE* f = _wfopen(work(L"sim-" + std::to_wstring(width) + L".txt").c_str(), L"wb");
    CHECK(f != nullptr);
    if (!f) return;
    std::fprintf(f, "# written by vestrano_display scenario\ncreate\nshow\n");
    for (size_t k = 0; k < steps.size(); ++k) {
      const Step& s = steps[k];
      if (k > 0) {
        for (size_t i = 0; i < 5; ++i) {
          const std::string name = narrow(kRowVariables[i]);
          if (s.rows[i] == kFailingRead) {
            std::fprintf(f, "fail read %s 5 \"no reading\"\n", name.c_str());
          } else {
            if (steps[k - 1].rows[i] == kFailingRead) std::fprintf(f, "lift read %s\n", name.c_str());
            std::fprintf(f, "set %s %d\n", name.c_str(), s.rows[i]);
          }
        }
        std::fprintf(f, "set %s %d\n", narrow(kAccu).c_str(), s.accu);
        switch (s.action) {
          case Action::Show:
          case Action::HideShow:
          case Action::Reactivate:
            std::fprintf(f, "show\n");
            break;
          case Action::Refresh:
            std::fprintf(f, "tick\n");
            break;
          case Action::Key4:
            std::fprintf(f, "click 4\n");
            break;
          case Action::Resize:
            std::fprintf(f, "resize 9600 7200\n");
            break;
        }
      }
      std::fprintf(f, "snapshot %s\ndump %s\n", frameName(width, k, "png").c_str(),
                   frameName(width, k, "json").c_str());
    }
    CHECK(std::fclose(f) == 0);
  }
}

// --- the page in a top-level window ---

// Paints of the windows the test watches, and the areas they repainted, since the last reset.
struct PaintLog {
  std::map<HWND, int> paints;
  std::map<HWND, HRGN> areas;
  void reset() {
    for (auto& [w, r] : areas) DeleteObject(r);
    paints.clear();
    areas.clear();
  }
  void record(HWND window) {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, update, FALSE);
    ++paints[window];
    auto [it, fresh] = areas.emplace(window, update);
    if (!fresh) {
      CombineRgn(it->second, it->second, update, RGN_OR);
      DeleteObject(update);
    }
  }
  int count(HWND w) const {
    const auto it = paints.find(w);
    return it == paints.end() ? 0 : it->second;
  }
} g_paints;

// Messages until none came for quietMs, counting every paint on the way.
void settle(DWORD quietMs = 150, DWORD limitMs = 3000) {
  const DWORD start = GetTickCount();
  DWORD lastMessage = start;
  for (;;) {
    MSG msg;
    bool any = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (msg.message == WM_PAINT) g_paints.record(msg.hwnd);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const DWORD now = GetTickCount();
    if (any) lastMessage = now;
    if (now - lastMessage >= quietMs || now - start >= limitMs) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

std::wstring className(HWND w) {
  wchar_t name[128] = L"";
  GetClassNameW(w, name, 128);
  return name;
}
std::wstring title(HWND w) {
  wchar_t text[128] = L"";
  GetWindowTextW(w, text, 128);
  return text;
}
std::vector<HWND> children(HWND parent) {
  std::vector<HWND> out;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
  return out;
}
// A window of the page's or the panel's children by its class and title ("Footer" and so on).
HWND childNamed(HWND parent, const wchar_t* cls, const wchar_t* text = nullptr) {
  for (HWND w : children(parent))
    if (className(w) == cls && (!text || title(w) == text)) return w;
  return nullptr;
}
RECT screenRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}
std::string showRect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The screen as the X server has it, through import, as a PPM file in the work folder.
Frame captureScreen(const std::wstring& file) {
  const std::wstring target = env(L"VESTRANO_DISPLAY_UNIX_WORK") + L"/" + file;
  const std::wstring display = env(L"DISPLAY");
  std::wstring command = L"import -window root -display " + display + L" -depth 8 ppm:" + target;
  const std::wstring local = work(file);
  DeleteFileW(local.c_str());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(env(L"VESTRANO_IMPORT").c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi)) {
    fail(__FILE__, __LINE__, "import cannot be started: " + std::to_string(GetLastError()));
    return {};
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Wine neither waits for a Unix program nor passes its exit code on: the whole file tells.
  Frame f;
  for (int tries = 0; tries < 300 && f.empty(); ++tries) {
    Sleep(50);
    f = readPpm(local);
  }
  if (f.empty()) fail(__FILE__, __LINE__, "no screen capture in " + narrow(local));
  return f;
}

// The dump's names as it writes them, in UTF-8.
const char kFooter[] = "Fu\xC3\x9Fzeile";
const char kTitle[] =
    "\xC3\x9C"
    "berschrift";

struct Screen {
  int width, height;
};
constexpr Screen kScreens[] = {{800, 600}, {1024, 768}, {1280, 1024}};

const char* const kLightweight[] = {"Ver1.FreigabePic(0)", "Ver1.FreigabePic(1)", "Ver1.FreigabePic(2)",
                                    "Ver1.FreigabePic(3)", "Ver1.FreigabePic(4)", "Ver1.FreigabePic(5)",
                                    "Ver1.BatterieProz",   "Ver1.BatterieSym(5)"};

// What a change should have repainted in the panel's window, from the simulated runtime's dumps
// before and after it: every control of ours whose look changed, where it was and where it is (a
// status picture set again counts: its row's WerteAlt changed), and the place a hidden or moved
// window of a foreign control uncovered.
HRGN expectedRepaint(const Dump& before, const Dump& after) {
  HRGN area = CreateRectRgn(0, 0, 0, 0);
  auto add = [&](const DumpControl& c) {
    const RECT r = pixelRect(c);
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(area, area, part, RGN_OR);
    DeleteObject(part);
  };
  for (const char* name : kLightweight) {
    const DumpControl *b = before.find(name), *a = after.find(name);
    if (!a || !b) continue;
    const bool changed = b->visible != a->visible || b->left != a->left || b->top != a->top ||
                         b->width != a->width || b->height != a->height || b->look != a->look;
    if (!changed) continue;
    if (b->visible) add(*b);
    if (a->visible) add(*a);
  }
  if (const DumpControl* b = before.find("Ver1.Batterie(5)"), *a = after.find("Ver1.Batterie(5)"); a && b)
    if (b->visible && (!a->visible || pixelRect(*a).left != pixelRect(*b).left ||
                       pixelRect(*a).right != pixelRect(*b).right))
      add(*b);
  return area;
}

// A region less the windows lying over it: what of it the window can paint at all.
void lessChildren(HRGN region, HWND window) {
  for (HWND c : children(window)) {
    if (!IsWindowVisible(c)) continue;
    RECT r = screenRect(c);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, part, RGN_DIFF);
    DeleteObject(part);
  }
}

DWORD rectCount(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<char> data(size);
  if (!size || !GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data()))) return 0;
  RECT box{};
  if (GetRgnBox(region, &box) == NULLREGION) return 0;
  return reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount;
}

struct World {
  Screen screen{};
  HWND host = nullptr, page = nullptr, panel = nullptr, footer = nullptr, language = nullptr;
  std::vector<HWND> boxes;     // DiagnosePic(0..4), top to bottom
  std::vector<HWND> overlays;  // the symbols' windows inside them
  ComPtr<IOleObject> object;
};

void findWindows(World& w) {
  ComPtr<IOleWindow> window;
  if (SUCCEEDED(w.object->QueryInterface(IID_IOleWindow, window.outVoid()))) window->GetWindow(&w.page);
  w.panel = childNamed(w.page, L"VestranoControlWindow");
  w.footer = childNamed(w.page, L"VestranoControlDouble", L"Footer");
  w.language = childNamed(w.page, L"VestranoControlDouble", L"VWSLangSelect");
  w.boxes.clear();
  w.overlays.clear();
  for (HWND c : children(w.panel))
    if (className(c) == L"VestranoControlDouble" && title(c) == L"VWSPicBox") w.boxes.push_back(c);
  std::sort(w.boxes.begin(), w.boxes.end(),
            [](HWND a, HWND b) { return screenRect(a).top < screenRect(b).top; });
  for (HWND box : w.boxes)
    for (HWND c : children(box))
      if (className(c) == L"VestranoOverlayWindow") w.overlays.push_back(c);
}

// The windows on top where the designs overlap: the footer over the panel all along its band, the
// language selector over the footer; each row symbol inside its box is a window of ours there.
void checkStacking(const World& w, const Dump& d, const std::string& where) {
  const DumpControl* footer = d.find(kFooter);
  const DumpControl* language = d.find("VWLanguage");
  const DumpControl* panel = d.find("Ver1");
  if (!footer || !language || !panel) return CHECK(!"the dump names the footer, selector and panel");
  const RECT band = pixelRect(*footer), selector = pixelRect(*language);
  int wrong = 0, sampled = 0;
  for (int i = 0; i < 24; ++i) {
    for (int j = 0; j < 7; ++j) {
      const POINT p{band.left + (band.right - band.left) * (2 * i + 1) / 48,
                    band.top + (band.bottom - band.top) * (2 * j + 1) / 14};
      if (p.y >= w.screen.height) continue;
      ++sampled;
      const bool onSelector = PtInRect(&selector, p);
      const HWND expected = onSelector ? w.language : w.footer;
      if (WindowFromPoint(p) != expected) ++wrong;
    }
  }
  if (wrong)
    fail(__FILE__, __LINE__,
         where + ": " + std::to_string(wrong) + " of " + std::to_string(sampled) +
             " points of the footer's band show another window on top");
  if (w.screen.width == 1280) CHECK(WindowFromPoint(POINT{70, 976}) == w.language);
  // The sibling windows top to bottom, as the design tables list them bottom to top.
  const auto order = [](HWND parent) {
    std::string names;
    for (HWND c : children(parent)) {
      if (!IsWindowVisible(c)) continue;
      names +=
          (names.empty() ? "" : " ") + (className(c) == L"VestranoControlWindow" ? "Ver1" : narrow(title(c)));
    }
    return names;
  };
  CHECK_EQ(order(w.page), std::string("VWSLangSelect VWSIndex Footer Header Ver1"));
  const bool bar = d.find("Ver1.Batterie(5)") && d.find("Ver1.Batterie(5)")->visible;
  CHECK_EQ(order(w.panel), std::string(bar ? "VWSBar " : "") +
                               "VWSIndex VWSIndex VWSPicBox VWSPicBox VWSPicBox VWSPicBox VWSPicBox");
  // The symbols: a window of ours at each centre, inside the box.
  CHECK_EQ(w.boxes.size(), size_t{5});
  for (size_t i = 0; i < w.boxes.size() && i < 5; ++i) {
    const DumpControl* sym = d.find("Ver1.DiagnoseSym(" + std::to_string(i) + ")");
    if (!sym) continue;
    const RECT r = pixelRect(*sym);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const HWND there = ChildWindowFromPointEx(w.boxes[i], centre, CWP_SKIPINVISIBLE);
    if (className(there) != L"VestranoOverlayWindow")
      fail(__FILE__, __LINE__, where + ": no symbol window at the centre of box " + std::to_string(i));
  }
}

// The panel's area that the library draws itself, on the screen: its surface with the status
// pictures, the boxes with their colours and symbols, the accumulator symbol; not the foreign
// texts and bar, not the label's glyphs, not what the page stacks over the panel.
Mask libraryArea(const World& w, const Dump& d) {  // NOLINT: the world gives the screen's size
  Mask m(w.screen.width, w.screen.height);
  const DumpControl* panel = d.find("Ver1");
  if (!panel) return m;
  const POINT at{pixelOf(panel->left), pixelOf(panel->top)};
  m.include(pixelRect(*panel));
  for (const char* name : {"Ver1.VersionInd", "Ver1.ServicePackInd", "Ver1.Batterie(5)", "Ver1.BatterieProz"})
    if (const DumpControl* c = d.find(name); c && c->visible) m.exclude(pixelRect(*c, at));
  for (const char* name : {"Header", kFooter, kTitle, "VWLanguage"})
    if (const DumpControl* c = d.find(name); c && c->visible) m.exclude(pixelRect(*c));
  return m;
}

bool openPage(World& w) {
  const Screen s = w.screen;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VestranoDisplayHost";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RegisterClassW(&wc);
  w.host = CreateWindowExW(0, wc.lpszClassName, L"Vestrano", WS_POPUP | WS_CLIPCHILDREN, 0, 0, s.width,
                           s.height, nullptr, nullptr, wc.hInstance, nullptr);
  if (!w.host) return false;
  ShowWindow(w.host, SW_SHOW);
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"Vestrano.Vestrano", &clsid))) return false;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, w.object.outVoid())))
    return false;
  const RECT rect{0, 0, s.width, s.height};
  // A site without ambient properties.
  ComPtr<TestSite> site = ComPtr<TestSite>::adopt(new TestSite(w.host, rect));
  CHECK_HR(w.object->SetClientSite(site.get()), S_OK);
  ComPtr<IPersistStreamInit> persist;
  if (SUCCEEDED(w.object->QueryInterface(IID_IPersistStreamInit, persist.outVoid()))) persist->InitNew();
  SIZEL extent{MulDiv(s.width, 2540, 96), MulDiv(s.height, 2540, 96)};
  CHECK_HR(w.object->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
  CHECK_HR(w.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.get(), 0, w.host, &rect), S_OK);
  ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(w.object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid())))
    inPlace->SetObjectRects(&rect, &rect);
  settle(300);
  findWindows(w);
  return w.page && w.panel;
}

void closePage(World& w) {
  if (w.object) {
    w.object->Close(OLECLOSE_NOSAVE);
    w.object->SetClientSite(nullptr);
    w.object = ComPtr<IOleObject>();
  }
  if (w.host) DestroyWindow(w.host);
  w.host = nullptr;
  settle(50);
}

void act(World& w, Action action) {
  switch (action) {
    case Action::Show:
      break;
    case Action::Refresh:
      PostMessageW(w.page, WM_TIMER, 1, 0);
      break;
    case Action::Key4: {
      short key = 4;
      CHECK_HR(controlDoubles().click(L"Fu\u00DFzeile", key), S_OK);
      break;
    }
    case Action::Resize: {
      ComPtr<IOleInPlaceObject> inPlace;
      if (FAILED(w.object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid())))
        return CHECK(!"in place");
      const RECT wrong{0, 0, 640, 480}, right{0, 0, w.screen.width, w.screen.height};
      CHECK_HR(inPlace->SetObjectRects(&wrong, &wrong), S_OK);
      settle(50);
      CHECK_HR(inPlace->SetObjectRects(&right, &right), S_OK);
      break;
    }
    case Action::HideShow: {
      const RECT r{0, 0, w.screen.width, w.screen.height};
      CHECK_HR(w.object->DoVerb(OLEIVERB_HIDE, nullptr, nullptr, 0, w.host, &r), S_OK);
      settle(50);
      CHECK_HR(w.object->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, w.host, &r), S_OK);
      break;
    }
    case Action::Reactivate: {
      const RECT r{0, 0, w.screen.width, w.screen.height};
      ComPtr<IOleInPlaceObject> inPlace;
      ComPtr<IOleClientSite> site;
      if (FAILED(w.object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid())) ||
          FAILED(w.object->GetClientSite(site.out())))
        return CHECK(!"in place, with a site");
      CHECK_HR(inPlace->InPlaceDeactivate(), S_OK);
      settle(50);
      CHECK_HR(w.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.get(), 0, w.host, &r), S_OK);
      CHECK_HR(inPlace->SetObjectRects(&r, &r), S_OK);
      break;
    }
  }
}

void oneScreen(const Screen& s) {
  std::printf("  screen %d\n", s.width);
  World w;
  w.screen = s;
  const auto steps = scenario();
  doubles().setVariable(L"parameter<.aufloesung>", i2v(static_cast<short>(s.width)));
  doubles().setVariable(L"Ch-1.param_client<.arabisch>", i2v(0));
  doubles().setVariable(L"Ch-1.intern<.passwort>", i2v(3));
  setWorld(steps[0], nullptr);
  if (!openPage(w)) {
    closePage(w);
    return CHECK(!"the page opens in its window");
  }
  Dump previous;
  for (size_t k = 0; k < steps.size(); ++k) {
    const Step& step = steps[k];
    const std::string where = std::to_string(s.width) + " " + step.what;
    g_paints.reset();
    if (k > 0) {
      setWorld(step, &steps[k - 1]);
      act(w, step.action);
    }
    settle();
    findWindows(w);
    const Dump dump = readDump(
        work(std::wstring(L"sim-") + std::to_wstring(s.width) + L"-" + std::to_wstring(k) + L".json"));
    if (!dump.ok) {
      fail(__FILE__, __LINE__, where + ": no dump of the simulated runtime");
      break;
    }
    // Both worlds place the panel, the footer and the selector alike.
    if (const DumpControl* panel = dump.find("Ver1"))
      CHECK_EQ(showRect(screenRect(w.panel)), showRect(pixelRect(*panel)));
    if (const DumpControl* footer = dump.find(kFooter))
      CHECK_EQ(showRect(screenRect(w.footer)), showRect(pixelRect(*footer)));
    checkStacking(w, dump, where);

    // Paints: the change's area exactly, in the panel's window; nothing in the page's.
    HRGN painted = CreateRectRgn(0, 0, 0, 0);
    if (const auto it = g_paints.areas.find(w.panel); it != g_paints.areas.end())
      CombineRgn(painted, it->second, nullptr, RGN_COPY);
    int overlayPaints = 0;
    for (HWND o : w.overlays) overlayPaints += g_paints.count(o);
    // The host's own steps repaint what the window manager uncovers; the others exactly the change.
    const bool byHost =
        step.action == Action::Resize || step.action == Action::HideShow || step.action == Action::Reactivate;
    if (k > 0 && previous.ok && !byHost) {
      HRGN expected = expectedRepaint(previous, dump);
      lessChildren(expected, w.panel);
      lessChildren(painted, w.panel);
      RECT box{};
      GetRgnBox(painted, &box);
      std::printf(
          "    %-15s panel: %d paints, %lu rectangles (within %s); page: %d paints; symbols: %d paints\n",
          step.what.c_str(), g_paints.count(w.panel), static_cast<unsigned long>(rectCount(painted)),
          showRect(box).c_str(), g_paints.count(w.page), overlayPaints);
      if (!EqualRgn(expected, painted)) {
        RECT e{};
        GetRgnBox(expected, &e);
        fail(__FILE__, __LINE__,
             where + ": the panel repainted " + std::to_string(rectCount(painted)) + " rectangles within " +
                 showRect(box) + ", the change was " + std::to_string(rectCount(expected)) + " within " +
                 showRect(e));
      }
      CHECK(g_paints.count(w.panel) <= 1);
      // A symbol repaints when its box was given its colour: once for each row brought up to date.
      int rowsChanged = 0;
      for (size_t i = 0; i < 5; ++i) rowsChanged += previous.werteAlt[i] != dump.werteAlt[i];
      CHECK_EQ(overlayPaints, rowsChanged);
      CHECK_EQ(g_paints.count(w.page), 0);
      if (step.what == "steady refresh") {
        CHECK_EQ(g_paints.count(w.panel), 0);
        CHECK_EQ(overlayPaints, 0);
      }
      DeleteObject(expected);
    }
    DeleteObject(painted);

    // The screen against the simulated runtime's frame.
    const std::wstring shotName = L"shot-" + std::to_wstring(s.width) + L"-" + std::to_wstring(k) + L".ppm";
    Frame shot = captureScreen(shotName);
    const Frame reference =
        readPpm(work(std::wstring(L"sim-") + std::to_wstring(s.width) + L"-" + std::to_wstring(k) + L".ppm"));
    if (reference.empty()) fail(__FILE__, __LINE__, where + ": no frame of the simulated runtime");
    if (!shot.empty() && !reference.empty()) {
      const Mask mask = libraryArea(w, dump);
      Comparison c = compare(shot, reference, mask);
      if (c.agreement() < 0.999) {
        // Wine hands a window's pixels to the X server a little later on a busy machine: one more
        // look before the difference counts (the paints were counted before).
        settle(300);
        shot = captureScreen(shotName);
        c = compare(shot, reference, mask);
      }
      std::printf("    %-15s %ld of %ld pixels agree (%.3f %%)\n", step.what.c_str(),
                  c.compared - c.differing, c.compared, 100.0 * c.agreement());
      if (c.compared < 100000 * s.width / 1280 || c.agreement() < 0.999) {
        const std::wstring diff = L"diff-" + std::to_wstring(s.width) + L"-" + std::to_wstring(k) + L".ppm";
        writePpm(work(diff), differences(shot, reference, mask));
        char first[160];
        std::snprintf(first, sizeof first, "first at %ld,%ld: screen %06X, simulated %06X; see %s",
                      c.firstDifference.x, c.firstDifference.y, c.shot, c.reference, narrow(diff).c_str());
        fail(__FILE__, __LINE__,
             where + ": " + std::to_string(c.differing) + " of " + std::to_string(c.compared) +
                 " pixels differ, " + first);
      }
    }
    previous = dump;
  }
  closePage(w);
  g_paints.reset();
}

TEST_CASE("screen", "the page on the screen against the simulated runtime's frames") {
  if (env(L"VESTRANO_DISPLAY_WORK").empty() || env(L"VESTRANO_IMPORT").empty() || env(L"DISPLAY").empty())
    return CHECK(!"run by run.sh, which sets the display and the work folder");
  for (const Screen& s : kScreens) oneScreen(s);
}

// --- the view: Draw into bounds of any size, the advise sink told of changes ---

class CountingSink final : public IAdviseSink {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAdviseSink) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  STDMETHODIMP_(void) OnViewChange(DWORD aspect, LONG) override {
    if (aspect == DVASPECT_CONTENT) ++changes;
  }
  STDMETHODIMP_(void) OnRename(IMoniker*) override {}
  STDMETHODIMP_(void) OnSave() override {}
  STDMETHODIMP_(void) OnClose() override {}
  int changes = 0;

 private:
  long refs_ = 1;
};

// A DIB of the given size filled with magenta, the view drawn into bounds inside it.
struct Drawing {
  int width, height;
  uint32_t* bits = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Drawing(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i) bits[i] = 0x00FF00FF;
  }
  ~Drawing() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t at(int x, int y) const { return bits[y * width + x] & 0x00FFFFFF; }  // 0xRRGGBB
};

HRESULT putBool(IDispatch* d, DISPID id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = VARIANT_TRUE;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS p{&v, &named, 1, 1};
  return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
}

// The panel alone at 1280 in the scenario's first world, its view advised to a counting sink, and
// closed at the end.
struct ViewedPanel {
  ComPtr<IDispatch> panel;
  ComPtr<IViewObject> view;
  ComPtr<CountingSink> sink = ComPtr<CountingSink>::adopt(new CountingSink());
  bool open() {
    doubles().setVariable(L"parameter<.aufloesung>", i2v(1280));
    setWorld(scenario()[0], nullptr);
    panel = createByProgId(L"Vestrano.Ver1");
    if (!panel) return false;
    CHECK_HR(panel->QueryInterface(IID_IViewObject, view.outVoid()), S_OK);
    if (!view) return false;
    CHECK_HR(view->SetAdvise(DVASPECT_CONTENT, 0, sink.get()), S_OK);
    return true;
  }
  ~ViewedPanel() {
    ComPtr<IOleObject> ole;
    if (panel && SUCCEEDED(panel->QueryInterface(IID_IOleObject, ole.outVoid()))) ole->Close(OLECLOSE_NOSAVE);
  }
};

TEST_CASE("view", "Draw scales into its bounds; the advise sink hears of every change and only of those") {
  ViewedPanel viewed;
  if (!viewed.open()) return;
  IDispatch* const panel = viewed.panel.get();
  IViewObject* const view = viewed.view.get();
  CountingSink* const sink = viewed.sink.get();
  CHECK_HR(putBool(panel, 0x68030006), S_OK);  // BildInit: the set-up
  CHECK_HR(putBool(panel, 0x68030005), S_OK);  // BildShow: the background
  const int afterSetUp = sink->changes;
  CHECK(afterSetUp > 0);
  CHECK_HR(putBool(panel, 0x68030004), S_OK);  // the first reading draws every row
  const int afterFirst = sink->changes;
  CHECK(afterFirst > afterSetUp);
  CHECK_HR(putBool(panel, 0x68030004), S_OK);
  CHECK_EQ(sink->changes, afterFirst);  // nothing changed, nothing told
  doubles().setVariable(kRowVariables[0], i2v(0));
  CHECK_HR(putBool(panel, 0x68030004), S_OK);
  CHECK_EQ(sink->changes, afterFirst + 1);  // one status picture; the box's colour is its own
  // Told only once when asked so.
  CHECK_HR(view->SetAdvise(DVASPECT_CONTENT, ADVF_ONLYONCE, sink), S_OK);
  doubles().setVariable(kRowVariables[0], i2v(1));
  doubles().setVariable(kRowVariables[1], i2v(0));
  CHECK_HR(putBool(panel, 0x68030004), S_OK);
  CHECK_EQ(sink->changes, afterFirst + 2);

  // The panel is 1280 x 765 at its own size; drawn at that size, at half of it and at twice it.
  Drawing own(1280, 765), half(700, 400), twice(2600, 1560);
  const RECTL ownBounds{0, 0, 1280, 765}, halfBounds{10, 10, 650, 392}, twiceBounds{0, 0, 2560, 1530};
  CHECK_HR(
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, own.dc, &ownBounds, nullptr, nullptr, 0),
      S_OK);
  CHECK_HR(
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, half.dc, &halfBounds, nullptr, nullptr, 0),
      S_OK);
  CHECK_HR(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, twice.dc, &twiceBounds, nullptr,
                      nullptr, 0),
           S_OK);
  GdiFlush();
  // The same colour at the scaled place.
  int agree = 0, points = 0;
  for (int i = 0; i < 5; ++i) {
    // Inside box i, clear of its symbol: its top-left and bottom-right corners, 6 pixels in.
    const int top = (14 + 107 * i + 6) & ~1;
    for (const POINT p : {POINT{330, top}, POINT{418, top + 86}}) {
      ++points;
      const uint32_t c = own.at(p.x, p.y);
      agree += half.at(10 + p.x / 2, 10 + p.y / 2) == c && twice.at(2 * p.x + 1, 2 * p.y + 1) == c;
    }
  }
  CHECK_EQ(agree, points);
  CHECK(own.at(1279, 764) != 0xFF00FF);
  CHECK(twice.at(2559, 1529) != 0xFF00FF);    // drawn to the bounds' far corner
  CHECK_EQ(twice.at(2561, 1531), 0xFF00FFu);  // and not beyond
  CHECK(half.at(649, 391) != 0xFF00FF);
  CHECK_EQ(half.at(651, 393), 0xFF00FFu);
  CHECK_EQ(half.at(5, 5), 0xFF00FFu);
}

// Frozen, the view keeps drawing what it showed at the freeze, at any bounds, and tells nothing of
// the readings meanwhile; thawed, it tells once and draws its state again.
TEST_CASE("view", "a frozen view draws its state at the freeze until thawed") {
  ViewedPanel viewed;
  if (!viewed.open()) return;
  IDispatch* const panel = viewed.panel.get();
  IViewObject* const view = viewed.view.get();
  CountingSink* const sink = viewed.sink.get();
  CHECK_HR(putBool(panel, 0x68030006), S_OK);  // BildInit
  CHECK_HR(putBool(panel, 0x68030005), S_OK);  // BildShow
  CHECK_HR(putBool(panel, 0x68030004), S_OK);  // the first reading
  const RECTL ownBounds{0, 0, 1280, 765}, halfBounds{0, 0, 640, 382};
  auto draw = [&](Drawing& d, const RECTL& b) {
    CHECK_HR(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, d.dc, &b, nullptr, nullptr, 0),
             S_OK);
    GdiFlush();
  };
  auto differing = [](const Drawing& a, const Drawing& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
  };
  Drawing before(1280, 765);
  draw(before, ownBounds);

  DWORD cookie = 0;
  CHECK_HR(view->Freeze(DVASPECT_CONTENT, -1, nullptr, &cookie), S_OK);
  const int told = sink->changes;
  doubles().setVariable(kRowVariables[0], i2v(0));
  CHECK_HR(putBool(panel, 0x68030004), S_OK);
  CHECK_EQ(sink->changes, told);  // nothing told while frozen
  Drawing frozen(1280, 765), frozenHalf(640, 382);
  draw(frozen, ownBounds);
  draw(frozenHalf, halfBounds);
  CHECK_EQ(differing(frozen, before), 0);
  // Scaled: each pixel is one of the picture at the freeze around twice its place.
  int scaled = 0, samples = 0;
  for (int y = 1; y < 381; y += 7) {
    for (int x = 1; x < 639; x += 7) {
      bool found = false;
      for (int dy = -1; dy <= 2 && !found; ++dy)
        for (int dx = -1; dx <= 2 && !found; ++dx)
          found = frozenHalf.at(x, y) == before.at(2 * x + dx, 2 * y + dy);
      scaled += !found;
      ++samples;
    }
  }
  std::printf("  scaled: %d of %d samples not from the frozen picture\n", scaled, samples);
  CHECK_EQ(scaled, 0);

  CHECK_HR(view->Unfreeze(cookie), S_OK);
  CHECK_EQ(sink->changes, told + 1);  // the change made meanwhile, told once
  Drawing after(1280, 765);
  draw(after, ownBounds);
  CHECK(differing(after, before) > 0);
  // Nothing changed since: nothing more told.
  CHECK_HR(putBool(panel, 0x68030004), S_OK);
  CHECK_EQ(sink->changes, told + 1);
}

// The page drawn whole at 800: the panel in it, all 448 of its rows (6720 twips) and nothing
// scaled, as the panel draws itself alone in the same world.
TEST_CASE("view", "the page's drawing holds the whole panel at 800") {
  doubles().setVariable(L"parameter<.aufloesung>", i2v(800));
  setWorld(scenario()[0], nullptr);
  ComPtr<IDispatch> page = createByProgId(L"Vestrano.Vestrano");
  ComPtr<IDispatch> panel = createByProgId(L"Vestrano.Ver1");
  if (!page || !panel) return;
  CHECK_HR(putBool(panel.get(), 0x68030006), S_OK);  // as the page's creation does to its panel
  CHECK_HR(putBool(panel.get(), 0x68030005), S_OK);
  ComPtr<IViewObject> pageView, panelView;
  CHECK_HR(page->QueryInterface(IID_IViewObject, pageView.outVoid()), S_OK);
  CHECK_HR(panel->QueryInterface(IID_IViewObject, panelView.outVoid()), S_OK);
  if (!pageView || !panelView) return;
  Drawing whole(800, 600), alone(800, 448);
  const RECTL pageBounds{0, 0, 800, 600}, panelBounds{0, 0, 800, 448};
  CHECK_HR(pageView->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, whole.dc, &pageBounds, nullptr,
                          nullptr, 0),
           S_OK);
  CHECK_HR(panelView->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, alone.dc, &panelBounds, nullptr,
                           nullptr, 0),
           S_OK);
  GdiFlush();
  const int top = 1305 / 15;  // the panel's fixed top at 800
  int differing = 0, lastRow = 0;
  for (int y = 0; y < 448; ++y) {
    for (int x = 0; x < 800; ++x) {
      if (whole.at(x, top + y) == alone.at(x, y)) continue;
      ++differing;
      if (y == 447) ++lastRow;
    }
  }
  CHECK_EQ(differing, 0);
  CHECK_EQ(lastRow, 0);
  for (IDispatch* d : {page.get(), panel.get()}) {
    ComPtr<IOleObject> ole;
    if (SUCCEEDED(d->QueryInterface(IID_IOleObject, ole.outVoid()))) ole->Close(OLECLOSE_NOSAVE);
  }
}

}  // namespace

}  // namespace vestrano::win32::test
