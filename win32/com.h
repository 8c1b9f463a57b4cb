#pragma once
// Small COM helpers for the server: GUIDs from the identity table, owned BSTRs and interface
// pointers, and the boundary every COM method runs its body in.
#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <new>
#include <utility>

#include "platform/failure.h"
#include "platform/identity.h"

namespace vestrano::win32 {

constexpr GUID toGUID(const Guid& g) {
  return GUID{
      g.data1,
      g.data2,
      g.data3,
      {g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]}};
}

// wchar_t is a UTF-16 code unit on every Windows target.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* wide(const Text& t) { return reinterpret_cast<const wchar_t*>(t.c_str()); }
inline Text fromWide(const wchar_t* s, size_t n) { return Text(reinterpret_cast<const char16_t*>(s), n); }
inline Text fromBstr(BSTR b) { return b ? fromWide(b, SysStringLen(b)) : Text(); }

// A BSTR owned by its holder.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(TextView t)
      : b_(SysAllocStringLen(reinterpret_cast<const wchar_t*>(t.data()), static_cast<UINT>(t.size()))) {
    if (!b_ && !t.empty()) throw std::bad_alloc();
  }
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const noexcept { return b_; }
  BSTR* out() noexcept {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  BSTR release() noexcept { return std::exchange(b_, nullptr); }

 private:
  BSTR b_ = nullptr;
};

// A counted interface pointer.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* p) noexcept : p_(p) {  // NOLINT: adopts a new reference's pointer by AddRef
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) noexcept : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  // Takes over a reference the caller already owns.
  static ComPtr adopt(T* p) noexcept {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T** out() noexcept {
    *this = ComPtr();
    return &p_;
  }
  void** outVoid() noexcept { return reinterpret_cast<void**>(out()); }
  T* detach() noexcept { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

// An object of one interface with its own reference count, deleted at its last release. It
// answers IUnknown and whatever answers() accepts with the same pointer.
template <class Interface>
class Unknown : public Interface {
 public:
  virtual ~Unknown() = default;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || answers(iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  virtual bool answers(REFIID iid) const = 0;

 private:
  std::atomic<long> refs_{1};
};

// A late-bound object of ours: IDispatch by name and identifier only, without type information.
class NamedDispatch : public Unknown<IDispatch> {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return DISP_E_BADINDEX;
  }
};

// The HRESULT a failure of the logic stands for when it leaves through a COM method.
HRESULT hresultOf(const Failure& failure) noexcept;

// Runs the body of a COM method: nothing thrown crosses it, everything becomes an HRESULT.
template <class F>
HRESULT boundary(F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const Failure& f) {
    return hresultOf(f);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace vestrano::win32
