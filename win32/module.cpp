/*
 * Ties the library's lifetime to the DLL's. The first call to library() makes host and Library and
 * binds them to that thread; DllCanUnloadNow agrees to unloading only once the count is 0 and
 * releaseLibrary has let both go.
 */
#include "win32/module.h"

#include "win32/class_factory.h"
#include "win32/com.h"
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
  return vestrano::win32::getClassObject(clsid, iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  Module& module = Module::instance();
  if (module.count() != 0) return S_FALSE;
  return module.releaseLibrary() ? S_OK : S_FALSE;
}
