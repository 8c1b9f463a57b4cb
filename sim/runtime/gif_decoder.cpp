// GIF through giflib. The block structure is walked first, so that no frame a header lies about is
// ever allocated: giflib trusts the sizes it reads.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "platform/failure.h"
#include "sim/runtime/decoders.h"

namespace vestrano::sim {

namespace {

// A file of our size limit holds at most this much raster over all its frames.
constexpr int64_t kMaxTotalPixels = 4 * kMaxPicturePixels;
constexpr int kMaxFrames = 1024;

// Cursor over the file's bytes. u8 and u16 do not check for the end, so a caller asks has first;
// pos_ then never passes the size and the subtraction in has cannot wrap.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  bool has(size_t n) const { return data_.size() - pos_ >= n; }
  uint8_t u8() { return static_cast<uint8_t>(data_[pos_++]); }
  uint16_t u16() {
    // The low byte comes first in the file and is read in a statement of its own, because the
    // operands of | have no fixed order: 0x40 0x01 gives 0x0140, which is 320.
    const uint8_t lo = u8();
    return static_cast<uint16_t>(lo | u8() << 8);
  }
  bool skip(size_t n) {
    if (!has(n)) return false;
    pos_ += n;
    return true;
  }
  // Data sub-blocks up to and including the empty one.
  bool skipSubBlocks() {
    for (;;) {
      if (!has(1)) return false;
      // A length byte n is followed by n data bytes: a 3, three bytes and a 0 take five bytes in
      // all.
      const uint8_t n = u8();
      if (n == 0) return true;
      if (!skip(n)) return false;
    }
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// 0x87 has the table bit set and 7 in its low bits: 3 << 8 = 768 bytes for 256 colours.
size_t colourTableBytes(uint8_t packed) { return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0; }

// Every frame must be a real size inside the logical screen. A file cut short is left for giflib
// to refuse.
void checkStructure(std::string_view data) {
  Bytes in(data);
  // The signature, then the seven bytes of the screen descriptor: the reads down to skip(2) need
  // no check of their own.
  if (!in.skip(6) || !in.has(7)) invalidPicture();
  const uint16_t screenWidth = in.u16();
  const uint16_t screenHeight = in.u16();
  const uint8_t packed = in.u8();
  in.skip(2);
  if (!sizeWithinLimits(screenWidth, screenHeight)) invalidPicture();
  if (!in.skip(colourTableBytes(packed))) return;
  int64_t total = 0;
  int frames = 0;
  while (in.has(1)) {
    const uint8_t kind = in.u8();
    if (kind == 0x3B) return;
    if (kind == 0x21) {
      if (!in.skip(1) || !in.skipSubBlocks()) return;
    } else if (kind == 0x2C) {
      if (!in.has(9)) return;
      // Declarators are evaluated left to right, so the fields come in file order. In 64 bits
      // neither the sums nor the product below can overflow.
      const int64_t left = in.u16(), top = in.u16(), width = in.u16(), height = in.u16();
      const uint8_t imagePacked = in.u8();
      if (width == 0 || height == 0 || left + width > screenWidth || top + height > screenHeight)
        invalidPicture();
      // All frames count, though only the first is returned, because DGifSlurp decodes every one.
      total += width * height;
      if (++frames > kMaxFrames || total > kMaxTotalPixels) invalidPicture();
      if (!in.skip(colourTableBytes(imagePacked)) || !in.skip(1) || !in.skipSubBlocks()) return;
    } else {
      invalidPicture();
    }
  }
}

struct Reader {
  std::string_view data;
  size_t pos = 0;
};

// Near the end of the data it returns fewer bytes than wanted, which giflib takes as a read error.
int readFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t left = reader->data.size() - reader->pos;
  const size_t n = wanted <= 0 ? 0 : std::min(static_cast<size_t>(wanted), left);
  std::memcpy(out, reader->data.data() + reader->pos, n);
  reader->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

}  // namespace

bool looksLikeGif(std::string_view bytes) {
  return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
}

DecodedPixels decodeGif(std::string_view bytes) {
  checkStructure(bytes);
  // Declared before gif and so destroyed after it: giflib holds a pointer to it until the file is
  // closed.
  Reader reader{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromMemory, &error));
  if (!gif || !sizeWithinLimits(gif->SWidth, gif->SHeight)) invalidPicture();
  if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1 || gif->SavedImages == nullptr) invalidPicture();

  // giflib's view after decoding must agree with what was checked.
  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& desc = image.ImageDesc;
  const int screenWidth = gif->SWidth, screenHeight = gif->SHeight;
  if (!sizeWithinLimits(screenWidth, screenHeight) || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 ||
      desc.Top < 0 || desc.Left + desc.Width > screenWidth || desc.Top + desc.Height > screenHeight ||
      image.RasterBits == nullptr)
    invalidPicture();
  // The frame's own colour table wins over the global one.
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0) invalidPicture();

  // No pixel index has this value, so without a control block for the first frame nothing is
  // skipped as transparent.
  int transparent = NO_TRANSPARENT_COLOR;
  GraphicsControlBlock control{};
  if (DGifSavedExtensionToGCB(gif.get(), 0, &control) == GIF_OK) transparent = control.TransparentColor;

  DecodedPixels out;
  out.width = screenWidth;
  out.height = screenHeight;
  // What the first frame does not cover stays transparent.
  out.argb = PixelBuffer(static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight), 0u);
  for (int y = 0; y < desc.Height; ++y) {
    const GifByteType* row = image.RasterBits + static_cast<size_t>(y) * static_cast<size_t>(desc.Width);
    // On a screen 10 wide, a frame at Left 2 and Top 1 starts at 1 * 10 + 2 = 12.
    uint32_t* target = out.argb.data() +
                       static_cast<size_t>(desc.Top + y) * static_cast<size_t>(screenWidth) +
                       static_cast<size_t>(desc.Left);
    for (int x = 0; x < desc.Width; ++x) {
      const int index = row[x];
      // A raster byte can reach 255 while the table may be shorter, so the index is checked before
      // Colors is read.
      if (index >= map->ColorCount) invalidPicture();
      if (index == transparent) continue;
      const GifColorType& c = map->Colors[index];
      // Red 0x12, green 0x34 and blue 0x56 become 0xFF123456, fully opaque.
      target[x] = 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
    }
  }
  return out;
}

}  // namespace vestrano::sim
