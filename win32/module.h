#pragma once
// The DLL's process state: its module handle, the count behind DllCanUnloadNow, and the Library
// with its host, owned by the thread that created them.
#include <windows.h>

#include <atomic>
#include <memory>

#include "platform/library.h"

namespace vestrano::win32 {

class Win32Host;

// Sent to a control's own window when its last reference went on another thread.
inline constexpr UINT kEndControlMessage = WM_APP + 0x5601;

class Module {
 public:
  // The DLL's one module state. Never destroyed: nothing may be released under the loader lock.
  static Module& instance() noexcept;

  HMODULE handle() const noexcept { return handle_; }
  void setHandle(HMODULE h) noexcept { handle_ = h; }

  // Live objects and server locks; the Library's own references are not counted.
  void lock() noexcept { ++count_; }
  void unlock() noexcept { --count_; }
  long count() const noexcept { return count_; }
  // Once used, the DLL stays loaded until the process ends: the statically linked C++ runtime
  // leaves memory and handles behind at every unload, which a host that frees unused libraries
  // after each screen would pay for again and again. DllCanUnloadNow still answers honestly.
  void pin() noexcept;

  // The class factories' LockServer: an unlock without its lock is refused, never counted.
  bool lockServer(bool on) noexcept;

  // S_OK when the calling thread may use the library's state; RPC_E_WRONG_THREAD when another
  // thread created it.
  HRESULT checkThread() const noexcept;
  // The library's state, made on first use by the calling thread, which then owns it.
  // Throws Failure when another thread owns it.
  Library& library();
  // Before the DLL may go: the runtime's objects the library keeps are released here, outside the
  // loader lock, by the thread that made them. True when nothing is held any more.
  bool releaseLibrary() noexcept;

 private:
  Module() = default;
  HMODULE handle_ = nullptr;
  std::atomic<long> count_{0};
  std::atomic<long> serverLocks_{0};
  std::atomic<bool> pinned_{false};

  std::atomic<DWORD> owner_{0};
  std::unique_ptr<Win32Host> host_;
  std::unique_ptr<Library> library_;
};

// Counts a live object for as long as it lives.
struct ModuleLock {
  ModuleLock() noexcept { Module::instance().lock(); }
  ~ModuleLock() { Module::instance().unlock(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

}  // namespace vestrano::win32
