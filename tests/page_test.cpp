/*
 * Drives whole pages through the simulated runtime and judges them by the state of their controls,
 * the host's journal of property writes and the error reports. A test prepares the host first,
 * with screen width, marker file, variables or faults, because a page picks its variant and reads
 * its level while it is created. Show, clicks, resizes and steps of simulated time then run the
 * page's handlers until it is terminated. All pages of a test share one host and journal, so a
 * test that cares only about later writes notes the journal's size as a mark and counts from
 * there.
 */
#include <optional>

#include "fixture.h"
#include "page/vestrano.h"
#include "panel/ver1.h"
#include "platform/outside.h"
#include "platform/visiwin.h"
#include "runtime_fixture.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_form.h"

namespace vestrano {
namespace {

using sim::FooterControl;
using sim::Member;
using sim::PageId;
using sim::SimControl;
using sim::Ver1Control;
using sim::Ver2Control;
using testing::writeFile;

constexpr int32_t kGreen = 65280, kLightGrey = 12632256;

class PageTest : public testing::SampleProjectTest {
 protected:
  // A failed creation is recorded but does not end the test, since a fatal assertion cannot stand
  // in a function that returns a value. The caller then goes on with kNoPage.
  PageId create(PageSettings settings = {}) {
    const PageId id = runtime_.createPage(settings);
    EXPECT_NE(id, sim::kNoPage);
    return id;
  }
  // This and the helpers below dereference what the lookup gives them, so the id must belong to a
  // page not yet terminated and the name to a control on its form.
  Vestrano& page(PageId id) { return *runtime_.page(id)->control; }
  SimControl& control(PageId id, TextView name) { return *runtime_.page(id)->form->find(name); }
  template <class T>
  T& as(PageId id, TextView name) {
    return *runtime_.page(id)->form->findAs<T>(name);
  }
  const sim::SimSurface& surface(PageId id) { return runtime_.page(id)->form->surfaceState(); }
  // Matches by prefix: "put Ver2" takes in a write to whichever property of Ver2, while "put
  // Timer.Enabled = True" also fixes the value. Without a mark it counts from the start of the
  // test, pages already terminated included.
  size_t count(const std::string& prefix, size_t mark = 0) {
    return host_.journal().starting(prefix, mark).size();
  }
};

TEST_F(PageTest, WithoutTheMarkerFileThePageShowsItsOwnPanel) {
  for (int width : {1280, 1024, 800}) {
    SCOPED_TRACE(width);
    screen(width);
    const PageId id = create();
    EXPECT_EQ(page(id).Variante(), 1);
    SimControl& ver1 = control(id, u"Ver1");
    EXPECT_TRUE(ver1.visible());
    EXPECT_EQ(ver1.top(), width == 800 ? 1305.0f : 2235.0f);
    EXPECT_EQ(ver1.left(), 0.0f);
    EXPECT_EQ(as<Ver1Control>(id, u"Ver1").panel().getBildShow(), kTrue);
    EXPECT_TRUE(as<Ver2Control>(id, u"Ver2").assignments().empty());
    EXPECT_FALSE(control(id, u"Ver2").visible());
    runtime_.terminate(id);
  }
  // Counted over all three widths, since terminating a page leaves its journal entries in place.
  // Ver2 was thus found hidden without a single write to it.
  EXPECT_EQ(count("put Ver2"), 0u);
  ASSERT_FALSE(host_.variables().writes().empty());
  EXPECT_EQ(host_.variables().writes()[0].first, variable::kOcxName);
  EXPECT_EQ(host_.variables().writes()[0].second.toText(), u"Vestrano");
  EXPECT_TRUE(reports().empty());
}

// The directory bears the marker's full name, so a check that asked only whether the path exists
// would choose variant 2 here.
TEST_F(PageTest, MarkerDirectoryCountsAsNoFile) {
  host_.setEnvironment(u"Temp", u"C:\\Temp");
  std::filesystem::create_directories(drive("c/Temp/MBDiagValues.ini"));
  EXPECT_EQ(page(create()).Variante(), 1);
}

// The marker has to be in place before create, which settles the variant. Exactly three
// assignments reach Ver2 by then, in the order checked; a fourth or a swap fails the test.
TEST_F(PageTest, MarkerFileSelectsTheSecondVariant) {
  marker();
  const PageId id = create();
  EXPECT_EQ(page(id).Variante(), 2);
  const auto& ver2 = as<Ver2Control>(id, u"Ver2");
  ASSERT_EQ(ver2.assignments().size(), 3u);
  EXPECT_EQ(ver2.assignments()[0].member, Member::Pfad);
  EXPECT_EQ(ver2.assignments()[0].value.toText(), fromUtf8((root_ / "project").string()));
  EXPECT_EQ(ver2.assignments()[1].member, Member::Aufbau);
  EXPECT_EQ(ver2.assignments()[2].member, Member::Anzeige);
  EXPECT_TRUE(control(id, u"Ver2").visible());
  EXPECT_EQ(control(id, u"Ver2").top(), 2235.0f);
  EXPECT_FALSE(control(id, u"Ver1").visible());
  EXPECT_EQ(count("put Ver1"), 0u);
}

TEST_F(PageTest, SecondVariantRefreshHandsTheSwitchReadingToTheOtherPanel) {
  marker();
  const PageId id = create();
  // Showing already refreshes once and starts the timer. The loop takes its starting count
  // afterwards, so that refresh is not mistaken for a step's.
  runtime_.show(id);
  const auto& ver2 = as<Ver2Control>(id, u"Ver2");
  struct Step {
    Variant reading;
    std::optional<int16_t> schaltIst;  // nothing: not assigned on that refresh
  };
  // Halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, where rounding up would
  // give 3 and 4. 40000 is above 32767, the largest 16-bit value, so that step assigns no
  // SchaltIst and makes the one report.
  const Step steps[] = {{Variant::integer(1), 1},
                        {Variant::dbl(2.5), 2},
                        {Variant::dbl(3.5), 4},
                        {Variant::longInt(40000), std::nullopt}};
  for (const Step& s : steps) {
    SCOPED_TRACE(describe(s.reading));
    set(variable::kSchalt, s.reading);
    const size_t before = ver2.assignments().size();
    // One timer interval, hence one refresh per step. Lesen comes last even when the reading
    // fails, so the panel is still told to read.
    runtime_.advance(500);
    const auto& a = ver2.assignments();
    ASSERT_EQ(a.size() - before, s.schaltIst ? 2u : 1u);
    if (s.schaltIst) {
      EXPECT_EQ(a[before].member, Member::SchaltIst);
      EXPECT_EQ(a[before].value, Variant::integer(*s.schaltIst));
    }
    EXPECT_EQ(a.back().member, Member::Lesen);
    EXPECT_EQ(a.back().value.toBool16(), kTrue);
  }
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 6.0);
  EXPECT_EQ(reports()[0].procedure, u"Timer_Timer");
  // The value from 3.5 stands: the failed conversion of 40000 neither cleared nor replaced it.
  EXPECT_EQ(ver2.last(Member::SchaltIst), Variant::integer(4));
}

TEST_F(PageTest, PageHeaderFooterAndTitleFitTheScreen) {
  struct Case {
    int width;
    float pageWidth, pageHeight, headerHeight, footerTop, footerHeight;
    float titleTop, titleHeight;
    const char16_t* titleClass;
  };
  // Footer top and height add up to the page height, as in 13740 + 1620 = 15360. At 1024 the
  // heights are 0.75 of those at 1280. At 800 the factor is 0.5859375, or 9000 / 15360, but the
  // title has its own 900 and 390 instead of scaled values. The factor is 75/128, so the products
  // are exact in float and can be compared for equality.
  const Case cases[] = {
      {1280, 19200, 15360, 1560, 13740, 1620, 1560, 680, u"26LSU"},
      {1024, 15360, 11520, 1170, 10305, 1215, 1170, 510, u"19LSU"},
      {800, 12000, 9000, 1560 * 0.5859375f, 13740 * 0.5859375f, 1620 * 0.5859375f, 900, 390, u"15LSU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    screen(c.width);
    const PageId id = create();
    EXPECT_EQ(surface(id).width(), c.pageWidth);
    EXPECT_EQ(surface(id).height(), c.pageHeight);
    SimControl& header = control(id, u"Header");
    SimControl& footer = control(id, u"Fußzeile");
    SimControl& title = control(id, u"Überschrift");
    EXPECT_EQ(header.width(), c.pageWidth);
    EXPECT_EQ(header.height(), c.headerHeight);
    EXPECT_EQ(header.top(), 0.0f);
    EXPECT_EQ(footer.width(), c.pageWidth);
    EXPECT_EQ(footer.height(), c.footerHeight);
    EXPECT_EQ(footer.top(), c.footerTop);
    EXPECT_EQ(title.top(), c.titleTop);
    EXPECT_EQ(title.height(), c.titleHeight);
    EXPECT_EQ(title.width(), c.pageWidth);
    EXPECT_EQ(title.fontClass(), c.titleClass);
    // The language selector is never moved, even where it lies below the page.
    EXPECT_EQ(control(id, u"VWLanguage").left(), 825.0f);
    EXPECT_EQ(control(id, u"VWLanguage").top(), 14415.0f);

    // Narrower and taller than each of the three pages, so both directions are tried at once: the
    // page must put its own size back.
    runtime_.resize(id, 4000, 30000);
    EXPECT_EQ(surface(id).width(), c.pageWidth);
    EXPECT_EQ(surface(id).height(), c.pageHeight);
    runtime_.terminate(id);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(PageTest, ShowSetsUpTheExitKeyRefreshesAtOnceAndStartsTheTimer) {
  screen(1024);
  const PageId id = create();
  size_t mark = host_.journal().size();
  runtime_.show(id);
  const auto* exit = as<FooterControl>(id, u"Fußzeile").key(11);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->bild, u"Standard\\F_Exit_1024.gif");
  EXPECT_EQ(exit->freigabe, kTrue);
  EXPECT_EQ(count("put Ver1.DatenLesen", mark), 1u);
  EXPECT_EQ(count("put Timer.Enabled = True", mark), 1u);
  EXPECT_EQ(as<sim::TimerControl>(id, u"Timer").interval(), 500);

  mark = host_.journal().size();
  // Ticks fall at 500 and 1000 ms; the third, due at 1500, is one millisecond away, which leaves
  // two readings.
  runtime_.advance(1499);
  EXPECT_EQ(count("put Ver1.DatenLesen", mark), 2u);

  mark = host_.journal().size();
  // Showing a page again repeats the whole set-up: the key's picture is assigned anew and one
  // reading follows without waiting for a tick.
  runtime_.show(id);
  EXPECT_EQ(count("put Fußzeile.TasteBild(11)", mark), 1u);
  EXPECT_EQ(count("put Ver1.DatenLesen", mark), 1u);
  EXPECT_TRUE(as<sim::TimerControl>(id, u"Timer").enabled());
  EXPECT_TRUE(reports().empty());
}

TEST_F(PageTest, KeyFourSwitchesAtTheServiceLevelOnly) {
  const PageId id = create(PageSettings{.ServiceStufe = 3});
  auto& footer = as<FooterControl>(id, u"Fußzeile");
  const int32_t expected[] = {kGreen, kLightGrey, kGreen};
  const Bool16 state[] = {kTrue, kFalse, kTrue};
  for (int i = 0; i < 3; ++i) {
    runtime_.click(id, 4);
    ASSERT_NE(footer.key(4), nullptr);
    EXPECT_EQ(footer.key(4)->farbe, expected[i]);
    EXPECT_EQ(page(id).Taste4Ein(), state[i]);
  }
  // The level read at creation holds, whatever the HMI says later.
  set(variable::kPasswort, Variant::integer(1));
  // The loop's three clicks left the key on, so this one turns it off. An ignored click would
  // leave it on and fail the check.
  runtime_.click(id, 4);
  EXPECT_EQ(page(id).Taste4Ein(), kFalse);

  const PageId other = create(PageSettings{.ServiceStufe = 7});
  // The first page's clicks wrote to a footer of the same name in the same journal; the mark keeps
  // them out of the count.
  const size_t mark = host_.journal().size();
  for (int16_t k : {int16_t{4}, int16_t{11}, int16_t{1}}) runtime_.click(other, k);
  EXPECT_EQ(count("put Fußzeile", mark), 0u);
  EXPECT_EQ(page(other).Taste4Ein(), kFalse);
  EXPECT_TRUE(reports().empty());
}

// Only key 4 switches: every other key leaves its state and colour alone, at the service level with
// key 4 off and on, and at any other level.
TEST_F(PageTest, OtherKeysLeaveKeyFourAloneAtEveryLevel) {
  const int16_t others[] = {1, 2, 3, 5, 12};
  const PageId service = create(PageSettings{.ServiceStufe = 3});
  const PageId other = create(PageSettings{.ServiceStufe = 7});
  auto& footer = as<FooterControl>(service, u"Fußzeile");
  for (const Bool16 state : {kFalse, kTrue}) {
    SCOPED_TRACE(state == kTrue ? "key 4 on" : "key 4 off");
    // The footer may hold no entry for key 4 before its first switch. An empty optional then
    // stands for the colour, and the comparison below also catches an entry that appears unasked.
    const std::optional<int32_t> colour = footer.key(4) ? footer.key(4)->farbe : std::nullopt;
    const size_t mark = host_.journal().size();
    for (int16_t k : others) {
      runtime_.click(service, k);
      runtime_.click(other, k);
    }
    runtime_.click(other, 4);
    EXPECT_EQ(count("put Fußzeile", mark), 0u);
    EXPECT_EQ(page(service).Taste4Ein(), state);
    EXPECT_EQ(page(other).Taste4Ein(), kFalse);
    EXPECT_EQ(footer.key(4) ? footer.key(4)->farbe : std::nullopt, colour);
    // Switches key 4 on for the second round. It comes after the checks because it writes to the
    // footer itself.
    runtime_.click(service, 4);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(PageTest, ALibraryNameThatCannotBeHadIsHandedToTheHmiEmpty) {
  sim::Fault fault;
  fault.kind = sim::FaultKind::Library;
  fault.number = 53;
  // Must be in place before create, during which the name is fetched. The variable is still
  // written after the failure, and has_value tells that from a write left out.
  host_.faults().add(fault);
  create();
  const auto written = host_.variables().peek(Text(variable::kOcxName));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->toText(), u"");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].procedure, u"HoleOCXNamen");
}

TEST_F(PageTest, FooterKeysAreIndexedByAnUnsigned8BitNumber) {
  const PageId id = create();
  runtime_.show(id);
  // Show writes key 11 and this click writes key 4, so both entries exist when their index type is
  // examined.
  runtime_.click(id, 4);
  const auto& footer = as<FooterControl>(id, u"Fußzeile");
  for (uint8_t k : {uint8_t{11}, uint8_t{4}}) {
    // Widened to int for the message, as a uint8_t would be printed as a character.
    ASSERT_NE(footer.key(k), nullptr) << int{k};
    EXPECT_EQ(footer.key(k)->indexType, VarType::Byte) << int{k};
  }
}

TEST_F(PageTest, SettingsAreAppliedAfterConstructionBeforeThePageIsInitialised) {
  sim::SimClock clock;
  sim::SimForm form(vestranoDesign(), "Vestrano", {host_, library_, clock});
  // Built by hand, as the runtime's createPage gives no chance to act between construction and
  // initialisation. The level in kPasswort must also be set before UserControl_Initialize reads
  // it.
  Vestrano page(library_, form);
  EXPECT_EQ(page.settings().ServiceStufe, 3);
  page.applySettings(PageSettings{.ServiceStufe = 5});
  set(variable::kPasswort, Variant::integer(5));
  page.UserControl_Initialize();
  int16_t key = 4;
  page.Fusszeile_TasteClick(key);
  EXPECT_EQ(page.Taste4Ein(), kTrue) << "switches at the applied level";
  page.UserControl_Terminate();
}

TEST_F(PageTest, TerminationClosesTheReporterOnlyWhenReportsWereMade) {
  const PageId quiet = create();
  runtime_.terminate(quiet);
  EXPECT_EQ(host_.closeMeCount(), 0);

  // Both pages exist before the first report, so the reporter is closed while another page is
  // still alive to use it again.
  const PageId first = create();
  const PageId second = create();
  host_.variables().remove(Text(variable::kTemp));
  runtime_.show(first);  // one report from the panel's reading
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].firstCall, kTrue);
  runtime_.terminate(first);
  EXPECT_EQ(host_.closeMeCount(), 1);
  EXPECT_EQ(host_.serversHeld(), 0);

