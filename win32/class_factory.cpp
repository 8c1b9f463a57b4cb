/*
 * Turns a class identifier into a class factory, and a factory call into a new object.
 * getClassObject looks the CLSID up in a constant table and makes a factory bound to the matching
 * row; CreateInstance then runs that row's create function inside boundary.
 */
#include "win32/class_factory.h"

#include "win32/com.h"
#include "win32/controls.h"
#include "win32/module.h"
#include "win32/resources.h"

namespace vestrano::win32 {

namespace {

constexpr ClassEntry kClasses[] = {
    {identity::kClsidVestrano, identity::kProgIdVestrano, u"Vestrano diagnostics page",
     kToolboxBitmapVestrano, u"Vestrano", createVestrano},
    {identity::kClsidVer1, identity::kProgIdVer1, u"Vestrano diagnostics panel", kToolboxBitmapVer1, u"Ver1",
     createVer1},
};

class ClassFactory final : public Unknown<IClassFactory> {
 public:
  explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}

  bool answers(REFIID iid) const override { return iid == IID_IClassFactory; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (HRESULT hr = Module::instance().checkThread(); FAILED(hr)) return hr;
    return boundary([&] { return entry_.create(iid, out); });
  }
  STDMETHODIMP LockServer(BOOL on) override {
    // An unlock without a lock would let the DLL go under live objects: refused.
    return Module::instance().lockServer(on != FALSE) ? S_OK : E_UNEXPECTED;
  }

 private:
  ModuleLock lock_;
  // Refers into kClasses, which has static storage, so the row outlives the factory.
  const ClassEntry& entry_;
};

}  // namespace

std::span<const ClassEntry> classTable() noexcept { return kClasses; }

HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const ClassEntry& entry : kClasses) {
    if (clsid != toGUID(entry.clsid)) continue;
    return boundary([&] {
      auto* factory = new ClassFactory(entry);
      const HRESULT hr = factory->QueryInterface(iid, out);
      // A new factory starts with one reference. When QueryInterface succeeds the count is two and
      // this leaves the caller's one; when the interface is refused it drops to zero and the
      // factory deletes itself.
      factory->Release();
      return hr;
    });
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace vestrano::win32
