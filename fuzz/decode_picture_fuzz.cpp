// Any bytes into the picture decoder: a picture or Failure 481, nothing else, and the same one
// whatever the stack held before. Read through a source in pieces, as the host reads a file, the
// same bytes give the same picture or the same failure; a source that fails part-way gives its own
// failure or what memory gave, never another picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "sim/runtime/decoders.h"
#include "sim/runtime/sim_picture.h"

namespace {

using vestrano::Failure;
using vestrano::sim::SimPicture;

class BytesSource : public vestrano::sim::PictureSource {
 public:
  BytesSource(std::string_view bytes, size_t failAt) : bytes_(bytes), failAt_(failAt) {}
  uint64_t size() const noexcept override { return bytes_.size(); }
  void read(char* out, size_t n) override {
    if (n > bytes_.size() - at_) std::abort();  // asked for more than the file holds
    if (at_ + n > failAt_) throw Failure::of(vestrano::err::kPathAccess);
    bytes_.copy(out, n, at_);
    at_ += n;
  }
  void skip(uint64_t n) override {
    if (n > bytes_.size() - at_) std::abort();
    at_ += static_cast<size_t>(n);
  }

 private:
  std::string_view bytes_;
  size_t failAt_;
  size_t at_ = 0;
};

struct Outcome {
  std::shared_ptr<SimPicture> picture;
  int32_t failure = 0;
};

template <class Decode>
Outcome outcomeOf(Decode decode) {
  Outcome o;
  try {
    o.picture = decode();
    const auto pixels =
        static_cast<size_t>(o.picture->widthPixels()) * static_cast<size_t>(o.picture->heightPixels());
    if (o.picture->widthPixels() <= 0 || o.picture->heightPixels() <= 0 ||
        o.picture->pixels().size() != pixels)
      std::abort();
  } catch (const Failure& failure) {
    o.failure = failure.number();
  }
  return o;
}

// Fills the stack below the caller with a pattern, so that a decoder reading memory it never wrote
// gives two different pictures on two patterns.
[[gnu::noinline]] void scribbleStack(unsigned char pattern) {
  volatile unsigned char room[64 * 1024];
  for (auto& b : room) b = pattern;
}

bool samePicture(const SimPicture& a, const SimPicture& b) {
  return a.widthPixels() == b.widthPixels() && a.heightPixels() == b.heightPixels() &&
         a.pixels() == b.pixels();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto fromMemory = [&](unsigned char pattern) {
    scribbleStack(pattern);
    return outcomeOf([&] { return vestrano::sim::decodePicture(std::string(bytes), "fuzz"); });
  };
  const Outcome memory = fromMemory(0x00);
  if (!memory.picture && memory.failure != vestrano::err::kInvalidPicture) std::abort();
  const Outcome again = fromMemory(0xFF);
  if (memory.picture ? !again.picture || !samePicture(*memory.picture, *again.picture)
                     : again.failure != memory.failure)
    std::abort();

  BytesSource whole(bytes, SIZE_MAX);
  const Outcome pieces = outcomeOf([&] { return vestrano::sim::decodePicture(whole, "fuzz"); });
  if (memory.picture ? !pieces.picture || !samePicture(*memory.picture, *pieces.picture)
                     : pieces.failure != memory.failure)
    std::abort();

  // Beyond the first window when there is one, so that the failure comes in the middle of a decode.
  constexpr size_t kWindow = vestrano::sim::PictureStream::kWindow;
  BytesSource cut(bytes, size <= kWindow ? size / 2 : kWindow + (size - kWindow) / 2);
  const Outcome failing = outcomeOf([&] { return vestrano::sim::decodePicture(cut, "fuzz"); });
  if (failing.picture ? !memory.picture || !samePicture(*memory.picture, *failing.picture)
                      : failing.failure != vestrano::err::kPathAccess && failing.failure != memory.failure)
    std::abort();
  return 0;
}
