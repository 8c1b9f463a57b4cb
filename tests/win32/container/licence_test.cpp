// A contained control that needs a runtime licence: created with the key the settings file beside
// the DLL gives for its class; without one, or with a wrong one, reported as 429 with a text that
// says why.
#include <memory>
#include <string>

#include "tests/win32/container/hosts.h"

namespace vestrano::win32::test::hosts {

namespace {

// The settings file beside the DLL for one case, in the system's code page.
class Settings {
 public:
  explicit Settings(const char* text) {
    const size_t slash = setup().ocx.find_last_of(L"\\/");
    path_ = setup().ocx.substr(0, slash + 1) + L"Vestrano.ini";
    HANDLE f =
        CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (f == INVALID_HANDLE_VALUE ||
        !WriteFile(f, text, static_cast<DWORD>(std::char_traits<char>::length(text)), &written, nullptr))
      fail(__FILE__, __LINE__, "cannot write the settings file");
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }
  ~Settings() { DeleteFileW(path_.c_str()); }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

 private:
  std::wstring path_;
};

}  // namespace

TEST_CASE("licence", "a licensed header created with its runtime key, or reported") {
  const struct {
    const char* what;
    const char* settings;
    bool created;
    const wchar_t* why;  // in the report's text
  } cases[] = {
      {"no key", nullptr, false, L"gives none for it"},
      {"its key", "[Licence]\r\nHeader=VL-4711-RT\r\n", true, nullptr},
      {"a wrong key", "[licence]\r\nHeader = VL-0000\r\n", false, L"was refused"},
  };
  for (const auto& c : cases) {
    std::printf("  %s\n", c.what);
    doubles().reset();
    doubles().setProject(setup().project.c_str());
    controlDoubles().reset();
    controlDoubles().requireLicence(L"Header", L"VL-4711-RT");
    panelVariables(1280);
    {
      std::unique_ptr<Settings> file;
      if (c.settings) file = std::make_unique<Settings>(c.settings);
      HostPage page;
      if (!page.open()) return CHECK(!"the page opens");
    }
    controlDoubles().requireLicence(L"Header", nullptr);
    const auto controls = controlDoubles().journal();
    CHECK_EQ(count(controls, L"create Header with its key"), size_t{c.created ? 1u : 0u});
    const auto reports = doubles().journal();
    const size_t licenceReports = count(reports, L"ErrorMessageServer.ErrMessage(&R8 429", false);
    if (c.created) {
      CHECK_EQ(licenceReports, size_t{0});
    } else {
      CHECK(licenceReports > 0);
      CHECK(count(reports, L"needs a runtime licence key", true) > 0);
      CHECK(count(reports, c.why, true) > 0);
    }
    CHECK_EQ(controlDoubles().live(), 0L);
  }
}

}  // namespace vestrano::win32::test::hosts
