/*
 * Drives HoleAufloesung, PosObjekt and KorrekturTwipPix on a simulated host and checks the
 * resulting lengths, fonts, alignments and error reports. The fixture sets the host variables and
 * calls HoleAufloesung, which leaves the scale factors and the pixel pitch in the library.
 * Placement and rounding then work from that state, so the screen has to be set up before them.
 * Font and Control answer members by name, as placement asks for them, and keep what it writes in
 * plain fields for the checks.
 */
#include "services/geometry.h"

#include <map>

#include "fixture.h"
#include "platform/visiwin.h"

namespace vestrano {
namespace {

using testing::SimTest;

// A control with the members placement reaches, and nothing else.
class Font : public Object {
 public:
  explicit Font(float points) : size(points) {}
  Text typeName() const override { return u"Font"; }
  Variant get(TextView name, const Args&) override {
    if (!equalsNoCase(name, u"Size")) throwNoSuchMember();
    return Variant::single(size);
  }
  void put(TextView name, const Variant& v, const Args&) override {
    if (!equalsNoCase(name, u"Size")) throwNoSuchMember();
    size = v.toSingle();
  }
  float size;
};

// A name without a branch here ends in throwNoSuchMember, so a test notices placement touching a
// member the control kind lacks. Font, FontClass and Alignment match in any letter case, while the
// four lengths are looked up by their exact spelling.
class Control : public Object {
 public:
  Control(Text type, bool hasFont = true) : type_(std::move(type)), hasFont_(hasFont) {}
  Text typeName() const override { return type_; }
  Variant get(TextView name, const Args&) override {
    // Without a font the name falls through to the lengths, is not found there either, and ends as
    // a missing member.
    if (equalsNoCase(name, u"Font") && hasFont_) return Variant::object(font);
    if (equalsNoCase(name, u"Alignment") && isIndex()) return Variant::integer(alignment);
    if (auto it = lengths.find(Text(name)); it != lengths.end()) return Variant::single(it->second);
    throwNoSuchMember();
  }
  void put(TextView name, const Variant& v, const Args&) override {
    // FontClass can be written but not read: get() has no branch for it, so the tests look at the
    // field directly.
    if (equalsNoCase(name, u"FontClass") && isIndex()) {
      fontClass = v.toText();
    } else if (equalsNoCase(name, u"Alignment") && isIndex()) {
      alignment = v.toInteger();
    } else if (auto it = lengths.find(Text(name)); it != lengths.end()) {
      it->second = v.toSingle();
    } else {
      throwNoSuchMember();
    }
  }
  bool isIndex() const { return equalsNoCase(type_, visiwin::kIndexType); }

  // Several expected values are worked out from these numbers. 1010 is no multiple of 15 twips,
  // which is what makes rounding visible, while 300, 210 and 1485 are 20, 14 and 99 whole pixels.
  std::map<Text, float> lengths{{u"Height", 1010}, {u"Left", 300}, {u"Top", 210}, {u"Width", 1485}};
  std::shared_ptr<Font> font = std::make_shared<Font>(10.0f);
  Text fontClass;
  int16_t alignment = 0;

