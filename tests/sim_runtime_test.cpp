/*
 * Drives whole pages through the simulated runtime and judges them by the journal the host keeps,
 * together with the state left in the controls. The fixture fills a project folder and the process
 * variables first, because a page is created against both. A test then creates a page, shows it,
 * and moves the simulated clock or clicks keys. Journal positions taken as marks separate what one
 * step caused from what came before. The last test builds its own host instead, to try a project
 * path that is not valid UTF-8.
 */
#include <algorithm>
#include <limits>

#include "fixture.h"
#include "panel/ver1.h"
#include "platform/visiwin.h"
#include "sim/runtime/runtime.h"

namespace vestrano {
namespace {

using sim::PageId;

class SimRuntimeTest : public testing::SimTest {
 protected:
  // The runtime member already exists when this body runs, but no page does, so files and
  // variables are in place before a test creates one. A test may still override a variable before
  // its own createPage.
  SimRuntimeTest() {
    std::filesystem::copy(std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples/project", project(""),
                          std::filesystem::copy_options::recursive);
    set(variable::kAufloesung, Variant::integer(1024));
    set(variable::kArabisch, Variant::integer(0));
    set(variable::kPasswort, Variant::integer(3));
    for (TextView row :
         {variable::kTemp, variable::kFan, variable::kVolt, variable::kBatt, variable::kSchalt})
      set(row, Variant::integer(1));
    set(variable::kAccuCapacity, Variant::integer(80));
  }

