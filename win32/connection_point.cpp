/*
 * Keeps the list of event sinks connected for one outgoing interface. Advise stores a sink under a
 * fresh cookie, Unadvise removes it by that cookie, and EnumConnections hands out a copy of the
 * list. Advise and Unadvise check the calling thread first, as both change the list.
 */
#include "win32/connection_point.h"

#include "win32/enumerator.h"

namespace vestrano::win32 {

namespace {

using ConnectionPoints = Enumerator<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;
using Connections = Enumerator<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;

}  // namespace

ConnectionPoint::~ConnectionPoint() = default;

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = events_;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  *out = &container_;
  // The caller gets a reference of its own and must release it.
  container_.AddRef();
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  if (HRESULT hr = Module::instance().checkThread(); FAILED(hr)) return hr;
  return boundary([&] {
    // The sink must speak the event interface, or at least IDispatch to be called through it.
    // A sink that answers yes with no pointer is no sink.
    ComPtr<IUnknown> events;
    // The event interface is tried first, and IDispatch only when that fails. outVoid releases
    // whatever the first attempt left before the second one writes.
    if (FAILED(sink->QueryInterface(events_, events.outVoid())) || !events) {
      if (FAILED(sink->QueryInterface(IID_IDispatch, events.outVoid())) || !events)
        return CONNECT_E_CANNOTCONNECT;
    }
    // The entry goes in before the cookie is written: if push_back runs out of memory, the caller
    // gets E_OUTOFMEMORY, a cookie of zero and no connection.
    sinks_.push_back({nextCookie_, events});
    *cookie = nextCookie_++;
    return S_OK;
  });
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
  if (HRESULT hr = Module::instance().checkThread(); FAILED(hr)) return hr;
  const auto it =
      std::find_if(sinks_.begin(), sinks_.end(), [&](const Sink& s) { return s.cookie == cookie; });
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  // The cookie goes with the entry, so a second Unadvise with it finds nothing and returns
  // CONNECT_E_NOCONNECTION.
  sinks_.erase(it);
  return S_OK;
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return boundary([&] {
    std::vector<CONNECTDATA> items;
    for (const Sink& s : sinks_) items.push_back({s.sink.get(), s.cookie});
    *out = new Connections(std::move(items));
    return S_OK;
  });
}

HRESULT enumConnectionPoints(IConnectionPoint* only, IEnumConnectionPoints** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  return boundary([&] {
    *out = new ConnectionPoints(std::vector<IConnectionPoint*>{only});
    return S_OK;
  });
}

}  // namespace vestrano::win32