 private:
  Text type_;
  bool hasFont_;
};

class Geometry : public SimTest {
 protected:
  // Both variables must be set before HoleAufloesung, which turns them into the state of library_.
  // Calling this again in one test replaces the width and the flag for the placements that follow.
  void screen(int width, bool arabisch = false) {
    set(variable::kAufloesung, Variant::integer(static_cast<int16_t>(width)));
    set(variable::kArabisch, Variant::integer(arabisch ? 1 : 0));
    HoleAufloesung(library_, 1280);
  }
  // A length of 0 leaves the control's own length as the one to scale; a nonzero length is set as
  // given, already scaled by the caller.
  void place(const std::shared_ptr<Control>& c, float height, float left, float top, float width,
             Bool16 scaleFont, int16_t minimum = 8, Bool16 keepAlignment = kFalse) {
    // PosObjekt clears the reference it is given. It gets this copy, so the caller's pointer keeps
    // the control alive for the checks afterwards.
    ObjectRef ref = c;
    PosObjekt(library_, ref, height, left, top, width, scaleFont, minimum, 1280, 15, 15, keepAlignment);
    EXPECT_EQ(ref, nullptr) << "the control reference is released";
  }
};

// The horizontal factor is the width over 1280, so 800 gives 0.625. The vertical one is a ratio of
// heights: 0.5859375 is 600 / 1024 and 0.75 is 768 / 1024. Widths of 1600 and 640 and a missing
// variable all fall back to 1280.
TEST_F(Geometry, FactorsFollowTheScreenWidth) {
  struct Case {
    std::optional<int> variable;
    int16_t aufloesung;
    float faktorX, faktorY;
  };
  const Case cases[] = {
      {800, 800, 0.625f, 0.5859375f},
      {1024, 1024, 0.8f, 0.75f},
      {1280, 1280, 1, 1},
      {1600, 1280, 1, 1},
      {640, 1280, 1, 1},
      {std::nullopt, 1280, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aufloesung);
    // A new library for each case keeps the factors of the previous one out of the result. The
    // host is shared, though, so its variable survives and has to be removed for the case without
    // one.
    Library fresh(host_);
    if (c.variable) {
      set(variable::kAufloesung, Variant::integer(static_cast<int16_t>(*c.variable)));
    } else {
      host_.variables().remove(Text(variable::kAufloesung));
    }
    HoleAufloesung(fresh, 1280);
    EXPECT_EQ(fresh.screen().Aufloesung, c.aufloesung);
    EXPECT_EQ(fresh.screen().AufloesungText, fromUtf8(std::to_string(c.aufloesung)));
    EXPECT_EQ(fresh.screen().FaktorX, c.faktorX);
    EXPECT_EQ(fresh.screen().FaktorY, c.faktorY);
    EXPECT_EQ(fresh.screen().TwipsProPixelX, 15.0f);
  }
}

// 1152 / 1280 gives 0.9 across, but no height goes with this width, so the vertical factor is 0
// rather than a guess.
TEST_F(Geometry, WidthWithoutKnownHeightKeepsTheVerticalFactor) {
  set(variable::kAufloesung, Variant::integer(1152));
  HoleAufloesung(library_, 1280);
  EXPECT_EQ(library_.screen().FaktorX, 0.9f);
  EXPECT_EQ(library_.screen().FaktorY, 0.0f);
}

// Here it is the design width, 1100, that has no height, so the vertical factor is divided by
// zero. The error is reported once under the procedure's name and does not reach the caller as an
// exception.
TEST_F(Geometry, UnknownDesignWidthReportsTheDivisionAndLeavesTheFactorInfinite) {
  set(variable::kAufloesung, Variant::integer(1024));
  set(variable::kArabisch, Variant::integer(0));
  HoleAufloesung(library_, 1100);
  EXPECT_TRUE(std::isinf(library_.screen().FaktorY));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 11.0);
  EXPECT_EQ(reports()[0].procedure, u"HoleAufloesung");
}

// The text cannot be read as a number, so the flag stays false and the failure shows up as a
// single report.
TEST_F(Geometry, UnreadableRightToLeftFlagIsReportedAndKept) {
  set(variable::kAufloesung, Variant::integer(1280));
  set(variable::kArabisch, Variant::text(u"maybe"));
  HoleAufloesung(library_, 1280);
  EXPECT_FALSE(library_.screen().Arabisch);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 13.0);
}

// All four lengths are 0, so the control's own are scaled and then cut to multiples of 15 twips.
// Top is 210 * 0.75 = 157.5, which is 10.5 pixels and becomes 10, or 150 twips.
TEST_F(Geometry, ScaledLengthsSnapDownToWholePixels) {
  screen(1024);
  auto c = std::make_shared<Control>(u"PictureBox");
  place(c, 0, 0, 0, 0, kFalse);
  EXPECT_EQ(c->lengths[u"Height"], 750.0f);  // 1010 * 0.75 = 757.5 -> 50 px
  EXPECT_EQ(c->lengths[u"Left"], 240.0f);
  EXPECT_EQ(c->lengths[u"Top"], 150.0f);
  EXPECT_EQ(c->lengths[u"Width"], 1185.0f);  // 1485 * 0.8 = 1188 -> 79 px
  EXPECT_TRUE(reports().empty());
}

