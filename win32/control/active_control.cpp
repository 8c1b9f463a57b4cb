/*
 * Creates and destroys the controls' windows and passes their messages to the owning WindowOwner.
 * The owner travels as the creation parameter, is recorded at WM_NCCREATE in the window's user
 * data and in a locked list, and is looked up for later messages. Timer windows and in-place
 * windows share one window class, registered on first use. The owner is forgotten before
 * destroyControlWindow destroys a window, and otherwise at WM_NCDESTROY.
 */
#include "win32/control/active_control.h"

#include <algorithm>
#include <vector>

namespace vestrano::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"VestranoControlWindow";

// The library's windows and their owners, so that the window procedure finds its owner without
// a call into the window system (GetWindowLongPtrW takes 0.1 us under Wine, a fourteenth of a
// refresh). The window's user data holds the same owner and answers for any window not listed.
struct OwnedWindow {
  HWND window;
  WindowOwner* owner;
};
SRWLOCK ownedLock = SRWLOCK_INIT;
std::vector<OwnedWindow>& ownedWindows() {
  static std::vector<OwnedWindow> all;
  return all;
}

void setOwner(HWND window, WindowOwner* owner) noexcept {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  AcquireSRWLockExclusive(&ownedLock);
  auto& all = ownedWindows();
  auto it = std::find_if(all.begin(), all.end(), [&](const OwnedWindow& o) { return o.window == window; });
  if (owner) {
    try {
      if (it == all.end()) {
        all.push_back({window, owner});
      } else {
        it->owner = owner;
      }
    } catch (...) {
      // not listed: the user data answers
    }
  } else if (it != all.end()) {
    *it = all.back();
    // The last entry has taken the removed one's place, as order does not matter: removing A from
    // A, B, C leaves C, B.
    all.pop_back();
  }
  ReleaseSRWLockExclusive(&ownedLock);
}

WindowOwner* ownerOf(HWND window) noexcept {
  AcquireSRWLockShared(&ownedLock);
  for (const OwnedWindow& o : ownedWindows()) {
    if (o.window == window) {
      WindowOwner* owner = o.owner;
      // Released before the owner is called: a handler may create or destroy a window, which takes
      // this lock exclusively, and an SRW lock cannot be taken recursively.
      ReleaseSRWLockShared(&ownedLock);
      return owner;
    }
  }
  ReleaseSRWLockShared(&ownedLock);
  return reinterpret_cast<WindowOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    setOwner(window, static_cast<WindowOwner*>(create->lpCreateParams));
    return DefWindowProcW(window, message, w, l);
  }
  WindowOwner* owner = ownerOf(window);
  switch (message) {
    case WM_TIMER:
      if (owner) owner->onTimerMessage(w);
      return 0;
    case WM_SHOWWINDOW:
      if (owner) owner->onVisibility(w != FALSE);
      break;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
      // WM_SHOWWINDOW comes before the change, this message after it, when IsWindowVisible already
      // gives the new state.
      if (owner && (pos->flags & SWP_SHOWWINDOW)) owner->onVisibility(true);
      if (owner && (pos->flags & SWP_HIDEWINDOW)) owner->onVisibility(false);
      break;
    }
    case kEndControlMessage:
      // This can delete the owner and destroy this window, so nothing may touch either afterwards.
      if (owner) owner->onEndControl();
      return 0;
    case WM_MOUSEACTIVATE:
    case WM_SETFOCUS:
      if (owner) owner->onUserActivation();
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // Runs even without an owner, since BeginPaint validates the update region; otherwise
      // WM_PAINT would keep coming.
      HDC dc = BeginPaint(window, &ps);
      if (owner) owner->onPaint(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (owner) owner->onPaint(reinterpret_cast<HDC>(w));
      return 0;
    case WM_NCDESTROY:
      setOwner(window, nullptr);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

HandlerState& handlerState() noexcept {
  static HandlerState state;  // the UI thread's; every control of the library shares it
  return state;
}

namespace {

bool registerClass(HINSTANCE instance) {
  WNDCLASSW wc{};
  if (GetClassInfoW(instance, kWindowClass, &wc)) return true;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  return RegisterClassW(&wc) != 0;
}

}  // namespace

HWND createTimerWindow(WindowOwner& owner) {
  HINSTANCE instance = Module::instance().handle();
  if (!registerClass(instance)) return nullptr;
  // The last argument must be exactly a WindowOwner pointer, because WM_NCCREATE casts it back
  // from void*.
  return CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, &owner);
}

void destroyControlWindow(HWND window) noexcept {
  if (!window) return;
  // DestroyWindow sends messages of its own; with the owner cleared first, they cannot reach a
  // control that is being destroyed.
  setOwner(window, nullptr);
  DestroyWindow(window);
}

bool unregisterControlWindowClass() noexcept {
  // Windows refuses this while a window of the class still exists.
  return UnregisterClassW(kWindowClass, Module::instance().handle()) != 0;
}

HWND createControlWindow(WindowOwner& owner, HWND parent, const RECT& r, bool visible) {
  HINSTANCE instance = Module::instance().handle();
  if (!registerClass(instance)) return nullptr;
  const DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
  // The edges become a size: left 10 and right 110 give a width of 100.
  return CreateWindowExW(0, kWindowClass, L"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         parent, nullptr, instance, &owner);
}

}  // namespace vestrano::win32
