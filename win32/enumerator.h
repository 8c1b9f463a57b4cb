/*
 * Walks a private copy of a list by index, so changes to the source list after construction go
 * unseen. The addRef and release overloads let the same template hold interface pointers and
 * CONNECTDATA alike.
 */
#pragma once
#include <algorithm>
#include <vector>

#include "win32/com.h"
#include "win32/module.h"

namespace vestrano::win32 {

// One enumerator shape for every kind the library hands out (connection points, connections, a
// container's objects): items held with a reference, handed out with another.
template <class Enum, class Item, const IID& kIid>
class Enumerator final : public Unknown<Enum> {
 public:
  Enumerator(std::vector<Item> items, size_t at = 0) : items_(std::move(items)), at_(at) {
    for (Item& item : items_) addRef(item);
  }
  ~Enumerator() {
    for (Item& item : items_) release(item);
  }

  bool answers(REFIID iid) const override { return iid == kIid; }
  STDMETHODIMP Next(ULONG wanted, Item* out, ULONG* fetched) override {
    // Without fetched a caller could not tell how many items came, so it may be null only when at
    // most one is wanted.
    if (!out || (wanted > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < wanted && at_ < items_.size(); ++n, ++at_) {
      out[n] = items_[at_];
      addRef(out[n]);
    }
    if (fetched) *fetched = n;
    // With one item left, Next(2) hands out that one, sets fetched to 1 and returns S_FALSE.
    return n == wanted ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG n) override {
    at_ = std::min<size_t>(items_.size(), at_ + n);
    return at_ < items_.size() ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    at_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Enum** out) override {
    if (!out) return E_POINTER;
    // The copy starts at the current position and takes its own references in the constructor.
    return boundary([&] {
      *out = new Enumerator(items_, at_);
      return S_OK;
    });
  }

 private:
  static void addRef(IUnknown* p) { p->AddRef(); }
  static void release(IUnknown* p) { p->Release(); }
  static void addRef(CONNECTDATA& c) { c.pUnk->AddRef(); }
  static void release(CONNECTDATA& c) { c.pUnk->Release(); }

  ModuleLock lock_;
  std::vector<Item> items_;
  size_t at_;
};

}  // namespace vestrano::win32
