/*
 * Checks what the panel's set-up does: placing rows and symbols for each screen width, loading
 * pictures, and building the version and service-pack lines from files. putBildInit starts all of
 * it, so files, variables and faults have to be prepared before that call. Since set-up changes
 * the form lastingly, tests that go through several cases build a fresh form and panel for each
 * one. Failures show in two places: picture problems as message boxes, file and text problems as
 * reports.
 */
#include "panel_fixture.h"

namespace vestrano {
namespace {

using testing::PanelTest;
using testing::writeFile;

// Expected geometry for one screen width. Tops are those of row 0, and pitch is the distance from
// one row to the next.
struct Layout {
  int width;
  float panelWidth, panelHeight;
  float firstBoxTop, firstStatusTop, pitch;
  int16_t modus;
};

class PanelLayout : public PanelTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(PanelLayout, RowsLieWholePitchesApartAndSymbolsAreCentred) {
  const Layout& l = GetParam();
  screen(l.width);
  panel_.putBildInit(kTrue);

  EXPECT_EQ(form_.surfaceState().width(), l.panelWidth);
  EXPECT_EQ(form_.surfaceState().height(), l.panelHeight);
  EXPECT_EQ(panel_.AufloesungsModus(), l.modus);
  const std::string w = std::to_string(l.width);
  for (int16_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    sim::SimControl& box = control(u"DiagnosePic", i);
    sim::SimControl& symbol = control(u"DiagnoseSym", i);
    // Each row is computed from row 0, so no rounding may build up. At 1280, row 5 lies at 210 + 5
    // * 1605 = 8235.
    EXPECT_EQ(box.top(), l.firstBoxTop + l.pitch * i);
    EXPECT_EQ(control(u"FreigabePic", i).top(), l.firstStatusTop + l.pitch * i);
    EXPECT_EQ(box.layoutMode(), l.modus);
    ASSERT_NE(symbol.simPicture(), nullptr);
    // The box's own position is not added, because the symbol's coordinates are relative to the
    // box.
    EXPECT_EQ(symbol.left(), (box.width() - symbol.width()) / 2);
    EXPECT_EQ(symbol.top(), (box.height() - symbol.height()) / 2);
  }
  EXPECT_EQ(pictureOf(u"DiagnoseSym", 0), "Vestrano\\Vestrano_Temp_" + w + ".gif");
  EXPECT_EQ(pictureOf(u"DiagnoseSym", 4), "Vestrano\\Vestrano_Cab_" + w + ".gif");
  EXPECT_EQ(pictureOf(u"BatterieSym", 5), "Vestrano\\Vestrano_Accu_" + w + ".gif");
  EXPECT_EQ(control(u"Batterie", 5).top(), l.firstBoxTop + l.pitch * 5);
  EXPECT_EQ(control(u"FreigabePic", 5).top(), l.firstStatusTop + l.pitch * 5);
  EXPECT_EQ(control(u"Batterie", 5).layoutMode(), l.modus);
  EXPECT_EQ(control(u"Batterie", 5).variable(), Text(variable::kAccuCapacity));
  // Set-up presets the remembered values with negative numbers, -2 for the accumulator and -1 for
  // the other rows.
  EXPECT_EQ(panel_.WerteAlt(), (std::array<int16_t, 6>{-1, -1, -1, -1, -1, -2}));
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(host_.messageBoxes().empty());
  // Nothing of row 5 shows before the first reading.
  EXPECT_FALSE(control(u"Batterie", 5).visible());
  EXPECT_EQ(control(u"BatterieProz").text(), u"100 %");
}

// 1280 and 1024 share one panel size and mode but differ in row positions; 800 has its own size
// and mode 1. The lambda names each case by its width.
INSTANTIATE_TEST_SUITE_P(Widths, PanelLayout,
                         ::testing::Values(Layout{1280, 19200, 11475, 210, 420, 1605, 2},
                                           Layout{1024, 19200, 11475, 150, 315, 1200, 2},
                                           Layout{800, 12000, 6720, 120, 240, 930, 1}),
                         [](const auto& param) { return std::to_string(param.param.width); });

TEST_F(PanelTest, BildInitFalseRunsTheSameSetUp) {
  screen(800);
  panel_.putBildInit(kFalse);
  EXPECT_EQ(panel_.getBildInit(), kFalse);
  // Row 1 at 800 is 120 + 930, so the rows were laid out although the value passed was kFalse.
  EXPECT_EQ(control(u"DiagnosePic", 1).top(), 1050.0f);
  EXPECT_EQ(panel_.WerteAlt()[5], -2);
}

TEST_F(PanelTest, AccumulatorSymbolMovesToTheBarsEndUnlessInTheDesigner) {
  struct Case {
    const char* program;  // nullptr: no Program.ini
    bool studio;
  };
  // TRUE counts in either case; yes, an absent entry and an absent file all mean that the panel is
  // not in the designer.
  const Case cases[] = {{"[Project]\r\nVWStudio=TRUE\r\n", true},
                        {"[Project]\r\nVWStudio=true\r\n", true},
                        {"[Project]\r\nVWStudio=yes\r\n", false},
                        {"[Project]\r\nVersion=3.1\r\n", false},
                        {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program ? c.program : "no file");
    // Clears the file of the case before, so the nullptr case really runs without one. Removing a
    // file that does not exist is no error.
    std::filesystem::remove(project("Parameter/Program.ini"));
    if (c.program) writeFile(project("Parameter/Program.ini"), c.program);
    sim::SimForm form(ver1Design(), "Ver1", context_);
    Ver1 panel(library_, form);
    panel.putBildInit(kTrue);
    const sim::SimControl& bar = *form.find(u"Batterie", 5);
    const sim::SimControl& symbol = *form.find(u"BatterieSym", 5);
    const sim::SimControl& label = *form.find(u"BatterieProz");
    EXPECT_EQ(panel.VWStudio(), c.studio);
    ASSERT_NE(symbol.simPicture(), nullptr);
    // The bar starts at 4875 and is 1485 wide. This symbol's coordinates include the bar's offset,
    // unlike those of the symbols in the rows.
    const float centred = (1485 - symbol.width()) / 2 + 4875;
    if (c.studio) {
      EXPECT_EQ(symbol.left(), centred);
      EXPECT_EQ(bar.width(), 1485.0f);
      EXPECT_EQ(label.left(), 4770.0f);
    } else {
      // Outside the designer the symbol ends where the bar ended, and the bar shrinks to stop at
      // the symbol's left edge. For a symbol 600 wide, centred is 5317.5 and end is 5760. The
      // shift of 442.5 rounds to the even 442, so the label moves from 4770 to 5212 and the bar
      // becomes 885 wide.
      const float end = 4875 + 1485 - symbol.width();
      EXPECT_EQ(symbol.left(), end);
      EXPECT_EQ(label.left(), 4770 + std::nearbyint(end - centred));  // the shift is a whole twip
      EXPECT_EQ(bar.width(), end - 4875);
    }
    // Height is not affected by the shift: 8235 is the top of row 5, and the symbol stays centred
    // in the bar's 1485.
    EXPECT_EQ(symbol.top(), (1485 - symbol.height()) / 2 + 8235);
  }
  EXPECT_TRUE(host_.messageBoxes().empty());
}

TEST_F(PanelTest, MissingSymbolGivesOneMessageAndTheSetUpGoesOn) {
  std::filesystem::remove(project("Vestrano/Vestrano_Fan_1280.gif"));
  panel_.putBildInit(kTrue);
  ASSERT_EQ(host_.messageBoxes().size(), 1u);
  // The message names the file's mapped location on disk, not the project-relative name that
  // loaded pictures carry.
  const std::string mapped = (project("Vestrano") / "Vestrano_Fan_1280.gif").string();
  EXPECT_EQ(toUtf8(host_.messageBoxes()[0]), "Picture '" + mapped + "' can not be loaded !");
  EXPECT_EQ(control(u"DiagnoseSym", 1).simPicture(), nullptr);
  // The next symbol and the service-pack line prove that set-up went on past the failed picture.
  EXPECT_EQ(pictureOf(u"DiagnoseSym", 2), "Vestrano\\Vestrano_Volt_1280.gif");
  EXPECT_EQ(control(u"ServicePackInd").text(), u"Service Pack 0.0");
  EXPECT_TRUE(reports().empty());  // a picture is the operator's business, not the reporter's
}

TEST_F(PanelTest, MalformedPicturesGiveNoPictureAndTheMessage) {
  std::string gif;
  {
    // The inner block closes this stream before the loop overwrites the same file.
    std::ifstream in(project("Vestrano/Vestrano_Temp_1280.gif"), std::ios::binary);
    gif.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string lying = "BM" + std::string(16, '\0');
  lying += std::string("\x28\0\0\0\x20\x4e\0\0\x20\x4e\0\0\x01\0\x18\0", 16);  // 20000 x 20000
  lying.resize(100, '\0');
  // The first three are an empty file, half of a real GIF, and a GIF signature whose size fields
  // read 65535 by 65535 with nothing after them.
  const std::string cases[] = {"", gif.substr(0, gif.size() / 2), "GIF89a\xff\xff\xff\xff", lying};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    writeFile(project("Vestrano/Vestrano_Temp_1280.gif"), bytes);
    sim::SimForm form(ver1Design(), "Ver1", context_);
    Ver1 panel(library_, form);
    // All cases share one host, so the message count is compared with its value before this
    // set-up.
    const size_t boxes = host_.messageBoxes().size();
    panel.putBildInit(kTrue);
    EXPECT_EQ(form.find(u"DiagnoseSym", 0)->simPicture(), nullptr);
    EXPECT_NE(form.find(u"DiagnoseSym", 1)->simPicture(), nullptr);
    EXPECT_EQ(host_.messageBoxes().size(), boxes + 1);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(PanelTest, BackgroundPictureFollowsTheScreenWidth) {
  EXPECT_EQ(panel_.getBildShow(), kFalse);
  panel_.putBildInit(kTrue);
  panel_.putBildShow(kTrue);
  EXPECT_EQ(panel_.getBildShow(), kTrue);
  ASSERT_NE(form_.surfaceState().simPicture(), nullptr);
  EXPECT_EQ(form_.surfaceState().simPicture()->name(), "Vestrano\\VestranoVer1_1280.bmp");
  const size_t mark = host_.journal().size();
  panel_.putBildShow(kFalse);
  EXPECT_EQ(panel_.getBildShow(), kFalse);
  // Switching the background off makes one load entry too, which matters to tests that count
  // loads.
  EXPECT_EQ(host_.journal().starting("load ", mark).size(), 1u);

  std::filesystem::remove(project("Vestrano/VestranoVer1_800.bmp"));
  screen(800);
  // Set-up runs again so that the panel takes over the new width before the picture is asked for.
  panel_.putBildInit(kTrue);
  panel_.putBildShow(kTrue);
  // The 1280 picture shown earlier must not stay behind when the one for 800 cannot be loaded. The
  // single message shows that the symbols for 800 did load.
  EXPECT_EQ(form_.surfaceState().simPicture(), nullptr);
  EXPECT_EQ(host_.messageBoxes().size(), 1u);
}

// The version and service-pack lines below the rows.
class VersionDisplay : public PanelTest {
 protected:
  void software(const std::string& text) { writeFile(drive("c/Software.txt"), text); }
  // dir is relative to the simulated drives' root and starts with the drive letter, as in
  // "c/ServicePacks".
  void installer(const std::string& dir, const std::string& index) {
    writeFile(drive(dir + "/InstallSP.ini"), "[ServicePack]\r\nSPIndex=" + index + "\r\n");
  }
  // A fresh panel each time: a repeated set-up narrows the bar again.
  Text shown(TextView name) {
    sim::SimForm form(ver1Design(), "Ver1", context_);
    Ver1 panel(library_, form);
    panel.putBildInit(kTrue);
    return form.find(name)->text();
  }
};

TEST_F(VersionDisplay, VersionComesFromTheProjectSettings) {
  // Without Program.ini the version falls back to 2.0.
  EXPECT_EQ(shown(u"VersionInd"), u"Version 2.0");
  writeFile(project("Parameter/Program.ini"), "[Project]\r\nVersion=3.1\r\n");
  EXPECT_EQ(shown(u"VersionInd"), u"Version 3.1");
  EXPECT_TRUE(reports().empty());
}

// The version is the text between "Version: " and the line's last closing bracket, and the index
// from InstallSP.ini follows in brackets. A version that has a bracket of its own, 1.4 (build 12),
// is shown without the index.
TEST_F(VersionDisplay, ServicePackLines) {
  struct Case {
    const char* software;  // nullptr: no file
    bool index;            // InstallSP.ini with SPIndex=4 in the default directory
    const char16_t* expected;
  };
  // A later matching line replaces an earlier one, and a lone carriage return ends a line as well.
  // Lower case does not match, nor does XP where a number should stand. In the last case the
  // search for "Version: " gives 0; adding its nine characters starts the text at character 9,
  // just after 12345678, so "Service Pack 5" itself is taken as the version.
  const Case cases[] = {
      {nullptr, true, u"Service Pack 0.0 (4)"},
      {nullptr, false, u"Service Pack 0.0"},
      {"Service Pack 2 (Version: 2.1)\r\n", true, u"Service Pack 2.1 (4)"},
      {"Service Pack 3 (Version: 1.4 (build 12))\r\n", true, u"Service Pack 1.4 (build 12)"},
      {"Windows Service Pack XP (Version: 9.9)\r\n", false, u"Service Pack 0.0"},
      {"service pack 2 (version: 2.1)\r\n", false, u"Service Pack 0.0"},
      {"Service Pack 1 (Version: 1.0)\r\nother\r\nService Pack 2 (Version: 2.0)", false, u"Service Pack 2.0"},
      {"Service Pack 1 (Version: 1.0)\rService Pack 2 (Version: 2.2)\r", false, u"Service Pack 2.2"},
      {"12345678Service Pack 5)\r\n", false, u"Service Pack Service Pack 5"},  // no "Version: "
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.software ? c.software : "no file");
    std::filesystem::remove(drive("c/Software.txt"));
    // The whole directory goes, so an index written for one case cannot show up in the next.
    std::filesystem::remove_all(drive("c/ServicePacks"));
    if (c.software) software(c.software);
    if (c.index) installer("c/ServicePacks", "4");
    EXPECT_EQ(shown(u"ServicePackInd"), c.expected);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(VersionDisplay, LineWithoutClosingBracketIsReportedAndReadingGoesOn) {
  software("Service Pack 1 (Version: 1.0)\r\nService Pack 2 (Version: 2.0\r\n");
  // The second line has no end to cut at and raises runtime error 5; the 1.0 taken from the first
  // line stays.
  EXPECT_EQ(shown(u"ServicePackInd"), u"Service Pack 1.0");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 5.0);
  EXPECT_EQ(reports()[0].procedure, u"V1 BildInit Let");
}

TEST_F(VersionDisplay, ServicePackDirectoryFromTheEnvironment) {
  installer("c/ServicePacks", "4");
  installer("d/Setup", "7");
  host_.setEnvironment(u"SERVICEPACKDIR", u"D:\\Setup");
  EXPECT_EQ(shown(u"ServicePackInd"), u"Service Pack 0.0 (7)");
  // The index 7 already tells the two files apart; the journal adds that the default directory was
  // not even tried.
  for (const std::string& line : host_.journal().starting("ini ")) {
    EXPECT_EQ(line.find("ServicePacks"), std::string::npos) << line;
  }
}

TEST_F(VersionDisplay, FilesBeyondTheirReadersLimitAreReportedNotTakenAsEmpty) {
  // Valid entries first: a reader that cut the file instead of refusing it would still find them.
  const std::string padding(5u << 20, ';');
  const struct {
    const char* file;
    std::string content;
    const char16_t* line;
  } cases[] = {
      {"project/Parameter/Program.ini", "[Project]\r\nVersion=3.1\r\n" + padding, u"VersionInd"},
      {"drive/c/ServicePacks/InstallSP.ini", "[ServicePack]\r\nSPIndex=4\r\n" + padding, u"ServicePackInd"},
      {"drive/c/Software.txt", "Service Pack 2 (Version: 2.1)\r\n" + padding, u"ServicePackInd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto before = reports().size();
    writeFile(root_ / c.file, c.content);
    const Text shownLine = shown(c.line);
    // Removed before the next case, so the reports counted there come from that case's file alone.
    std::filesystem::remove(root_ / c.file);
    EXPECT_EQ(shownLine.find(u"3.1"), Text::npos);
    EXPECT_EQ(shownLine.find(u"(4)"), Text::npos);
    EXPECT_EQ(shownLine.find(u"2.1"), Text::npos);
    // Each reading of the file is reported: Program.ini is read for two entries.
    ASSERT_GT(reports().size(), before);
    const std::string name = std::filesystem::path(c.file).filename().string();
    // Checks each new report instead of the last one only, because a file may be read more than
    // once in a set-up.
    for (size_t i = before; i < reports().size(); ++i) {
      const std::string description = testing::utf8(reports()[i].description);
      EXPECT_EQ(reports()[i].number, err::kPathAccess);
      EXPECT_NE(description.find("too large"), std::string::npos) << description;
      EXPECT_NE(description.find(name), std::string::npos) << description;
    }
  }
}

TEST_F(VersionDisplay, UnreadableSoftwareFileEndsTheReading) {
  std::filesystem::create_directories(drive("c/Software.txt"));
  EXPECT_EQ(shown(u"ServicePackInd"), u"Service Pack 0.0");
  EXPECT_TRUE(reports().empty());  // a directory is no file
}

TEST_F(VersionDisplay, SoftwareFileThatCannotBeOpenedOrReadIsReportedOnce) {
  // A file another program holds locked: the open, the first read or a later read fails.
  struct Case {
    sim::FaultKind kind;
    uint32_t after;
    const char16_t* expected;
  };
  // after is the number of calls that succeed before the fault. With 1, the first line is read and
  // gives 2.1, then the second read fails, so 3.0 is not reached. The index comes from another
  // file and is still added.
  const Case cases[] = {
      {sim::FaultKind::Open, 0, u"Service Pack 0.0 (4)"},
      {sim::FaultKind::ReadLine, 0, u"Service Pack 0.0 (4)"},
      {sim::FaultKind::ReadLine, 1, u"Service Pack 2.1 (4)"},
  };
  software("Service Pack 2 (Version: 2.1)\r\nService Pack 3 (Version: 3.0)\r\n");
  installer("c/ServicePacks", "4");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(sim::faultWord(c.kind)) + " after " + std::to_string(c.after));
    // Faults stay with the shared host, so the previous one must go before the next is added.
    host_.faults().clear();
    sim::Fault fault;
    fault.kind = c.kind;
    fault.target = u"c:\\Software.txt";
    fault.number = err::kPermissionDenied;
    fault.after = c.after;
    host_.faults().add(fault);
    const size_t before = reports().total();
    EXPECT_EQ(shown(u"ServicePackInd"), c.expected);
    ASSERT_EQ(reports().total(), before + 1);
    EXPECT_EQ(reports().back().number, 70.0);
    EXPECT_EQ(reports().back().procedure, u"V1 BildInit Let");
  }
}

// A host whose text files fail on every read, worse than any real one: the reading still ends.
class UnreadableFiles : public sim::SimHost {
 public:
  using SimHost::SimHost;
  // Hands out a file whose reads throw and so do not come to an end. A reader that skipped failing
  // lines and tried again would loop for good; it has to stop at the error.
  std::unique_ptr<TextFile> openTextFile(const Text&) override {
    struct Broken : TextFile {
      std::optional<Text> readLine() override { throw Failure::of(err::kPathAccess); }
    };
    return std::make_unique<Broken>();
  }
};

// Runs without the fixture because it needs its own host, so the directories and the two variables
// that PanelTest::screen sets are prepared by hand.
TEST(VersionDisplayOnABrokenDisk, ReadErrorEndsTheReadingWithOneReport) {
  const auto root = testing::freshDirectory("broken");
  sim::SimSettings settings;
  settings.project = root / "project";
  settings.drive = root / "drive";
  // The file exists on the drive so that the panel gets as far as opening it; its text does not
  // arrive, hence the 0.0 below.
  writeFile(settings.drive / "c/Software.txt", "Service Pack 2 (Version: 2.1)\r\n");
  UnreadableFiles host(settings);
  host.variables().set(Text(variable::kAufloesung), Variant::integer(1280));
  host.variables().set(Text(variable::kArabisch), Variant::integer(0));
  Library library(host);
  sim::SimClock clock;
  sim::SimContext context{host, library, clock};
  sim::SimForm form(ver1Design(), "Ver1", context);
  Ver1 panel(library, form);
  panel.putBildInit(kTrue);
  EXPECT_EQ(form.find(u"ServicePackInd")->text(), u"Service Pack 0.0");
  size_t readFailures = 0;
  // Each comparison adds 0 or 1, so only reports with number 75 count and others do not disturb
  // the result.
  for (const auto& r : host.reports()) readFailures += r.number == 75.0;
  EXPECT_EQ(readFailures, 1u);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace vestrano
