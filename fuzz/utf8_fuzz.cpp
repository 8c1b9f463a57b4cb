// Any bytes as UTF-8, and any code units as UTF-16: the decoder gives only scalar values, keeps
// well-formed input exactly, and a round trip is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

using namespace vestrano;

void check(bool ok) {
  if (!ok) std::abort();
}

// Well-formed UTF-8 by the table of the standard, written independently of the decoder.
bool wellFormed(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::u32string decoded = decodeUtf8(bytes);
  check(decoded.size() <= bytes.size());
  for (const char32_t c : decoded) check(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));

  const Text text = fromUtf8(bytes);
  const std::string back = toUtf8(text);
  check(wellFormed(back));
  check(fromUtf8(back) == text);
  if (wellFormed(bytes)) check(back == bytes);

  // The same bytes as UTF-16 code units: a round trip keeps everything but unpaired surrogates.
  Text units;
  for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  Text expected = units;
  for (size_t i = 0; i < expected.size(); ++i) {
    const char16_t c = expected[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < expected.size() && expected[i + 1] >= 0xDC00 && expected[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      expected[i] = 0xFFFD;
    }
  }
  const std::string encoded = toUtf8(units);
  check(wellFormed(encoded));
  check(fromUtf8(encoded) == expected);
  return 0;
}
