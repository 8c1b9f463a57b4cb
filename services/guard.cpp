#include "services/guard.h"

#include <new>

#include "services/errmessage.h"

namespace vestrano {

namespace {

Failure asFailure(std::exception_ptr failure) noexcept {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& f) {
    return f;
  } catch (const std::bad_alloc&) {
    return Failure::of(err::kOutOfMemory);
  } catch (...) {
    // Nothing but Failure is thrown on purpose; anything else is the library's own fault.
    return Failure::of(err::kInternal);
  }
}

}  // namespace

void Guard::report(std::exception_ptr failure) noexcept {
  try {
    const Failure f = asFailure(failure);
    double number = f.number();
    Text description = f.description();
    Text source = f.source();
    Text procedure(procedure_);
    ErrMessage(library_, number, description, source, procedure);
  } catch (...) {
    // Copying the texts ran out of memory: the report is lost, the procedure still goes on.
  }
}

}  // namespace vestrano
