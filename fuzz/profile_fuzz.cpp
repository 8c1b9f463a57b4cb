// Any bytes as an INI file, any section and key: the lookup keeps the contract of the Windows
// function whatever it reads. Input: a byte for the section's length, one for the key's, the
// section, the key, then the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace {

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t sectionLength = data[0] % 32;
  const size_t keyLength = data[1] % 32;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (rest.size() < sectionLength + keyLength) return 0;
  const std::string_view section = rest.substr(0, sectionLength);
  const std::string_view key = rest.substr(sectionLength, keyLength);
  const std::string_view ini = rest.substr(sectionLength + keyLength);
  const std::string blanks(255, ' ');

  char buffer[255];
  std::memset(buffer, 'X', sizeof buffer);
  const uint32_t count = vestrano::lookupProfileString(ini, section, key, blanks, buffer, sizeof buffer);
  check(count <= 254 && buffer[count] == '\0');
  // A value ends at its line's end and at a NUL byte.
  for (uint32_t i = 0; i < count; ++i) check(buffer[i] != '\0' && buffer[i] != '\r' && buffer[i] != '\n');

  // A smaller buffer gets the start of the same value.
  char small[8];
  const uint32_t shortCount = vestrano::lookupProfileString(ini, section, key, blanks, small, sizeof small);
  check(shortCount == (count < 7 ? count : 7) && std::memcmp(small, buffer, shortCount) == 0);

  // Section and key are compared without letter case.
  char upper[255];
  const uint32_t upperCount =
      vestrano::lookupProfileString(ini, upperAscii(section), upperAscii(key), blanks, upper, sizeof upper);
  check(upperCount == count && std::memcmp(upper, buffer, count) == 0);
  return 0;
}
