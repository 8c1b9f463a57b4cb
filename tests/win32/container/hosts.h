#pragma once
// What the cases of the host behaviours share: a form window that runs actions posted to it, a
// site with an in-place frame that records what it is told, a container that answers the page's
// rectangle requests with a rectangle of its own, the page in it, and a catcher of message boxes
// that can act while a box is up.
#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/win32/client/client.h"
#include "win32/com.h"

namespace vestrano::win32::test::hosts {

// The form: a top-level window whose procedure runs what post() hands it, as a host's own
// message handlers (a timer switching screens) do.
HWND form();
void post(std::function<void()> action);
// Messages for ms milliseconds, as a form's message loop delivers them.
void pump(DWORD ms);

// The in-place frame: its window is the form's; it records EnableModeless.
class Frame final : public IOleInPlaceFrame {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetWindow(HWND* w) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* a, LPCOLESTR) override {
    active = a;
    return S_OK;
  }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL enable) override;
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // "FALSE" and "TRUE", in the order told.
  std::vector<std::wstring> modeless;
  ComPtr<IOleInPlaceActiveObject> active;  // the object that takes the keys
  bool modelessNow = true;

 private:
  long refs_ = 1;
};

// Client site, in-place site and ambients of a form, with a frame.
class HostSite final : public IOleClientSite, public IOleInPlaceSite, public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP SaveObject() override { return S_OK; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override;
  STDMETHODIMP GetContainer(IOleContainer** c) override;
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  STDMETHODIMP GetWindow(HWND* w) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override {
    ++uiActivations;
    return S_OK;
  }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override {
    ++uiDeactivations;
    return S_OK;
  }
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  STDMETHODIMP OnPosRectChange(LPCRECT r) override;
  STDMETHODIMP GetTypeInfoCount(UINT* n) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override;

  RECT rect{0, 0, 1280, 1024};
  ComPtr<Frame> frame = ComPtr<Frame>::adopt(new Frame());
  // Set: OnPosRectChange is answered as documented, with SetObjectRects of the site's own rect.
  IOleInPlaceObject* answerRectsOf = nullptr;
  bool userMode = true;
  int activations = 0, deactivations = 0, rectRequests = 0;
  int uiActivations = 0, uiDeactivations = 0;
  int deepestRequest = 0;  // requests inside requests

 private:
  int inRequest_ = 0;
  long refs_ = 1;
};

// The page in the form.
struct HostPage {
  ComPtr<IOleObject> object;
  ComPtr<HostSite> site = ComPtr<HostSite>::adopt(new HostSite());

  // Creates and sites the page, up to the verb that shows it.
  bool create();
  // Activates and shows it in the site's rectangle.
  bool activate();
  bool open() { return create() && activate(); }
  HWND window() const;
  // Close, unsite and the host's last reference, as a host that switches screens does.
  void closeAndRelease();
  ~HostPage() { closeAndRelease(); }
};

// While alive, every message box of this thread is recorded with its owner window and the frame's
// state at its opening; whileOpen runs (posted to the form) inside the first box's modal loop,
// then each box is closed.
class BoxWatch {
 public:
  explicit BoxWatch(std::function<void()> whileOpen = nullptr, Frame* frame = nullptr);
  ~BoxWatch();
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;
  struct Box {
    HWND window, owner;
    std::wstring title;
    bool frameModeless;  // as the frame was told before the box opened
  };
  const std::vector<Box>& boxes() const;

 private:
  HHOOK hook_;
};

// The process variables of a healthy panel at a screen width.
void panelVariables(short width);
size_t count(const std::vector<std::wstring>& journal, const std::wstring& text, bool anywhere = false);
// Lines of the journal from index on.
std::vector<std::wstring> from(const std::vector<std::wstring>& journal, size_t index);
// Child windows of a window, at every depth.
size_t childWindows(HWND parent);

}  // namespace vestrano::win32::test::hosts
