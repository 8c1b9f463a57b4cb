// The test container: does what a form host does with the page. It creates Vestrano.Vestrano by
// ProgID, sites it, activates it in a real window, resizes it to a wrong size and back, pumps
// messages so that real timer ticks arrive, raises footer clicks, draws the page into a memory
// device context and destroys it; the cases check what the doubles of the runtime's objects and of
// the contained controls recorded.
//
// The host call order it assumes (ours, not measured on the HMI runtime): GetMiscStatus,
// SetClientSite, InitNew, SetHostNames, SetExtent, DoVerb(INPLACEACTIVATE), SetObjectRects, then
// Close(NOSAVE), SetClientSite(NULL), Release.
//
// Usage: vestrano_container GROUP OCX DOUBLES CONTROL_DOUBLES PROJECT (the shared runner's)
#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/win32/client/client.h"
#include "tests/win32/client/test_site.h"
#include "win32/com.h"

namespace vestrano::win32::test {

namespace {

// --- the contained-control doubles' exports ---

std::vector<std::wstring> controlJournal() { return controlDoubles().journal(); }
void failControl(const wchar_t* key, HRESULT hr) { controlDoubles().fail(key, hr); }
HRESULT clickFooter(short& key) { return controlDoubles().click(L"Fu\u00DFzeile", key); }
long liveControls() { return controlDoubles().live(); }

// Lines of a journal that start with prefix, or contain it when anywhere is set.
std::vector<std::wstring> matching(const std::vector<std::wstring>& journal, const std::wstring& text,
                                   bool anywhere = false) {
  std::vector<std::wstring> out;
  for (const auto& line : journal)
    if (anywhere ? line.find(text) != std::wstring::npos : line.rfind(text, 0) == 0) out.push_back(line);
  return out;
}
size_t count(const std::vector<std::wstring>& journal, const std::wstring& text, bool anywhere = false) {
  return matching(journal, text, anywhere).size();
}

VARIANT i2v(short v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I2;
  x.iVal = v;
  return x;
}

// The process variables of a healthy panel at a screen width.
void panelVariables(short width, short temp = 1) {
  doubles().setVariable(L"parameter<.aufloesung>", i2v(width));
  doubles().setVariable(L"Ch-1.param_client<.arabisch>", i2v(0));
  doubles().setVariable(L"Ch-1.intern<.passwort>", i2v(3));
  doubles().setVariable(L"Ch1.T_diagnose2<.mb_temp_ist>", i2v(temp));
  for (const wchar_t* v : {L"Ch1.T_diagnose2<.mb_fan_ist>", L"Ch1.T_diagnose2<.mb_volt_ist>",
                           L"Ch1.T_diagnose2<.mb_batt_ist>", L"Ch1.T_diagnose2<.mb_schalt_ist>"})
    doubles().setVariable(v, i2v(1));
  doubles().setVariable(L"Ch1.T_diagnose<.mb_accu_capacity>", i2v(85));
}

// --- the container's window and site ---

HWND hostWindow() {
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VestranoTestForm";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"Form", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1300,
                             1100, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOW);
    return w;
  }();
  return window;
}

// A form's site: user mode, left to right, and at first a wrong size (the page keeps its own).
TestSite* newFormSite() {
  auto* site = new TestSite(hostWindow(), RECT{0, 0, 640, 480});
  site->offersAmbients = true;
  return site;
}

// Messages for ms milliseconds, as a form's message loop delivers them.
void pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// The page in a form, from creation to the end.
struct Page {
  ComPtr<IOleObject> object;
  ComPtr<TestSite> site = ComPtr<TestSite>::adopt(newFormSite());

