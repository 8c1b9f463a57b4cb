#pragma once
// The error reporter: forwards every report to the outside error-message server.
#include "platform/library.h"

namespace vestrano {

class Guard;

// Never throws: a failure inside the reporter itself is contained here.
void ErrMessage(Library& library, double& number, Text& description, Text& source, Text& procedure) noexcept;

// The page's closing of the reporter: "CloseMe" when reports were made, then release and reset.
// Each of these is a guarded step of the caller.
void CloseErrorReporter(Guard& guard);

}  // namespace vestrano
