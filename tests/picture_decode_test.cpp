#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "fixture.h"
#include "picture_files.h"
#include "sim/runtime/decoders.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano {
namespace {

using testing::bmpRows24;
using testing::GifPicture;
using testing::largePictures;
using testing::makeBmp;
using testing::makeGif;
using testing::putLe;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

std::vector<uint32_t> opaque(std::vector<uint32_t> rgb) {
  for (auto& p : rgb) p |= 0xFF000000u;
  return rgb;
}

void expectPicture(const std::string& bytes, int32_t width, int32_t height,
                   const std::vector<uint32_t>& argb) {
  const auto picture = sim::decodePicture(bytes, "Vestrano\\x");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->name(), "Vestrano\\x");
  EXPECT_EQ(picture->widthPixels(), width);
  EXPECT_EQ(picture->heightPixels(), height);
  EXPECT_EQ(picture->pixels(), argb);
}

TEST(PictureDecode, GifWithTransparentIndex) {
  GifPicture gif{3, 2, {kRed, kGreen, kBlue, kWhite}, {0, 1, 2, 3, 2, 1}, 2};
  expectPicture(makeGif(gif), 3, 2, {0xFFFF0000, 0xFF00FF00, 0x00000000, 0xFFFFFFFF, 0x00000000, 0xFF00FF00});
}

TEST(PictureDecode, InterlacedGifComesBackTopRowFirst) {
  GifPicture gif{1,   10, {kRed, kGreen, kBlue, kWhite}, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}, NO_TRANSPARENT_COLOR,
                 true};
  expectPicture(makeGif(gif), 1, 10,
                opaque({kRed, kGreen, kBlue, kWhite, kRed, kGreen, kBlue, kWhite, kRed, kGreen}));
}

TEST(PictureDecode, Bmp24BitBottomUp) {
  // Stored bottom row first; three pixels make a padded row.
  const auto bytes = makeBmp(3, 2, 24, bmpRows24(3, {{kBlue, kWhite, kRed}, {kRed, kGreen, 0x123456}}));
  expectPicture(bytes, 3, 2, opaque({kRed, kGreen, 0x123456, kBlue, kWhite, kRed}));
}

TEST(PictureDecode, Bmp24BitTopDown) {
  const auto bytes = makeBmp(3, -2, 24, bmpRows24(3, {{kBlue, kWhite, kRed}, {kRed, kGreen, 0x123456}}));
  expectPicture(bytes, 3, 2, opaque({kBlue, kWhite, kRed, kRed, kGreen, 0x123456}));
}

TEST(PictureDecode, Bmp8BitPalette) {
  std::string rows;
  rows += std::string("\x02\x00\x01\x00", 4);  // bottom row
  rows += std::string("\x01\x01\x02\x00", 4);
  const auto bytes = makeBmp(3, 2, 8, rows, {kRed, kGreen, kBlue});
  expectPicture(bytes, 3, 2, opaque({kGreen, kGreen, kBlue, kBlue, kRed, kGreen}));
}

// A file's bytes as the host reads them, failing as a file that shrank does once `failAt` is reached.
class BytesSource : public sim::PictureSource {
 public:
  explicit BytesSource(std::string bytes, size_t failAt = SIZE_MAX)
      : bytes_(std::move(bytes)), failAt_(failAt) {}
  uint64_t size() const noexcept override { return bytes_.size(); }
  void read(char* out, size_t n) override {
    ASSERT_LE(at_ + n, bytes_.size()) << "read beyond the file";
    if (at_ + n > failAt_) throw Failure::of(err::kPathAccess);
    bytes_.copy(out, n, at_);
    at_ += n;
  }
  void skip(uint64_t n) override { at_ += static_cast<size_t>(n); }

 private:
  std::string bytes_;
  size_t failAt_;
  size_t at_ = 0;
};

// Headers that lie about their size, data cut short, formats refused: a failure, never a crash and
// never a picture made up of whatever the decoder found.
std::string bmpWithSize(int32_t width, int32_t height, size_t fileBytes, uint16_t bits = 24,
                        uint32_t compression = 0) {
  std::string b = makeBmp(width, height, bits, "", {}, compression);
  b.resize(fileBytes, '\x7F');
  return b;
}

std::string gifWithScreen(uint16_t width, uint16_t height) {
  std::string g = makeGif({1, 1, {kRed, kGreen}, {1}});
  g[6] = static_cast<char>(width & 0xFF), g[7] = static_cast<char>(width >> 8);
  g[8] = static_cast<char>(height & 0xFF), g[9] = static_cast<char>(height >> 8);
  return g;
}

// A 4-colour GIF whose global table is then cut to 2 colours: indices 2 and 3 point beyond it.
std::string gifIndexBeyondMap() {
  std::string g = makeGif({4, 1, {kRed, kGreen, kBlue, kWhite}, {0, 1, 2, 3}});
  g[10] = static_cast<char>((g[10] & ~7) | 0);
  g.erase(13 + 6, 6);
  return g;
}

std::string gifFrameOutsideScreen() {
  std::string g = makeGif({4, 4, {kRed, kGreen}, std::vector<uint8_t>(16, 1)});
  g[6] = 2;  // screen 2 wide, frame still 4
  return g;
}

