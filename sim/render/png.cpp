#include "sim/render/png.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "sim/render/helpers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vestrano::sim {

namespace {

// Rows per strip: a screen gives every thread several, so that one held up by a busy machine does
// not hold up the PNG; each strip starting afresh costs 2 % in size at 16 rows (92 KB to 94 KB).
constexpr int32_t kStripRows = 16;
// Rows filtered at a time before deflate reads them, while they are still in the cache.
constexpr int32_t kBatchRows = 4;
constexpr size_t kFirstOutput = 16 * 1024;

void putU32(std::string& out, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(v >> shift & 0xFFu));
}

uint32_t crcOf(const std::string& out, size_t from) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(out.data() + from), static_cast<uInt>(out.size() - from)));
}

void chunk(std::string& out, const char* type, std::string_view data) {
  putU32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  putU32(out, crcOf(out, start));
}

// adler32's modulus, and the most bytes its sums take before they must be reduced (zlib's NMAX).
constexpr uint64_t kAdlerBase = 65521;
constexpr size_t kAdlerRun = 5552;

// zlib's adler32, 16 bytes at a time where SSE2 is: zlib's own takes one at a time, and over a
// whole screen that is a sixth of the PNG's work.
uLong adlerOf(uLong adler, const uint8_t* p, size_t n) {
#if defined(__SSE2__)
  // The longest run whose sums cannot overflow 32 bits, in whole 16 bytes.
  constexpr size_t kRun = kAdlerRun / 16 * 16;
  uint64_t a = adler & 0xFFFFu, b = adler >> 16 & 0xFFFFu;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLow = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
  const __m128i weightsHigh = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
  while (n >= 16) {
    const size_t run = std::min(n, kRun) & ~size_t{15};
    n -= run;
    // Per 16 bytes: a grows by their sum, b by 16 a plus the bytes weighted 16 down to 1.
    __m128i sum = zero, sums = zero, weighted = zero;
    for (const uint8_t* end = p + run; p < end; p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      sums = _mm_add_epi32(sums, sum);
      sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
    }
    alignas(16) uint32_t s[4], ss[4], w[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sum);
    _mm_store_si128(reinterpret_cast<__m128i*>(ss), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
    const uint64_t blocks = run / 16;
    b = (b + 16 * (blocks * a + ss[0] + ss[2]) + w[0] + w[1] + w[2] + w[3]) % kAdlerBase;
    a = (a + s[0] + s[2]) % kAdlerBase;
  }
  for (; n > 0; --n) {
    a += *p++;
    b += a;
  }
  return static_cast<uLong>((b % kAdlerBase) << 16 | a % kAdlerBase);
#else
  return adler32(adler, p, static_cast<uInt>(n));
#endif
}

// a - b in each of the four bytes on its own, as the PNG filters subtract.
uint32_t minusBytes(uint32_t a, uint32_t b) {
  return ((a | 0x80808080u) - (b & 0x7F7F7F7Fu)) ^ ((a ^ ~b) & 0x80808080u);
}

// 0xAARRGGBB to the bytes R, G, B, A in memory order.
void put(uint8_t* out, uint32_t argb) {
  const uint32_t rgba = (argb >> 16 & 0xFFu) | (argb & 0xFF00FF00u) | (argb & 0xFFu) << 16;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &rgba, 4);
  } else {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(rgba >> (8 * i));
  }
}

// One scanline: the filter byte, then RGB(A) minus what the filter predicts. Writes one byte past
// the end of an RGB row.
void filterRow(const uint32_t* row, const uint32_t* above, int32_t width, size_t channels, PngFilter filter,
               uint8_t* out) {
  out[0] = static_cast<uint8_t>(filter);
  uint8_t* d = out + 1;
  if (filter == PngFilter::Up && above) {
    for (int32_t x = 0; x < width; ++x, d += channels) put(d, minusBytes(row[x], above[x]));
  } else if (filter == PngFilter::Sub) {
    uint32_t left = 0;
    for (int32_t x = 0; x < width; ++x, d += channels) {
      put(d, minusBytes(row[x], left));
      left = row[x];
    }
  } else {  // None, and Up on the top row, where the row above counts as zero
    for (int32_t x = 0; x < width; ++x, d += channels) put(d, row[x]);
  }
}

