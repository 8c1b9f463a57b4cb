/*
 * Draws rectangles, pictures and text into an ARGB pixel buffer and saves it as PNG. A reset only
 * marks the rows blank: paintRow lays the background in a row just before it is drawn on, and
 * settle does the remaining ones when the pixels are read. Drawing clips to the canvas first, then
 * copies opaque pixels and blends translucent ones with over. Large opaque pictures bypass the
 * cache and may be split among helpers. Text is gathered in a mask owned by the font before it
 * reaches the canvas.
 */
#include "sim/render/canvas.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "sim/render/font.h"
#include "sim/render/helpers.h"
#include "sim/render/png.h"
#include "sim/runtime/sim_picture.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vestrano::sim {

namespace {

// Far above any screen the panels have; keeps a typo from allocating gigabytes.
constexpr int32_t kMaxSide = 16384;

// The shift binds tighter than the mask: shift 24 gives alpha, 16 red, 8 green and 0 blue.
uint32_t channel(uint32_t argb, int shift) { return argb >> shift & 0xFFu; }

uint32_t withAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | alpha << 24; }

// Source-over with straight (not premultiplied) alpha on both sides.
uint32_t over(uint32_t dst, uint32_t src) {
  const uint32_t sa = channel(src, 24);
  // Besides saving work, this keeps the divisor below from being zero when both pixels are fully
  // transparent.
  if (sa == 0) return dst;
  if (sa == 255) return src;
  const uint32_t da = channel(dst, 24);
  if (da == 255) {
    // The general form below with da = 255, reduced: the same results without its divisions.
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0})
      out |= (channel(src, shift) * sa + channel(dst, shift) * (255 - sa) + 127) / 255 << shift;
    return out;
  }
  const uint32_t dw = da * (255 - sa);  // destination weight, scaled by 255
  // The resulting alpha times 255, kept unrounded as the divisor for the colours. With both alphas
  // 128 it is 32640 + 16256 = 48896, which gives alpha 192. The sums below stay under 17 million
  // and fit 32 bits.
  const uint32_t outA255 = sa * 255 + dw;
  uint32_t out = (outA255 + 127) / 255 << 24;
  for (int shift : {16, 8, 0}) {
    const uint32_t c = (channel(src, shift) * sa * 255 + channel(dst, shift) * dw + outA255 / 2) / outA255;
    out |= c << shift;
  }
  return out;
}

// A copy this large (a screen's background picture) does not stay in the cache anyway: written
// past the cache, it spares reading the destination in before overwriting it.
constexpr size_t kStreamBytes = size_t{1} << 20;
// Rows per piece when helpers share such a copy.
constexpr int32_t kPieceRows = 64;

void streamRow(const uint32_t* src, size_t n, uint32_t* dst) {
#if defined(__SSE2__)
  // The streaming store needs a destination on a 16-byte boundary, so up to three pixels are
  // copied singly first. The source may lie anywhere, as it is loaded unaligned.
  for (; n > 0 && reinterpret_cast<uintptr_t>(dst) % 16 != 0; --n) *dst++ = *src++;
  for (; n >= 4; n -= 4, src += 4, dst += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
#endif
  // Copies the last pixels that make no group of four, or the whole row where SSE2 is not
  // available.
  std::copy(src, src + n, dst);
}

void streamDone() {
#if defined(__SSE2__)
  // Streaming stores are weakly ordered; the fence puts them before any later store, such as one
  // telling another thread that the copy is done.
  _mm_sfence();
#endif
}

}  // namespace

Canvas::Canvas(int32_t width, int32_t height, uint32_t background) { reset(width, height, background); }

void Canvas::reset(int32_t width, int32_t height, uint32_t background) {
  // Checked before any member changes, so a refused size leaves the canvas as it was. Both sides
  // at the limit still mean 268435456 pixels, or 1 GiB.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
    throw std::invalid_argument("canvas size " + std::to_string(width) + " x " + std::to_string(height));
  width_ = width;
  height_ = height;
  background_ = background;
  // Pixels of the previous picture may survive the resize. Marking each row blank is what keeps
  // them from being seen.
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  blank_.assign(static_cast<size_t>(height), 1);
  blankRows_ = height;
  opaque_ = background >> 24 == 0xFFu;
}