TEST(PictureDecode, BadInputIsAnInvalidPicture) {
  const std::string gif = makeGif({3, 2, {kRed, kGreen, kBlue, kWhite}, {0, 1, 2, 3, 2, 1}});
  const std::string bmp = makeBmp(3, 2, 24, bmpRows24(3, {{kBlue, kWhite, kRed}, {kRed, kGreen, kBlue}}));
  std::string intMinHeight = bmpWithSize(1, 1, 100);
  intMinHeight.replace(22, 4, std::string("\x00\x00\x00\x80", 4));
  std::string bmp7Bits = bmp;
  bmp7Bits[28] = 7;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"neither GIF nor BMP", "PNG-like bytes that are not a picture"},
      {"GIF signature only", "GIF89a"},
      {"GIF cut in half", gif.substr(0, gif.size() / 2)},
      {"GIF without its trailer and last block", gif.substr(0, gif.size() - 3)},
      {"GIF screen 65535 x 65535", gifWithScreen(65535, 65535)},
      {"GIF screen 0 x 1", gifWithScreen(0, 1)},
      {"GIF frame outside the screen", gifFrameOutsideScreen()},
      {"GIF colour index beyond its map", gifIndexBeyondMap()},
      {"BMP signature only", "BM"},
      {"BMP headers cut", bmp.substr(0, 30)},
      {"BMP pixel rows cut", bmp.substr(0, bmp.size() - 1)},
      {"BMP 20000 x 20000 in 100 bytes", bmpWithSize(20000, 20000, 100)},
      {"BMP 4000 x 4000 within limits but 100 bytes", bmpWithSize(4000, 4000, 100)},
      {"BMP top-down with 11 million rows", bmpWithSize(1, -11000000, 100)},
      {"BMP height INT_MIN", intMinHeight},
      {"BMP width 0", bmpWithSize(0, 1, 100)},
      {"BMP 7 bits per pixel", bmp7Bits},
      {"BMP run-length encoded", bmpWithSize(2, 2, 100, 8, 1)},
      // Three colours: a pixel naming a fourth has no colour to show.
      {"BMP 8 bits, index beyond its palette",
       makeBmp(3, 2, 8, std::string("\x02\x00\x01\x00\x01\x03\x02\x00", 8), {kRed, kGreen, kBlue})},
      {"BMP 4 bits, index beyond its palette",
       makeBmp(3, 1, 4, std::string("\x01\xF2\x00\x00", 4), {kRed, kGreen, kBlue})},
      {"BMP 1 bit, one colour and a pixel of the other",
       makeBmp(9, 1, 1, std::string("\x00\x80\x00\x00", 4), {kRed})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      sim::decodePicture(c.bytes, "x");
      ADD_FAILURE() << "decoded";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kInvalidPicture);
      EXPECT_EQ(f.description(), u"Invalid picture");
    }
    // Read in pieces, as the host reads a file, the same.
    BytesSource source(c.bytes);
    EXPECT_EQ(testing::failureOf([&] { sim::decodePicture(source, "x"); }), err::kInvalidPicture);
  }
}

// A short palette is no fault while every pixel names one of its colours; the padding bits and
// bytes after a row's last pixel are not pixels.
TEST(PictureDecode, BmpShortPalettesWithinTheirColours) {
  expectPicture(makeBmp(3, 1, 4, std::string("\x01\x2F\xFF\xFF", 4), {kRed, kGreen, kBlue}), 3, 1,
                opaque({kRed, kGreen, kBlue}));
  expectPicture(makeBmp(9, 1, 1, std::string("\x00\x7F\xFF\xFF", 4), {kRed}), 9, 1,
                opaque(std::vector<uint32_t>(9, kRed)));
}

// Read in pieces of any size after a skip, a stream gives the file's bytes in order and no more,
// also where a piece ends one byte before or after a window's end.
TEST(PictureDecode, AStreamGivesTheFileInOrderAcrossItsWindows) {
  constexpr size_t kWindow = sim::PictureStream::kWindow;
  std::string file(3 * kWindow + 5, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 131 % 251);
  const struct {
    size_t skip, piece;
  } cases[] = {{0, 128}, {1, 128}, {127, 128}, {54, 128}, {0, 1}, {3, 7}, {0, kWindow}, {2, kWindow + 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.skip) + " skipped, pieces of " + std::to_string(c.piece));
    BytesSource source(file);
    sim::PictureStream stream(source);
    stream.skip(c.skip);
    std::string got, piece(c.piece, '\0');
    while (const size_t n = stream.read(piece.data(), piece.size())) got.append(piece, 0, n);
    EXPECT_TRUE(got == file.substr(c.skip));
    EXPECT_TRUE(stream.atEnd());
  }
}

TEST(PictureDecode, ReadInPiecesAsFromMemory) {
  for (const auto& [what, bytes] : largePictures()) {
    SCOPED_TRACE(what);
    ASSERT_GT(bytes.size(), size_t{64 * 1024});
    const auto whole = sim::decodePicture(bytes, "x");
    BytesSource source(bytes);
    const auto pieces = sim::decodePicture(source, "Vestrano\\x");
    EXPECT_EQ(pieces->name(), "Vestrano\\x");
    EXPECT_EQ(pieces->widthPixels(), whole->widthPixels());
    EXPECT_EQ(pieces->heightPixels(), whole->heightPixels());
    EXPECT_TRUE(pieces->pixels() == whole->pixels());
    // Cut short, the same file is the same invalid picture.
    BytesSource cut(bytes.substr(0, bytes.size() - 100));
    EXPECT_EQ(testing::failureOf([&] { sim::decodePicture(cut, "x"); }), err::kInvalidPicture);
  }
}

// A file that cannot be read to its end fails as it failed, never as a picture made up of what
// the decoder found instead.
TEST(PictureDecode, ReadFailureInPiecesIsTheFailure) {
  for (const auto& [what, bytes] : largePictures()) {
    for (const size_t at : {size_t{100}, bytes.size() - 50}) {
      SCOPED_TRACE(std::string(what) + " failing at " + std::to_string(at));
      BytesSource source(bytes, at);
      EXPECT_EQ(testing::failureOf([&] { sim::decodePicture(source, "x"); }), err::kPathAccess);
    }
  }
}

}  // namespace
}  // namespace vestrano
