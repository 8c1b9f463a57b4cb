#pragma once
#include <memory>

#include "platform/library.h"

namespace vestrano {

// Loads a project picture by its project-relative name. On failure the operator is told in a
// message box and no picture comes back; nothing is reported to the error-message server.
std::shared_ptr<Picture> HoleBild(Library& library, const Text& name) noexcept;

}  // namespace vestrano
