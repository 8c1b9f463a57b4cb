#pragma once
// A sink on a contained control's default source interface, for one event found by its name in
// the control's class information. The event's first argument, a 16-bit integer by reference,
// goes to the handler and whatever the handler leaves in it back to the control.
#include <ocidl.h>
#include <windows.h>

#include <functional>

#include "platform/text.h"
#include "win32/com.h"

namespace vestrano::win32 {

class EventConnection {
 public:
  EventConnection() = default;
  EventConnection(const EventConnection&) = delete;
  EventConnection& operator=(const EventConnection&) = delete;
  EventConnection(EventConnection&& o) noexcept;
  EventConnection& operator=(EventConnection&& o) noexcept;
  ~EventConnection() { disconnect(); }

  // Throws Failure when the control has no such event or refuses the connection.
  static EventConnection connect(IUnknown* control, TextView event, std::function<void(int16_t&)> handler);
  void disconnect() noexcept;
  bool connected() const noexcept { return point_.get() != nullptr; }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace vestrano::win32
