/*
 * Lets a client subscribe to a control's events and unsubscribe by cookie. Because references to
 * the point are counted on the container, holding either one keeps both alive. Sinks are held by
 * counted pointers until Unadvise or the point's destruction.
 */
#pragma once
// The connection point of a control's event interface, and the enumerators the container hands out.
#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <vector>

#include "win32/com.h"

namespace vestrano::win32 {

// Lives inside its container and shares its reference count.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer& container, const GUID& events) noexcept
      : container_(container), events_(events) {}
  ~ConnectionPoint();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return container_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return container_.Release(); }

  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** out) override;

  const GUID& events() const noexcept { return events_; }
  size_t connections() const noexcept { return sinks_.size(); }

 private:
  struct Sink {
    DWORD cookie;
    ComPtr<IUnknown> sink;
  };
  // A plain reference, because a counted one would have the container keep itself alive.
  IConnectionPointContainer& container_;
  GUID events_;
  std::vector<Sink> sinks_;
  // Starts at 1 because Advise leaves 0 in the caller's cookie when it fails past its null checks.
  DWORD nextCookie_ = 1;
};

HRESULT enumConnectionPoints(IConnectionPoint* only, IEnumConnectionPoints** out) noexcept;

}  // namespace vestrano::win32
