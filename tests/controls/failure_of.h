#pragma once
#include <cstdint>

#include "platform/failure.h"

namespace vestrano::controls {

// The number of the Failure a call throws, or 0 when it throws none.
template <class Call>
int32_t failureOf(Call&& call) {
  try {
    call();
  } catch (const Failure& f) {
    return f.number();
  }
  return 0;
}

}  // namespace vestrano::controls
