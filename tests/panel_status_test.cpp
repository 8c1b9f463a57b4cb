/*
 * Feeds six readings into a simulated host, triggers a run of the panel and checks what its rows
 * then show and what the host recorded. The panel keeps its last values between runs and redraws a
 * row on a difference, so the order of runs within a test decides the result. Where a test needs
 * the effect of one run alone, it notes the journal's size before that run and looks at what
 * follows.
 */
#include "panel_fixture.h"

namespace vestrano {
namespace {

// Blue, green, red from the high byte down: 65535 is 0x00FFFF, full red and green, which makes
// yellow.
constexpr int32_t kGrey = 12632256, kYellow = 65535, kRed = 255;
const std::string kOk = "Vestrano\\Vestrano_Ok_1280.gif";
const std::string kEsc = "Vestrano\\Vestrano_Esc_1280.gif";

class PanelStatus : public testing::PanelTest {
 protected:
  PanelStatus() { panel_.putBildInit(kTrue); }
  void run() { panel_.putDatenLesen(kTrue); }
  // A control without a back colour gives -1, which matches none of the three colours, so the
  // comparison fails cleanly.
  int32_t colourOf(int16_t row) { return control(u"DiagnosePic", row).backColor().value_or(-1); }
  void expectRow(int16_t row, int32_t colour, const std::string& picture) {
    SCOPED_TRACE(row);
    EXPECT_EQ(colourOf(row), colour);
    EXPECT_EQ(pictureOf(u"FreigabePic", row), picture);
  }
  // The row's four controls must appear and disappear together. The status picture gives the
  // answer and the others are held against it.
  bool rowFiveShown() {
    const bool shown = control(u"FreigabePic", 5).visible();
    EXPECT_EQ(control(u"Batterie", 5).visible(), shown);
    EXPECT_EQ(control(u"BatterieSym", 5).visible(), shown);
    EXPECT_EQ(control(u"BatterieProz").visible(), shown);
    return shown;
  }
  Text percentage() { return control(u"BatterieProz").text(); }
};

TEST_F(PanelStatus, FirstRunDrawsEveryRow) {
  readings({1, 2, 3, 4, 0, 85});
  run();
  expectRow(0, kGrey, kOk);
  expectRow(1, kYellow, kOk);
  expectRow(2, kRed, kOk);
  expectRow(3, kRed, kOk);
  expectRow(4, kGrey, kEsc);
  EXPECT_TRUE(rowFiveShown());
  EXPECT_EQ(pictureOf(u"FreigabePic", 5), kOk);
  EXPECT_EQ(percentage(), u"85%");
  EXPECT_EQ(panel_.WerteAlt(), (std::array<int16_t, 6>{1, 2, 3, 4, 0, 85}));
  EXPECT_TRUE(reports().empty());
}

TEST_F(PanelStatus, UnchangedReadingsTouchNothing) {
  readings({1, 2, 3, 4, 0, 85});
  run();
  const size_t mark = host_.journal().size();
  panel_.putDatenLesen(kFalse);  // the value plays no part
  const auto lines = journalSince(mark);
  // Six reads and nothing else: no put or load line may follow when the kept values match.
  ASSERT_EQ(lines.size(), 6u);
  for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("read ")) << line;
}

TEST_F(PanelStatus, StateCodes) {
  struct Case {
    double reading;
    int32_t colour;
    const std::string& picture;
  };
  // Halves go to the even neighbour: 2.5 becomes 2 and stays yellow, where rounding up to 3 would
  // give red. Codes outside 1 to 4 give grey with the Esc picture.
  const Case cases[] = {{2.5, kYellow, kOk}, {3.5, kRed, kOk},     {5, kGrey, kEsc},
                        {-1, kGrey, kEsc},   {32767, kGrey, kEsc}, {4, kRed, kOk}};
  readings({2, 2, 2, 2, 2, 50});
  run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    set(variable::kTemp, Variant::dbl(c.reading));
    run();
    expectRow(0, c.colour, c.picture);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(PanelStatus, OverflowingReadingIsReportedAndTheRowKeepsItsDisplay) {
  readings({2, 1, 1, 1, 1, 50});
  run();
  set(variable::kTemp, Variant::longInt(40000));
  const size_t mark = host_.journal().size();
  run();
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 6.0);
  EXPECT_EQ(reports()[0].procedure, u"WerteLesen");
  expectRow(0, kYellow, kOk);
  // 40000 exceeds the 16-bit maximum of 32767, so the conversion fails and the earlier 2 stays in
  // place.
  EXPECT_EQ(panel_.Werte()[0], 2);
  EXPECT_TRUE(host_.journal().starting("put ", mark).empty());
}

TEST_F(PanelStatus, FirstReadingEqualToThePrimedValueLeavesTheDesignLook) {
  // -1 in row 0 and -2 in row 5 equal the primed values, so neither row is drawn. The blank in
  // "100 %" marks the design text; a run writes "100%".
  readings({-1, 1, 1, 1, 1, -2});
  run();
  expectRow(0, kGrey, "(none)");
  EXPECT_FALSE(rowFiveShown());
  EXPECT_EQ(percentage(), u"100 %");
}

TEST_F(PanelStatus, AccumulatorRowFollowsTheSignOfItsReading) {
  readings({1, 1, 1, 1, 1, -1});
  run();
  EXPECT_FALSE(rowFiveShown());
  EXPECT_EQ(percentage(), u"-1%");

  struct Step {
    double reading;
    bool shown;
    const char16_t* text;
    size_t okLoads;  // the Ok picture is loaded again each time the row comes back
  };
  // The step from -1 to 85 shows the row again and loads once; 85 to 84 changes just the text.
  const Step steps[] = {{85, true, u"85%", 1},  {84, true, u"84%", 0}, {-1, false, u"-1%", 0},
                        {-2, false, u"-2%", 0}, {50, true, u"50%", 1}, {100, true, u"100%", 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.reading);
    set(variable::kAccuCapacity, Variant::dbl(s.reading));
    const size_t mark = host_.journal().size();
    run();
    EXPECT_EQ(rowFiveShown(), s.shown);
    EXPECT_EQ(percentage(), s.text);
    EXPECT_EQ(host_.journal().starting("load ", mark).size(), s.okLoads);
  }
}

TEST_F(PanelStatus, MissingVariableIsReportedOnEveryRun) {
  readings({1, 1, 1, 1, 1, 85});
  host_.variables().remove(Text(variable::kTemp));
  run();
  expectRow(0, kGrey, kEsc);  // never read: 0 differs from the primed -1
  const size_t mark = host_.journal().size();
  run();
  run();
  ASSERT_EQ(reports().size(), 3u);
  for (const auto& r : reports()) EXPECT_EQ(r.procedure, u"WerteLesen");
  EXPECT_TRUE(host_.journal().starting("put ", mark).empty());
}

TEST_F(PanelStatus, MissingOkPictureGivesAMessageOnEachChangeAndTheColourStillChanges) {
  std::filesystem::remove(project("Vestrano/Vestrano_Ok_1280.gif"));
  // Code 5 takes the Esc picture, so rows 1 to 4 don't need the removed file.
  readings({2, 5, 5, 5, 5, 85});
  run();
  EXPECT_EQ(host_.messageBoxes().size(), 2u);  // row 0 and row 5
  expectRow(0, kYellow, "(none)");
  set(variable::kTemp, Variant::integer(3));
  run();
  EXPECT_EQ(host_.messageBoxes().size(), 3u);
  run();
  EXPECT_EQ(host_.messageBoxes().size(), 3u);
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace vestrano