  // Creates, sites and activates the page, first at a wrong size and then at its own.
  bool open(SIZE own) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"Vestrano.Vestrano", &clsid))) return false;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.outVoid())))
      return false;
    DWORD status = 0;
    CHECK_HR(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    CHECK(status & OLEMISC_SETCLIENTSITEFIRST);
    CHECK_HR(object->SetClientSite(site.get()), S_OK);
    ComPtr<IPersistStreamInit> persist;
    CHECK_HR(object->QueryInterface(IID_IPersistStreamInit, persist.outVoid()), S_OK);
    if (persist) CHECK_HR(persist->InitNew(), S_OK);
    CHECK_HR(object->SetHostNames(L"Form", L"Page"), S_OK);
    SIZEL wrong{16933, 12700};  // 640 x 480 pixels in HIMETRIC
    CHECK_HR(object->SetExtent(DVASPECT_CONTENT, &wrong), S_OK);
    CHECK_HR(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.get(), 0, hostWindow(), &site->rect),
             S_OK);
    site->rect = RECT{0, 0, own.cx, own.cy};
    ComPtr<IOleInPlaceObject> inPlace;
    CHECK_HR(object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid()), S_OK);
    if (inPlace) CHECK_HR(inPlace->SetObjectRects(&site->rect, &site->rect), S_OK);
    return true;
  }
  // The order a foreign control host under Wine was seen to use: InitNew before the site, a site
  // without ambient properties, extents in pixels x 100/96 rather than HIMETRIC, no show verb.
  bool openAsForeignHost(SIZE own) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"Vestrano.Vestrano", &clsid))) return false;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.outVoid())))
      return false;
    site->offersAmbients = false;
    ComPtr<IPersistStreamInit> persist;
    CHECK_HR(object->QueryInterface(IID_IPersistStreamInit, persist.outVoid()), S_OK);
    if (persist) CHECK_HR(persist->InitNew(), S_OK);
    CHECK_HR(object->SetClientSite(site.get()), S_OK);
    CHECK_HR(object->SetHostNames(L"Form", L"Page"), S_OK);
    SIZEL extent{own.cx * 100 / 96, own.cy * 100 / 96};
    CHECK_HR(object->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    site->rect = RECT{0, 0, own.cx, own.cy};
    CHECK_HR(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.get(), 0, hostWindow(), &site->rect),
             S_OK);
    CHECK_HR(object->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    ComPtr<IOleInPlaceObject> inPlace;
    CHECK_HR(object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid()), S_OK);
    if (inPlace) CHECK_HR(inPlace->SetObjectRects(&site->rect, &site->rect), S_OK);
    return true;
  }
  void close() {
    if (!object) return;
    CHECK_HR(object->Close(OLECLOSE_NOSAVE), S_OK);
    CHECK_HR(object->SetClientSite(nullptr), S_OK);
    object = ComPtr<IOleObject>();
  }
  ~Page() { close(); }
};

// --- the screens: the page's own size and where header and footer stand, in pixels ---

struct Screen {
  short width;
  float faktorY;
  SIZE page;
};
constexpr Screen kScreens[] = {
    {1280, 1.0f, {1280, 1024}}, {1024, 0.75f, {1024, 768}}, {800, 0.5859375f, {800, 600}}};

LONG pixels(float twips) { return static_cast<LONG>(std::floor(twips / 15.0f + 1e-3f)); }
std::wstring rects(LONG l, LONG t, LONG r, LONG b) {
  return L" rects " + std::to_wstring(l) + L"," + std::to_wstring(t) + L"," + std::to_wstring(r) + L"," +
         std::to_wstring(b);
}
// The last placement a control double was given, at its activation or later.
std::wstring lastRects(const std::vector<std::wstring>& journal, const std::wstring& label) {
  std::wstring last = L"(none)";
  for (const auto& line : journal) {
    if (line.rfind(label + L" rects ", 0) == 0) last = line.substr(label.size());
    if (line.rfind(label + L" active in ", 0) == 0) last = L" rects " + line.substr(label.size() + 11);
  }
  return last;
}

}  // namespace