TEST_F(Geometry, ExplicitLengthsAreSetUnroundedAndTheDesignWidthChangesNothing) {
  screen(1024);
  auto c = std::make_shared<Control>(u"Header");
  place(c, 1560 * 0.75f, 0, 0, 19200 * 0.8f, kFalse);
  EXPECT_EQ(c->lengths[u"Height"], 1170.0f);
  EXPECT_EQ(c->lengths[u"Width"], 15360.0f);

  // At the design width nothing is snapped either: 1010 twips is 67.3 pixels, and it stays 1010
  // instead of dropping to 1005.
  screen(1280);
  auto same = std::make_shared<Control>(u"PictureBox");
  place(same, 0, 0, 0, 0, kFalse);
  EXPECT_EQ(same->lengths,
            (std::map<Text, float>{{u"Height", 1010}, {u"Left", 300}, {u"Top", 210}, {u"Width", 1485}}));
}

TEST_F(Geometry, FontRules) {
  struct Case {
    int width;
    Text type;
    float size;
    int16_t minimum;
    Text fontClass;  // for VWSIndex
    float fontSize;  // for other kinds
  };
  // The vertical factor scales fonts: 14.25 * 0.75 = 10.69, where 0.8 would have given 11.4. An
  // index control gets the result as a class name and its font keeps its size; another control
  // gets the new size and no class.
  const Case cases[] = {
      {800, Text(visiwin::kIndexType), 10, 8, u"8LSU", 10},    // 5.86 -> 5, raised to the minimum
      {1280, Text(visiwin::kIndexType), 12, 8, u"12LSU", 12},  // not scaled, still given a class
      {1280, Text(visiwin::kIndexType), 26.25f, 10, u"26LSU", 26.25f},
      {1024, Text(visiwin::kIndexType), 18, 8, u"13LSU", 18},  // 13.5 -> 13
      {1024, u"Label", 14.25f, 8, u"", 10},                    // 10.69 -> 10
      {1280, u"Label", 14.5f, 8, u"", 14},                     // rounded halves to even
      {1280, u"Label", 6, 8, u"", 6},                          // the minimum only where scaled
      {1280, Text(visiwin::kIndexType), 6, 8, u"6LSU", 6},
      {1280, u"vwsIndex", 12, 8, u"12LSU", 12},  // the type name in any letter case
      {1024, u"VWSINDEX", 18, 8, u"13LSU", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::utf8(c.type) + " " + std::to_string(c.width));
    screen(c.width);
    auto control = std::make_shared<Control>(c.type);
    control->font->size = c.size;
    place(control, 0, 0, 0, 0, kTrue, c.minimum);
    EXPECT_EQ(control->fontClass, c.fontClass);
    EXPECT_EQ(control->font->size, c.fontSize);
  }
}

