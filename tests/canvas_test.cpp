// The renderer's drawing layer: rectangles, pictures, text and PNG files.
#include "sim/render/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "sim/render/font.h"
#include "sim/render/helpers.h"
#include "sim/render/png.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Pixels of the canvas equal to colour inside r and not outside it.
void expectOnlyInside(const Canvas& c, const Rect& r, uint32_t colour) {
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = 0; x < c.width(); ++x) {
      const bool inside = x >= r.left && x < r.right() && y >= r.top && y < r.bottom();
      ASSERT_EQ(c.pixel(x, y) == colour, inside) << "at " << x << "," << y;
    }
}

bool dark(uint32_t argb) {
  return (argb >> 16 & 0xFF) < 128 && (argb >> 8 & 0xFF) < 128 && (argb & 0xFF) < 128;
}

// The smallest rectangle holding every dark pixel; empty when there is none.
Rect darkBounds(const Canvas& c) {
  int32_t l = c.width(), t = c.height(), r = -1, b = -1;
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = 0; x < c.width(); ++x)
      if (dark(c.pixel(x, y))) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
  return r < 0 ? Rect{} : Rect{l, t, r - l + 1, b - t + 1};
}

TEST(Colour, FromBgrSwapsRedAndBlueAndMakesOpaque) {
  EXPECT_EQ(fromBgr(0x000000FF), 0xFFFF0000u);  // red in the logic's layout
  EXPECT_EQ(fromBgr(0x00007FFF), 0xFFFF7F00u);  // orange
  EXPECT_EQ(fromBgr(0x00C0C0C0), 0xFFC0C0C0u);
  EXPECT_EQ(fromBgr(0x00FF0000), 0xFF0000FFu);
}

TEST(Canvas, FillRectClippedAtEveryEdge) {
  struct Case {
    Rect fill;
    Rect visible;
  };
  const Case cases[] = {
      {{2, 3, 4, 2}, {2, 3, 4, 2}},     // inside
      {{-3, -2, 5, 4}, {0, 0, 2, 2}},   // over the top left corner
      {{8, 6, 10, 10}, {8, 6, 2, 2}},   // over the bottom right corner
      {{-5, 4, 30, 1}, {0, 4, 10, 1}},  // wider than the canvas
      {{10, 0, 3, 3}, {0, 0, 0, 0}},    // just outside
      {{3, 3, -2, 4}, {0, 0, 0, 0}},    // negative width
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fill.left << "," << c.fill.top << " " << c.fill.width << "x"
                                    << c.fill.height);
    Canvas canvas(10, 8, kWhite);
    canvas.fillRect(c.fill, kRed);
    expectOnlyInside(canvas, c.visible, kRed);
  }
}

