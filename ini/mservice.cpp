/*
 * Reads one setting from an INI file, as text or as a yes/no value, through the host's profile
 * lookup. Both public procedures open their own guard and hand it to the shared lookUp, so a
 * failure in the lookup is handled under the caller's name and gives empty text. The message box
 * is optional and does not change the result.
 */
#include "ini/mservice.h"

#include <array>
#include <string>

#include "services/guard.h"

namespace vestrano {

namespace {

constexpr uint32_t kBufferSize = 255;

// The lookup both procedures share: the value's first count characters, count 0 when not found.
Text lookUp(Guard& guard, const Text& section, const Text& key, const Text& file, bool resolve) {
  Library& library = guard.library();
  std::array<char16_t, kBufferSize> buffer{};
  // A default of blanks only: the lookup drops its trailing blanks, so nothing found is empty.
  const Text blanks(kBufferSize, u' ');
  // Stays 0 when the step fails, so the caller gets empty text and not a half-filled buffer.
  int16_t count = 0;
  guard.step([&] {
    const Text path = resolve ? library.paths().map(file) : file;
    const uint32_t copied =
        library.host().getPrivateProfileString(section, key, blanks, buffer.data(), kBufferSize, path);
    // A count of 254 still passes; 255 would leave no room for the terminating zero.
    if (copied >= kBufferSize) throw Failure::of(err::kInvalidCall);
    count = static_cast<int16_t>(copied);
  });
  return Text(buffer.data(), static_cast<size_t>(count));
}

Text notFoundMessage(const Text& section, const Text& key, const Text& file) {
  return u"File '" + file + u"' or Section [" + section + u"] or Entry '" + key + u"' not found";
}

}  // namespace

Text LoadIniString(Library& library, Text section, Text key, Text file, bool resolve, bool showMessage) {
  Guard guard(library, u"LoadIniString");
  const Text value = lookUp(guard, section, key, file, resolve);
  if (guard.test([&] { return value.empty() && showMessage; })) {
    guard.step([&] { library.host().messageBox(notFoundMessage(section, key, file)); });
  }
  return value;
}

bool LoadIniBoolean(Library& library, Text section, Text key, Text file, bool resolve, bool showMessage) {
  Guard guard(library, u"LoadIniBoolean");
  // Upper case makes the comparison ignore case: true and True both count, while other text such
  // as 1 gives false.
  const Text value = toUpper(lookUp(guard, section, key, file, resolve));
  if (guard.test([&] { return showMessage && value != u"TRUE" && value != u"FALSE"; })) {
    guard.step([&] { library.host().messageBox(notFoundMessage(section, key, file)); });
  }
  return value == u"TRUE";
}

}  // namespace vestrano