// Whether Up leaves fewer pixels to code than Sub: pixels equal to the one above against pixels
// equal to their left neighbour, each of which its filter makes zero.
bool upLeavesLess(const uint32_t* row, const uint32_t* above, int32_t width) {
  int32_t aboveOverLeft = 0;  // pixels equal to the one above less those equal to the left one
  int32_t x = 1;
#if defined(__SSE2__)
  __m128i counts = _mm_setzero_si128();  // each lane counts down for above, up for left
  for (; x + 4 <= width; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
    counts = _mm_sub_epi32(_mm_add_epi32(counts, _mm_cmpeq_epi32(v, up)), _mm_cmpeq_epi32(v, left));
  }
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
  aboveOverLeft = -(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
#endif
  for (; x < width; ++x) aboveOverLeft += (row[x] == above[x]) - (row[x] == row[x - 1]);
  return aboveOverLeft > 0;
}

// deflate's fixed codes (RFC 1951, 3.2.6), bit-reversed as they go into the stream.
struct Code {
  uint32_t bits = 0;
  uint8_t length = 0;
};

constexpr uint32_t reversed(uint32_t code, int length) {
  uint32_t r = 0;
  for (int i = 0; i < length; ++i) r |= (code >> i & 1u) << (length - 1 - i);
  return r;
}

constexpr Code fixedCode(int symbol) {
  if (symbol < 144) return {reversed(0x30u + static_cast<uint32_t>(symbol), 8), 8};
  if (symbol < 256) return {reversed(0x190u + static_cast<uint32_t>(symbol - 144), 9), 9};
  if (symbol < 280) return {reversed(static_cast<uint32_t>(symbol - 256), 7), 7};
  return {reversed(0xC0u + static_cast<uint32_t>(symbol - 280), 8), 8};
}

struct FixedCodes {
  Code literal[256];
  Code match[259];  // a repeat of the byte before, length 3 to 258: length code, extra bits, distance 1
};

constexpr FixedCodes makeFixedCodes() {
  constexpr int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  FixedCodes codes{};
  for (int b = 0; b < 256; ++b) codes.literal[b] = fixedCode(b);
  for (int length = 3, i = 0; length <= 258; ++length) {
    while (i < 28 && length >= kBase[i + 1]) ++i;
    const Code c = fixedCode(257 + i);
    // Distance 1 is distance code 0: five zero bits and no extra ones.
    codes.match[length] = {c.bits | static_cast<uint32_t>(length - kBase[i]) << c.length,
                           static_cast<uint8_t>(c.length + kExtra[i] + 5)};
  }
  return codes;
}

constexpr FixedCodes kFixed = makeFixedCodes();

// Bits into a buffer sized beforehand, first bit lowest, as deflate packs them.
struct BitWriter {
  uint8_t* out;
  uint64_t pending = 0;
  int count = 0;

  void put(uint32_t bits, int length) {
    pending |= uint64_t{bits} << count;
    count += length;
    if (count >= 32) {
      for (int i = 0; i < 4; ++i) *out++ = static_cast<uint8_t>(pending >> (8 * i));
      pending >>= 32;
      count -= 32;
    }
  }
  void put(Code c) { put(c.bits, c.length); }
  void toByte() {
    for (; count > 0; count -= 8, pending >>= 8) *out++ = static_cast<uint8_t>(pending);
    count = 0;
  }
};

// Codes filtered bytes as it is given them, without writing them out: literals, and runs of zero
// bytes as repeats of a zero. Keeps the adler32 of what it codes.
struct RunCoder {
  BitWriter w;
  uint64_t a = 1, b = 0;
  uint32_t unreduced = 0;
  bool zeroBefore = false;  // the last byte coded was a zero, which a run can repeat

  void literal(uint32_t byte) {
    const uint8_t v = static_cast<uint8_t>(byte);
    w.put(kFixed.literal[v]);
    a += v;
    b += a;
    if (++unreduced == kAdlerRun) reduce();
    zeroBefore = v == 0;
  }
  void zeros(size_t n) {
    reduce();
    b = (b + n % kAdlerBase * a) % kAdlerBase;  // n zeros leave a alone and add a to b n times
    if (!zeroBefore) {
      w.put(kFixed.literal[0]);
      --n;
      zeroBefore = true;
    }
    for (size_t length; n >= 3; n -= length) {
      length = std::min<size_t>(n, 258);
      w.put(kFixed.match[length]);
    }
    for (; n > 0; --n) w.put(kFixed.literal[0]);
  }
  void reduce() {
    a %= kAdlerBase;
    b %= kAdlerBase;
    unreduced = 0;
  }
  uLong adler() {
    reduce();
    return static_cast<uLong>(b << 16 | a);
  }
};

// One scanline, filtered Up or Sub, straight from the pixels: a pixel equal to what its filter
// predicts is zeros, and those come in runs.
void codeRow(RunCoder& c, const uint32_t* row, const uint32_t* above, int32_t width, size_t channels) {
  const bool up = above && upLeavesLess(row, above, width);
  c.literal(static_cast<uint32_t>(up ? PngFilter::Up : PngFilter::Sub));
  for (int32_t x = 0; x < width;) {
    const uint32_t predicted = up ? above[x] : x > 0 ? row[x - 1] : 0;
    if (row[x] == predicted) {
      int32_t end = x + 1;
      if (up) {
        while (end < width && row[end] == above[end]) ++end;
      } else {
        while (end < width && row[end] == row[x]) ++end;
      }
      c.zeros(static_cast<size_t>(end - x) * channels);
      x = end;
      continue;
    }
    const uint32_t d = minusBytes(row[x], predicted);
    c.literal(d >> 16);
    c.literal(d >> 8);
    c.literal(d);
    if (channels == 4) c.literal(d >> 24);
    ++x;
  }
}

// Rows [first, last) as raw deflate data that the next strip can follow (a sync flush), or that
// ends the stream; strips are deflated on their own, so several at the same time.
struct Strip {
  int32_t first = 0;
  int32_t last = 0;
  std::vector<uint8_t> out;  // kept from PNG to PNG; length bytes of it are this PNG's
  size_t length = 0;
  size_t rawLength = 0;
  uLong adler = 1;
  bool ok = false;
};

// What one thread deflates with: its stream lives as long as the encoder.
struct Hand {
  Hand() = default;
  Hand(const Hand&) = delete;
  Hand& operator=(const Hand&) = delete;
  ~Hand() {
    if (ready) deflateEnd(&z);
  }
  z_stream z{};
  bool ready = false;
  std::vector<uint8_t> batch;
};

// Deflates what is in z's input; false when zlib fails. Output room grows as needed.
bool pump(z_stream& z, Strip& strip, int flush) {
  for (;;) {
    if (z.avail_out == 0) {
      const size_t used = strip.out.size();
      strip.out.resize(std::max(kFirstOutput, used * 2));
      z.next_out = strip.out.data() + used;
      z.avail_out = static_cast<uInt>(strip.out.size() - used);
    }
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_ERROR) return false;
    if (flush == Z_FINISH ? result == Z_STREAM_END
                          : z.avail_in == 0 && (flush == Z_NO_FLUSH || z.avail_out > 0))
      return true;
    if (z.avail_out != 0) return false;  // stuck with room to spare
  }
}

}  // namespace

