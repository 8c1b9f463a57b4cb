#include "win32/control/composition.h"

#include <algorithm>

#include "controls/units.h"
#include "win32/module.h"

namespace vestrano::win32 {

namespace {

constexpr wchar_t kOverlayClass[] = L"VestranoOverlayWindow";

LRESULT CALLBACK overlayProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, w, l);
  }
  auto* overlay = reinterpret_cast<Overlay*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      if (overlay) overlay->paint(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (overlay) overlay->paint(reinterpret_cast<HDC>(w));
      return 0;
    case WM_NCHITTEST:
      // Clicks go to the control that contains the overlay, as they would to a lightweight one.
      return HTTRANSPARENT;
    case WM_NCDESTROY:
      // Destroyed with the container's window when that control is deactivated.
      if (overlay) overlay->forget();
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

bool registerOverlayClass() {
  HINSTANCE instance = Module::instance().handle();
  WNDCLASSW wc{};
  if (GetClassInfoW(instance, kOverlayClass, &wc)) return true;
  wc.lpfnWndProc = overlayProc;
  wc.hInstance = instance;
  wc.lpszClassName = kOverlayClass;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  return RegisterClassW(&wc) != 0;
}

}  // namespace

bool unregisterOverlayWindowClass() noexcept {
  return UnregisterClassW(kOverlayClass, Module::instance().handle()) != 0;
}

Overlay::Overlay(const PlainControl& plain, Site& container, float twipsPerPixelX, float twipsPerPixelY)
    : plain_(plain), container_(&container), tppX_(twipsPerPixelX), tppY_(twipsPerPixelY) {}

Overlay::~Overlay() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

RECT Overlay::rectInContainer() const {
  const controls::ControlModel& m = plain_.model();
  const LONG l = controls::pixelEdge(m.left(), tppX_), t = controls::pixelEdge(m.top(), tppY_);
  return RECT{l, t, controls::pixelEdge(m.left() + m.width(), tppX_),
              controls::pixelEdge(m.top() + m.height(), tppY_)};
}

void Overlay::sync() {
  HWND parent = container_->window();
  if (window_ && GetParent(window_) != parent) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!parent) return;
  const RECT r = rectInContainer();
  const bool shown = plain_.model().visible() && r.right > r.left && r.bottom > r.top;
  if (!window_) {
    if (!shown || !registerOverlayClass()) return;
    window_ =
        CreateWindowExW(0, kOverlayClass, L"", WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, parent, nullptr, Module::instance().handle(), this);
    if (!window_) return;
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return;
  }
  RECT now{};
  GetWindowRect(window_, &now);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
  if (!EqualRect(&now, &r))
    SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if ((IsWindowVisible(window_) != FALSE) != shown) ShowWindow(window_, shown ? SW_SHOWNA : SW_HIDE);
}

void Overlay::invalidate() const {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void Overlay::paint(HDC dc) const {
  const RECT r = rectInContainer();
  const RECT box = container_->pixelRect();
  // The container's own look behind the control, from the container itself: whatever it shows
  // there (its colour, here) is what our control's transparent pixels let through.
  const RECTL bounds{-r.left, -r.top, -r.left + (box.right - box.left), -r.top + (box.bottom - box.top)};
  ComPtr<IViewObject> view;
  IUnknown* control = container_->control();
  if (control && SUCCEEDED(control->QueryInterface(IID_IViewObject, view.outVoid()))) {
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
  } else {
    const RECT all{0, 0, r.right - r.left, r.bottom - r.top};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  }
  plain_.draw(dc, POINT{-r.left, -r.top});
}

void Composition::addContained(const PlainControl& plain, Site& container) {
  overlays_.push_back(std::make_unique<Overlay>(plain, container, tppX_, tppY_));
}

bool Composition::contains(const PlainControl& plain) const {
  return std::any_of(overlays_.begin(), overlays_.end(),
                     [&](const auto& o) { return &o->plain() == &plain; });
}

bool Composition::containsOverlays(const Site& container) const {
  return std::any_of(overlays_.begin(), overlays_.end(),
                     [&](const auto& o) { return &o->container() == &container; });
}

void Composition::containerChanged(const Site& container) {
  for (const auto& o : overlays_)
    if (&o->container() == &container) o->invalidate();
}

void Composition::arrange() {
  restack();
  for (const auto& o : overlays_) o->sync();
}

void Composition::changed(const PlainControl& plain) {
  for (const auto& o : overlays_) {
    if (&o->plain() != &plain) continue;
    o->sync();
    o->invalidate();
  }
}

void Composition::clear() noexcept {
  overlays_.clear();
  windowed_.clear();
}

// Sibling windows bottom to top as the design lists them. Nothing moves when they already are, so
// that arranging again repaints nothing.
void Composition::restack() {
  std::vector<HWND> wanted;  // top first
  HWND parent = nullptr;
  for (auto it = windowed_.rbegin(); it != windowed_.rend(); ++it) {
    HWND w = (*it)->window();
    if (!w) continue;
    if (!parent) parent = GetParent(w);
    if (GetParent(w) == parent) wanted.push_back(w);
  }
  if (wanted.size() < 2) return;
  std::vector<HWND> now;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (std::find(wanted.begin(), wanted.end(), w) != wanted.end()) now.push_back(w);
  if (now == wanted) return;
  HWND after = HWND_TOP;
  for (HWND w : wanted) {
    SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    after = w;
  }
}

}  // namespace vestrano::win32