// The font is treated for a scale-font argument of exactly -1; any other value, true in a looser
// sense or not, leaves the font, its class and the alignment as they were and still places.
TEST_F(Geometry, OnlyMinusOneScalesTheFont) {
  screen(1024, true);
  // 1, 2 and -2 are nonzero and would pass a plain truth test, so they tell a comparison with -1
  // apart from one with 0.
  for (const Bool16 scale : {Bool16{0}, Bool16{1}, Bool16{2}, Bool16{-2}, kTrue}) {
    SCOPED_TRACE(scale);
    auto label = std::make_shared<Control>(u"Label");
    label->font->size = 14.25f;
    auto index = std::make_shared<Control>(Text(visiwin::kIndexType));
    index->font->size = 18;
    index->alignment = 2;
    place(label, 0, 0, 0, 0, scale);
    place(index, 0, 0, 0, 0, scale);
    const bool treated = scale == kTrue;
    EXPECT_EQ(label->font->size, treated ? 10.0f : 14.25f);
    EXPECT_EQ(index->fontClass, treated ? u"13LSU" : u"");
    EXPECT_EQ(index->alignment, treated ? 5 : 2);
    EXPECT_EQ(label->lengths[u"Height"], 750.0f) << "placed whatever the font";
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(Geometry, RightToLeftClientMirrorsTheAlignmentOfTextControls) {
  struct Case {
    int16_t alignment;
    Bool16 scaleFont, keep;
    int16_t expected;
  };
  // 0, 1 and 2 move up by 3 to 3, 4 and 5, and 4 is mirrored already and stays. The last two rows
  // show that the change needs font scaling on and the keep argument off.
  const Case cases[] = {{2, kTrue, kFalse, 5}, {0, kTrue, kFalse, 3},  {1, kTrue, kFalse, 4},
                        {4, kTrue, kFalse, 4}, {2, kFalse, kFalse, 2}, {2, kTrue, kTrue, 2}};
  screen(1280, true);
  for (const Case& c : cases) {
    auto control = std::make_shared<Control>(Text(visiwin::kIndexType));
    control->alignment = c.alignment;
    place(control, 0, 0, 0, 0, c.scaleFont, 8, c.keep);
    EXPECT_EQ(control->alignment, c.expected) << c.alignment;
  }
}

// Reading Font throws inside PosObjekt, which reports it and goes on to the lengths. The check
// leaves open how many reports follow the first.
TEST_F(Geometry, ControlWithoutFontIsReportedAndStillPlaced) {
  screen(1024);
  auto c = std::make_shared<Control>(u"Header", false);
  place(c, 0, 0, 0, 0, kTrue);
  EXPECT_EQ(c->lengths[u"Height"], 750.0f);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports()[0].number, 438.0);
  EXPECT_EQ(reports()[0].procedure, u"PosObjekt");
}

TEST_F(Geometry, KorrekturTwipPixSnapsToWholePixels) {
  struct Case {
    float twipsPerPixel;
    float length;
    Bool16 horizontal;
    int16_t expected;
  };
  // With a pitch of 15, 1234.5 is 82.3 pixels, cut to 82, or 1230 twips; 14.9 is less than one
  // pixel and gives 0. With 12 the figures fit a step of 12 * 12 / 15 = 9.6: 1000 / 9.6 is cut to
  // 104 pixels, and 104 * 9 = 936.
  const Case cases[] = {{15, 1234.5f, kTrue, 1230},   {15, 1203.75f, kFalse, 1200},
                        {15, 940.4297f, kFalse, 930}, {12, 1000, kTrue, 936},
                        {12, 1000, kFalse, 936},      {15, 14.9f, kTrue, 0}};
  for (const Case& c : cases) {
    // The pitch must be in the host's settings before screen(), because HoleAufloesung copies it
    // into the library.
    host_.settings().twipsPerPixelX = host_.settings().twipsPerPixelY = c.twipsPerPixel;
    screen(1280);
    EXPECT_EQ(KorrekturTwipPix(library_, c.length, c.horizontal, 1280, 15, 15), c.expected) << c.length;
  }
  EXPECT_TRUE(reports().empty());
}

// Different pitches on the two axes expose any mix-up between them: Height and Top must come out
// as multiples of 12, Left and Width as multiples of 15.
TEST_F(Geometry, NonSquarePixelsScaleEachAxisByItsOwnPitch) {
  host_.settings().twipsPerPixelX = 15;
  host_.settings().twipsPerPixelY = 12;
  screen(1024);
  EXPECT_EQ(library_.screen().TwipsProPixelX, 15.0f);
  EXPECT_EQ(library_.screen().TwipsProPixelY, 12.0f);
  auto c = std::make_shared<Control>(u"PictureBox");
  place(c, 0, 0, 0, 0, kFalse);
  EXPECT_EQ(c->lengths[u"Height"], 936.0f);  // 757.5 / 9.6 -> 78 px of 12 twips
  EXPECT_EQ(c->lengths[u"Top"], 192.0f);     // 157.5 / 9.6 -> 16 px
  EXPECT_EQ(c->lengths[u"Left"], 240.0f);    // 240 / 15 -> 16 px of 15 twips
  EXPECT_EQ(c->lengths[u"Width"], 1185.0f);  // 1188 / 15 -> 79 px
  EXPECT_EQ(KorrekturTwipPix(library_, 1203.75f, kFalse, 1280, 15, 15), 1125);  // 125 px of 9
  EXPECT_EQ(KorrekturTwipPix(library_, 1203.75f, kTrue, 1280, 15, 15), 1200);   // 80 px of 15
  EXPECT_TRUE(reports().empty());
}

// 40000 twips is 2666 whole pixels, or 39990 twips, above the 32767 that the 16-bit result can
// hold. The call returns 0 and reports the overflow instead of wrapping.
TEST_F(Geometry, KorrekturTwipPixOverflowGivesZeroAndAReport) {
  screen(1280);
  EXPECT_EQ(KorrekturTwipPix(library_, 40000, kTrue, 1280, 15, 15), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 6.0);
  EXPECT_EQ(reports()[0].procedure, u"KorrekturTwipPix");
}

}  // namespace
}  // namespace vestrano