bool Canvas::opaque() const {
  if (opaque_) return true;
  // pixels() settles the canvas first, so rows not yet drawn on are judged by their background and
  // not by stale content.
  const std::vector<uint32_t>& all = pixels();
  return std::all_of(all.begin(), all.end(), [](uint32_t p) { return p >> 24 == 0xFFu; });
}

// The caller must then write all of [left, right), which is left with whatever the buffer held.
// Passing 0, 0 fills the whole row, as needed before blending. In a row 10 wide, 3 and 7 fill
// columns 0 to 2 and 7 to 9. A row already painted is not touched.
void Canvas::paintRow(int32_t y, int32_t left, int32_t right) const noexcept {
  uint8_t& blank = blank_[static_cast<size_t>(y)];
  if (!blank) return;
  uint32_t* p = row(y);
  std::fill(p, p + left, background_);
  std::fill(p + right, p + width_, background_);
  blank = 0;
  --blankRows_;
}

void Canvas::settle() const {
  // blankRows_ ends the loop once no row is waiting, so reading a settled canvas again costs
  // nothing.
  for (int32_t y = 0; blankRows_ > 0 && y < height_; ++y) paintRow(y, 0, 0);
}

size_t Canvas::index(int32_t x, int32_t y) const {
  // Negative coordinates have to be caught before the casts, which would turn them into huge
  // offsets.
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) + " outside the canvas");
  return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
}

uint32_t* Canvas::row(int32_t y) const noexcept {
  return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
}

void Canvas::fillRect(const Rect& rect, uint32_t argb) {
  const Rect r = rect.intersect(bounds());
  const uint32_t alpha = channel(argb, 24);
  // Returning here leaves the rows blank, so an invisible fill does not cost them their background
  // pass.
  if (r.empty() || alpha == 0) return;
  for (int32_t y = r.top; y < r.bottom(); ++y) {
    uint32_t* p = row(y) + r.left;
    if (alpha == 255) {
      paintRow(y, r.left, r.right());
      std::fill_n(p, r.width, argb);
    } else {
      // Blending reads what lies beneath, so the whole row needs its background first.
      paintRow(y, 0, 0);
      for (int32_t x = 0; x < r.width; ++x) p[x] = over(p[x], argb);
    }
  }
}

void Canvas::strokeRect(const Rect& rect, uint32_t argb, int32_t thickness) {
  if (rect.empty() || thickness <= 0) return;
  const int32_t t = std::min({thickness, (rect.width + 1) / 2, (rect.height + 1) / 2});
  // Four bands that do not overlap, so a translucent colour is applied once per pixel.
  fillRect({rect.left, rect.top, rect.width, t}, argb);
  fillRect({rect.left, rect.bottom() - t, rect.width, std::min(t, rect.height - t)}, argb);
  const int32_t inner = rect.height - 2 * t;
  fillRect({rect.left, rect.top + t, t, inner}, argb);
  fillRect({rect.right() - t, rect.top + t, std::min(t, rect.width - t), inner}, argb);
}

