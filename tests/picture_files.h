#pragma once
// Pictures made in memory for the decoder's tests and benchmarks: GIFs through giflib's encoder,
// BMPs byte by byte.
#include <gif_lib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vestrano::testing {

struct GifPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB, a power of two entries
  std::vector<uint8_t> indices;   // width × height, top row first
  int transparent = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
};

inline std::string makeGif(const GifPicture& picture) {
  std::string out;
  const auto write = [](GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  if (!gif) throw std::runtime_error("EGifOpen failed");
  std::vector<GifColorType> colours;
  for (uint32_t c : picture.palette)
    colours.push_back(
        {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  EGifSetGifVersion(gif, true);
  bool ok = map && EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK;
  if (ok && picture.transparent != NO_TRANSPARENT_COLOR) {
    GraphicsControlBlock control{};
    control.TransparentColor = picture.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
  }
  ok =
      ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, picture.interlaced, nullptr) == GIF_OK;
  // Interlaced rows go out in the four passes the decoder puts back in order.
  std::vector<int> rows;
  if (picture.interlaced) {
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < picture.height; y += step) rows.push_back(y);
  } else {
    for (int y = 0; y < picture.height; ++y) rows.push_back(y);
  }
  for (int y : rows) {
    std::vector<GifPixelType> line(picture.indices.begin() + y * picture.width,
                                   picture.indices.begin() + (y + 1) * picture.width);
    ok = ok && EGifPutLine(gif, line.data(), picture.width) == GIF_OK;
  }
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("GIF encoding failed");
  return out;
}

inline void putLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A BMP with the 40-byte info header. height < 0 is top-down. pixels are the rows as stored, each
// already padded to four bytes; palette entries are 0xRRGGBB.
inline std::string makeBmp(int32_t width, int32_t height, uint16_t bits, const std::string& pixels,
                           const std::vector<uint32_t>& palette = {}, uint32_t compression = 0) {
  const auto offset = static_cast<uint32_t>(14 + 40 + 4 * palette.size());
  std::string b = "BM";
  putLe(b, offset + static_cast<uint32_t>(pixels.size()), 4);
  putLe(b, 0, 4);
  putLe(b, offset, 4);
  putLe(b, 40, 4);
  putLe(b, static_cast<uint32_t>(width), 4);
  putLe(b, static_cast<uint32_t>(height), 4);
  putLe(b, 1, 2);
  putLe(b, bits, 2);
  putLe(b, compression, 4);
  putLe(b, static_cast<uint32_t>(pixels.size()), 4);
  putLe(b, 2835, 4);
  putLe(b, 2835, 4);
  putLe(b, static_cast<uint32_t>(palette.size()), 4);
  putLe(b, 0, 4);
  for (uint32_t c : palette) putLe(b, c & 0xFFFFFF, 4);  // B G R 0 in the file
  return b + pixels;
}

// The rows of a 24-bit BMP, in the order given, from 0xRRGGBB pixels.
inline std::string bmpRows24(int32_t width, const std::vector<std::vector<uint32_t>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (int32_t x = 0; x < width; ++x) putLe(line, row[static_cast<size_t>(x)], 3);
    while (line.size() % 4 != 0) line += '\0';
    out += line;
  }
  return out;
}

// Pictures well beyond the window a file is read through, in every layout the panels use.
inline std::vector<std::pair<const char*, std::string>> largePictures() {
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  std::string rows24, rows32, rows8;
  constexpr int32_t kWide = 301;  // rows of 903 bytes, padded
  for (int y = 0; y < 90; ++y) {
    std::string line;
    for (int x = 0; x < kWide; ++x) putLe(line, next() >> 8, 3);
    rows24 += line + std::string((4 - line.size() % 4) % 4, '\0');
  }
  for (int i = 0; i < 130 * 130; ++i) putLe(rows32, next(), 4);
  std::vector<uint32_t> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(next() >> 8);
  for (int i = 0; i < 300 * 300; ++i) rows8 += static_cast<char>(next() >> 24);
  GifPicture gif{256, 256, palette, {}, 7};
  for (int i = 0; i < 256 * 256; ++i) gif.indices.push_back(static_cast<uint8_t>(next() >> 24));
  return {{"24 bits bottom-up, padded rows", makeBmp(kWide, 90, 24, rows24)},
          {"24 bits top-down", makeBmp(kWide, -90, 24, rows24)},
          {"32 bits with alpha", makeBmp(130, 130, 32, rows32)},
          {"8 bits with a palette", makeBmp(300, 300, 8, rows8, palette)},
          {"GIF", makeGif(gif)}};
}

}  // namespace vestrano::testing