TEST(Canvas, TranslucentFillBlendsWithWhatIsThere) {
  Canvas canvas(2, 1, kWhite);
  canvas.fillRect({0, 0, 1, 1}, 0x80000000u);
  canvas.fillRect({1, 0, 1, 1}, 0x00000000u);
  EXPECT_EQ(canvas.pixel(0, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(canvas.pixel(1, 0), kWhite);
}

TEST(Canvas, StrokeRectDrawsOnlyTheFrame) {
  Canvas canvas(8, 8, kWhite);
  canvas.strokeRect({1, 1, 6, 5}, kBlue, 2);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inOuter = x >= 1 && x < 7 && y >= 1 && y < 6;
      const bool inInner = x >= 3 && x < 5 && y >= 3 && y < 4;
      EXPECT_EQ(canvas.pixel(x, y) == kBlue, inOuter && !inInner) << x << "," << y;
    }
}

// A 3 × 2 picture whose middle column is transparent.
const std::vector<uint32_t> kPicture = {kRed, 0x00FFFFFFu, kBlue, kBlue, 0x00000000u, kRed};

TEST(Canvas, BlitKeepsTheCanvasUnderTransparentPixels) {
  Canvas canvas(5, 4, kWhite);
  canvas.blit(kPicture, 3, 2, 1, 1);
  EXPECT_EQ(canvas.pixel(1, 1), kRed);
  EXPECT_EQ(canvas.pixel(2, 1), kWhite);
  EXPECT_EQ(canvas.pixel(3, 1), kBlue);
  EXPECT_EQ(canvas.pixel(1, 2), kBlue);
  EXPECT_EQ(canvas.pixel(2, 2), kWhite);
  EXPECT_EQ(canvas.pixel(3, 2), kRed);
  EXPECT_EQ(canvas.pixel(0, 0), kWhite);
  EXPECT_EQ(canvas.pixel(4, 3), kWhite);
}

TEST(Canvas, BlitClippedByTheCanvasAndByAClipRect) {
  Canvas canvas(4, 3, kWhite);
  canvas.blit(kPicture, 3, 2, -2, -1);  // only the bottom right pixel lands, at 0,0
  EXPECT_EQ(canvas.pixel(0, 0), kRed);
  EXPECT_EQ(canvas.pixel(1, 0), kWhite);
  EXPECT_EQ(canvas.pixel(0, 1), kWhite);

  Canvas clipped(4, 3, kWhite);
  clipped.blit(kPicture, 3, 2, 1, 1, Rect{1, 1, 1, 5});  // only the first column
  EXPECT_EQ(clipped.pixel(1, 1), kRed);
  EXPECT_EQ(clipped.pixel(1, 2), kBlue);
  EXPECT_EQ(clipped.pixel(3, 1), kWhite);
  EXPECT_EQ(clipped.pixel(3, 2), kWhite);
}

TEST(Canvas, BlitOfADecodedPicture) {
  const SimPicture picture("Vestrano\\x.gif", 3, 2, kPicture);
  Canvas canvas(3, 2, kWhite);
  canvas.blit(picture, 0, 0);
  EXPECT_EQ(canvas.pixel(0, 0), kRed);
  EXPECT_EQ(canvas.pixel(1, 0), kWhite);
  EXPECT_EQ(canvas.pixel(2, 1), kRed);
}

// Runs of opaque, transparent and translucent pixels in any order: the picture lands as if each
// pixel were laid over the canvas on its own.
TEST(Canvas, BlitOfMixedRunsEqualsPixelByPixelCompositing) {
  std::mt19937 random(7);
  const uint32_t alphas[] = {0x00, 0xFF, 0x80, 0x01, 0xFE};
  const int32_t w = 37, h = 5;
  std::vector<uint32_t> picture;
  uint32_t alpha = 0;
  for (int i = 0; i < w * h; ++i) {
    // Runs of up to six pixels of one alpha, colours at random.
    if (i % 6 == 0 || random() % 3 == 0) alpha = alphas[random() % 5];
    picture.push_back(alpha << 24 | (random() & 0xFFFFFFu));
  }
  Canvas background(w + 4, h + 2, 0);
  for (int32_t y = 0; y < background.height(); ++y)
    for (int32_t x = 0; x < background.width(); ++x)
      background.fillRect({x, y, 1, 1}, 0xFF000000u | (random() & 0xFFFFFFu));
  const Rect clip{3, 0, w - 5, h + 2};
  Canvas fast = background;
  fast.blit(picture, w, h, 1, 1, clip);
  Canvas slow = background;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      slow.fillRect(Rect{1 + x, 1 + y, 1, 1}.intersect(clip), picture[static_cast<size_t>(y * w + x)]);
  EXPECT_EQ(fast.pixels(), slow.pixels());
}

TEST(Canvas, BlitRefusesTooFewPixels) {
  Canvas canvas(4, 4, kWhite);
  EXPECT_THROW(canvas.blit(kPicture, 3, 3, 0, 0), std::invalid_argument);
}

// Run after run, with fewer or more pieces than threads, each piece is done once, by a thread
// that tells itself apart from the others, and all are done when run returns.
TEST(Helpers, DoEveryPieceOnceAndAreDoneWhenRunReturns) {
  for (const int count : {0, 1, 4}) {
    Helpers helpers(count);
    ASSERT_EQ(helpers.hands(), static_cast<size_t>(count) + 1);
    for (const size_t pieces : {size_t{0}, size_t{1}, size_t{3}, size_t{40}, size_t{2}}) {
      SCOPED_TRACE(testing::Message() << count << " helpers, " << pieces << " pieces");
      std::vector<int> done(pieces, 0);
      std::vector<std::vector<size_t>> byHand(helpers.hands());
      helpers.run(pieces, [&](size_t piece, size_t hand) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // long enough to be shared out
        ++done[piece];
        byHand.at(hand).push_back(piece);  // one thread per hand: no two write one list
      });
      EXPECT_EQ(std::count(done.begin(), done.end(), 1), static_cast<std::ptrdiff_t>(pieces));
      size_t listed = 0;
      for (const auto& list : byHand) listed += list.size();
      EXPECT_EQ(listed, pieces);
    }
  }
}