void Canvas::blit(std::span<const uint32_t> pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                  std::optional<Rect> clip) {
  if (width <= 0 || height <= 0) return;
  // Ensures that each row blitRows addresses exists in the span; surplus pixels are ignored.
  if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    throw std::invalid_argument("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " with only " + std::to_string(pixels.size()) + " pixels");
  blitRows(pixels, width, x, y, Rect{x, y, width, height}.intersect(clip.value_or(bounds())), false);
}

void Canvas::blitRows(std::span<const uint32_t> pixels, int32_t width, int32_t x, int32_t y, Rect r,
                      bool opaque, Helpers* helpers) {
  // A clip given by the caller may reach beyond the canvas, so the part is cut to the bounds here,
  // before any row is addressed.
  r = r.intersect(bounds());
  if (r.empty()) return;
  // Only opaque copies qualify, since blending has to read the destination anyway. A part of 1024
  // x 768 is 3 MiB and is streamed; one of 256 x 256 is 256 KiB and is not.
  const bool stream =
      opaque &&
      static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * sizeof(uint32_t) >= kStreamBytes;
  // Finds the picture's pixel for column r.left of canvas row py. With the picture at x = -5 and
  // r.left = 0, each row starts at its column 5. This holds only while r lies inside the picture,
  // which both callers see to by intersecting.
  auto source = [&](int32_t py) {
    return pixels.data() + static_cast<size_t>(py - y) * static_cast<size_t>(width) +
           static_cast<size_t>(r.left - x);
  };
  if (stream && helpers && helpers->hands() > 1) {
    // One core alone does not get near what the memory can move.
    for (int32_t py = r.top; py < r.bottom(); ++py) paintRow(py, r.left, r.right());
    // Rounded up so that a remainder gets a piece: 150 rows make three, of 64, 64 and 22.
    const auto pieces = static_cast<size_t>((r.height + kPieceRows - 1) / kPieceRows);
    helpers->run(pieces, [&](size_t piece, size_t) {
      const int32_t first = r.top + static_cast<int32_t>(piece) * kPieceRows;
      for (int32_t py = first; py < std::min(first + kPieceRows, r.bottom()); ++py)
        streamRow(source(py), static_cast<size_t>(r.width), row(py) + r.left);
      // A fence orders only the stores of the thread that runs it, so each piece issues its own.
      streamDone();
    });
    return;
  }
  for (int32_t py = r.top; py < r.bottom(); ++py) {
    const uint32_t* src = source(py);
    uint32_t* dst = row(py) + r.left;
    if (opaque) {
      paintRow(py, r.left, r.right());
      if (stream)
        streamRow(src, static_cast<size_t>(r.width), dst);
      else
        std::copy(src, src + r.width, dst);
      continue;
    }
    // Transparent and blended pixels need the background beneath them, so the whole row gets it.
    paintRow(py, 0, 0);
    // Runs of opaque pixels are copied as they are, transparent ones skipped, the rest blended.
    for (int32_t i = 0; i < r.width;) {
      const uint32_t alpha = src[i] >> 24;
      int32_t end = i + 1;
      if (alpha == 255) {
        while (end < r.width && src[end] >> 24 == 255) ++end;
        std::copy(src + i, src + end, dst + i);
      } else if (alpha == 0) {
        while (end < r.width && src[end] >> 24 == 0) ++end;
      } else {
        dst[i] = over(dst[i], src[i]);
      }
      i = end;
    }
  }
  if (stream) streamDone();
}

void Canvas::blit(const SimPicture& picture, int32_t x, int32_t y, std::optional<Rect> clip,
                  Helpers* helpers) {
  const int32_t width = picture.widthPixels(), height = picture.heightPixels();
  if (width <= 0 || height <= 0) return;
  if (picture.pixels().size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    throw std::invalid_argument("picture " + picture.name() + " with too few pixels");
  // The picture's own opaque flag decides whether its rows are copied without looking at alpha.
  blitRows(picture.pixels(), width, x, y, Rect{x, y, width, height}.intersect(clip.value_or(bounds())),
           picture.opaque(), helpers);
}

void Canvas::drawText(std::string_view utf8, const Rect& box, Font& font, float points, uint32_t argb,
                      Align align, std::optional<Rect> clip) {
  Rect area = box.intersect(bounds());
  if (clip) area = area.intersect(*clip);
  const uint32_t alpha = channel(argb, 24);
  if (area.empty() || utf8.empty() || alpha == 0) return;
  const std::u32string text = decodeUtf8(utf8);
  const Font::Metrics m = font.metrics(points);
  // Placed relative to the box, so that clipping never moves the text.
  const int64_t lineWidth = font.textWidth(text, points);
  // Negative when the line is wider than the box: 130 pixels in a box of 100 start at -30 aligned
  // right and at -15 centred, and the clipping cuts what sticks out.
  int64_t x = 0;
  if (align == Align::Centre) x = (box.width - lineWidth) / 2;
  if (align == Align::Right) x = box.width - lineWidth;
  const int32_t baseline = box.top + (box.height - (m.ascender + m.descender)) / 2 + m.ascender;

  // Where glyphs overlap, their coverage is combined first and the line is laid over the canvas
  // once, as one layer of the text's colour: the mask holds the layer's alpha over area.
  std::vector<uint8_t>& mask = font.mask();
  const auto stride = static_cast<size_t>(area.width);
  // The mask only ever grows, and the code relies on its being all zero here: new bytes start at
  // zero, and used ones are cleared at the end of each call.
  if (mask.size() < stride * static_cast<size_t>(area.height))
    mask.resize(stride * static_cast<size_t>(area.height));
  // Starts inside out, so that the first visible glyph sets all four edges. If none is visible,
  // the loop that lays down the layer does not run.
  Rect inked{area.right(), area.bottom(), 0, 0};
  int32_t inkRight = area.left, inkBottom = area.top;
  // The pen counts in 64ths of a pixel, so fractions of advances and kerning add up instead of
  // being rounded at each glyph. A pen of 100 places the glyph at (100 + 32) / 64 = 2.
  int64_t pen = x * 64;
  uint32_t previous = 0;
  for (char32_t c : text) {
    const Glyph& g = font.glyph(c, points);
    pen += font.kerning(previous, g.index, points);
    previous = g.index;
    const int64_t left = box.left + (pen + 32) / 64 + g.left;
    // Glyphs beside the area still move the pen, so the ones after them keep their places. The
    // test runs in 64 bits, before the narrowing to int32_t below.
    if (left + g.width < area.left || left > area.right()) {
      pen += g.advance;
      continue;
    }
    const auto gx = static_cast<int32_t>(left);
    const int32_t gy = baseline - g.top;
    pen += g.advance;
    const Rect glyphArea = Rect{gx, gy, g.width, g.rows}.intersect(area);
    if (glyphArea.empty()) continue;
    inked.left = std::min(inked.left, glyphArea.left);
    inked.top = std::min(inked.top, glyphArea.top);
    inkRight = std::max(inkRight, glyphArea.right());
    inkBottom = std::max(inkBottom, glyphArea.bottom());
    for (int32_t py = glyphArea.top; py < glyphArea.bottom(); ++py) {
      // Skips the glyph rows and columns that the area cuts off; coverage holds one byte per
      // pixel, g.width to a row.
      const uint8_t* cover =
          g.coverage.data() + static_cast<size_t>((py - gy) * g.width + (glyphArea.left - gx));
      uint8_t* layer = mask.data() + static_cast<size_t>(py - area.top) * stride +
                       static_cast<size_t>(glyphArea.left - area.left);
      for (int32_t i = 0; i < glyphArea.width; ++i) {
        // Scales coverage by the text colour's alpha: 128 of each gives 64.
        const uint32_t a = (cover[i] * alpha + 127) / 255;
        if (a == 0) continue;
        // Source-over of two layers of one colour: only the alpha changes.
        layer[i] = static_cast<uint8_t>(a == 255 ? 255 : (a * 255 + layer[i] * (255 - a) + 127) / 255);
      }
    }
  }
  for (int32_t py = inked.top; py < inkBottom; ++py) {
    uint8_t* layer = mask.data() + static_cast<size_t>(py - area.top) * stride +
                     static_cast<size_t>(inked.left - area.left);
    // The inked box encloses each glyph part written to the mask, so walking it both draws and
    // clears all of them.
    paintRow(py, 0, 0);
    uint32_t* dst = row(py) + inked.left;
    for (int32_t i = 0; i < inkRight - inked.left; ++i) {
      if (layer[i] == 0) continue;
      dst[i] = over(dst[i], withAlpha(argb, layer[i]));
      layer[i] = 0;  // the mask is left clear for the next line
    }
  }
}

std::string Canvas::encodePng(const PngOptions& options) const { return PngEncoder(options).encode(*this); }

void Canvas::savePng(const std::filesystem::path& path, PngEncoder* encoder) const {
  // Encoding comes before opening the file, so an encoder that throws does not leave an existing
  // file truncated.
  const std::string png = encoder ? encoder->encode(*this) : encodePng();
  std::ofstream out(path, std::ios::binary);
  if (out) out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Closing flushes what is still buffered, so a write that fails only then is caught by the test
  // below. A failed open ends in that test too.
  out.close();
  if (!out) throw std::runtime_error("cannot write PNG " + path.string() + ": " + std::strerror(errno));
}

}  // namespace vestrano::sim
