/*
 * Converts UTF-16 text to and from UTF-8 and Windows-1252, and folds case for comparisons. UTF-8
 * input passes through decodeUtf8 as code points and is then written as UTF-16, while toUtf8 joins
 * surrogate pairs before encoding. Input that cannot be represented is replaced, not reported, so
 * a caller gets no sign of the loss. toUpper and equalsNoCase share one folding function and
 * therefore agree on which letters match.
 */
#include "platform/text.h"

#include <algorithm>
#include <array>

namespace vestrano {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Relies on the caller for a code point of at most 0x10FFFF that is no surrogate. Example: U+20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void appendUtf16(Text& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // The subtraction leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, split into
    // 0x3D and 0x200, giving D83D DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// One unit in gives one unit out, so folding keeps the length; equalsNoCase depends on that when
// it rejects unequal sizes first.
char16_t upperOf(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  // Latin-1 small letters, except the division sign; ÿ has its capital outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  return c;
}

}  // namespace

std::string toUtf8(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bounds test comes before the look at the next unit, so a high surrogate at the very end
    // falls to the replacement branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::u32string decodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t code = 0;
    // The smallest code point that needs this sequence length; anything below it is an overlong
    // form. C0 80 decodes to 0, under 0x80, and is refused.
    char32_t least = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07u, least = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    for (; j <= i + static_cast<size_t>(extra); ++j) {
      // Stops at the first byte that is no continuation, leaving j on it so that it is decoded
      // afresh: E2 82 41 yields one U+FFFD and then 'A'.
      if (j >= utf8.size() || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) break;
      code = code << 6 | (static_cast<unsigned char>(utf8[j]) & 0x3Fu);
    }
    const bool complete = j == i + 1 + static_cast<size_t>(extra);
    const bool valid = complete && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    out.push_back(valid ? code : kReplacement);
    i = complete ? j : std::max(j, i + 1);
  }
  return out;
}

Text fromUtf8(std::string_view in) {
  Text out;
  out.reserve(in.size());
  for (char32_t c : decodeUtf8(in)) appendUtf16(out, c);
  return out;
}

std::string toAnsi(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // These units equal their own byte value. The rest are searched in the table, where U+20AC at
    // index 0 becomes byte 0x80. Units are handled singly, so a surrogate pair comes out as two
    // '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] != 0 && kCp1252High[k] == c) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

Text fromAnsi(std::string_view ansi) {
  Text out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    // char may be signed; without the cast, bytes from 0x80 up could turn negative and miss the
    // range test below.
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b <= 0x9F) {
      // The undefined bytes map to the C1 controls of the same value, as Windows does.
      const char16_t m = kCp1252High[b - 0x80];
      out += m != 0 ? m : static_cast<char16_t>(b);
    } else {
      out += static_cast<char16_t>(b);
    }
  }
  return out;
}

Text decimal(int64_t v) {
  const std::string digits = std::to_string(v);
  return Text(digits.begin(), digits.end());
}

Text toUpper(TextView text) {
  Text out(text);
  for (auto& c : out) c = upperOf(c);
  return out;
}

bool equalsNoCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upperOf(a[i]) != upperOf(b[i])) return false;
  }
  return true;
}

}  // namespace vestrano