class TextDrawing : public testing::Test {
 protected:
  static void SetUpTestSuite() { font_ = new Font(); }
  static void TearDownTestSuite() { delete font_; }
  static Font* font_;
};
Font* TextDrawing::font_ = nullptr;

TEST_F(TextDrawing, DrawsDarkPixelsInsideItsRectAndNoneOutside) {
  struct Case {
    Align align;
    const char* text;
  };
  const Rect box{20, 10, 260, 40};
  for (const Case c : {Case{Align::Left, "Service Pack 2.1 (4)"}, Case{Align::Centre, "Version 3.1"},
                       Case{Align::Right, "85 %"}}) {
    SCOPED_TRACE(c.text);
    Canvas canvas(300, 60, kWhite);
    canvas.drawText(c.text, box, *font_, 18.0f, kBlack, c.align);
    const Rect ink = darkBounds(canvas);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(ink.intersect(box), ink);
    // 18 pt is 24 px: capitals stand well over half of that.
    EXPECT_GE(ink.height, 14);
    // Vertically centred: the ink's middle lies near the box's middle.
    EXPECT_NEAR(ink.top + ink.height / 2.0, box.top + box.height / 2.0, 4.0);
    switch (c.align) {
      case Align::Left:
        EXPECT_LE(ink.left - box.left, 3);
        break;
      case Align::Right:
        EXPECT_LE(box.right() - ink.right(), 3);
        break;
      case Align::Centre:
        EXPECT_NEAR(ink.left - box.left, box.right() - ink.right(), 3);
        break;
    }
  }
}

TEST_F(TextDrawing, IsClippedToItsRect) {
  const Rect box{10, 12, 50, 14};  // narrower and lower than the text
  const char* text = "Panel PC diagnostics";
  Canvas free(120, 40, kWhite);
  free.drawText(text, {box.left, 0, 110, 40}, *font_, 18.0f, kBlack, Align::Left);
  Canvas clipped(120, 40, kWhite);
  clipped.drawText(text, box, *font_, 18.0f, kBlack, Align::Left);
  const Rect whole = darkBounds(free);
  ASSERT_GT(whole.right(), box.right());
  ASSERT_GT(whole.height, box.height);
  const Rect ink = darkBounds(clipped);
  ASSERT_FALSE(ink.empty());
  EXPECT_EQ(ink.intersect(box), ink);
  EXPECT_GE(ink.right(), box.right() - 4);  // cut at the edge, not dropped as a whole word
}

// A line is laid over the canvas as one layer: the same pixels as drawing it on a transparent
// canvas of its box's size and laying that over, for glyphs that overlap, clips that cut through
// them and a translucent colour.
TEST_F(TextDrawing, LineIsOneLayerOverTheCanvas) {
  struct Case {
    Rect box;
    Rect clip;
    Align align;
    uint32_t colour;
  };
  const char* text = "AVAWAY fij \xC3\x9C\xC3\x9F \xE2\x82\xAC Tj";
  const Case cases[] = {
      {{4, 3, 220, 40}, {0, 0, 240, 50}, Align::Left, kBlack},
      {{4, 3, 220, 40}, {30, 12, 61, 13}, Align::Centre, 0xC0102030u},
      {{-40, -6, 150, 30}, {0, 0, 240, 50}, Align::Right, kRed},
      {{60, 10, 40, 20}, {0, 0, 240, 50}, Align::Centre, 0x80FF00FFu},  // narrower than the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.left << "," << c.box.top << " " << c.box.width);
    Canvas background(240, 50, 0);
    for (int32_t x = 0; x < 240; ++x) background.fillRect({x, 0, 1, 50}, 0xFF000000u | (x * 0x010305u));
    Canvas direct = background;
    direct.drawText(text, c.box, *font_, 30.0f, c.colour, c.align, c.clip);
    Canvas layer(c.box.width, c.box.height, 0);
    layer.drawText(text, layer.bounds(), *font_, 30.0f, c.colour, c.align);
    Canvas composed = background;
    composed.blit(layer.pixels(), c.box.width, c.box.height, c.box.left, c.box.top, c.clip);
    EXPECT_EQ(direct.pixels(), composed.pixels());
    EXPECT_NE(direct.pixels(), background.pixels());
  }
}

