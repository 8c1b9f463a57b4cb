// The renderer draws what the operator would see: pixels at the places the control tree gives.
#include "sim/render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "fixture.h"
#include "platform/screen.h"
#include "platform/visiwin.h"
#include "sim/render/helpers.h"
#include "sim/render/texts.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_host.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano {
namespace {

namespace fs = std::filesystem;
using sim::Canvas;
using sim::Rect;
using sim::SimControl;

// Control colours keep red in the lowest byte; the canvas holds opaque pixels with red in bits 16
// to 23. The conversion lets the tests compare pixels directly.
constexpr uint32_t kYellow = sim::fromBgr(0x0000FFFF);
constexpr uint32_t kRed = sim::fromBgr(0x000000FF);
constexpr uint32_t kGreen = sim::fromBgr(0x0000FF00);
constexpr uint32_t kOrange = sim::fromBgr(0x00007FFF);
constexpr uint32_t kPageGrey = sim::fromBgr(0x00C0C0C0);

// Brightness from 0 to 255 in whole numbers, weighted 3, 6 and 1 for red, green and blue; alpha is
// ignored. Orange FF7F00 gives (765 + 762 + 0) / 10 = 152.
int luma(uint32_t argb) {
  return static_cast<int>((argb >> 16 & 0xFF) * 3 + (argb >> 8 & 0xFF) * 6 + (argb & 0xFF)) / 10;
}

// Stands in for reading text: dark letters raise the count, while the page's grey, at 192, lies
// far above the limit of 64. The area is first clipped to the canvas, so a rectangle partly off
// screen counts its visible part.
int darkPixels(const Canvas& canvas, const Rect& area) {
  int n = 0;
  const Rect r = area.intersect(canvas.bounds());
  for (int32_t y = r.top; y < r.bottom(); ++y)
    for (int32_t x = r.left; x < r.right(); ++x) n += luma(canvas.pixel(x, y)) < 64;
  return n;
}

// Every opaque pixel of the picture is on the canvas with its top left corner at (x, y).
::testing::AssertionResult pictureAt(const Canvas& canvas, const sim::SimPicture& picture, int32_t x,
                                     int32_t y) {
  int compared = 0;
  for (int32_t py = 0; py < picture.heightPixels(); ++py) {
    for (int32_t px = 0; px < picture.widthPixels(); ++px) {
      const uint32_t p = picture.pixels()[static_cast<size_t>(py * picture.widthPixels() + px)];
      // Pixels that are not fully opaque let the background through, so their colour on the canvas
      // is not known here.
      if (p >> 24 != 0xFF) continue;
      ++compared;
      if (canvas.pixel(x + px, y + py) != p)
        return ::testing::AssertionFailure()
               << picture.name() << " pixel " << px << "," << py << " differs at " << x + px << "," << y + py;
    }
  }
  // With few opaque pixels the comparison would succeed almost anywhere and prove nothing.
  if (compared < 100) return ::testing::AssertionFailure() << picture.name() << " is nearly transparent";
  return ::testing::AssertionSuccess();
}

// A copy of the sample project and drive, one runtime, the page created, sized and shown.
class RenderTest : public ::testing::TestWithParam<int> {
 protected:
  // The members are built in the order of their declaration: the directory first, then the host
  // that works in it, then the runtime on that host. Both helpers called here are static because
  // the object is not complete yet.
  RenderTest() : root_(copyExamples()), host_(settings(root_)), runtime_(host_) {}
  ~RenderTest() override {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Tests add files to the drive, so they work on a copy and leave the samples as they are.
  static fs::path copyExamples() {
    const fs::path root = testing::freshDirectory("render");
    const fs::path examples = fs::path(VESTRANO_SOURCE_DIR) / "examples";
    fs::copy(examples / "project", root / "project", fs::copy_options::recursive);
    fs::copy(examples / "drive", root / "drive", fs::copy_options::recursive);
    return root;
  }
  static sim::SimSettings settings(const fs::path& root) {
    sim::SimSettings s;
    s.project = root / "project";
    s.drive = root / "drive";
    return s;
  }

  // Numbers go in as doubles, whole ones such as the width included.
  void set(TextView name, double value) { host_.variables().set(Text(name), Variant::dbl(value)); }

  // Readings of rows 0 to 5, then the page's creation, a resize to any size and the show.
  void start(int width, std::array<double, 6> readings, bool rightToLeft = false) {
    width_ = width;
    set(variable::kAufloesung, width);
    set(variable::kArabisch, rightToLeft ? 1 : 0);
    set(variable::kPasswort, 3);
    // The order ties each position in readings to its row: the third value is the one for kVolt,
    // the last the accumulator's charge.
    const TextView rows[] = {variable::kTemp, variable::kFan,    variable::kVolt,
                             variable::kBatt, variable::kSchalt, variable::kAccuCapacity};
    for (size_t i = 0; i < readings.size(); ++i) set(rows[i], readings[i]);
    page_ = runtime_.createPage();
    ASSERT_NE(page_, sim::kNoPage);
    runtime_.resize(page_, 1000, 1000);
    runtime_.show(page_);
    ASSERT_TRUE(host_.messageBoxes().empty());
    texts_ = sim::TextTable::load(host_.settings().project / "Texts.ini");
  }

  // A null message draws no box. Both options are plain pointers, so the texts and the message
  // must live until the drawing is done.
  Canvas render(const Text* messageBox = nullptr) {
    sim::RenderOptions options;
    options.texts = &texts_;
    options.messageBox = messageBox;
    runtime_.setScreen(width_);
    return sim::renderScreen(runtime_, options);
  }

  const sim::SimForm& pageForm() { return *runtime_.page(page_)->form; }
  const sim::Ver1Control& ver1() { return *pageForm().findAs<sim::Ver1Control>(u"Ver1"); }
  const SimControl& onPage(TextView name) { return *pageForm().find(name); }
  // Searches the form inside the first panel, not the page's own. The index picks a member of a
  // control array; single controls such as BatterieProz go without one.
  const SimControl& onPanel(TextView name, int16_t index = kNoIndex) {
    return *ver1().form().find(name, index);
  }

  // Screen pixels of a control: its edges floored from twips at 15 per pixel, relative to its
  // container, from the page down through the panel and the containing box.
  static int32_t px(float twips) { return static_cast<int32_t>(std::floor(twips / 15.0f + 1e-3f)); }
  // The width is the distance between two floored edges, not the floored width. A control at 20
  // twips and 40 wide runs from pixel 1 to pixel 4, so it is 3 wide, where 40 / 15 alone would
  // give 2.
  static Rect rectIn(const SimControl& c, int32_t x, int32_t y) {
    return {x + px(c.left()), y + px(c.top()), px(c.left() + c.width()) - px(c.left()),
            px(c.top() + c.height()) - px(c.top())};
  }
  // Works outwards: a contained control starts from its parent's rectangle, found by the same
  // method, and a top-level one from the page or the panel.
  Rect screenRect(const SimControl& c) {
    if (c.parent()) {
      const Rect parent = screenRect(*c.parent());
      return rectIn(c, parent.left, parent.top);
    }
    // Compares addresses, not names, so a panel control that shares its name with a page control
    // is still placed relative to the panel.
    if (&c == pageForm().find(c.name(), c.index())) return rectIn(c, 0, 0);
    const Rect panel = rectIn(ver1(), 0, 0);
    return rectIn(c, panel.left, panel.top);
  }

  // Keep this order: the constructor builds the host from the directory and the runtime from the
  // host.
  fs::path root_;
  sim::SimHost host_;
  sim::SimRuntime runtime_;
  sim::PageId page_ = sim::kNoPage;
  sim::TextTable texts_;
  int width_ = 1280;
};

// Runs every TEST_P below once per width and puts the width at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Widths, RenderTest, ::testing::Values(800, 1024, 1280),
                         [](const auto& param) { return std::to_string(param.param); });

TEST_P(RenderTest, BoxesShowTheColourOfTheirReadingBehindTheCentredSymbol) {
  start(GetParam(), {2, 3, 1, 4, 0, 85});
  const Canvas canvas = render();
  ASSERT_EQ(canvas.width(), GetParam());
  ASSERT_EQ(canvas.height(), screenHeightOf(GetParam()));
  // Follows from the readings above: 2 is yellow, 3 and 4 are red, 1 and 0 leave the page's grey.
  const uint32_t expected[] = {kYellow, kRed, kPageGrey, kRed, kPageGrey};
  for (int16_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Rect box = screenRect(onPanel(u"DiagnosePic", i));
    // The two opposite corners are sampled one pixel inside the box, away from the symbol in its
    // centre.
    EXPECT_EQ(canvas.pixel(box.left + 1, box.top + 1), expected[i]);
    EXPECT_EQ(canvas.pixel(box.right() - 2, box.bottom() - 2), expected[i]);
    const SimControl& symbol = onPanel(u"DiagnoseSym", i);
    ASSERT_NE(symbol.simPicture(), nullptr);
    const sim::SimPicture& p = *symbol.simPicture();
    EXPECT_EQ(screenRect(symbol).left, box.left + (box.width - p.widthPixels()) / 2);
    EXPECT_EQ(screenRect(symbol).top, box.top + (box.height - p.heightPixels()) / 2);
    EXPECT_TRUE(pictureAt(canvas, p, screenRect(symbol).left, screenRect(symbol).top));
  }
}

TEST_P(RenderTest, StatusPicturesLieAtTheTopLeftOfTheirBoxes) {
  start(GetParam(), {1, 0, 1, 1, 1, 50});
  const Canvas canvas = render();
  for (int16_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const SimControl& status = onPanel(u"FreigabePic", i);
    ASSERT_NE(status.simPicture(), nullptr);
    // Row 1 was given 0 and so takes the Esc picture. The width is part of the file name, so a
    // picture for another resolution fails the comparison.
    const std::string word = i == 1 ? "Esc" : "Ok";
    EXPECT_EQ(status.simPicture()->name(),
              "Vestrano\\Vestrano_" + word + "_" + std::to_string(GetParam()) + ".gif");
    const Rect r = screenRect(status);
    EXPECT_TRUE(pictureAt(canvas, *status.simPicture(), r.left, r.top));
  }
}

TEST_P(RenderTest, BarFillsItsShareInTheBandColourAndLeavesSymbolAndPercentageVisible) {
  struct Case {
    double charge;
    uint32_t colour;
  };
  for (const Case c : {Case{85, kGreen}, Case{35, kOrange}}) {
    SCOPED_TRACE(c.charge);
    set(variable::kAccuCapacity, c.charge);
    // The page is created in the first round only. In the second the variable alone has changed,
    // and the running page must take in the new charge by itself.
    if (page_ == sim::kNoPage) start(GetParam(), {1, 1, 1, 1, 1, c.charge});
    // Lets simulated time pass so that the page reads the charge again before it is drawn.
    runtime_.advance(500);
    const Canvas canvas = render();
    const Rect bar = screenRect(onPanel(u"Batterie", 5));
    // The fill runs from the bar's left end along its top part.
    int filled = 0;
    const int32_t row = bar.top + 3;
    for (int32_t x = bar.left; x < bar.right(); ++x) filled += canvas.pixel(x, row) == c.colour;
    // For a bar 200 pixels wide, 85 asks for 170 coloured pixels and 35 for 70, give or take 4 for
    // rounding and edges.
    EXPECT_NEAR(filled, c.charge / 100 * bar.width, 4);
    // The count alone would also accept a fill that starts at the right; this pixel ties it to the
    // left end.
    EXPECT_EQ(canvas.pixel(bar.left + 3, row), c.colour);

    const SimControl& accu = onPanel(u"BatterieSym", 5);
    ASSERT_TRUE(accu.visible());
    ASSERT_NE(accu.simPicture(), nullptr);
    EXPECT_TRUE(pictureAt(canvas, *accu.simPicture(), screenRect(accu).left, screenRect(accu).top));
    const SimControl& label = onPanel(u"BatterieProz");
    EXPECT_EQ(label.text(), fromUtf8(std::to_string(static_cast<int>(c.charge)) + "%"));
    Rect caption = screenRect(label);
    // The symbol has dark pixels of its own, which would pass for text if they were counted.
    caption.width = screenRect(accu).left - caption.left;  // the part the symbol leaves free
    EXPECT_GT(darkPixels(canvas, caption), 20);
  }
}

TEST_P(RenderTest, TitleShowsTheTextOfItsKeyInsideItsBox) {
  start(GetParam(), {1, 1, 1, 1, 1, 85});
  const Rect title = screenRect(onPage(u"Überschrift"));
  EXPECT_GT(darkPixels(render(), title), 100);
  // Without the table the key itself shows.
  texts_ = sim::TextTable{};
  const int withoutTable = darkPixels(render(), title);
  texts_ = sim::TextTable::load(host_.settings().project / "Texts.ini");
  // The key and its text differ in their number of dark pixels, which shows that the table is
  // really used.
  EXPECT_NE(withoutTable, darkPixels(render(), title));
}

TEST_P(RenderTest, RightToLeftClientMirrorsTheTitle) {
  for (const bool rightToLeft : {false, true}) {
    SCOPED_TRACE(rightToLeft);
    // start() creates a new page, so the one from the round before is ended first.
    if (page_ != sim::kNoPage) runtime_.terminate(page_);
    start(GetParam(), {1, 1, 1, 1, 1, 85}, rightToLeft);
    EXPECT_EQ(onPage(u"Überschrift").alignment(), rightToLeft ? 3 : 0);
    const Canvas canvas = render();
    Rect left = screenRect(onPage(u"Überschrift"));
    left.width /= 2;
    // left has already been halved here, so its right edge is the middle of the title.
    const Rect right{left.right(), left.top, left.width, left.height};
    // The text must keep wholly to its own half: not one dark pixel may lie in the other.
    EXPECT_EQ(darkPixels(canvas, rightToLeft ? left : right), 0);
    EXPECT_GT(darkPixels(canvas, rightToLeft ? right : left), 100);
  }
}

TEST_P(RenderTest, FooterBandCarriesTheExitPictureOnKey11) {
  start(GetParam(), {1, 1, 1, 1, 1, 85});
  const Canvas canvas = render();
  const Rect band = screenRect(onPage(u"Fußzeile"));
  ASSERT_EQ(band.bottom(), canvas.height());
  const uint32_t bandColour = canvas.pixel(band.left, band.top);
  EXPECT_LT(luma(bandColour), 100);
  // The top row of the band has one colour along its whole length, so no key reaches up to it.
  for (int32_t x = band.left; x < band.right(); ++x) ASSERT_EQ(canvas.pixel(x, band.top), bandColour) << x;

  const Rect key11 = sim::footerKeyRect(band, 11);
  const auto exit = host_.peekPicture(u"Standard\\F_Exit_" + fromUtf8(std::to_string(GetParam())) + u".gif");
  ASSERT_NE(exit, nullptr);
  EXPECT_TRUE(pictureAt(canvas, *exit, key11.left + (key11.width - exit->widthPixels()) / 2,
                        key11.top + (key11.height - exit->heightPixels()) / 2));
  // A key nothing was set on looks different from the enabled one.
  const Rect key10 = sim::footerKeyRect(band, 10);
  // Both keys are sampled at the same place, centred and 4 pixels below the top, so the difference
  // comes from their state and not from their shape.
  EXPECT_NE(canvas.pixel(key10.left + key10.width / 2, key10.top + 4),
            canvas.pixel(key11.left + key11.width / 2, key11.top + 4));
}

TEST_P(RenderTest, ClicksFindTheFooterKeyUnderThem) {
  start(GetParam(), {1, 1, 1, 1, 1, 85});
  const Rect band = screenRect(onPage(u"Fußzeile"));
  for (int key = 1; key <= 12; ++key) {
    const Rect r = sim::footerKeyRect(band, key);
    // Tests the outermost pixels of a key. right() and bottom() lie one past the last pixel, hence
    // the - 1, and r.right() itself already belongs to the gap.
    EXPECT_EQ(sim::footerKeyAt(runtime_, r.left, r.bottom() - 1), key);
    EXPECT_EQ(sim::footerKeyAt(runtime_, r.right() - 1, r.top), key);
    EXPECT_EQ(sim::footerKeyAt(runtime_, r.right(), r.top + r.height / 2), std::nullopt)
        << "gap after " << key;
  }
  EXPECT_EQ(sim::footerKeyAt(runtime_, band.left + band.width / 2, band.top - 5), std::nullopt);
  const Rect language = screenRect(onPage(u"VWLanguage"));
  const auto underLanguage = sim::footerKeyAt(runtime_, language.left + 2, language.top + 2);
  // The language selector lies over key 1 where it is on the page at all.
  if (language.bottom() <= band.bottom()) {
    EXPECT_EQ(underLanguage, std::nullopt);
  }
}

TEST_P(RenderTest, NothingIsDrawnOutsideThePageOrTheScreen) {
  start(GetParam(), {1, 1, 1, 1, 1, 85});
  // The page on the largest screen: what lies beyond the page stays as the screen was.
  runtime_.setScreen(1400, 1100);
  const Canvas canvas = sim::renderScreen(runtime_);
  // The page's size comes from its surface in twips, so the limits checked below don't depend on
  // the screen.
  const Rect page{0, 0, px(pageForm().surfaceState().width()), px(pageForm().surfaceState().height())};
  ASSERT_EQ(page.width, GetParam());
  // The far corner lies beyond the page at each of the three widths and gives the colour to
  // compare with.
  const uint32_t outside = canvas.pixel(1399, 1099);
  // Samples every 7th row and 5th column. Rows that cross the page start at its right edge, rows
  // below it at 0.
  for (int32_t y = 0; y < canvas.height(); y += 7)
    for (int32_t x = y < page.bottom() ? page.right() : 0; x < canvas.width(); x += 5)
      ASSERT_EQ(canvas.pixel(x, y), outside) << x << "," << y;
  // Shows that the page was drawn right into its corner; otherwise an empty canvas would pass the
  // loop above.
  EXPECT_NE(canvas.pixel(page.right() - 2, page.bottom() - 2), outside);
  // The language selector below a short page and the panel wider than a narrow one are cut off.
  const Rect language = screenRect(onPage(u"VWLanguage"));
  if (language.top >= page.bottom()) {
    // The part of the selector below the page must be cut off, so its centre still has the colour
    // of the screen.
    EXPECT_EQ(canvas.pixel(language.left + language.width / 2, language.top + language.height / 2), outside);
  }
  // A screen smaller than the page is simply filled.
  runtime_.setScreen(320, 200);
  const Canvas small = sim::renderScreen(runtime_);
  EXPECT_EQ(small.width(), 320);
  EXPECT_EQ(small.height(), 200);
}

TEST_P(RenderTest, MessageBoxIsCentredWithItsTextAndOkButton) {
  start(GetParam(), {1, 1, 1, 1, 1, 85});
  const int32_t w = GetParam(), h = screenHeightOf(w);
  const Text message =
      u"Picture 'Vestrano\\Vestrano_Ok_" + fromUtf8(std::to_string(w)) +
      u".gif' can not be loaded ! And a long tail of words that has to wrap onto a second line";
  // The same state is drawn without and with the box, so a pixel that differs comes from the box.
  const Canvas plain = render();
  const Canvas boxed = render(&message);
  const Rect box = sim::messageBoxRect(w, h);
  const Rect ok = sim::messageBoxOkButton(w, h);
  EXPECT_EQ(box.left + box.width / 2, w / 2);
  EXPECT_EQ(box.top + box.height / 2, h / 2);
  // An intersection equal to the button itself means that the button lies wholly inside the box.
  EXPECT_EQ(ok.intersect(box), ok);
  // Keeps 4 pixels clear of the box's edges and of the button: it starts at box.top + 4 and ends
  // at ok.top - 4.
  const Rect text{box.left + 4, box.top + 4, box.width - 8, ok.top - box.top - 8};
  EXPECT_GT(darkPixels(boxed, text), 200);
  // Two lines: the upper and the lower half of the text area both hold dark pixels.
  EXPECT_GT(darkPixels(boxed, {text.left, text.top + 30, text.width, 30}), 20);
  EXPECT_GT(darkPixels(boxed, ok), 10);
  EXPECT_NE(boxed.pixel(ok.left + 4, ok.top + ok.height / 2),
            plain.pixel(ok.left + 4, ok.top + ok.height / 2));
}

TEST_P(RenderTest, SecondPanelShowsItsPathAndSwitchReadingInAFramedBox) {
  // The file and the Temp variable are in place before start() creates the page, and the second
  // panel then shows instead of the first. The file may be empty.
  testing::writeFile(root_ / "drive/c/Temp/MBDiagValues.ini", "");
  host_.setEnvironment(u"Temp", u"C:\\Temp");
  start(GetParam(), {1, 1, 1, 1, 3, 85});
  ASSERT_TRUE(onPage(u"Ver2").visible());
  ASSERT_FALSE(onPage(u"Ver1").visible());
  const Canvas canvas = render();
  const Rect box = screenRect(onPage(u"Ver2"));
  // The frame is sampled at half height on the left and right edges; the text check that follows
  // stays 2 pixels inside, so the frame does not count as text.
  EXPECT_LT(luma(canvas.pixel(box.left, box.top + box.height / 2)), 100);
  EXPECT_LT(luma(canvas.pixel(box.right() - 1, box.top + box.height / 2)), 100);
  EXPECT_GT(darkPixels(canvas, {box.left + 2, box.top + 2, box.width - 4, box.height - 4}), 40);
  // Where the first panel would lie, the page's own grey shows.
  const Rect ver1 = screenRect(onPage(u"Ver1"));
  EXPECT_EQ(canvas.pixel(ver1.left + 5, ver1.bottom() - 5), kPageGrey);
}

// The live window keeps one canvas and its helpers from frame to frame: each frame is the same as
// a fresh render,
// whatever the frame before it left there (a message box, a larger or a smaller screen).
TEST_P(RenderTest, AKeptCanvasDrawsEachFrameAsAFreshOneWould) {
  start(GetParam(), {1, 3, 1, 2, 1, 40});
  const Text message = u"A message over the page";
  const int32_t w = GetParam(), h = screenHeightOf(w);
  struct Frame {
    int32_t width;
    int32_t height;
    const Text* messageBox;
  };
  // The order matters: a plain frame after a boxed one would show remains of the box, and the
  // changes of size show whether the canvas is fitted and filled anew.
  const Frame frames[] = {
      {w, h, &message}, {w, h, nullptr}, {1400, 1100, nullptr}, {320, 200, &message}, {w, h, nullptr}};
  // Starts without pixels, so the first frame already has to give it its size.
  Canvas kept(0, 0);
  sim::Helpers helpers(3);
  for (const Frame& f : frames) {
    SCOPED_TRACE(::testing::Message() << f.width << " x " << f.height << (f.messageBox ? " boxed" : ""));
    runtime_.setScreen(f.width, f.height);
    sim::RenderOptions options;
    options.messageBox = f.messageBox;
    // Drawn without helpers on a new canvas. Time does not advance between the two drawings, so a
    // difference can come only from the kept canvas or the helpers.
    const Canvas fresh = sim::renderScreen(runtime_, options);
    options.helpers = &helpers;  // as the window draws
    sim::renderScreen(runtime_, kept, options);
    ASSERT_EQ(kept.width(), f.width);
    ASSERT_EQ(kept.height(), f.height);
    EXPECT_EQ(kept.pixels(), fresh.pixels());
  }
}

// Whole frames of the sample project, pixel for pixel: a digest of every pixel per width, for both
// panel variants, with mixed readings and a message box. Drawing faster must not draw otherwise.
uint64_t digest(const Canvas& canvas) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (uint32_t p : canvas.pixels())
    for (int shift = 0; shift < 32; shift += 8) h = (h ^ (p >> shift & 0xFFu)) * 1099511628211ull;
  return h;
}

