#pragma once
// The guard convention: a procedure names itself; every step runs guarded; a failing step is
// reported once through ErrMessage and the procedure goes on; a failed if-test runs the first
// branch. This is the only catch in the logic.
#include <exception>
#include <utility>

#include "platform/library.h"

namespace vestrano {

class Guard {
 public:
  // The procedure name is a literal: kept as a view, so that entering a procedure cannot fail.
  Guard(Library& library, TextView procedure) noexcept : library_(library), procedure_(procedure) {}
  // A literal's length is known here: no count of its characters each time a procedure starts.
  template <size_t N>
  Guard(Library& library, const char16_t (&procedure)[N]) noexcept
      : Guard(library, TextView(procedure, N - 1)) {}
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  // Runs one step; true when it ran without failure.
  template <class F>
  bool step(F&& f) noexcept {
    try {
      std::forward<F>(f)();
      return true;
    } catch (...) {
      report(std::current_exception());
      return false;
    }
  }

  // The test of an if-decision. When the test itself fails, the branch runs as if it were true.
  template <class F>
  bool test(F&& f) noexcept {
    try {
      return static_cast<bool>(std::forward<F>(f)());
    } catch (...) {
      report(std::current_exception());
      return true;
    }
  }

  Library& library() noexcept { return library_; }
  TextView procedure() const noexcept { return procedure_; }

 private:
  void report(std::exception_ptr failure) noexcept;

  Library& library_;
  TextView procedure_;
};

}  // namespace vestrano