// The background is laid down late, row by row, and a canvas is reset and drawn again: whatever
// the drawing, the pixels equal those of a fresh canvas whose background was there from the start.
// The large opaque picture is one that is copied past the cache, at an unaligned column.
TEST_F(TextDrawing, ABackgroundLaidDownLateOrOnAResetCanvasIsTheSameAsOneLaidDownFirst) {
  std::mt19937 random(11);
  std::vector<uint32_t> large(600 * 450), mixed(40 * 30);
  for (uint32_t& p : large) p = 0xFF000000u | (random() & 0xFFFFFFu);
  for (uint32_t& p : mixed)
    p = (random() % 3 == 0 ? 0x80000000u : random() % 2 ? 0xFF000000u : 0) | (random() & 0xFFFFFFu);
  const SimPicture picture("Vestrano\\large.bmp", 600, 450, large);
  ASSERT_TRUE(picture.opaque());
  Helpers helpers(3);
  auto draw = [&](Canvas& c, Helpers* shared) {
    c.fillRect({0, 0, 700, 20}, kRed);          // whole rows
    c.fillRect({100, 25, 50, 10}, kBlue);       // part of rows
    c.fillRect({90, 30, 40, 20}, 0x80FFFF00u);  // translucent, over both
    c.strokeRect({5, 470, 200, 20}, kBlack, 3);
    c.blit(picture, 3, 40, Rect{0, 0, 640, 480}, shared);  // cut off right and below
    c.blit(mixed, 40, 30, 620, 60);
    c.drawText("Tj AV", {500, 20, 190, 30}, *font_, 16.0f, 0xC0102030u, Align::Right);
  };
  for (const uint32_t background : {0xFF336699u, 0x40336699u}) {
    SCOPED_TRACE(testing::Message() << std::hex << background);
    Canvas first(700, 500, background);
    first.settle();
    draw(first, nullptr);
    Canvas late(700, 500, background);
    draw(late, nullptr);
    EXPECT_EQ(late.pixels(), first.pixels());
    Canvas reused(900, 600, kWhite);
    reused.fillRect({0, 0, 900, 600}, kBlack);
    reused.reset(700, 500, background);
    draw(reused, &helpers);  // the large picture copied side by side
    EXPECT_EQ(reused.width(), 700);
    EXPECT_EQ(reused.pixels(), first.pixels());
  }
}

TEST_F(TextDrawing, LargerPointSizeGivesWiderText) {
  const std::u32string text = decodeUtf8("Version 2.0");
  const int64_t small = font_->textWidth(text, 9.0f);
  const int64_t large = font_->textWidth(text, 18.0f);
  EXPECT_GT(small, 0);
  EXPECT_LE(std::abs(large - 2 * small), 4);
}

// Two million characters are wider than 32 bits hold in 1/64 pixels.
TEST_F(TextDrawing, AVeryLongLineKeepsItsWidthAndItsEnds) {
  const size_t n = 2'000'000;
  const std::string line(n, 'W');
  const Glyph& w = font_->glyph(U'W', 18.0f);
  const int64_t pen = static_cast<int64_t>(n) * w.advance +
                      static_cast<int64_t>(n - 1) * font_->kerning(w.index, w.index, 18.0f);
  EXPECT_EQ(font_->textWidth(decodeUtf8(line), 18.0f), (pen + 63) / 64);
  for (const Align align : {Align::Left, Align::Right}) {
    Canvas canvas(120, 40, kWhite);
    canvas.drawText(line, {0, 0, 120, 40}, *font_, 18.0f, kBlack, align);
    const Rect ink = darkBounds(canvas);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.left, 4);
    EXPECT_GE(ink.right(), 116);
  }
}

