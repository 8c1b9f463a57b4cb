/*
 * Holds decoded pixels in malloc blocks and turns GIF or BMP bytes into SimPicture objects. The
 * bytes lie in memory or come from a PictureSource, which PictureStream reads in order through one
 * window refilled as it runs out. The first window decides the decoder: a bitmap is decoded from
 * the stream as it is read, anything else is gathered whole first. Bytes of neither format end in
 * the invalid-picture failure.
 */
#include "sim/runtime/sim_picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sim/runtime/decoders.h"

namespace vestrano::sim {

PixelBuffer::PixelBuffer(size_t count, uint32_t value) {
  if (count > SIZE_MAX / sizeof(uint32_t)) throw std::bad_alloc();
  // At least one pixel is allocated, since malloc(0) may return null, which would look like
  // exhausted memory.
  block_.reset(static_cast<uint32_t*>(std::malloc(std::max<size_t>(count, 1) * sizeof(uint32_t))));
  if (!block_) throw std::bad_alloc();
  size_ = count;
  std::fill_n(block_.get(), count, value);
}

PixelBuffer::PixelBuffer(const std::vector<uint32_t>& pixels) : PixelBuffer(pixels.size(), 0u) {
  std::copy(pixels.begin(), pixels.end(), block_.get());
}

PixelBuffer PixelBuffer::adopt(void* block, size_t count) noexcept {
  PixelBuffer b;
  // The buffer owns the block from here and releases it with free, so memory from new must not be
  // passed in.
  b.block_.reset(static_cast<uint32_t*>(block));
  b.size_ = count;
  return b;
}

void PixelBuffer::Free::operator()(uint32_t* p) const noexcept { std::free(p); }

bool PixelBuffer::equals(const uint32_t* other, size_t count) const noexcept {
  return count == size_ && (count == 0 || std::memcmp(data(), other, count * sizeof(uint32_t)) == 0);
}

bool sizeWithinLimits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

void invalidPicture() { throw Failure::of(err::kInvalidPicture); }

PictureStream::PictureStream(PictureSource& source) : source_(source) { refill(); }

void PictureStream::refill() {
  window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, size() - taken_)));
  source_.read(window_.data(), window_.size());
  taken_ += window_.size();
  at_ = 0;
}

// Returns fewer than n bytes only when the source runs out; a request larger than the window is
// served by several refills.
size_t PictureStream::readAcross(char* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (at_ == window_.size()) {
      if (taken_ == size()) break;
      refill();
    }
    const size_t m = std::min(n - done, window_.size() - at_);
    std::memcpy(out + done, window_.data() + at_, m);
    at_ += m;
    done += m;
  }
  return done;
}

std::string PictureStream::whole() {
  std::string bytes(head());
  const size_t first = bytes.size();
  bytes.resize(static_cast<size_t>(size()));
  // The head was copied without being consumed, so it is skipped before the rest is read behind
  // it. This works only on a stream nothing has been read from.
  skip(first);
  read(bytes.data() + first, bytes.size() - first);
  return bytes;
}

void PictureStream::skip(uint64_t n) {
  const size_t here = static_cast<size_t>(std::min<uint64_t>(n, window_.size() - at_));
  at_ += here;
  n -= here;
  if (n == 0) return;
  // With 40 bytes left in the window, skipping 100 uses those 40 and passes over 60 in the source,
  // or fewer at its end. The window is then used up, so the next read refills it from the new
  // place.
  n = std::min(n, size() - taken_);
  source_.skip(n);
  taken_ += n;
}

namespace {

std::shared_ptr<SimPicture> pictureOf(DecodedPixels decoded, std::string name) {
  return std::make_shared<SimPicture>(std::move(name), decoded.width, decoded.height,
                                      std::move(decoded.argb));
}

DecodedPixels decodeBytes(std::string_view bytes) {
  if (looksLikeGif(bytes)) return decodeGif(bytes);
  if (looksLikeBmp(bytes)) return decodeBmp(bytes);
  invalidPicture();
}

}  // namespace

std::shared_ptr<SimPicture> decodePicture(const std::string& bytes, std::string name) {
  return pictureOf(decodeBytes(bytes), std::move(name));
}

std::shared_ptr<SimPicture> decodePicture(PictureSource& source, std::string name) {
  PictureStream stream(source);
  if (looksLikeBmp(stream.head())) return pictureOf(decodeBmp(stream), std::move(name));
  // GIFs are small, and giflib's checks want the whole file.
  if (stream.head().size() == stream.size()) return pictureOf(decodeBytes(stream.head()), std::move(name));
  return pictureOf(decodeBytes(stream.whole()), std::move(name));
}

}  // namespace vestrano::sim
