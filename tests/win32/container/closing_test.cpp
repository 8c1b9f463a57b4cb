// Hosts that close the page while one of its own handlers runs: from inside one of the library's
// message boxes (an HMI switching screens from its own timer), and from inside a report to the
// error server. The page ends once, after its handler, and nothing of it runs afterwards.
#include <memory>

#include "tests/win32/container/hosts.h"

namespace vestrano::win32::test::hosts {

namespace {

const std::wstring kTempRead = L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")";

// What must hold once the page has ended: nothing of it left, no server made again.
void checkEndedCleanly(size_t journalAtClose) {
  const auto runtime = doubles().journal();
  const auto after = from(runtime, journalAtClose);
  // The handler that was running finishes its own steps (one refresh at most), then nothing.
  CHECK(count(after, L"VariableAccess.read(") <= 6);
  CHECK_EQ(count(runtime, L"ErrorMessageServer.ErrMessage(&R8 438", true), size_t{0});
  size_t lastClose = 0;
  for (size_t i = 0; i < runtime.size(); ++i)
    if (runtime[i].rfind(L"ErrorMessageServer.CloseMe(", 0) == 0) lastClose = i + 1;
  CHECK_EQ(count(from(runtime, lastClose), L"create ErrorMessageServer"), size_t{0});
  CHECK_EQ(controlDoubles().live(), 0L);
  CHECK_HR(canUnloadNow(), S_OK);
  // Nothing of the runtime is kept once the DLL may go: no server, no variable access.
  CHECK_EQ(doubles().live(), 0L);
}

}  // namespace

// A refresh opens the library's box (a picture that cannot be loaded); the host closes and
// releases the page from inside the box's modal loop. The box belongs to the page's top-level
// window and the frame is told around it; the refresh finishes, then the page ends.
TEST_CASE("closing", "closed and released inside a message box of a refresh") {
  panelVariables(1280);
  size_t atClose = 0;
  long liveInside = -1;
  auto page = std::make_unique<HostPage>();
  if (!page->open()) return CHECK(!"the page opens");
  pump(100);
  // Another window of the host's is the active one: the box still belongs to the page's.
  HWND other = CreateWindowExW(0, L"STATIC", L"Another screen", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(other, SW_SHOW);
  SetActiveWindow(other);
  CHECK(GetActiveWindow() == other);
  doubles().setProject(L"C:\\nowhere");
  doubles().setVariable(L"Ch1.T_diagnose2<.mb_temp_ist>", i2(2));
  HostPage* p = page.get();
  {
    BoxWatch boxes(
        [&] {
          atClose = doubles().journal().size();
          p->closeAndRelease();
          liveInside = controlDoubles().live();
        },
        page->site->frame.get());
    pump(1500);
    CHECK(!boxes.boxes().empty());
    if (boxes.boxes().empty()) return;
    CHECK(boxes.boxes()[0].title == L"Vestrano");
    CHECK(boxes.boxes()[0].owner == form());
    CHECK(!boxes.boxes()[0].frameModeless);
  }
  CHECK(atClose > 0);
  // Still alive inside the box: its refresh is running.
  CHECK(liveInside > 0);
  const auto& modeless = page->site->frame->modeless;
  CHECK(modeless.size() >= 2 && modeless.size() % 2 == 0);
  for (size_t i = 0; i < modeless.size(); ++i) CHECK(modeless[i] == (i % 2 == 0 ? L"FALSE" : L"TRUE"));
  pump(1100);  // two ticks' worth: none may arrive at the ended page
  checkEndedCleanly(atClose);
  page.reset();
  DestroyWindow(other);
}

// The same inside the show handler's first refresh.
TEST_CASE("closing", "closed and released inside a message box of the show handler") {
  panelVariables(1280);
  size_t atClose = 0;
  long liveInside = -1;
  auto page = std::make_unique<HostPage>();
  if (!page->create()) return CHECK(!"the page is created");
  doubles().setProject(L"C:\\nowhere");
  HostPage* p = page.get();
  {
    BoxWatch boxes(
        [&] {
          atClose = doubles().journal().size();
          p->closeAndRelease();
          liveInside = controlDoubles().live();
        },
        page->site->frame.get());
    // The verb returns once the show handler is done; the host has let go of the page inside it.
    ComPtr<IOleObject> held = page->object;
    held->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, page->site.get(), 0, form(), &page->site->rect);
    held = ComPtr<IOleObject>();
    pump(300);
    CHECK(!boxes.boxes().empty());
    if (!boxes.boxes().empty()) CHECK(boxes.boxes()[0].owner == form());
  }
  CHECK(atClose > 0);
  CHECK(liveInside > 0);
  pump(1100);
  checkEndedCleanly(atClose);
}

// Close alone inside the box, the host keeping its reference: the page ends once its refresh
// returns (its window goes, no tick reaches it), though it is still held.
TEST_CASE("closing", "closed inside a message box, still held by the host") {
  panelVariables(1280);
  HostPage page;
  if (!page.open()) return CHECK(!"the page opens");
  pump(100);
  doubles().setProject(L"C:\\nowhere");
  doubles().setVariable(L"Ch1.T_diagnose2<.mb_temp_ist>", i2(2));
  int deactivationsInside = -1;
  {
    BoxWatch boxes([&] {
      CHECK_HR(page.object->Close(OLECLOSE_NOSAVE), S_OK);
      deactivationsInside = page.site->deactivations;
    });
    pump(1200);
    CHECK(!boxes.boxes().empty());
  }
  CHECK_EQ(deactivationsInside, 0);  // not inside the refresh
  CHECK_EQ(page.site->deactivations, 1);
  CHECK(page.window() == nullptr);
  const size_t reads = count(doubles().journal(), L"VariableAccess.read(");
  pump(1100);
  CHECK_EQ(count(doubles().journal(), L"VariableAccess.read("), reads);
  CHECK_EQ(controlDoubles().live(), 0L);
}

// A footer key whose handling fails: the report leads the host to close and release the page
// while the page's event handler runs; the handler finishes, then the page ends.
TEST_CASE("closing", "closed and released from a report inside a footer event") {
  panelVariables(1024);
  struct Closing {
    HostPage* page;
    size_t atClose;
  };
  auto page = std::make_unique<HostPage>();
  page->site->rect = RECT{0, 0, 1024, 768};
  if (!page->open()) return CHECK(!"the page opens");
  Closing closing{page.get(), 0};
  controlDoubles().fail(L"Fu\u00DFzeile put TasteFarbe", E_FAIL);
  doubles().duringReport(
      [](void* data) {
        auto* c = static_cast<Closing*>(data);
        c->atClose = doubles().journal().size();
        c->page->closeAndRelease();
      },
      &closing);
  short key = 4;
  CHECK_HR(controlDoubles().click(L"Fu\u00DFzeile", key), S_OK);
  controlDoubles().fail(L"Fu\u00DFzeile put TasteFarbe", S_OK);
  CHECK(closing.atClose > 0);
  pump(600);
  checkEndedCleanly(closing.atClose);
  CHECK_EQ(count(doubles().journal(), L"ErrorMessageServer.CloseMe("), size_t{1});
}

// A report made during a tick leads the host to close the page from inside the error server's
// call. The report finishes without a server; the next page's first report creates one afresh.
TEST_CASE("closing", "closed from inside its own report") {
  panelVariables(1280);
  struct Closing {
    HostPage* page;
    size_t atClose;
  };
  auto page = std::make_unique<HostPage>();
  if (!page->open()) return CHECK(!"the page opens");
  pump(100);
  Closing closing{page.get(), 0};
  doubles().duringReport(
      [](void* data) {
        auto* c = static_cast<Closing*>(data);
        c->atClose = doubles().journal().size();
        c->page->closeAndRelease();
      },
      &closing);
  doubles().fail(L"read", E_FAIL);
  pump(700);
  doubles().fail(L"read", S_OK);
  CHECK(closing.atClose > 0);
  pump(600);
  checkEndedCleanly(closing.atClose);
  page.reset();

  // Another page's report: a server of its own, then a clean end.
  const size_t before = doubles().journal().size();
  {
    HostPage next;
    if (!next.open()) return CHECK(!"the next page opens");
    doubles().fail(L"read", E_FAIL);
    pump(600);
    doubles().fail(L"read", S_OK);
    const auto reports = from(doubles().journal(), before);
    CHECK_EQ(count(reports, L"create ErrorMessageServer"), size_t{1});
    CHECK(count(reports, L"ErrorMessageServer.ErrMessage(") > 0);
  }
  const auto after = from(doubles().journal(), before);
  CHECK_EQ(count(after, L"ErrorMessageServer.CloseMe("), size_t{1});
  CHECK_EQ(controlDoubles().live(), 0L);
}

}  // namespace vestrano::win32::test::hosts
