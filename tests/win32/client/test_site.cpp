#include "tests/win32/client/test_site.h"

#include <olectl.h>

namespace vestrano::win32::test {

STDMETHODIMP TestSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IDispatch && offersAmbients) {
    *out = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TestSite::AddRef() { return static_cast<ULONG>(++refs_); }

STDMETHODIMP_(ULONG) TestSite::Release() {
  const long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP TestSite::GetMoniker(DWORD, DWORD, IMoniker** m) {
  if (m) *m = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP TestSite::GetContainer(IOleContainer** c) {
  if (c) *c = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP TestSite::GetWindow(HWND* w) {
  if (!w) return E_POINTER;
  *w = window;
  return S_OK;
}

STDMETHODIMP TestSite::OnInPlaceActivate() {
  ++activations;
  return S_OK;
}

STDMETHODIMP TestSite::GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, LPRECT pos,
                                        LPRECT clip, LPOLEINPLACEFRAMEINFO) {
  if (!f || !d || !pos || !clip) return E_POINTER;
  *f = nullptr;
  *d = nullptr;
  *pos = rect;
  *clip = rect;
  return S_OK;
}

STDMETHODIMP TestSite::OnInPlaceDeactivate() {
  ++deactivations;
  return S_OK;
}

STDMETHODIMP TestSite::OnPosRectChange(LPCRECT r) {
  if (r) reported = *r;
  return S_OK;
}

STDMETHODIMP TestSite::GetTypeInfoCount(UINT* n) {
  if (!n) return E_POINTER;
  *n = 0;
  return S_OK;
}

STDMETHODIMP TestSite::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return DISP_E_BADINDEX;
}

STDMETHODIMP TestSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) {
  if (!r) return E_POINTER;
  VariantInit(r);
  if (id != DISPID_AMBIENT_USERMODE && id != DISPID_AMBIENT_RIGHTTOLEFT) return DISP_E_MEMBERNOTFOUND;
  r->vt = VT_BOOL;
  r->boolVal = id == DISPID_AMBIENT_USERMODE || rightToLeft ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace vestrano::win32::test
