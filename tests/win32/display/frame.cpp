/*
 * Loads and saves binary PPM images and compares two of them pixel by pixel under a mask. readPpm
 * checks the header and the amount of pixel data before it fills a Frame, so a rejected file
 * leaves the frame empty. compare counts and locates the differences, and differences draws them;
 * both walk only the area common to the two frames and the mask.
 */
#include "tests/win32/display/frame.h"

#include <algorithm>
#include <cstdio>

namespace vestrano::win32::test {

namespace {

// The next number of a PPM header, past blanks and comments; -1 when there is none.
long headerNumber(const std::vector<uint8_t>& data, size_t& at) {
  for (;;) {
    while (at < data.size() && (data[at] == ' ' || data[at] == '\n' || data[at] == '\r' || data[at] == '\t'))
      ++at;
    if (at < data.size() && data[at] == '#') {
      while (at < data.size() && data[at] != '\n') ++at;
      continue;
    }
    break;
  }
  long n = 0;
  const size_t start = at;
  // The bound stops reading after at most six significant digits, so n cannot overflow; 1234567
  // yields 123456 and leaves the 7 unread.
  while (at < data.size() && data[at] >= '0' && data[at] <= '9' && n < 100000)
    n = n * 10 + (data[at++] - '0');
  return at == start ? -1 : n;
}

}  // namespace

Frame readPpm(const std::wstring& path) {
  Frame f;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return f;
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    data.insert(data.end(), buffer, buffer + n);
  std::fclose(file);
  if (data.size() < 2 || data[0] != 'P' || data[1] != '6') return f;
  size_t at = 2;
  const long w = headerNumber(data, at), h = headerNumber(data, at), max = headerNumber(data, at);
  if (w <= 0 || h <= 0 || max != 255 || at >= data.size()) return f;
  // Exactly one byte is skipped, because the first pixel byte may itself have the value of a
  // blank, such as 10 or 32.
  ++at;  // the one blank after the header
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  if (data.size() - at < bytes) return f;
  f.width = static_cast<int>(w);
  f.height = static_cast<int>(h);
  f.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + bytes));
  return f;
}

bool writePpm(const std::wstring& path, const Frame& frame) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", frame.width, frame.height);
  const bool ok = std::fwrite(frame.rgb.data(), 1, frame.rgb.size(), file) == frame.rgb.size();
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // from flushing buffered data.
  return std::fclose(file) == 0 && ok;
}

void Mask::set(const RECT& r, uint8_t v) {
  // Clipping keeps the indices inside in_. Right and bottom are exclusive, and a later call
  // overrides an earlier one where they overlap.
  const int l = std::max(0, static_cast<int>(r.left)), t = std::max(0, static_cast<int>(r.top));
  const int rr = std::min(width_, static_cast<int>(r.right)),
            b = std::min(height_, static_cast<int>(r.bottom));
  for (int y = t; y < b; ++y)
    for (int x = l; x < rr; ++x) in_[static_cast<size_t>(y * width_ + x)] = v;
}

Comparison compare(const Frame& shot, const Frame& reference, const Mask& mask) {
  Comparison c;
  const int w = std::min({shot.width, reference.width, mask.width()});
  const int h = std::min({shot.height, reference.height, mask.height()});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!mask(x, y)) continue;
      ++c.compared;
      if (shot.at(x, y) == reference.at(x, y)) continue;
      // True only for the first mismatch in row order, whose place and colours are kept.
      if (c.differing++ == 0) {
        c.firstDifference = POINT{x, y};
        c.shot = shot.at(x, y);
        c.reference = reference.at(x, y);
      }
    }
  }
  return c;
}

Frame differences(const Frame& shot, const Frame& reference, const Mask& mask) {
  Frame out = shot;
  const int w = std::min({shot.width, reference.width, mask.width()});
  const int h = std::min({shot.height, reference.height, mask.height()});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p =
          &out.rgb[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 3];
      if (!mask(x, y)) {
        // Pixels outside the mask drop to a quarter of their brightness, 200 to 50 for instance;
        // matching pixels inside it keep their colour.
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(p[i] / 4);
      } else if (shot.at(x, y) != reference.at(x, y)) {
        p[0] = 255, p[1] = 0, p[2] = 255;
      }
    }
  }
  return out;
}

}  // namespace vestrano::win32::test