// Creation, resize and show as the core expects them, at every screen width: the page's writes and
// reads, its panel at its fixed top, header and footer placed for the screen, the exit key set up.
TEST_CASE("lifecycle", "page life cycle at every screen width") {
  for (const Screen& s : kScreens) {
    std::printf("  screen %d\n", s.width);
    doubles().reset();
    doubles().setProject(setup().project.c_str());
    controlDoubles().reset();
    panelVariables(s.width);
    {
      Page page;
      if (!page.open(s.page)) {
        CHECK(!"the page opens");
        return;
      }
      const auto runtime = doubles().journal();
      // The creation handler's first step towards the runtime: the library's name.
      const auto calls = matching(runtime, L"VariableAccess.");
      CHECK(!calls.empty() &&
            calls[0] == L"VariableAccess.write(\"Ch-1.intern<.ocxname>\", BSTR \"Vestrano\")");
      const auto controls = controlJournal();
      // Every contained control exists before the creation handler runs: the header was created
      // before the first write.
      CHECK_EQ(count(controls, L"create "), size_t{5 + 8});  // the page's foreign controls and Ver1's
      const float f = s.faktorY, fx = static_cast<float>(s.width) / 1280.0f;
      CHECK_EQ(lastRects(controls, L"Header"), rects(0, 0, pixels(19200 * fx), pixels(1560 * f)));
      CHECK_EQ(lastRects(controls, L"Fu\u00DFzeile"),
               rects(0, pixels(13740 * f), pixels(19200 * fx), pixels(13740 * f + 1620 * f)));
      CHECK_EQ(count(controls, L"Fu\u00DFzeile put TasteBild(UI1 11) = BSTR \"Standard\\F_Exit_" +
                                   std::to_wstring(s.width) + L".gif\""),
               size_t{1});
      CHECK_EQ(count(controls, L"Fu\u00DFzeile put TasteFreigabe(UI1 11) = BOOL -1"), size_t{1});
      CHECK_EQ(count(controls, L"put LayoutMode = &I2 " + std::to_wstring(s.width == 800 ? 1 : 2), true),
               size_t{6});
      CHECK_EQ(count(controls, L"Batterie(5) put Variable = BSTR \"Ch1.T_diagnose<.mb_accu_capacity>\""),
               size_t{1});
      // The design's text at creation, then the panel's own.
      CHECK_EQ(count(controls, L"VersionInd put Text = BSTR \"Version "), size_t{2});
      CHECK_EQ(count(controls, L"Ver2 put"), size_t{0});
      CHECK_EQ(count(controls, L"Ver2 DoVerb"), size_t{0});  // invisible: never activated
      // The page reports its own size, whatever it was given.
      SIZEL extent{};
      CHECK_HR(page.object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
      CHECK_EQ(extent.cx, static_cast<LONG>(std::lround(s.page.cx * 15 * 2540.0 / 1440.0)));
      // The first refresh ran in the show handler: six reads.
      CHECK_EQ(count(runtime, L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")"), size_t{1});
      CHECK_EQ(count(runtime, L"VariableAccess.read(\"Ch1.T_diagnose<.mb_accu_capacity>\")"), size_t{1});
      CHECK_EQ(count(runtime, L"ErrorMessageServer"), size_t{0});
    }
    CHECK_EQ(liveControls(), 0L);
  }
}

// Real window-timer ticks: every 500 ms six reads, and a changed reading recolours its box.
TEST_CASE("ticks", "refresh on real timer ticks") {
  panelVariables(1280);
  Page page;
  if (!page.open({1280, 1024})) return CHECK(!"the page opens");
  const DWORD start = GetTickCount();
  pump(1300);
  doubles().setVariable(L"Ch1.T_diagnose2<.mb_temp_ist>", i2v(2));
  pump(600);
  const DWORD elapsed = GetTickCount() - start;
  const auto runtime = doubles().journal();
  const size_t temp = count(runtime, L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")");
  const size_t accu = count(runtime, L"VariableAccess.read(\"Ch1.T_diagnose<.mb_accu_capacity>\")");
  std::printf("  %zu refreshes in %lu ms\n", temp, static_cast<unsigned long>(elapsed));
  CHECK(temp >= 3 && temp <= 1 + elapsed / 500 + 1);
  CHECK_EQ(accu, temp);
  const auto controls = controlJournal();
  CHECK_EQ(count(controls, L"DiagnosePic(0) put BackColor = &I4 65535"), size_t{1});
  // The design's colour at creation, then only the first reading's.
  CHECK_EQ(count(controls, L"DiagnosePic(1) put BackColor"), size_t{2});
  CHECK_EQ(count(controls, L"DiagnosePic(1) put BackColor = &"), size_t{1});
}

// A host in another order, without ambients and without the show verb: the same life cycle, the
// page at its own size, the first refresh from activation, one termination.
TEST_CASE("lifecycle", "a foreign host's call order") {
  panelVariables(1024);
  {
    Page page;
    if (!page.openAsForeignHost({1024, 768})) return CHECK(!"the page opens");
    const auto runtime = doubles().journal();
    const auto calls = matching(runtime, L"VariableAccess.");
    CHECK(!calls.empty() &&
          calls[0] == L"VariableAccess.write(\"Ch-1.intern<.ocxname>\", BSTR \"Vestrano\")");
    const auto controls = controlJournal();
    CHECK_EQ(count(controls, L"create "), size_t{5 + 8});
    // Without ambients our site still says user mode to the contained controls.
    CHECK_EQ(count(controls, L"SetClientSite user mode BOOL -1", true), size_t{5 + 8});
    CHECK_EQ(count(controls, L"Fu\u00DFzeile put TasteBild(UI1 11) = BSTR \"Standard\\F_Exit_1024.gif\""),
             size_t{1});
    CHECK_EQ(count(runtime, L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")"), size_t{1});
    CHECK_EQ(lastRects(controls, L"Header"), rects(0, 0, 1024, pixels(1560 * 0.75f)));
    SIZEL extent{};
    CHECK_HR(page.object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    CHECK_EQ(extent.cx, static_cast<LONG>(std::lround(1024 * 15 * 2540.0 / 1440.0)));
    pump(600);
    CHECK(count(doubles().journal(), L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")") >= 2);
  }
  const auto runtime = doubles().journal();
  CHECK_EQ(count(runtime, L"ErrorMessageServer.ErrMessage("), size_t{0});
  CHECK_EQ(count(runtime, L"ErrorMessageServer.CloseMe("), size_t{0});  // nothing reported, no server
  CHECK_EQ(liveControls(), 0L);
  CHECK_HR(canUnloadNow(), S_OK);
}

// The marker file in Temp: the page builds and shows the second panel at the panel's fixed top,
// leaves its own panel alone, and hands each tick's switch reading to the second panel.
TEST_CASE("lifecycle", "the marker file selects the second panel") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"vestrano-container-marker";
  const std::wstring marker = dir + L"\\MBDiagValues.ini";
  CreateDirectoryW(dir.c_str(), nullptr);
  CloseHandle(
      CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  {
    ScopedEnvironment env(L"TEMP", dir.c_str());
    for (const Screen& s : {kScreens[0], kScreens[2]}) {
      std::printf("  screen %d\n", s.width);
      doubles().reset();
      doubles().setProject(setup().project.c_str());
      controlDoubles().reset();
      panelVariables(s.width);
      Page page;
      if (!page.open(s.page)) return CHECK(!"the page opens");
      pump(1100);
      const auto ver2 = matching(controlJournal(), L"Ver2 ");
      // Built from the project's folder, then shown: activated at the panel's top.
      const std::wstring built[] = {L"Ver2 put Pfad = BSTR \"" + setup().project + L"\"",
                                    L"Ver2 put Aufbau = BOOL -1", L"Ver2 put Anzeige = BOOL -1",
                                    L"Ver2 DoVerb -5"};
      const auto puts = matching(ver2, L"Ver2 put");
      for (size_t i = 0; i < 3; ++i) CHECK_EQ(i < puts.size() ? puts[i] : L"(none)", built[i]);
      CHECK_EQ(count(ver2, built[3]), size_t{1});
      const std::wstring top = L" rects 0," + std::to_wstring(pixels(s.width == 800 ? 1305 : 2235)) + L",";
      CHECK_EQ(lastRects(ver2, L"Ver2").substr(0, top.size()), top);
      // Each refresh: the switch reading, then the order to read.
      const size_t reads = count(ver2, L"Ver2 put Lesen = BOOL -1");
      CHECK(reads >= 2);
      CHECK_EQ(count(ver2, L"Ver2 put SchaltIst = I2 1"), reads);
      CHECK_EQ(puts.size(), 3 + 2 * reads);
      const auto runtime = doubles().journal();
      // The page's own panel is left alone: its background is never looked for.
      CHECK_EQ(count(runtime, L"PathResolver.map(\"Vestrano\\VestranoVer1", true), size_t{0});
    }
  }
  DeleteFileW(marker.c_str());
  RemoveDirectoryW(dir.c_str());
}

// The settings file beside the DLL for one case, as an installation writes it: ANSI in the system's
// code page, or UTF-16 with its byte order mark.
class SettingsFile {
 public:
  SettingsFile(const std::wstring& text, bool utf16) {
    const size_t slash = setup().ocx.find_last_of(L"\\/");
    path_ = setup().ocx.substr(0, slash + 1) + L"Vestrano.ini";
    std::string bytes;
    if (utf16) {
      bytes = "\xFF\xFE";
      for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
      }
    } else {
      const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
      bytes.resize(static_cast<size_t>(n));
      WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), n, nullptr, nullptr);
      bytes.pop_back();
    }
    HANDLE f =
        CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (f == INVALID_HANDLE_VALUE ||
        !WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
      fail(__FILE__, __LINE__, "cannot write the settings file");
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }
  ~SettingsFile() { DeleteFileW(path_.c_str()); }
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

 private:
  std::wstring path_;
};

