#include "services/queries.h"

#include <string>
#include <vector>

#include "services/guard.h"

namespace vestrano {

Text HoleOCXNamen(Library& library) {
  Guard guard(library, u"HoleOCXNamen");
  Text name;
  guard.step([&] {
    const Text file = library.host().libraryFileName();
    const size_t slash = file.find_last_of(u"\\/");
    Text base = slash == Text::npos ? file : file.substr(slash + 1);
    const size_t dot = base.rfind(u'.');
    if (dot != Text::npos) base.resize(dot);
    name = std::move(base);
  });
  return name;
}

Text GetDOSEnvironmentVariable(Library& library, const Text& name) {
  Guard guard(library, u"GetDOSEnvironmentVariable");
  Text value;
  guard.step([&] {
    std::vector<char16_t> buffer(4096, u' ');
    auto count = static_cast<int32_t>(
        library.host().getEnvironmentVariable(name, buffer.data(), static_cast<uint32_t>(buffer.size())));
    // A value that does not fit gives the size it needs: ask again with that much room. The value
    // may grow between the calls, so ask until it fits; a size beyond the largest value Windows
    // holds is no value's and is not made room for.
    constexpr int32_t kLargestSize = 32767 + 1;
    for (int tries = 0; count >= static_cast<int32_t>(buffer.size()) && count <= kLargestSize && tries < 4;
         ++tries) {
      buffer.assign(static_cast<size_t>(count), u' ');
      count = static_cast<int32_t>(
          library.host().getEnvironmentVariable(name, buffer.data(), static_cast<uint32_t>(buffer.size())));
    }
    if (count < 0 || count >= static_cast<int32_t>(buffer.size())) throw Failure::of(err::kInvalidCall);
    value.assign(buffer.data(), static_cast<size_t>(count));
  });
  return value;
}

}  // namespace vestrano
