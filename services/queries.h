#pragma once
#include "platform/library.h"

namespace vestrano {

// The library's file name without directory and extension, e.g. "Vestrano".
Text HoleOCXNamen(Library& library);

// The value of a process environment variable, or empty when it is not set.
Text GetDOSEnvironmentVariable(Library& library, const Text& name);

}  // namespace vestrano