// A contained control's ProgID replaced in the settings file beside the DLL: the page creates what
// the file names (another registered class, or one that does not exist and is reported), without a
// rebuild; the file's [Page] section sets the service level key 4 needs.
TEST_CASE("settings", "the settings file beside the DLL") {
  struct Setting {
    const char* what;
    const wchar_t* text;
    bool utf16;
    size_t footers, bars;  // instances created of these classes
    bool reported;         // a 429 report of a control that cannot be created
  };
  const Setting cases[] = {
      {"no file", nullptr, false, 1, 1, false},
      {"the header replaced by the footer's class, UTF-16",
       L"[ProgID]\r\nHeader=BrenholtFu\u00DFzeile.Fu\u00DFzeile\r\n", true, 2, 1, false},
      {"the bar's class unknown, ANSI", L"[progid]\r\n  VWSBar = VestranoTest.NoSuchBar\r\n", false, 1, 0,
       true},
  };
  for (const Setting& c : cases) {
    std::printf("  %s\n", c.what);
    doubles().reset();
    doubles().setProject(setup().project.c_str());
    controlDoubles().reset();
    panelVariables(1280);
    {
      std::unique_ptr<SettingsFile> file;
      if (c.text) file = std::make_unique<SettingsFile>(c.text, c.utf16);
      Page page;
      if (!page.open({1280, 1024})) return CHECK(!"the page opens");
    }
    const auto controls = controlJournal();
    CHECK_EQ(count(controls, L"create Footer"), c.footers);
    CHECK_EQ(count(controls, L"create VWSBar"), c.bars);
    const auto reports = matching(doubles().journal(), L"ErrorMessageServer.ErrMessage(&R8 429");
    CHECK_EQ(!reports.empty(), c.reported);
    // The page went on: its first refresh ran.
    CHECK_EQ(count(doubles().journal(), L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")"),
             size_t{1});
    CHECK_EQ(liveControls(), 0L);
  }

  // Key 4 switches only at the service level the file sets.
  const struct {
    const wchar_t* text;
    short passwort;
    size_t colours;
  } levels[] = {
      {nullptr, 5, 0}, {L"[Page]\r\nServiceStufe=5\r\n", 5, 1}, {L"[Page]\r\nServiceStufe=5\r\n", 3, 0}};
  for (const auto& l : levels) {
    controlDoubles().reset();
    panelVariables(1024);
    doubles().setVariable(L"Ch-1.intern<.passwort>", i2v(l.passwort));
    std::unique_ptr<SettingsFile> file;
    if (l.text) file = std::make_unique<SettingsFile>(l.text, false);
    Page page;
    if (!page.open({1024, 768})) return CHECK(!"the page opens");
    short key = 4;
    CHECK_HR(clickFooter(key), S_OK);
    CHECK_EQ(count(controlJournal(), L"Fu\u00DFzeile put TasteFarbe"), l.colours);
  }
}

