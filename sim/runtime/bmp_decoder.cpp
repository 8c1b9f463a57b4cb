// Windows bitmaps through stb_image, compiled here so that sanitizers and fuzzers see all of it.
// The headers are checked first: stb trusts the dimensions they claim.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/failure.h"
#include "sim/runtime/decoders.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 8192
// The pixels' block is kept as the picture's and freed as one from malloc.
#define STBI_MALLOC(size) std::malloc(size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vestrano::sim {

namespace {

static_assert(STBI_MAX_DIMENSIONS == kMaxPictureSide);

constexpr size_t kFileHeader = 14;

uint32_t u32At(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t u16At(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

struct BmpHeader {
  int64_t width = 0;
  int64_t height = 0;  // negative: top row first
  uint16_t bits = 0;
  uint32_t pixelOffset = 0;
  int64_t stride = 0;
  // Colours of a palette picture as stb counts them, from the room before the pixels.
  int64_t paletteSize = 0;
};

// What the headers claim, refused unless it is sane and the pixel array it implies is in the file.
// b holds the file's first bytes, all of them or at least the headers'; size is the whole file's.
BmpHeader checkHeaders(std::string_view b, uint64_t size) {
  if (size < kFileHeader + 4 || size > static_cast<uint64_t>(INT32_MAX)) invalidPicture();
  const uint32_t pixelOffset = u32At(b, 10);
  const uint32_t infoSize = u32At(b, 14);
  if (infoSize != 12 && infoSize != 40 && infoSize != 56 && infoSize != 108 && infoSize != 124)
    invalidPicture();
  if (size < kFileHeader + infoSize) invalidPicture();
  BmpHeader h;
  uint16_t planes = 0, bits = 0;
  uint32_t compression = 0;
  if (infoSize == 12) {
    h.width = u16At(b, 18);
    h.height = u16At(b, 20);
    planes = u16At(b, 22);
    bits = u16At(b, 24);
  } else {
    h.width = static_cast<int32_t>(u32At(b, 18));
    h.height = static_cast<int32_t>(u32At(b, 22));
    planes = u16At(b, 26);
    bits = u16At(b, 28);
    compression = u32At(b, 30);
  }
  const int64_t rows = h.height < 0 ? -h.height : h.height;
  if (planes != 1 || !sizeWithinLimits(h.width, rows)) invalidPicture();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) invalidPicture();
  // Uncompressed, or bit fields for 16 and 32 bits; run-length and embedded formats are refused.
  const bool bitFields = compression == 3;
  if (compression != 0 && !(bitFields && (bits == 16 || bits == 32))) invalidPicture();
  if (bitFields && infoSize == 40) {
    if (size < kFileHeader + infoSize + 12) invalidPicture();
  }
  const int64_t stride = (h.width * bits + 31) / 32 * 4;
  if (pixelOffset < kFileHeader + infoSize || pixelOffset > size ||
      stride * rows > static_cast<int64_t>(size - pixelOffset))
    invalidPicture();
  h.bits = bits;
  h.pixelOffset = pixelOffset;
  h.stride = stride;
  if (bits <= 8) {
    const int64_t room = int64_t{pixelOffset} - static_cast<int64_t>(kFileHeader);
    h.paletteSize = infoSize == 12 ? (room - 24) / 3 : (room - infoSize) / 4;
  }
  return h;
}

// stb looks up a pixel beyond a short palette in memory it never filled: such a picture is refused.
void checkPaletteIndices(const BmpHeader& h, std::string_view file) {
  if (h.bits > 8 || h.paletteSize >= int64_t{1} << h.bits) return;
  const int64_t rows = h.height < 0 ? -h.height : h.height;
  const unsigned mask = (1u << h.bits) - 1;
  for (int64_t r = 0; r < rows; ++r) {
    const auto* row = reinterpret_cast<const uint8_t*>(file.data() + h.pixelOffset + r * h.stride);
    for (int64_t x = 0; x < h.width; ++x) {
      const int64_t bit = x * h.bits;
      const unsigned index = row[bit / 8] >> (8 - h.bits - bit % 8) & mask;
      if (index >= h.paletteSize) invalidPicture();
    }
  }
}

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
using StbPixels = std::unique_ptr<stbi_uc, StbFree>;

// stb's RGBA bytes as 0xAARRGGBB where they lie, once stb agrees with the headers that were checked;
// its block becomes the picture's.
DecodedPixels converted(const BmpHeader& header, StbPixels rgba, int width, int height) {
  const int64_t rows = header.height < 0 ? -header.height : header.height;
  if (!rgba || width != header.width || height != rows) invalidPicture();
  DecodedPixels out;
  out.width = width;
  out.height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  stbi_uc* p = rgba.get();
  for (size_t i = 0; i < count; ++i, p += 4) {
    uint32_t argb;
    if constexpr (std::endian::native == std::endian::little) {
      // R, G, B, A in memory read as one word: only R and B change places.
      uint32_t abgr;
      std::memcpy(&abgr, p, sizeof abgr);
      argb = (abgr & 0xFF00FF00u) | (abgr & 0xFFu) << 16 | (abgr >> 16 & 0xFFu);
    } else {
      argb = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    std::memcpy(p, &argb, sizeof argb);
  }
  out.argb = PixelBuffer::adopt(rgba.release(), count);
  return out;
}

// stb reads through these; what the source throws waits until stb has let go.
struct StreamReader {
  PictureStream& stream;
  std::exception_ptr failure;

  // What stb asks for each time it refills its buffer.
  static constexpr int kRefill = sizeof(stbi__context::buffer_start);

  static int read(void* user, char* data, int size) {
    auto* r = static_cast<StreamReader*>(user);
    if (r->failure || size <= 0) return 0;
    try {
      // As a constant, the inline read copies it without a call.
      if (size == kRefill) return static_cast<int>(r->stream.read(data, kRefill));
      return static_cast<int>(r->stream.read(data, static_cast<size_t>(size)));
    } catch (...) {
      r->failure = std::current_exception();
      return 0;
    }
  }
  static void skip(void* user, int n) {
    auto* r = static_cast<StreamReader*>(user);
    if (r->failure || n <= 0) return;
    try {
      r->stream.skip(static_cast<uint64_t>(n));
    } catch (...) {
      r->failure = std::current_exception();
    }
  }
  static int eof(void* user) {
    auto* r = static_cast<StreamReader*>(user);
    return r->failure || r->stream.atEnd() ? 1 : 0;
  }
};

// Each way in has stb's loader inlined whole, so that the four channels asked for are a constant
// its pixel loops are compiled for; one loader shared out of line by both decodes half as fast.
// Inlined, stb's reads from memory look to GCC as if they could reach the callbacks' fields.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
[[gnu::flatten]] stbi_uc* loadRgba(std::string_view bytes, int* width, int* height) {
  int channels = 0;
  return stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                               width, height, &channels, 4);
}
[[gnu::flatten]] stbi_uc* loadRgba(StreamReader& reader, int* width, int* height) {
  const stbi_io_callbacks callbacks{&StreamReader::read, &StreamReader::skip, &StreamReader::eof};
  int channels = 0;
  return stbi_load_from_callbacks(&callbacks, &reader, width, height, &channels, 4);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

bool looksLikeBmp(std::string_view bytes) { return bytes.starts_with("BM"); }

DecodedPixels decodeBmp(std::string_view bytes) {
  const BmpHeader header = checkHeaders(bytes, bytes.size());
  checkPaletteIndices(header, bytes);
  int width = 0, height = 0;
  StbPixels rgba(loadRgba(bytes, &width, &height));
  return converted(header, std::move(rgba), width, height);
}

DecodedPixels decodeBmp(PictureStream& stream) {
  const BmpHeader header = checkHeaders(stream.head(), stream.size());
  // A palette picture is at most a byte a pixel, and its indices are checked in the whole file.
  if (header.bits <= 8) return decodeBmp(stream.whole());
  StreamReader reader{stream, nullptr};
  int width = 0, height = 0;
  StbPixels rgba(loadRgba(reader, &width, &height));
  if (reader.failure) std::rethrow_exception(reader.failure);
  return converted(header, std::move(rgba), width, height);
}

}  // namespace vestrano::sim
