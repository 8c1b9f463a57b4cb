#include "services/picture.h"

namespace vestrano {

std::shared_ptr<Picture> HoleBild(Library& library, const Text& name) noexcept {
  std::shared_ptr<Picture> result;
  bool failed = false;
  try {
    const Text path = library.paths().map(name);
    result = library.host().loadPicture(path);
    failed = !result;
  } catch (...) {
    result.reset();
    failed = true;
  }
  if (failed) {
    // Mapped again: the message needs the path, and without one no message is shown.
    try {
      const Text path = library.paths().map(name);
      library.host().messageBox(u"Picture '" + path + u"' can not be loaded !");
    } catch (...) {
    }
  }
  return result;
}

}  // namespace vestrano
