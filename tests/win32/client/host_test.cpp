// The logic reaching the world through the Win32 host: the doubles of the runtime's objects by
// their CLSIDs, and the real Windows functions.
#include <algorithm>

#include "ini/mservice.h"
#include "platform/identity.h"
#include "services/picture.h"
#include "services/queries.h"
#include "win32/bridge.h"
#include "tests/win32/client/client.h"
#include "win32/win32_host.h"

namespace vestrano::win32::test {
namespace {

constexpr DISPID kBildInit = 0x68030006, kBildShow = 0x68030005, kDatenLesen = 0x68030004;

bool contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::wstring reportOf(const wchar_t* number, const wchar_t* description, const wchar_t* procedure,
                      bool first) {
  return std::wstring(L"ErrorMessageServer.ErrMessage(&R8 ") + number + L", &BSTR \"" + description +
         L"\", &BSTR \"Vestrano\", &BSTR \"" + procedure + L"\", BOOL " + (first ? L"-1" : L"0") + L")";
}

TEST_CASE("host", "the page's creation writes the library's name and reports what it cannot reach") {
  // A contained control whose class is not registered, and one that lacks a member the page uses:
  // each step on them fails as late binding does and is reported with the five argument types;
  // the first report creates the server.
  struct Case {
    const wchar_t *failure, *number, *description, *procedure;
    HRESULT hr;
  };
  const Case cases[] = {
      {L"create Header", L"429", L"ActiveX component can't create object", L"UserControl_Initialize",
       REGDB_E_CLASSNOTREG},
      {L"\u00DCberschrift put FontClass", L"438", L"Object doesn't support this property or method",
       L"PosObjekt", DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) {
    doubles().reset();
    controlDoubles().reset();
    controlDoubles().fail(c.failure, c.hr);
    VARIANT width = i2(1024);
    doubles().setVariable(L"parameter<.aufloesung>", width);
    {
      ComPtr<IDispatch> page = createByProgId(L"Vestrano.Vestrano");
      CHECK(page);
    }
    controlDoubles().fail(c.failure, S_OK);
    const auto journal = doubles().journal();
    // The name is the library file's own, taken from its module handle, and goes by reference.
    CHECK(contains(journal, L"VariableAccess.write(\"Ch-1.intern<.ocxname>\", BSTR \"Vestrano\")"));
    CHECK(contains(journal, L"VariableAccess.read(\"parameter<.aufloesung>\")"));
    // The right-to-left flag is not set in the double: the runtime's own code is reported first.
    const auto reports = linesStarting(L"ErrorMessageServer.ErrMessage(");
    CHECK(!reports.empty());
    if (!reports.empty()) {
      CHECK_EQ(reports[0], reportOf(L"1001", L"Application-defined or object-defined error 1001",
                                    L"HoleAufloesung", true));
    }
    if (!contains(reports, reportOf(c.number, c.description, c.procedure, false))) {
      fail(__FILE__, __LINE__, "no report of " + show(c.number) + " in " + show(c.procedure) + "; reports:");
      for (const auto& r : reports) std::printf("    %ls\n", r.c_str());
    }
    CHECK_EQ(linesStarting(L"create ErrorMessageServer").size(), size_t{1});
    // The page's termination closes the server once.
    CHECK_EQ(linesStarting(L"ErrorMessageServer.CloseMe()").size(), size_t{1});
    CHECK_EQ(journal.back(), std::wstring(L"ErrorMessageServer.CloseMe()"));
    CHECK_EQ(controlDoubles().live(), 0L);
    CHECK_HR(canUnloadNow(), S_OK);
  }
}

TEST_CASE("host", "the page chooses its variant by the marker file in Temp, an ordinary file only") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"vestrano-marker";
  const std::wstring marker = dir + L"\\MBDiagValues.ini";
  CreateDirectoryW(dir.c_str(), nullptr);
  ScopedEnvironment env(L"TEMP", dir.c_str());
  struct Case {
    const char* what;
    bool file, directory;
    DWORD attributes;
    bool variant2;
  };
  const Case cases[] = {
      {"no marker", false, false, 0, false},
      {"an ordinary file", true, false, FILE_ATTRIBUTE_NORMAL, true},
      {"a hidden file", true, false, FILE_ATTRIBUTE_HIDDEN, false},
      {"a system file", true, false, FILE_ATTRIBUTE_SYSTEM, false},
      {"a directory", false, true, 0, false},
  };
  for (const Case& c : cases) {
    doubles().reset();
    controlDoubles().reset();
    if (c.file) {
      HANDLE h = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
      CloseHandle(h);
      SetFileAttributesW(marker.c_str(), c.attributes);
    }
    if (c.directory) CreateDirectoryW(marker.c_str(), nullptr);
    { ComPtr<IDispatch> page = createByProgId(L"Vestrano.Vestrano"); }
    // Variant 2 builds the second panel and shows it; variant 1 leaves it untouched.
    const auto controls = controlDoubles().journal();
    const bool ver2 = std::any_of(controls.begin(), controls.end(), [](const std::wstring& line) {
      return line.rfind(L"Ver2 put Aufbau", 0) == 0;
    });
    if (ver2 != c.variant2) fail(__FILE__, __LINE__, std::string("variant for ") + c.what);
    SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(marker.c_str());
    RemoveDirectoryW(marker.c_str());
  }
  RemoveDirectoryW(dir.c_str());
}

TEST_CASE("host", "BildShow loads the background through the path mapping and OLE picture loading") {
  VARIANT width = i2(1280);
  doubles().setVariable(L"parameter<.aufloesung>", width);
  MessageBoxCatcher boxes;
  ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
  // A page made first sets the screen width the picture's name carries.
  { ComPtr<IDispatch> page = createByProgId(L"Vestrano.Vestrano"); }
  doubles().reset();
  doubles().setProject(setup().project.c_str());
  CHECK_HR(putProperty(ver1.get(), kBildShow, boolean(true)), S_OK);
  CHECK_EQ(linesStarting(L"PathResolver.map(").size(), size_t{1});
  CHECK(contains(doubles().journal(), L"PathResolver.map(\"Vestrano\\VestranoVer1_1280.bmp\")"));
  CHECK(boxes.boxes().empty());
  CHECK(linesStarting(L"ErrorMessageServer").empty());

  // A project without the picture: mapped twice, one modal box with the library's title.
  doubles().reset();
  doubles().setProject(L"C:\\nowhere");
  CHECK_HR(putProperty(ver1.get(), kBildShow, boolean(false)), S_OK);
  CHECK_EQ(linesStarting(L"PathResolver.map(").size(), size_t{2});
  CHECK_EQ(boxes.boxes().size(), size_t{1});
  if (!boxes.boxes().empty()) {
    CHECK_EQ(boxes.boxes()[0].title, std::wstring(L"Vestrano"));
    CHECK_EQ(boxes.boxes()[0].text,
             std::wstring(L"Picture 'C:\\nowhere\\Vestrano\\VestranoVer1_1280.bmp' can not be loaded !"));
  }
  VARIANT v;
  VariantInit(&v);
  CHECK_HR(invoke(ver1.get(), kBildShow, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  CHECK_EQ(v.boolVal, VARIANT_FALSE);
}

TEST_CASE("host", "DatenLesen reads the six variables and reports their failures under WerteLesen") {
  ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
  VARIANT two = i2(2);
  doubles().setVariable(L"Ch1.T_diagnose2<.mb_temp_ist>", two);
  CHECK_HR(putProperty(ver1.get(), kDatenLesen, boolean(true)), S_OK);
  const auto reads = linesStarting(L"VariableAccess.read(");
  CHECK_EQ(reads.size(), size_t{6});
  const auto reports = linesStarting(L"ErrorMessageServer.ErrMessage(");
  // Five variables are missing: the runtime's own code (a control error) reaches the report.
  CHECK(!reports.empty());
  if (!reports.empty()) CHECK(reports[0].find(L"(&R8 1001, ") != std::wstring::npos);
  for (const auto& r : reports) CHECK(r.find(L"&BSTR \"WerteLesen\"") != std::wstring::npos);
}

// The core's own procedures over the Win32 host, with the real Windows functions behind them.
struct Direct {
  Win32Host host{GetModuleHandleW(nullptr)};
  Library library{host};
};

TEST_CASE("host", "INI values, environment values and pictures through the Windows functions") {
  Direct d;
  const std::wstring ini = setup().project + L"\\Parameter\\Program.ini";
  const Text iniText = fromWide(ini.c_str(), ini.size());
  // The sample project's own entry, read with GetPrivateProfileStringA.
  const Text version = LoadIniString(d.library, u"Project", u"Version", iniText, false, false);
  CHECK(!version.empty());
  CHECK(LoadIniString(d.library, u"Project", u"NoSuchKey", iniText, false, false).empty());
  CHECK(LoadIniString(d.library, u"Project", u"Version", u"C:\\no\\such.ini", false, false).empty());
  // Resolved through the PathResolver double.
  CHECK_EQ(LoadIniString(d.library, u"Project", u"Version", u"Parameter\\Program.ini", true, false), version);

  {
    ScopedEnvironment env(L"VESTRANO_TEST_VALUE", L"C:\\Temp");
    CHECK(GetDOSEnvironmentVariable(d.library, u"vestrano_test_value") == u"C:\\Temp");
  }
  CHECK(GetDOSEnvironmentVariable(d.library, u"VESTRANO_TEST_VALUE").empty());
  {
    // Latin-1 letters survive the round trip through the ANSI code page.
    ScopedEnvironment env(L"VESTRANO_TEST_VALUE", L"C:\\Fu\u00DFzeile");
    CHECK(GetDOSEnvironmentVariable(d.library, u"VESTRANO_TEST_VALUE") == u"C:\\Fu\u00DFzeile");
  }

  MessageBoxCatcher boxes;
  for (const Text name : {u"Vestrano\\Vestrano_Ok_1024.gif", u"Vestrano\\VestranoVer1_800.bmp"}) {
    const auto picture = HoleBild(d.library, name);
    CHECK(picture != nullptr);
    auto* loaded = dynamic_cast<Win32Picture*>(picture.get());
    CHECK(loaded != nullptr);
    if (loaded) {
      CHECK_EQ(static_cast<int>(loaded->pictureType()), 1);  // a bitmap
      CHECK(loaded->widthPixels() > 0);
    }
  }
  CHECK(HoleBild(d.library, u"Vestrano\\Missing_1024.gif") == nullptr);
  CHECK_EQ(boxes.boxes().size(), size_t{1});
  // The screen's logical pixels: 96 per inch under Wine.
  CHECK_EQ(static_cast<double>(d.host.twipsPerPixelX()), 15.0);
  CHECK_EQ(static_cast<double>(d.host.twipsPerPixelY()), 15.0);
}

TEST_CASE("host", "text files: lines in the ANSI code page, split at CR and CR LF only") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"vestrano-lines.txt";
  const char bytes[] = "one\r\ntwo\rthree\nstill three\r\n\xE4nd";
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, bytes, sizeof bytes - 1, &written, nullptr);
  CloseHandle(h);
  Win32Host host(GetModuleHandleW(nullptr));
  auto file = host.openTextFile(fromWide(path.c_str(), path.size()));
  const Text expected[] = {u"one", u"two", u"three\nstill three", u"\u00E4nd"};
  for (const Text& line : expected) {
    const auto got = file->readLine();
    CHECK(got.has_value() && *got == line);
  }
  CHECK(!file->readLine().has_value());
  file.reset();
  DeleteFileW(path.c_str());
  bool threw = false;
  try {
    host.openTextFile(u"C:\\no\\such\\file.txt");
  } catch (const Failure& f) {
    threw = f.number() == err::kPathNotFound || f.number() == err::kFileNotFound;
  }
  CHECK(threw);
}

// A picture set again is not decoded again while its file is unchanged; a changed file is, and a
// file gone fails as any missing file does.
TEST_CASE("host", "pictures are decoded once while their file is unchanged") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"vestrano-picture.gif";
  const Text name = fromWide(path.c_str(), path.size());
  auto copy = [&](const wchar_t* sample) {
    const std::wstring from = setup().project + L"\\Vestrano\\" + sample;
    return CopyFileW(from.c_str(), path.c_str(), FALSE) != 0;
  };
  Win32Host host(GetModuleHandleW(nullptr));
  CHECK(copy(L"Vestrano_Ok_800.gif"));
  const auto first = host.loadPicture(name);
  CHECK(first != nullptr);
  CHECK(host.loadPicture(name) == first);
  // Another picture of another size in the same file: the file's size and time tell.
  CHECK(copy(L"Vestrano_Ok_1280.gif"));
  const auto changed = host.loadPicture(name);
  CHECK(changed != nullptr && changed != first);
  CHECK(changed && first && changed->widthPixels() != first->widthPixels());
  CHECK(host.loadPicture(name) == changed);
  DeleteFileW(path.c_str());
  bool threw = false;
  try {
    host.loadPicture(name);
  } catch (const Failure& f) {
    threw = f.number() == err::kFileNotFound;
  }
  CHECK(threw);
}

}  // namespace
}  // namespace vestrano::win32::test
