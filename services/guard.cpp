#include "services/guard.h"

#include <new>

#include "services/errmessage.h"

namespace vestrano {

namespace {

void send(Library& library, const Failure& f, TextView procedureName) {
  double number = f.number();
  Text description = f.description();
  Text source = f.source();
  Text procedure(procedureName);
  ErrMessage(library, number, description, source, procedure);
}

}  // namespace

void Guard::report(std::exception_ptr failure) noexcept {
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const Failure& f) {
      send(library_, f, procedure_);
    } catch (const std::bad_alloc&) {
      // Prepared with the library: turning exhausted memory into a failure takes none.
      send(library_, library_.reporter().outOfMemory, procedure_);
    } catch (...) {
      // Nothing but Failure is thrown on purpose; anything else is the library's own fault.
      send(library_, Failure::of(err::kInternal), procedure_);
    }
  } catch (...) {
    // Building the report ran out of memory: the report is lost, the procedure still goes on.
  }
}

}  // namespace vestrano
