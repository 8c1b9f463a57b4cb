#include "win32/module.h"

#include "win32/bridge.h"
#include "win32/class_factory.h"
#include "win32/com.h"
#include "win32/control/active_control.h"
#include "win32/control/composition.h"
#include "win32/win32_host.h"

namespace vestrano::win32 {

Module& Module::instance() noexcept {
  // Left alive on purpose: its destructor would release COM objects at DLL_PROCESS_DETACH.
  static Module* const module = new Module();
  return *module;
}

HRESULT Module::checkThread() const noexcept {
  // Owner 0 means no library exists yet, so any thread may go on.
  const DWORD owner = owner_.load();
  return owner == 0 || owner == GetCurrentThreadId() ? S_OK : RPC_E_WRONG_THREAD;
}

Library& Module::library() {
  if (checkThread() != S_OK) throw Failure(RPC_E_WRONG_THREAD, u"The library belongs to another thread");
  if (!library_) {
    // The Library refers to the host, so the host is built first and released last. Members are
    // set only after both constructors succeed; a throw leaves the module empty for another try.
    auto host = std::make_unique<Win32Host>(handle_);
    library_ = std::make_unique<Library>(*host);
    host_ = std::move(host);
    owner_ = GetCurrentThreadId();
  }
  return *library_;
}

void Module::pin() noexcept {
  if (pinned_.exchange(true)) return;
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&Module::instance), &self);
}

bool Module::lockServer(bool on) noexcept {
  if (on) {
    ++serverLocks_;
    lock();
    return true;
  }
  for (long locks = serverLocks_.load(); locks > 0;)
    if (serverLocks_.compare_exchange_weak(locks, locks - 1)) {
      unlock();
      return true;
    }
  return false;
}

bool Module::releaseLibrary() noexcept {
  if (!library_) return true;
  if (count_ != 0 || owner_ != GetCurrentThreadId()) return false;
  library_.reset();
  host_.reset();
  owner_ = 0;
  return true;
}

}  // namespace vestrano::win32

using vestrano::win32::Module;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    Module::instance().setHandle(instance);
    DisableThreadLibraryCalls(instance);
  }
  // DLL_PROCESS_DETACH: nothing is released under the loader lock.
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  const HRESULT hr = vestrano::win32::getClassObject(clsid, iid, out);
  if (SUCCEEDED(hr)) Module::instance().pin();
  return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  Module& module = Module::instance();
  // Every object handed out counts: controls, factories, enumerators, sites, sinks, and the
  // bridge's wrappers of the logic's objects.
  if (module.count() != 0 || vestrano::win32::bridgeObjects() != 0) return S_FALSE;
  if (!module.releaseLibrary()) return S_FALSE;
  // No window of ours is left: the classes go with the module.
  vestrano::win32::unregisterControlWindowClass();
  vestrano::win32::unregisterOverlayWindowClass();
  return S_OK;
}