struct PngEncoder::Crew {
  Crew(const PngOptions& o, int helperCount) : options(o), helpers(helperCount) {
    for (size_t i = 0; i < helpers.hands(); ++i) hands.push_back(std::make_unique<Hand>());
  }

  PngOptions options;
  Helpers helpers;
  std::vector<std::unique_ptr<Hand>> hands;  // one per thread of the helpers'
  std::vector<Strip> strips;
  // The PNG being written.
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  size_t channels = 3;
  size_t count = 0;

  bool deflateStrip(Hand& hand, Strip& strip, bool final) {
    return options.deflate == PngDeflate::Runs ? codeStrip(strip, final) : zlibStrip(hand, strip, final);
  }

  // One block of fixed codes, then an empty stored block to end on a byte as zlib's sync flush
  // does, unless this is the last strip.
  bool codeStrip(Strip& strip, bool final) {
    const size_t stride = static_cast<size_t>(width) * channels + 1;
    // At most nine bits a byte, and the blocks' own bits.
    const size_t raw = stride * static_cast<size_t>(strip.last - strip.first);
    if (strip.out.size() < raw + raw / 8 + 64) strip.out.resize(raw + raw / 8 + 64);
    RunCoder c{BitWriter{strip.out.data()}};
    c.w.put(final ? 1u : 0u, 1);
    c.w.put(1u, 2);  // fixed codes
    for (int32_t y = strip.first; y < strip.last; ++y) {
      const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
      codeRow(c, row, y > 0 ? row - width : nullptr, width, channels);
    }
    c.w.put(0u, 7);  // end of block: code 256, seven zero bits
    if (!final) {
      c.w.put(0u, 3);  // an empty stored block, not the last
      c.w.toByte();
      for (const int b : {0x00, 0x00, 0xFF, 0xFF}) *c.w.out++ = static_cast<uint8_t>(b);
    }
    c.w.toByte();
    strip.length = static_cast<size_t>(c.w.out - strip.out.data());
    strip.rawLength = raw;
    strip.adler = c.adler();
    return true;
  }