  // The pages share one reporter: the other page's next report opens a new server.
  runtime_.show(second);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[1].firstCall, kTrue);
  EXPECT_EQ(reports()[1].server, 2);
  // Counting began afresh with the new server; a counter carried over from the first report would
  // stand at 2.
  EXPECT_EQ(runtime_.library().reporter().FehlerZaehler, 1);
}

TEST_F(PageTest, FullStartUpDrawsThePanel) {
  writeFile(project("Parameter/Program.ini"), "[Project]\r\nVersion=3.1\r\nVWStudio=FALSE\r\n");
  set(variable::kFan, Variant::integer(2));
  set(variable::kBatt, Variant::integer(3));
  const PageId id = create();
  runtime_.resize(id, 19200, 15360);
  runtime_.show(id);
  runtime_.advance(5000);

  const auto& panel = as<Ver1Control>(id, u"Ver1");
  const sim::SimForm& form = panel.form();
  // The fan's 2 and the battery's 3 land at positions 1 and 3, and the DiagnosePic of the same
  // index takes its colour from them. The final 85 is the percentage shown in BatterieProz.
  EXPECT_EQ(panel.panel().Werte(), (std::array<int16_t, 6>{1, 2, 1, 3, 1, 85}));
  EXPECT_EQ(form.find(u"DiagnosePic", 1)->backColor(), 65535);
  EXPECT_EQ(form.find(u"DiagnosePic", 3)->backColor(), 255);
  EXPECT_EQ(form.find(u"DiagnosePic", 0)->backColor(), kLightGrey);
  EXPECT_TRUE(form.find(u"Batterie", 5)->visible());
  EXPECT_EQ(form.find(u"BatterieProz")->text(), u"85%");
  EXPECT_EQ(form.find(u"VersionInd")->text(), u"Version 3.1");
  // The ini file written above has no service pack entry, and the label shows 0.0 in its place.
  EXPECT_EQ(form.find(u"ServicePackInd")->text(), u"Service Pack 0.0");
  EXPECT_EQ(form.surfaceState().simPicture()->name(), "Vestrano\\VestranoVer1_1280.bmp");
  // Only the first reading changed anything: later ticks read and leave the panel alone.
  EXPECT_EQ(count("load "), 6u + 1u + 6u);
  // One reading from show and ten from the ticks in 5000 ms, the one falling exactly at the end
  // included.
  EXPECT_EQ(count("put Ver1.DatenLesen"), 11u);
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(host_.messageBoxes().empty());

  // The order a host runs the handlers in.
  std::vector<std::string> events = host_.journal().starting("event ");
  ASSERT_GE(events.size(), 3u);
  EXPECT_NE(events[0].find("UserControl_Initialize"), std::string::npos);
  EXPECT_NE(events[1].find("UserControl_Resize"), std::string::npos);
  EXPECT_NE(events[2].find("UserControl_Show"), std::string::npos);
}

}  // namespace
}  // namespace vestrano