  // A mark is a journal size taken earlier; the default 0 covers the journal from its start.
  std::vector<std::string> events(size_t mark = 0) const { return host_.journal().starting("event ", mark); }
  // Compares whole lines, so a line with a different value or suffix is not counted.
  size_t count(const std::string& line, size_t mark = 0) const {
    const auto lines = host_.journal().since(mark);
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // Dereferences the page without a check, so the id must belong to a page that has not been
  // terminated.
  sim::SimForm& form(PageId id) { return *runtime_.page(id)->form; }

  // Holds on to the base fixture's host, which is constructed before this member and destroyed
  // after it.
  sim::SimRuntime runtime_{host_};
};

TEST_F(SimRuntimeTest, APageStartsInTheHostsOrderWithTheRealPanel) {
  const PageId page = runtime_.createPage();
  ASSERT_NE(page, sim::kNoPage);
  runtime_.resize(page, 1000, 800);
  runtime_.show(page);

  EXPECT_EQ(events(), (std::vector<std::string>{"event Vestrano UserControl_Initialize",
                                                "event Vestrano UserControl_Resize",
                                                "event Vestrano UserControl_Show"}));
  EXPECT_EQ(runtime_.page(page)->control->Variante(), 1);
  // The page returns to its own size after the host's resize.
  EXPECT_EQ(form(page).surfaceState().width(), 15360.0f);
  // The size is independent of the 1000 by 800 asked for above: 15360 is 1024 times 15 and 11520
  // is 768 times 15.
  EXPECT_EQ(form(page).surfaceState().height(), 11520.0f);
  EXPECT_EQ(count("put Vestrano.Height = 11520"), 2u);

  auto* ver1 = form(page).findAs<sim::Ver1Control>(u"Ver1");
  ASSERT_NE(ver1, nullptr);
  EXPECT_TRUE(ver1->visible());
  EXPECT_EQ(ver1->top(), 2235.0f);
  EXPECT_EQ(ver1->panel().AufloesungsModus(), visiwin::kLargeLayout);
  // The clock has not been advanced yet, so the 80 set for the accumulator in the fixture can have
  // come from no timer tick.
  EXPECT_EQ(ver1->panel().Werte()[5], 80) << "the first refresh ran inside the show";
  EXPECT_EQ(ver1->form().find(u"BatterieProz")->text(), u"80%");
  EXPECT_FALSE(form(page).find(u"Ver2")->visible());

  auto* footer = form(page).findAs<sim::FooterControl>(u"Fußzeile");
  ASSERT_NE(footer->key(11), nullptr);
  EXPECT_EQ(footer->key(11)->bild, u"Standard\\F_Exit_1024.gif");
  EXPECT_EQ(footer->key(11)->freigabe, kTrue);
  EXPECT_EQ(runtime_.pages(), std::vector<PageId>{page});
}

// Ticks fall at 500, 1000 and 1500 ms after the show: 1499 therefore gives two and 1500 gives
// three. A page never shown gets none, however far the clock moves.
TEST_F(SimRuntimeTest, TheTimerTicksOncePerFullIntervalOfTheSimulatedClock) {
  struct Case {
    bool shown;
    int64_t advance;
    size_t ticks;
  };
  const Case cases[] = {{true, 1499, 2}, {true, 1500, 3}, {true, 499, 0}, {false, 5000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.advance) + (c.shown ? " shown" : " not shown"));
    // A new page for each case starts its interval afresh, so the 499 ms left over from the first
    // case cannot bring the next tick forward.
    const PageId page = runtime_.createPage();
    if (c.shown) runtime_.show(page);
    const int64_t start = runtime_.now();
    // Taken after the show, so that the refresh made by showing the page is not counted as a tick.
    const size_t mark = host_.journal().size();
    runtime_.advance(c.advance);
    EXPECT_EQ(count("event Vestrano Timer_Timer", mark), c.ticks);
    EXPECT_EQ(count("put Ver1.DatenLesen = True", mark), c.ticks);
    EXPECT_EQ(runtime_.now(), start + c.advance);
    // Pages made here share the name Vestrano in the journal, so one left running would add its
    // ticks to the next case's count.
    runtime_.terminate(page);
  }
}

TEST_F(SimRuntimeTest, TheClockRefusesToGoBackOrBeyondItsHorizonAndNeverWraps) {
  const PageId page = runtime_.createPage();
  runtime_.show(page);
  struct Case {
    int64_t advance;
    bool moved;
  };
  // The refused values come first and must leave the clock where it was, so the 1000 at the end
  // still meets the timer at the phase the show gave it.
  const Case cases[] = {
      {-1, false},
      {std::numeric_limits<int64_t>::min(), false},
      {std::numeric_limits<int64_t>::max(), false},
      {sim::kClockHorizonMs + 1, false},
      {0, true},
      {1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advance);
    const int64_t start = runtime_.now();
    const size_t mark = host_.journal().size();
    EXPECT_EQ(runtime_.advance(c.advance), c.moved);
    EXPECT_EQ(runtime_.now(), c.moved ? start + c.advance : start);
    if (!c.moved) {
      EXPECT_EQ(count("event Vestrano Timer_Timer", mark), 0u);
    }
  }
  // Counted over the whole journal: advancing by 0 adds nothing, and 1000 adds the ticks at 500
  // and 1000 ms.
  EXPECT_EQ(count("event Vestrano Timer_Timer"), 2u);
  // Without a running timer the clock can be taken to its horizon at once, and no further.
  runtime_.terminate(page);
  // The horizon itself can still be reached; one millisecond more is refused.
  EXPECT_TRUE(runtime_.advance(sim::kClockHorizonMs - runtime_.now()));
  EXPECT_FALSE(runtime_.advance(1));
  EXPECT_EQ(runtime_.now(), sim::kClockHorizonMs);
}

// The second page is shown 250 ms after the first. Counted from the first show, the first page is
// due at 500 and 1000 and the second at 750, so one advance to 1000 must interleave them rather
// than finish one page before the other.
TEST_F(SimRuntimeTest, TicksOfSeveralPagesArriveInTimeOrder) {
  const PageId first = runtime_.createPage();
  const PageId second = runtime_.createPage({}, "Zweite");
  runtime_.show(first);
  runtime_.advance(250);
  runtime_.show(second);
  const size_t mark = host_.journal().size();
  runtime_.advance(750);
  EXPECT_EQ(events(mark), (std::vector<std::string>{"event Vestrano Timer_Timer", "event Zweite Timer_Timer",
                                                    "event Vestrano Timer_Timer"}));
  EXPECT_EQ(runtime_.pages(), (std::vector<PageId>{first, second}));
}

// Termination raises its event before the timer is switched off, and the id is dead afterwards:
// later calls return false and leave no trace in the journal.
TEST_F(SimRuntimeTest, ATerminatedPageGetsNoMoreEvents) {
  const PageId page = runtime_.createPage();
  runtime_.show(page);
  const size_t mark = host_.journal().size();
  EXPECT_TRUE(runtime_.terminate(page));
  const auto lines = host_.journal().since(mark);
  // Guards the two indexed reads below; further lines may follow them.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "event Vestrano UserControl_Terminate");
  EXPECT_EQ(lines[1], "put Timer.Enabled = False");
  EXPECT_TRUE(runtime_.pages().empty());

  const size_t after = host_.journal().size();
  // Would be four ticks if the timer had survived the page.
  runtime_.advance(2000);
  EXPECT_FALSE(runtime_.show(page));
  EXPECT_FALSE(runtime_.click(page, 4));
  EXPECT_FALSE(runtime_.resize(page, 1, 1));
  EXPECT_FALSE(runtime_.terminate(page));
  EXPECT_EQ(host_.journal().size(), after) << "nothing was touched";
}

TEST_F(SimRuntimeTest, AFooterClickReachesThePageWithItsKey) {
  const PageId page = runtime_.createPage();
  runtime_.show(page);
  auto* footer = form(page).findAs<sim::FooterControl>(u"Fußzeile");

  size_t mark = host_.journal().size();
  // Key 5 yields the event and nothing else, which shows that the reaction to key 4 below belongs
  // to that key.
  runtime_.click(page, 5);
  EXPECT_EQ(host_.journal().since(mark), std::vector<std::string>{"event Vestrano Fußzeile_TasteClick(5)"});

  mark = host_.journal().size();
  runtime_.click(page, 4);
  EXPECT_EQ(host_.journal().since(mark), (std::vector<std::string>{"event Vestrano Fußzeile_TasteClick(4)",
                                                                   "put Fußzeile.TasteFarbe(4) = 65280"}));
  EXPECT_EQ(runtime_.page(page)->control->Taste4Ein(), kTrue);
  EXPECT_EQ(footer->key(4)->farbe, 0x0000FF00);
  // The second click switches the key back, from green to grey.
  runtime_.click(page, 4);
  EXPECT_EQ(footer->key(4)->farbe, 0x00C0C0C0);
}

TEST_F(SimRuntimeTest, TheMarkerFileSelectsTheSecondPanel) {
  host_.setEnvironment(u"Temp", u"C:\\Temp");
  // The file is empty, so its presence under the Temp folder is enough to choose the second panel.
  // File and environment variable must both be set before the page is created.
  testing::writeFile(drive("c/Temp/MBDiagValues.ini"), "");
  set(variable::kSchalt, Variant::integer(2));
  const PageId page = runtime_.createPage();
  runtime_.show(page);

  auto* ver2 = form(page).findAs<sim::Ver2Control>(u"Ver2");
  ASSERT_NE(ver2, nullptr);
  std::vector<sim::Member> members;
  // Keeps the member names in the order they were assigned, since the check below covers the order
  // as well as the set: the reading is triggered last, after path, layout and values.
  for (const auto& a : ver2->assignments()) members.push_back(a.member);
  using M = sim::Member;
  EXPECT_EQ(members, (std::vector<M>{M::Pfad, M::Aufbau, M::Anzeige, M::SchaltIst, M::Lesen}));
  EXPECT_EQ(ver2->last(M::SchaltIst), Variant::integer(2));
  EXPECT_TRUE(ver2->visible());
  EXPECT_FALSE(form(page).find(u"Ver1")->visible());
  EXPECT_EQ(count("put Ver1.BildInit = True"), 0u) << "the panel not chosen is never addressed";
}

}  // namespace
}  // namespace vestrano

