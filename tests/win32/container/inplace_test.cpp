// The in-place protocol as form hosts and designers drive it: a container that answers the page's
// rectangle requests with a rectangle of its own, deactivation and re-activation, the page's
// window hidden and shown by the host itself, and the refresh while the page is not active.
#include "tests/win32/container/hosts.h"

namespace vestrano::win32::test::hosts {

namespace {

const std::wstring kTempRead = L"VariableAccess.read(\"Ch1.T_diagnose2<.mb_temp_ist>\")";
const std::wstring kExitKey = L"Fu\u00DFzeile put TasteBild(UI1 11)";

}  // namespace

// The container keeps the page in its 640 x 480 slot and answers each OnPosRectChange with
// SetObjectRects of the slot: the page asks once and accepts it.
TEST_CASE("inplace", "a container that answers rectangle requests with its own slot") {
  panelVariables(1280);
  HostPage page;
  page.site->rect = RECT{0, 0, 640, 480};
  if (!page.create()) return CHECK(!"the page is created");
  ComPtr<IOleInPlaceObject> inPlace;
  CHECK_HR(page.object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid()), S_OK);
  if (!inPlace) return;
  page.site->answerRectsOf = inPlace.get();
  if (!page.activate()) return;
  CHECK_HR(inPlace->SetObjectRects(&page.site->rect, &page.site->rect), S_OK);
  CHECK_HR(inPlace->SetObjectRects(&page.site->rect, &page.site->rect), S_OK);
  std::printf("  %d requests, %d deep\n", page.site->rectRequests, page.site->deepestRequest);
  CHECK_EQ(page.site->rectRequests, 1);
  CHECK_EQ(page.site->deepestRequest, 1);
  // The window takes the slot it was given.
  RECT r{};
  GetWindowRect(page.window(), &r);
  CHECK_EQ(r.right - r.left, 640L);
  CHECK_EQ(r.bottom - r.top, 480L);
  // A new size of the page's own (a new extent) is asked for once more.
  SIZEL extent{16933, 12700};
  CHECK_HR(page.object->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
  CHECK(page.site->rectRequests <= 2);
  page.site->answerRectsOf = nullptr;
}

// Deactivated, the page deactivates its contained controls before their windows go and keeps
// refreshing; re-activated, it activates them again in its new window and shows itself again.
TEST_CASE("inplace", "deactivation and re-activation") {
  panelVariables(1280);
  HostPage page;
  if (!page.open()) return CHECK(!"the page opens");
  const size_t activeBefore = count(controlDoubles().journal(), L" DoVerb -5", true);
  const size_t windowsBefore = childWindows(page.window());
  CHECK(activeBefore > 0);
  ComPtr<IOleInPlaceObject> inPlace;
  CHECK_HR(page.object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid()), S_OK);
  if (!inPlace) return;
  const size_t at = controlDoubles().journal().size();
  CHECK_HR(inPlace->InPlaceDeactivate(), S_OK);
  CHECK_EQ(page.site->deactivations, 1);
  CHECK(page.window() == nullptr);
  const auto deactivated = from(controlDoubles().journal(), at);
  CHECK_EQ(count(deactivated, L" InPlaceDeactivate", true), activeBefore);
  CHECK_EQ(count(deactivated, L"Header InPlaceDeactivate"), size_t{1});

  // The refresh goes on without the in-place window.
  const size_t readsBefore = count(doubles().journal(), kTempRead);
  pump(1300);
  const size_t readsWhileInactive = count(doubles().journal(), kTempRead) - readsBefore;
  std::printf("  %zu refreshes while deactivated\n", readsWhileInactive);
  CHECK(readsWhileInactive >= 2);

  const size_t again = controlDoubles().journal().size();
  if (!page.activate()) return;
  const auto reactivated = from(controlDoubles().journal(), again);
  CHECK_EQ(count(reactivated, L" DoVerb -5", true), activeBefore);
  CHECK_EQ(count(reactivated, L"Header DoVerb -5"), size_t{1});
  CHECK_EQ(childWindows(page.window()), windowsBefore);
  CHECK_EQ(count(reactivated, kExitKey), size_t{1});  // the show handler ran again
  CHECK_EQ(page.site->activations, 2);
}

// The host hides and shows the page's window itself, not through a verb: each time it becomes
// visible the show handler runs; the refresh runs throughout.
TEST_CASE("inplace", "hidden and shown by the host's own window calls") {
  panelVariables(1024);
  HostPage page;
  page.site->rect = RECT{0, 0, 1024, 768};
  if (!page.open()) return CHECK(!"the page opens");
  HWND w = page.window();
  if (!w) return CHECK(!"the page has a window");
  CHECK_EQ(count(controlDoubles().journal(), kExitKey), size_t{1});
  for (int i = 0; i < 2; ++i) {
    ShowWindow(w, SW_HIDE);
    pump(50);
    ShowWindow(w, SW_SHOWNA);
    pump(50);
  }
  CHECK_EQ(count(controlDoubles().journal(), kExitKey), size_t{3});
  // Placed visible again by SetWindowPos, as a layout manager does.
  ShowWindow(w, SW_HIDE);
  const size_t reads = count(doubles().journal(), kTempRead);
  pump(1100);
  CHECK(count(doubles().journal(), kTempRead) >= reads + 2);  // the refresh does not stop hidden
  SetWindowPos(w, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  pump(50);
  CHECK_EQ(count(controlDoubles().journal(), kExitKey), size_t{4});
  // A hide by verb and a show by verb: once more.
  CHECK_HR(page.object->DoVerb(OLEIVERB_HIDE, nullptr, page.site.get(), 0, form(), &page.site->rect), S_OK);
  CHECK_HR(page.object->DoVerb(OLEIVERB_SHOW, nullptr, page.site.get(), 0, form(), &page.site->rect), S_OK);
  CHECK_EQ(count(controlDoubles().journal(), kExitKey), size_t{5});
  // The host's form hidden and shown, the page's own window left alone: once more.
  ShowWindow(form(), SW_HIDE);
  pump(700);
  CHECK_EQ(count(controlDoubles().journal(), kExitKey), size_t{5});
  ShowWindow(form(), SW_SHOW);
  pump(300);
  CHECK_EQ(count(controlDoubles().journal(), kExitKey), size_t{6});
}

// A page activated in a form that is not shown yet is shown with the form.
TEST_CASE("inplace", "activated in a hidden form, shown with it") {
  panelVariables(1280);
  ShowWindow(form(), SW_HIDE);
  HostPage page;
  if (!page.open()) {
    ShowWindow(form(), SW_SHOW);
    return CHECK(!"the page opens");
  }
  pump(300);
  CHECK_EQ(count(controlDoubles().journal(), kExitKey), size_t{0});
  CHECK_EQ(count(doubles().journal(), kTempRead), size_t{0});
  ShowWindow(form(), SW_SHOW);
  pump(300);
  CHECK_EQ(count(controlDoubles().journal(), kExitKey), size_t{1});
  CHECK_EQ(count(doubles().journal(), kTempRead), size_t{1});  // the show handler's first refresh
}

}  // namespace vestrano::win32::test::hosts