TEST(Utf8, DecodesAndReplacesMalformedSequences) {
  EXPECT_EQ(decodeUtf8("Fu\xC3\x9F"
                       "zeile"),
            U"Fu\u00DFzeile");
  EXPECT_EQ(decodeUtf8("\xE2\x82\xAC\xF0\x9F\x94\x8B"), U"\u20AC\U0001F50B");
  EXPECT_EQ(decodeUtf8("a\xC3"), U"a\uFFFD");  // cut short
  EXPECT_EQ(decodeUtf8("\xC0\xAF"
                       "b"),
            U"\uFFFD"
            "b");  // overlong
  EXPECT_EQ(decodeUtf8("\xFF"
                       "c"),
            U"\uFFFD"
            "c");
}

TEST_F(TextDrawing, NonAsciiTextDraws) {
  Canvas canvas(100, 30, kWhite);
  canvas.drawText(
      "\xC3\x9C"
      "ber",
      {0, 0, 100, 30}, *font_, 12.0f, kBlack);  // Über
  EXPECT_FALSE(darkBounds(canvas).empty());
}

class Png : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vestrano-canvas-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(Png, RoundTripKeepsEveryPixel) {
  Canvas canvas(7, 5, fromBgr(0x00C0C0C0));
  canvas.fillRect({1, 1, 3, 2}, kRed);
  canvas.fillRect({4, 3, 3, 2}, kBlue);
  canvas.blit(std::vector<uint32_t>{0x00000000u, 0x80102030u}, 2, 1, 5, 0);
  const auto file = dir_ / "round.png";
  canvas.savePng(file);
  const Canvas back = Canvas::loadPng(file);
  ASSERT_EQ(back.width(), 7);
  ASSERT_EQ(back.height(), 5);
  EXPECT_EQ(back.pixels(), canvas.pixels());
}

TEST_F(Png, TranslucentPixelsSurviveTheRoundTrip) {
  Canvas canvas(2, 1, 0x00000000u);
  canvas.fillRect({0, 0, 1, 1}, 0x80FF8040u);
  const auto file = dir_ / "alpha.png";
  canvas.savePng(file);
  EXPECT_EQ(Canvas::loadPng(file).pixels(), canvas.pixels());
}

// A screen-sized opaque canvas is written as RGB in strips compressed apart; every filter gives
// the same pixels back, a translucent pixel makes it RGBA.
TEST_F(Png, OpaqueScreensAreRgbAndEveryFilterRoundTrips) {
  Canvas canvas(301, 700, 0);
  std::mt19937 random(3);
  for (int32_t y = 0; y < canvas.height(); ++y)
    for (int32_t x = 0; x < canvas.width(); x += 7)
      canvas.fillRect({x, y, 7, 1}, 0xFF000000u | static_cast<uint32_t>(x * 0x10203 + y * 0x30201) |
                                        (random() % 5 == 0 ? random() & 0xFFFFFFu : 0u));
  for (const PngOptions options : {PngOptions{PngDeflate::Zlib, PngFilter::None, 1, 0},
                                   PngOptions{PngDeflate::Zlib, PngFilter::Sub, 1, 0},
                                   PngOptions{PngDeflate::Zlib, PngFilter::Up, 1, 0}, PngOptions{}}) {
    SCOPED_TRACE(static_cast<int>(options.filter));
    SCOPED_TRACE(static_cast<int>(options.deflate));
    const std::string png = canvas.encodePng(options);
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 2) << "colour type";
    const auto file = dir_ / "screen.png";
    std::ofstream(file, std::ios::binary) << png;
    EXPECT_EQ(Canvas::loadPng(file).pixels(), canvas.pixels());
  }
  Canvas translucent(5, 300, 0x80102030u);
  translucent.fillRect({0, 0, 5, 299}, kRed);
  const std::string png = translucent.encodePng();
  EXPECT_EQ(png[25], 6) << "colour type";
  const auto file = dir_ / "translucent.png";
  std::ofstream(file, std::ios::binary) << png;
  EXPECT_EQ(Canvas::loadPng(file).pixels(), translucent.pixels());
}

