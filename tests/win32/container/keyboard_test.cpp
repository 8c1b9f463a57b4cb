// UI activation and the keyboard: a contained control clicked makes the page UI-active, the
// host's frame gets the page as its active object, and the keys the host hands the page reach the
// contained control that is UI-active.
#include "tests/win32/container/hosts.h"

namespace vestrano::win32::test::hosts {

namespace {

HRESULT key(IOleInPlaceActiveObject* active, WPARAM vk) {
  MSG msg{};
  msg.message = WM_KEYDOWN;
  msg.wParam = vk;
  return active->TranslateAccelerator(&msg);
}

}  // namespace

TEST_CASE("keyboard", "a clicked footer makes the page UI-active and gets the keys") {
  panelVariables(1280);
  HostPage page;
  if (!page.open()) return CHECK(!"the page opens");
  CHECK_EQ(page.site->uiActivations, 0);
  const std::wstring footer = L"Fu\u00DFzeile";
  CHECK_HR(controlDoubles().uiActivate(footer.c_str()), S_OK);
  CHECK_EQ(page.site->uiActivations, 1);
  ComPtr<IOleInPlaceActiveObject> active = page.site->frame->active;
  CHECK(active);
  if (!active) return;
  ComPtr<IOleInPlaceActiveObject> own;
  page.object->QueryInterface(IID_IOleInPlaceActiveObject, own.outVoid());
  CHECK(active.get() == own.get());  // the page, not its footer, is the host's active object
  CHECK_HR(key(active.get(), VK_F1), S_OK);
  CHECK_EQ(count(controlDoubles().journal(), footer + L" TranslateAccelerator key 112"), size_t{1});
  CHECK_HR(active->TranslateAccelerator(nullptr), E_INVALIDARG);

  // Another control clicked: the footer is UI-deactivated, the keys go to the header.
  CHECK_HR(controlDoubles().uiActivate(L"Header"), S_OK);
  CHECK_EQ(page.site->uiActivations, 1);
  CHECK_EQ(count(controlDoubles().journal(), footer + L" UIDeactivate"), size_t{1});
  CHECK_HR(key(active.get(), VK_F2), S_OK);
  CHECK_EQ(count(controlDoubles().journal(), L"Header TranslateAccelerator key 113"), size_t{1});

  // The host UI-deactivates the page: the header goes too, the frame lets go, no key is taken.
  ComPtr<IOleInPlaceObject> inPlace;
  CHECK_HR(page.object->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid()), S_OK);
  if (!inPlace) return;
  CHECK_HR(inPlace->UIDeactivate(), S_OK);
  CHECK_EQ(page.site->uiDeactivations, 1);
  CHECK(!page.site->frame->active);
  CHECK_EQ(count(controlDoubles().journal(), L"Header UIDeactivate"), size_t{1});
  CHECK_HR(key(active.get(), VK_F3), S_FALSE);

  // A click into the page's own window makes it UI-active again.
  SendMessageW(page.window(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(form()),
               MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  CHECK_EQ(page.site->uiActivations, 2);
  CHECK(page.site->frame->active.get() == own.get());
  // As does the verb.
  CHECK_HR(inPlace->UIDeactivate(), S_OK);
  CHECK_HR(page.object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, page.site.get(), 0, form(), &page.site->rect),
           S_OK);
  CHECK_EQ(page.site->uiActivations, 3);
  page.site->frame->active = ComPtr<IOleInPlaceActiveObject>();
}

}  // namespace vestrano::win32::test::hosts
