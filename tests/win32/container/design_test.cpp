// The contained controls get their design data at creation, before the page's own steps read
// them, as a form host loads a control's stored properties: texts and fonts, so that the
// placement's font sizes are those of the design at every screen width, in both variants.
#include <cmath>
#include <cstdio>

#include "tests/win32/container/hosts.h"

namespace vestrano::win32::test::hosts {

namespace {

struct Width {
  short pixels;
  SIZE page;
  const wchar_t* title;    // the title's font class
  const wchar_t* version;  // the version texts'
};
constexpr Width kWidths[] = {{1280, {1280, 1024}, L"26LSU", L"18LSU"},
                             {1024, {1024, 768}, L"19LSU", L"13LSU"},
                             {800, {800, 600}, L"15LSU", L"10LSU"}};

// The index of the first line that starts with text, or the journal's size.
size_t indexOf(const std::vector<std::wstring>& journal, const std::wstring& text) {
  for (size_t i = 0; i < journal.size(); ++i)
    if (journal[i].rfind(text, 0) == 0) return i;
  return journal.size();
}

}  // namespace

TEST_CASE("design", "texts and fonts of the design, and the font sizes placed from them") {
  for (const Width& w : kWidths) {
    std::printf("  screen %d\n", w.pixels);
    doubles().reset();
    doubles().setProject(setup().project.c_str());
    controlDoubles().reset();
    panelVariables(w.pixels);
    {
      HostPage page;
      page.site->rect = RECT{0, 0, w.page.cx, w.page.cy};
      if (!page.open()) return CHECK(!"the page opens");
    }
    const auto controls = controlDoubles().journal();
    const std::wstring title = L"\u00DCberschrift";
    // Set at creation, before the placement reads the font.
    const size_t text = indexOf(controls, title + L" put Text = BSTR \"@Vestrano.0\"");
    const size_t size = indexOf(controls, title + L".Font put Size = CY 26.25");
    const size_t read = indexOf(controls, title + L".Font get Size");
    CHECK(text < controls.size());
    CHECK(size < controls.size());
    CHECK(size < read);
    CHECK_EQ(count(controls, title + L".Font put Name = BSTR \"Lucida Sans Unicode\""), size_t{1});
    CHECK_EQ(count(controls, title + L".Font put Bold = BOOL -1"), size_t{1});
    CHECK_EQ(count(controls, title + L" put FontClass = BSTR \"" + w.title + L"\""), size_t{1});
    for (const wchar_t* version : {L"VersionInd", L"ServicePackInd"}) {
      CHECK_EQ(count(controls, std::wstring(version) + L".Font put Size = CY 18"), size_t{1});
      CHECK_EQ(count(controls, std::wstring(version) + L" put FontClass = BSTR \"" + w.version + L"\""),
               size_t{1});
    }
    CHECK(indexOf(controls, L"VersionInd put Text = BSTR \"Version 2.0\"") < controls.size());
    // The picture boxes' and the bar's design colour, light grey, before the first reading's.
    for (const wchar_t* box : {L"DiagnosePic(0)", L"DiagnosePic(4)", L"Batterie(5)"})
      CHECK_EQ(count(controls, std::wstring(box) + L" put BackColor = I4 12632256"), size_t{1});
    CHECK(count(controls, L"put FontClass = BSTR \"0LSU\"", true) == 0);
  }
}

// The footer's stored property, set by name at creation; a footer that lacks the member, or refuses
// it, is loaded without it as a form host does, and nothing is reported.
TEST_CASE("design", "the footer's mithilfe, and a footer without it") {
  const std::wstring footer = L"Fu\u00DFzeile";
  const std::wstring put = footer + L" put mithilfe = BOOL 0";
  const std::wstring refused = footer + L" put mithilfe";
  struct Case {
    const wchar_t* failKey;  // or none
    std::wstring journal;    // what the footer records of it, or nothing
  };
  const Case cases[] = {
      {nullptr, put}, {L"name mithilfe", L""}, {refused.c_str(), put + L" failed on demand"}};
  for (const Case& c : cases) {
    std::printf("  footer %ls\n", c.failKey ? c.failKey : L"with mithilfe");
    doubles().reset();
    doubles().setProject(setup().project.c_str());
    controlDoubles().reset();
    if (c.failKey) controlDoubles().fail(c.failKey, c.failKey == refused ? E_FAIL : DISP_E_UNKNOWNNAME);
    panelVariables(1280);
    {
      HostPage page;
      if (!page.open()) return CHECK(!"the page opens");
      const auto controls = controlDoubles().journal();
      std::vector<std::wstring> lines;
      for (const std::wstring& line : controls)
        if (line.rfind(refused, 0) == 0) lines.push_back(line);
      CHECK_EQ(lines.size(), c.journal.empty() ? size_t{0} : size_t{1});
      if (!lines.empty()) CHECK(lines[0] == c.journal);
      // Set before the footer is shown, as a stored property is.
      if (!lines.empty()) CHECK(indexOf(controls, refused) < indexOf(controls, footer + L" DoVerb"));
      // The footer is there all the same: shown, its keys set by the show handler.
      CHECK(count(controls, footer + L" DoVerb") > 0);
      CHECK(count(controls, footer + L" put TasteFreigabe") > 0);
      CHECK_EQ(count(doubles().journal(), L"ErrorMessageServer.ErrMessage("), size_t{0});
    }
    if (c.failKey) controlDoubles().fail(c.failKey, S_OK);
  }
}

// In the second variant the first panel is never built, yet its texts are the design's.
TEST_CASE("design", "the second variant: the first panel's design texts") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"vestrano-hosts-marker";
  const std::wstring marker = dir + L"\\MBDiagValues.ini";
  CreateDirectoryW(dir.c_str(), nullptr);
  CloseHandle(
      CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  {
    ScopedEnvironment env(L"TEMP", dir.c_str());
    panelVariables(1280);
    HostPage page;
    if (!page.open()) return CHECK(!"the page opens");
    const auto controls = controlDoubles().journal();
    CHECK_EQ(count(controls, L"Ver2 put Aufbau = BOOL -1"), size_t{1});
    CHECK_EQ(count(controls, L"VersionInd put Text = BSTR \"Version 2.0\""), size_t{1});
    CHECK_EQ(count(controls, L"\u00DCberschrift put Text = BSTR \"@Vestrano.0\""), size_t{1});
  }
  DeleteFileW(marker.c_str());
  RemoveDirectoryW(dir.c_str());
}

}  // namespace vestrano::win32::test::hosts