// The runs coder: runs of every length around deflate's limits (3 and 258 bytes), rows equal to the
// one above, repeats across the ends of rows and strips, a long screen of one colour, as RGB and
// as RGBA; what comes back is every pixel, and zlib in the reader checks the stream's adler32.
TEST_F(Png, RunsOfEveryLengthComeBackExactly) {
  std::mt19937 random(11);
  auto runs = [&](int32_t w, int32_t h, uint32_t alpha) {
    Canvas c(w, h, alpha | 0x203040u);
    for (int32_t y = 0; y < h; ++y) {
      if (y % 5 == 2) {  // a row like the one above but for a few pixels
        for (int32_t x = 0; x < w; ++x) c.fillRect({x, y, 1, 1}, c.pixel(x, y - 1));
        c.fillRect({static_cast<int32_t>(random() % static_cast<uint32_t>(w)), y, 1, 1}, alpha | 0x010101u);
        continue;
      }
      if (y % 7 == 3) continue;  // the background colour throughout, as the row above may be too
      for (int32_t x = 0; x < w;) {
        const auto length = static_cast<int32_t>(1 + random() % (random() % 4 == 0 ? 300u : 4u));
        c.fillRect({x, y, length, 1}, alpha | (random() % 3 == 0 ? 0u : random() & 0xFFFFFFu));
        x += length;
      }
    }
    return c;
  };
  const Canvas canvases[] = {runs(301, 70, 0xFF000000u), runs(173, 40, 0x80000000u), runs(1, 40, 0xFF000000u),
                             Canvas(1280, 300, kBlue), Canvas(700, 33, 0x00000000u)};
  for (const Canvas& canvas : canvases) {
    SCOPED_TRACE(testing::Message() << canvas.width() << " x " << canvas.height());
    const auto file = dir_ / "runs.png";
    std::ofstream(file, std::ios::binary) << canvas.encodePng({PngDeflate::Runs});
    EXPECT_EQ(Canvas::loadPng(file).pixels(), canvas.pixels());
  }
  // Each row takes the filter that leaves it the longer runs: stripes one pixel wide, which Sub
  // leaves as noise and Up as zeros, cost a few bytes a row.
  Canvas stripes(1280, 200, kBlack);
  for (int32_t x = 0; x < stripes.width(); ++x)
    stripes.fillRect({x, 0, 1, 200}, 0xFF000000u | (random() & 0xFFFFFFu));
  EXPECT_LT(stripes.encodePng({PngDeflate::Runs}).size(), 16u * 1024u);
}

// An encoder is kept from PNG to PNG with its threads and buffers: canvases of other sizes and
// kinds in turn, with helpers or with the caller alone, each come back exactly.
TEST_F(Png, AKeptEncoderWritesEachCanvasAsAFreshOneWould) {
  std::mt19937 random(5);
  auto noisy = [&](int32_t w, int32_t h, uint32_t background) {
    Canvas c(w, h, background);
    for (int32_t y = 0; y < h; y += 3) c.fillRect({0, y, w / 2, 2}, 0xFF000000u | (random() & 0xFFFFFFu));
    c.fillRect({w / 3, 0, 5, h}, 0x80FFFFFFu);
    return c;
  };
  const Canvas canvases[] = {noisy(640, 480, kWhite), noisy(33, 7, 0x40000000u), noisy(1, 1, kBlack),
                             noisy(300, 1000, 0x00000000u), noisy(640, 480, kBlue)};
  for (const int helpers : {0, 3}) {
    PngEncoder encoder({}, helpers);
    for (const Canvas& canvas : canvases) {
      SCOPED_TRACE(testing::Message()
                   << helpers << " helpers, " << canvas.width() << " x " << canvas.height());
      const std::string png = encoder.encode(canvas);
      EXPECT_EQ(png, canvas.encodePng());
      const auto file = dir_ / "kept.png";
      std::ofstream(file, std::ios::binary) << png;
      EXPECT_EQ(Canvas::loadPng(file).pixels(), canvas.pixels());
    }
  }
}

TEST_F(Png, ErrorsNameTheFile) {
  const Canvas canvas(2, 2);
  const auto missingDir = dir_ / "no-such-dir" / "out.png";
  try {
    canvas.savePng(missingDir);
    FAIL() << "saved into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missingDir.string()), std::string::npos) << e.what();
  }
  const auto notPng = dir_ / "not.png";
  std::ofstream(notPng) << "GIF89a";
  try {
    (void)Canvas::loadPng(notPng);
    FAIL() << "read a file that is no PNG";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(notPng.string()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vestrano::sim
