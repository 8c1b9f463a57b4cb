#pragma once
// Threads kept to share out large pieces of work: the PNG writer's strips, a screen-sized copy.
#include <cstddef>
#include <functional>
#include <memory>

namespace vestrano::sim {

class Helpers {
 public:
  // count: threads besides the caller's; below zero, one fewer than the hardware runs at once.
  // Fewer when the system gives no more.
  explicit Helpers(int count = -1);
  ~Helpers();
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

  // The threads that take part in run, the caller's included.
  size_t hands() const noexcept;
  // Calls job(piece, hand) for each piece in [0, pieces), on whichever of the helpers and the
  // calling thread is free, hand telling which (below hands()); returns when all are done. job
  // must not throw. One run at a time.
  void run(size_t pieces, const std::function<void(size_t piece, size_t hand)>& job);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vestrano::sim