namespace vestrano {
namespace {

// A project folder whose name is not UTF-8 (a Latin-1 byte), as old copies on Linux are named:
// the path mapping keeps its bytes, so every picture of the page still loads.
TEST(ProjectPathNotUtf8, PicturesAndSettingsLoadThroughThePathMapping) {
  const auto root = testing::freshDirectory("latin1");
  // The byte FF cannot occur in UTF-8 at all, and E9 followed by a plain letter is no valid
  // sequence either. The letter k also ends the hex escape, as it is no hex digit.
  const std::filesystem::path dir = root / "Proj\xE9kt \xFF";
  std::filesystem::copy(std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples/project", dir,
                        std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(root / "drive/c");
  sim::SimHost host(sim::SimSettings{dir, root / "drive"});
  host.variables().set(Text(variable::kAufloesung), Variant::integer(1024));
  for (TextView row : {variable::kTemp, variable::kFan, variable::kVolt, variable::kBatt, variable::kSchalt})
    host.variables().set(Text(row), Variant::integer(1));
  {
    // Goes to the mapped text and back to a local path; equality shows that neither odd byte was
    // lost or replaced on the way.
    const Text mapped = host.createPathResolver()->map(u"Vestrano\\Vestrano_Ok_1024.gif");
    EXPECT_EQ(host.localPath(mapped), dir / "Vestrano/Vestrano_Ok_1024.gif");
    // The inner scope ends the runtime before the journal is examined, while the host it refers to
    // lives on.
    sim::SimRuntime runtime(host);
    const sim::PageId page = runtime.createPage();
    runtime.show(page);
    // One full interval, so pictures loaded by a timer refresh are covered besides those loaded by
    // the show.
    runtime.advance(500);
  }
  const auto loads = host.journal().starting("load ");
  // Without a minimum, the loop below would pass on an empty list.
  EXPECT_GE(loads.size(), 6u);
  for (const std::string& line : loads) EXPECT_EQ(line.find("failed"), std::string::npos) << line;
  EXPECT_TRUE(host.messageBoxes().empty());
  // The project's settings file is found too, through the lookup's ANSI road.
  const auto ini = host.journal().starting("ini ");
  EXPECT_TRUE(std::any_of(ini.begin(), ini.end(),
                          [](const std::string& line) { return line.ends_with("[Project] Version = 3"); }));
  // The overload with an error code does not throw for a file system error, so a failed clean-up
  // does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace
}  // namespace vestrano