// A change of the form's ambient properties reaches every contained control of ours, which reads
// the form's new value through our site; frozen events and persistence round trips succeed.
TEST_CASE("lifecycle", "ambient changes, frozen events and persistence") {
  panelVariables(1280);
  Page page;
  if (!page.open({1280, 1024})) return CHECK(!"the page opens");
  ComPtr<IOleControl> control;
  CHECK_HR(page.object->QueryInterface(IID_IOleControl, control.outVoid()), S_OK);
  if (!control) return;
  page.site->rightToLeft = true;
  CHECK_HR(control->OnAmbientPropertyChange(DISPID_AMBIENT_RIGHTTOLEFT), S_OK);
  const auto controls = controlJournal();
  const std::wstring changed = L" ambient " + std::to_wstring(DISPID_AMBIENT_RIGHTTOLEFT) + L" changed: ";
  // The page's foreign controls, and Ver1's through Ver1.
  CHECK_EQ(count(controls, changed + L"BOOL -1", true), size_t{5 + 8});
  CHECK_EQ(count(controls, changed, true), size_t{5 + 8});
  CHECK_HR(control->FreezeEvents(TRUE), S_OK);
  CHECK_HR(control->FreezeEvents(FALSE), S_OK);

  // Nothing of ours is persisted: saved and loaded back, both ways, with nothing in between.
  ComPtr<IPersistStreamInit> stream;
  CHECK_HR(page.object->QueryInterface(IID_IPersistStreamInit, stream.outVoid()), S_OK);
  ComPtr<IStream> data;
  CHECK_HR(CreateStreamOnHGlobal(nullptr, TRUE, data.out()), S_OK);
  if (stream && data) {
    CLSID clsid{}, expected{};
    CLSIDFromProgID(L"Vestrano.Vestrano", &expected);
    CHECK_HR(stream->GetClassID(&clsid), S_OK);
    CHECK(IsEqualCLSID(clsid, expected));
    CHECK_HR(stream->IsDirty(), S_FALSE);
    CHECK_HR(stream->Save(data.get(), TRUE), S_OK);
    STATSTG stat{};
    CHECK_HR(data->Stat(&stat, STATFLAG_NONAME), S_OK);
    ULARGE_INTEGER max{};
    CHECK_HR(stream->GetSizeMax(&max), S_OK);
    CHECK(stat.cbSize.QuadPart <= max.QuadPart);
    const LARGE_INTEGER start{};
    data->Seek(start, STREAM_SEEK_SET, nullptr);
    // Initialised once already, by InitNew: a second initialisation is refused.
    CHECK_HR(stream->Load(data.get()), CO_E_ALREADYINITIALIZED);
    CHECK_HR(stream->Load(nullptr), E_POINTER);
  }
  ComPtr<IPersistPropertyBag> bag;
  CHECK_HR(page.object->QueryInterface(IID_IPersistPropertyBag, bag.outVoid()), S_OK);
  if (bag) {
    CHECK_HR(bag->InitNew(), CO_E_ALREADYINITIALIZED);
    CHECK_HR(bag->Save(nullptr, TRUE, TRUE), S_OK);
    CHECK_HR(bag->Load(nullptr, nullptr), E_POINTER);
  }
  // The page still refreshes after it all.
  const size_t before = count(doubles().journal(), L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")");
  pump(600);
  CHECK(count(doubles().journal(), L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")") > before);
}