struct KnownFrame {
  int width;
  bool secondPanel;
  uint64_t digest;
};

TEST_P(RenderTest, SampleFramesAreDrawnExactlyAsBefore) {
  // A changed picture, text or reading alters these numbers as surely as changed drawing code, so
  // new values belong here only when the new look is intended.
  const KnownFrame known[] = {
      {800, false, 5010028777427046244u},   {800, true, 18144642028539643810u},
      {1024, false, 1499189741784156950u},  {1024, true, 2177385129376355039u},
      {1280, false, 10468624569949592201u}, {1280, true, 7395253898708427240u},
  };
  for (const KnownFrame& k : known) {
    // Leaves two frames per width, the first panel before the second. The file written for the
    // second stays in the copy afterwards, while the variable is removed again.
    if (k.width != GetParam()) continue;
    if (k.secondPanel) {
      testing::writeFile(root_ / "drive/c/Temp/MBDiagValues.ini", "");
      host_.setEnvironment(u"Temp", u"C:\\Temp");
    }
    start(GetParam(), {2, 3, 0, 1, 4, 42});
    // A fixed span of simulated time brings the page to the same state on each run, which an exact
    // digest needs.
    runtime_.advance(1500);
    const Text message =
        u"Picture 'Vestrano\\Vestrano_Esc.gif' can not be loaded ! Ä long tail of words that wraps";
    EXPECT_EQ(digest(render(k.secondPanel ? nullptr : &message)), k.digest)
        << k.width << (k.secondPanel ? " second panel" : " first panel");
    runtime_.terminate(page_);
    host_.unsetEnvironment(u"Temp");
  }
}

