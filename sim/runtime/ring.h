#pragma once
// A record of the most recent items, bounded so that a run of days keeps flat memory. It counts
// what it dropped; a bound of 0 keeps everything. Once full, a slot is reused in place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace vestrano::sim {

template <class T>
class Ring {
 public:
  static constexpr size_t kKeepAll = 0;
  // Room taken at once; a larger bound grows to it as items come, like a ring that keeps all.
  static constexpr size_t kReservedAtMost = 4096;

  // A bounded ring takes its room at once, so that filling it never moves what it keeps.
  explicit Ring(size_t bound) : bound_(bound) {
    if (bound != kKeepAll) items_.reserve(std::min(bound, kReservedAtMost));
  }

  // A smaller bound drops the oldest items at once.
  void setBound(size_t bound) {
    std::vector<T> kept;
    const size_t from = bound != kKeepAll && size() > bound ? size() - bound : 0;
    kept.reserve(bound != kKeepAll ? std::max(std::min(bound, kReservedAtMost), size() - from)
                                   : size() - from);
    for (size_t i = from; i < size(); ++i) kept.push_back(std::move(at(i)));
    items_ = std::move(kept);
    head_ = 0;
    bound_ = bound;
  }
  size_t bound() const noexcept { return bound_; }

  // The slot of a new item, oldest dropped when full; the caller fills it.
  T& next() {
    ++total_;
    if (bound_ == kKeepAll || items_.size() < bound_) return grow();
    T& slot = items_[head_];
    if (++head_ == items_.size()) head_ = 0;
    return slot;
  }
  void push(T item) { next() = std::move(item); }

  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  // Every item ever added, dropped ones included.
  uint64_t total() const noexcept { return total_; }
  uint64_t dropped() const noexcept { return total_ - items_.size(); }

  // Kept items, oldest first.
  const T& operator[](size_t i) const { return items_[(head_ + i) % items_.size()]; }
  const T& back() const { return (*this)[size() - 1]; }
  const T& front() const { return (*this)[0]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    const_iterator() = default;
    const_iterator(const Ring& ring, size_t i) : ring_(&ring), i_(i) {}
    const T& operator*() const { return (*ring_)[i_]; }
    const T* operator->() const { return &(*ring_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const Ring* ring_ = nullptr;
    size_t i_ = 0;
  };
  const_iterator begin() const { return {*this, 0}; }
  const_iterator end() const { return {*this, size()}; }

  std::vector<T> kept() const { return std::vector<T>(begin(), end()); }
  friend bool operator==(const Ring& ring, const std::vector<T>& items) { return ring.kept() == items; }

  // Drops what is kept; the count of items ever added stays.
  void clear() noexcept {
    items_.clear();
    head_ = 0;
  }

 private:
  T& at(size_t i) { return items_[(head_ + i) % items_.size()]; }
  // Apart, so that the reuse of a slot, which a long run does nearly always, stays small.
  [[gnu::noinline]] T& grow() { return items_.emplace_back(); }

  size_t bound_;
  std::vector<T> items_;
  size_t head_ = 0;
  uint64_t total_ = 0;
};

}  // namespace vestrano::sim