// A refresh that opens the library's message box (a picture that cannot be loaded) keeps it open
// for more than two ticks: the ticks the box's modal loop delivers are dropped, so no refresh runs
// inside the refresh; the ticks after it go on.
TEST_CASE("ticks", "ticks arriving while the library's message box is open are dropped") {
  panelVariables(1280);
  Page page;
  if (!page.open({1280, 1024})) return CHECK(!"the page opens");
  pump(100);
  doubles().setProject(L"C:\\nowhere");
  doubles().setVariable(L"Ch1.T_diagnose2<.mb_temp_ist>", i2v(2));
  MessageBoxCatcher boxes(1300);
  pump(2600);
  const auto runtime = doubles().journal();
  CHECK_EQ(boxes.boxes().size(), size_t{1});
  if (boxes.boxes().empty()) return;
  const auto& box = boxes.boxes()[0];
  CHECK_EQ(box.title, std::wstring(L"Vestrano"));
  CHECK(box.closedAt != 0 && box.closedAt - box.openedAt >= 1000);
  const std::wstring read = L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")";
  const std::vector<std::wstring> inside(runtime.begin() + static_cast<std::ptrdiff_t>(box.journalAtOpen),
                                         runtime.begin() + static_cast<std::ptrdiff_t>(box.journalAtClose));
  CHECK_EQ(count(inside, L"VariableAccess.read("), size_t{0});
  const std::vector<std::wstring> after(runtime.begin() + static_cast<std::ptrdiff_t>(box.journalAtClose),
                                        runtime.end());
  CHECK(count(after, read) >= 1);
}

