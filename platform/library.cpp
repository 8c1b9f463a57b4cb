/*
 * Obtains the host's runtime objects for Library and keeps them.
 */
#include "platform/library.h"

namespace vestrano {

VariableAccess& Library::createVariables() {
  variables_ = host_.createVariableAccess();
  if (!variables_) throw Failure::of(err::kCannotCreate);
  return *variables_;
}

PathResolver& Library::paths() {
  if (!paths_) paths_ = host_.createPathResolver();
  // A null from the host must not become a reference.
  if (!paths_) throw Failure::of(err::kCannotCreate);
  return *paths_;
}

}  // namespace vestrano