  bool zlibStrip(Hand& hand, Strip& strip, bool final) {
    z_stream& z = hand.z;
    if (!hand.ready) {
      if (deflateInit2(&z, options.level, Z_DEFLATED, -15, 8, options.strategy) != Z_OK) return false;
      hand.ready = true;
    } else if (deflateReset(&z) != Z_OK) {
      return false;
    }
    const size_t stride = static_cast<size_t>(width) * channels + 1;
    if (hand.batch.size() < stride * kBatchRows + 4) hand.batch.resize(stride * kBatchRows + 4);
    if (strip.out.empty()) strip.out.resize(kFirstOutput);
    z.next_out = strip.out.data();
    z.avail_out = static_cast<uInt>(strip.out.size());
    uLong adler = 1;
    int32_t y = strip.first;
    do {
      const int32_t end = std::min(y + kBatchRows, strip.last);
      uint8_t* d = hand.batch.data();
      for (; y < end; ++y, d += stride) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        filterRow(row, y > 0 ? row - width : nullptr, width, channels, options.filter, d);
      }
      const auto n = static_cast<uInt>(d - hand.batch.data());
      adler = adlerOf(adler, hand.batch.data(), n);
      z.next_in = hand.batch.data();
      z.avail_in = n;
      const int flush = y < strip.last ? Z_NO_FLUSH : final ? Z_FINISH : Z_SYNC_FLUSH;
      if (!pump(z, strip, flush)) return false;
    } while (y < strip.last);
    strip.length = z.total_out;
    strip.rawLength = z.total_in;
    strip.adler = adler;
    return true;
  }
};

PngEncoder::PngEncoder(const PngOptions& options, int helpers)
    : crew_(std::make_unique<Crew>(options, helpers)) {}

PngEncoder::~PngEncoder() = default;

std::string PngEncoder::encode(const Canvas& canvas) {
  Crew& c = *crew_;
  const bool opaque = canvas.opaque();
  const int32_t width = canvas.width(), height = canvas.height();
  c.pixels = canvas.pixels().data();
  c.width = width;
  c.channels = opaque ? 3 : 4;
  c.count = static_cast<size_t>(std::max(1, (height + kStripRows - 1) / kStripRows));
  if (c.strips.size() < c.count) c.strips.resize(c.count);
  for (size_t i = 0; i < c.count; ++i) {
    Strip& strip = c.strips[i];
    strip.first = static_cast<int32_t>(i) * kStripRows;
    strip.last = std::min(height, strip.first + kStripRows);
  }
  c.helpers.run(c.count, [&c](size_t i, size_t hand) {
    Strip& strip = c.strips[i];
    try {
      strip.ok = c.deflateStrip(*c.hands[hand], strip, i + 1 == c.count);
    } catch (const std::exception&) {
      strip.ok = false;  // out of memory: reported below
    }
  });

  size_t deflated = 0;
  for (size_t i = 0; i < c.count; ++i) {
    if (!c.strips[i].ok) throw std::runtime_error("cannot compress the PNG");
    deflated += c.strips[i].length;
  }
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png.reserve(8 + 25 + 12 + 2 + deflated + 4 + 12);
  std::string header;
  putU32(header, static_cast<uint32_t>(width));
  putU32(header, static_cast<uint32_t>(height));
  header += {8, static_cast<char>(opaque ? 2 : 6), 0, 0, 0};  // 8 bits, RGB or RGBA, no interlace
  chunk(png, "IHDR", header);
  // The IDAT chunk in place: one zlib stream of the strips one after the other.
  putU32(png, static_cast<uint32_t>(2 + deflated + 4));
  const size_t idat = png.size();
  png += "IDAT";
  png += {0x78, 0x01};  // zlib header: deflate, 32 KB window, fastest
  uLong adler = 1;
  for (size_t i = 0; i < c.count; ++i) {
    const Strip& strip = c.strips[i];
    png.append(reinterpret_cast<const char*>(strip.out.data()), strip.length);
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.rawLength));
  }
  putU32(png, static_cast<uint32_t>(adler));
  putU32(png, crcOf(png, idat));
  chunk(png, "IEND", {});
  return png;
}

}  // namespace vestrano::sim