// Footer key 4 at the service level, raised through the footer's connection point.
TEST_CASE("keys", "footer key 4 switches its colour") {
  panelVariables(1024);
  Page page;
  if (!page.open({1024, 768})) return CHECK(!"the page opens");
  for (short k : {short{4}, short{11}, short{4}, short{4}}) {
    short key = k;
    CHECK_HR(clickFooter(key), S_OK);
    CHECK_EQ(key, k);
  }
  const auto colours = matching(controlJournal(), L"Fu\u00DFzeile put TasteFarbe");
  CHECK_EQ(colours.size(), size_t{3});
  const wchar_t* expected[] = {L"65280", L"12632256", L"65280"};
  for (size_t i = 0; i < colours.size() && i < 3; ++i)
    CHECK_EQ(colours[i], std::wstring(L"Fu\u00DFzeile put TasteFarbe(UI1 4) = I4 ") + expected[i]);
}

// Termination: "CloseMe" once, every contained control closed and released, the sink gone,
// and the server free to unload.
TEST_CASE("termination", "termination closes the reporter and releases everything") {
  panelVariables(1280);
  doubles().fail(L"read", S_OK);
  {
    Page page;
    if (!page.open({1280, 1024})) return CHECK(!"the page opens");
    doubles().fail(L"read", E_FAIL);  // one failing refresh makes reports
    pump(600);
    doubles().fail(L"read", S_OK);
    page.close();
    CHECK_EQ(page.site->deactivations, 1);
  }
  const auto runtime = doubles().journal();
  CHECK(count(runtime, L"ErrorMessageServer.ErrMessage(") > 0);
  CHECK_EQ(count(runtime, L"ErrorMessageServer.CloseMe("), size_t{1});
  const auto controls = controlJournal();
  CHECK_EQ(count(controls, L"Fu\u00DFzeile Unadvise"), size_t{1});
  CHECK_EQ(count(controls, L" released", true), count(controls, L"create "));
  CHECK_EQ(liveControls(), 0L);
  CHECK_HR(canUnloadNow(), S_OK);
}

// A contained control that cannot be created and a failing runtime object: the reports the core
// prescribes, and the page goes on.
TEST_CASE("failures", "failing contained control and runtime object") {
  panelVariables(1280);
  failControl(L"create VWSPicBox", REGDB_E_CLASSNOTREG);
  failControl(L"Fu\u00DFzeile put TasteBild", E_FAIL);
  {
    Page page;
    if (!page.open({1280, 1024})) return CHECK(!"the page opens");
    pump(100);
  }
  failControl(L"create VWSPicBox", S_OK);
  failControl(L"Fu\u00DFzeile put TasteBild", S_OK);
  const auto reports = matching(doubles().journal(), L"ErrorMessageServer.ErrMessage(");
  CHECK(count(reports, L"&R8 429", true) > 0);
  CHECK(count(reports, L"&BSTR \"V1 BildInit Let\"", true) > 0);
  CHECK(count(reports, L"&BSTR \"UserControl_Show\"", true) == 1);
  CHECK_EQ(liveControls(), 0L);
}

// The drawn page: box colours where the layout puts them.
TEST_CASE("drawing", "the page drawn into a memory device context") {
  panelVariables(1280);
  doubles().setVariable(L"Ch1.T_diagnose2<.mb_fan_ist>", i2v(2));
  doubles().setVariable(L"Ch1.T_diagnose2<.mb_batt_ist>", i2v(3));
  Page page;
  if (!page.open({1280, 1024})) return CHECK(!"the page opens");
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1280, -1024, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ComPtr<IViewObject> view;
  CHECK_HR(page.object->QueryInterface(IID_IViewObject, view.outVoid()), S_OK);
  const RECTL bounds{0, 0, 1280, 1024};
  if (view)
    CHECK_HR(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0),
             S_OK);
  GdiFlush();
  auto at = [&](LONG x, LONG y) {
    const uint32_t p = static_cast<const uint32_t*>(bits)[y * 1280 + x];
    return static_cast<long>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));  // as 0x00BBGGRR
  };
  // The panel stands at top 2235; each box 1485 twips square at left 4875, top 210 + 1605 i.
  auto box = [&](int i) {
    return at(pixels(4875) + 3, pixels(2235.0f + 210.0f + 1605.0f * static_cast<float>(i)) + 3);
  };
  CHECK_EQ(box(0), 0xC0C0C0L);
  CHECK_EQ(box(1), 0x00FFFFL);
  CHECK_EQ(box(3), 0x0000FFL);
  CHECK_EQ(at(5, 5), 0x800000L);                  // the header's own colour
  CHECK_EQ(at(5, pixels(13740) + 5), 0x404040L);  // the footer's
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace vestrano::win32::test