TEST(TextTable, LooksKeysUpWithoutLetterCaseAndFallsBackToTheKey) {
  // The table is parsed from single bytes, where FC and DF stand for ü and ß. The literal is split
  // before the e, which would otherwise be read as part of the escape. Entries outside the texts
  // section are passed over, and the first of two equal keys wins.
  const auto table = sim::TextTable::parse(
      "[Other]\r\n@Vestrano.0=not this\r\n[texts]\r\n @Vestrano.0 = Panel PC diagnostics \r\n"
      "@Vestrano.0=second\r\n@Gr\xfc\xdf=Gr\xfc\xdf"
      "e\r\nno equals sign\r\n");
  EXPECT_EQ(table.lookup(u"@vestrano.0"), u"Panel PC diagnostics");
  EXPECT_EQ(table.lookup(u"@Grüß"), u"Grüße");
  EXPECT_EQ(table.lookup(u"@Missing"), u"@Missing");
  // Text is looked up only when it begins with @; without that sign, or without a table, it is
  // shown as it stands.
  EXPECT_EQ(sim::displayedText(u"@VESTRANO.0", &table), u"Panel PC diagnostics");
  EXPECT_EQ(sim::displayedText(u"Vestrano.0", &table), u"Vestrano.0");
  EXPECT_EQ(sim::displayedText(u"@Vestrano.0", nullptr), u"@Vestrano.0");
  // A file that does not exist gives an empty table instead of a failure, so keys then show as
  // themselves.
  EXPECT_TRUE(sim::TextTable::load("/nonexistent/Texts.ini").empty());
}

}  // namespace
}  // namespace vestrano
