/*
 * Shares numbered pieces between waiting threads and the caller through one atomic counter. run
 * publishes the job under the mutex and raises generation, then takes pieces itself and waits
 * until active is back to zero.
 */
#include "sim/render/helpers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vestrano::sim {

struct Helpers::State {
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable wake;  // work to take, or the end
  std::condition_variable idle;  // no helper works any more
  uint64_t generation = 0;
  int active = 0;
  bool stop = false;
  // The run under way; set while no helper works.
  const std::function<void(size_t, size_t)>* job = nullptr;
  size_t pieces = 0;
  std::atomic<size_t> next{0};

  void take(size_t hand) {
    // Each index goes to one hand; the counter overshoots by one per hand that finds nothing left.
    for (size_t i; (i = next.fetch_add(1)) < pieces;) (*job)(i, hand);
  }

  void help(size_t hand) {
    uint64_t seen = 0;
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || generation != seen; });
      if (stop) return;
      seen = generation;
      // Counted under the lock that showed the new generation, so run cannot replace the job while
      // this helper uses it.
      ++active;
      lock.unlock();
      take(hand);
      lock.lock();
      if (--active == 0) idle.notify_all();
    }
  }
};

Helpers::Helpers(int count) : state_(std::make_unique<State>()) {
  // hardware_concurrency may return 0, which leaves no helpers and all the work to the caller.
  if (count < 0) count = std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  state_->threads.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    try {
      state_->threads.emplace_back([s = state_.get(), i] { s->help(static_cast<size_t>(i)); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

Helpers::~Helpers() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
  for (std::thread& t : state_->threads) t.join();
}

size_t Helpers::hands() const noexcept { return state_->threads.size() + 1; }

void Helpers::run(size_t pieces, const std::function<void(size_t, size_t)>& job) {
  State& s = *state_;
  {
    std::unique_lock lock(s.mutex);
    // A helper woken late for the last run may still be looking for work there.
    s.idle.wait(lock, [&] { return s.active == 0; });
    s.job = &job;
    s.pieces = pieces;
    s.next = 0;
    ++s.generation;
  }
  if (pieces > 1) s.wake.notify_all();
  // Helpers are hands 0 upwards and the caller comes last: with 3 helpers it is hand 3.
  s.take(s.threads.size());
  std::unique_lock lock(s.mutex);
  // The counter is used up by now, so only pieces already taken by active helpers remain.
  s.idle.wait(lock, [&] { return s.active == 0; });
}

}  // namespace vestrano::sim
