// The orders of operations the page and the panel follow, and the types they hand over, as the
// typed journal shows them.
#include "platform/outside.h"
#include "runtime_fixture.h"

namespace vestrano {
namespace {

using sim::Operation;
using sim::ValueType;
using testing::RuntimeTest;

// An empty member matches any member: expectInOrder compares that field when it holds text and
// passes over it otherwise. The operation and the object must match exactly, index and all, as in
// "DiagnosePic(2)".
struct Landmark {
  Operation op;
  std::string object;
  std::string member;
};

// A test marks the journal, drives the page through the runtime and then looks at the entries made
// since the mark, so whatever ran before mark() stays out of the comparison. Two kinds of check
// are used. expectInOrder lets other entries stand between its landmarks, while a comparison with
// a list of rendered lines allows no extra entry among those the filter keeps.
class Orders : public RuntimeTest {
 protected:
  // Each landmark is found after the one before it.
  void expectInOrder(size_t from, const std::vector<Landmark>& landmarks) {
    const auto entries = host_.journal().entriesSince(from);
    size_t at = 0;
    for (const Landmark& l : landmarks) {
      // The scan moves forward and does not go back, so a landmark whose entry lies before the
      // previous match is not found. Entries in between are stepped over.
      while (at < entries.size() &&
             !(entries[at]->op == l.op && entries[at]->view(entries[at]->object) == l.object &&
               (l.member.empty() || entries[at]->view(entries[at]->member) == l.member)))
        ++at;
      // Reaching the end of the entries means the landmark is missing. The assertion leaves this
      // helper alone; the test that called it runs on.
      ASSERT_LT(at, entries.size()) << "not found in order: " << sim::operationName(l.op) << " " << l.object
                                    << "." << l.member;
      // Stepping past the match makes two equal landmarks need two separate entries.
      ++at;
    }
  }
  // Checks type and passing mode as well as the number, since the rendered text of an entry shows
  // neither.
  static void expectValue(const sim::JournalEntry* e, ValueType type, bool byRef, double value) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value.type, type) << e->render();
    EXPECT_EQ(e->value.byRef, byRef) << e->render();
    // Single and Double keep their number in real, the other types compared here in whole. A
    // Boolean is therefore checked as a number, against kTrue.
    const double got = type == ValueType::Single || type == ValueType::Double
                           ? e->value.real
                           : static_cast<double>(e->value.whole);
    EXPECT_EQ(got, value) << e->render();
  }
};

TEST_F(Orders, CreationRunsItsStepsInOrder) {
  const size_t from = mark();
  create();
  // What is fixed here is the sequence: the panel is placed, set up and made visible before the
  // password is read, and the page gets its own size before the footer and the header get theirs.
  expectInOrder(from, {
                          {Operation::Write, "Ch-1.intern<.ocxname>", ""},
                          {Operation::Read, "parameter<.aufloesung>", ""},
                          {Operation::Environment, "Temp", ""},
                          {Operation::Exists, "\\MBDiagValues.ini", ""},
                          {Operation::Put, "Ver1", "Top"},
                          {Operation::Put, "Ver1", "BildInit"},
                          {Operation::Put, "Ver1", "BildShow"},
                          {Operation::Put, "Ver1", "Visible"},
                          {Operation::Read, "Ch-1.intern<.passwort>", ""},
                          {Operation::Put, "Vestrano", "Height"},
                          {Operation::Put, "Vestrano", "Width"},
                          {Operation::Put, "Fußzeile", "Height"},
                          {Operation::Put, "Header", "Height"},
                          {Operation::Get, "Überschrift", "Font"},
                      });
  std::vector<std::string> panel;  // the page's puts, by dispatch identifier; the panel's own are by name
  // A put made by name has no dispatch identifier, so the test for a non-zero dispId drops the
  // panel's own puts.
  for (const sim::JournalEntry* e : host_.journal().entriesSince(from))
    if (e->op == Operation::Put && e->view(e->object) == "Ver1" && e->dispId) panel.push_back(e->render());
  // The list is exact: an additional put by identifier to Ver1, or a repeated one, fails the test.
  EXPECT_EQ(panel, (std::vector<std::string>{"put Ver1.Top = 2235", "put Ver1.BildInit = True",
                                             "put Ver1.BildShow = True", "put Ver1.Visible = True"}));
  // The line "put Ver1.Top = 2235" would read the same for an Integer, so the type is checked on
  // the entry itself.
  expectValue(entry(from, Operation::Put, "Ver1", "Top"), ValueType::Single, false, 2235);
  expectValue(entry(from, Operation::Put, "Ver1", "BildInit"), ValueType::Boolean, false, kTrue);
  const sim::JournalEntry* write = entry(from, Operation::Write, "Ch-1.intern<.ocxname>");
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->value.type, ValueType::Text);
  EXPECT_TRUE(write->value.byRef) << "VariableAccess.write takes its value by reference";
}

TEST_F(Orders, TheSecondVariantSetsItsPanelInOrder) {
  // The marker has to be there before start(), because the page picks its variant while it is
  // being created.
  marker();
  const size_t from = mark();
  start();
  runtime_.tick();
  // SchaltIst and Lesen come as a pair, once per refresh. The first pair belongs to start() and
  // the second to the tick, which makes two of each in the list.
  EXPECT_EQ(
      lines(from, Operation::Put, {"Ver2"}),
      (std::vector<std::string>{"put Ver2.Top = 2235",
                                "put Ver2.Pfad = \"" + (root_ / "project").lexically_normal().string() + "\"",
                                "put Ver2.Aufbau = True", "put Ver2.Anzeige = True",
                                "put Ver2.Visible = True", "put Ver2.SchaltIst = 1", "put Ver2.Lesen = True",
                                "put Ver2.SchaltIst = 1", "put Ver2.Lesen = True"}));
  expectValue(entry(from, Operation::Put, "Ver2", "SchaltIst"), ValueType::Integer, false, 1);
  // The switch state is read before it is handed to the panel, and Lesen follows the value. In the
  // other order the panel would be told to read while it still held the previous state.
  expectInOrder(from, {{Operation::Read, "Ch1.T_diagnose2<.mb_schalt_ist>", ""},
                       {Operation::Put, "Ver2", "SchaltIst"},
                       {Operation::Put, "Ver2", "Lesen"}});
}

TEST_F(Orders, ShowSetsUpTheExitKeyThenRefreshesThenStartsTheTimer) {
  // Creation lies before the mark, so the list below holds what show() does and nothing from the
  // set-up.
  create();
  const size_t from = mark();
  runtime_.show(id_);
  // DatenLesen stands before Timer.Enabled: the first refresh comes from the show itself and does
  // not wait for a tick.
  EXPECT_EQ(lines(from, Operation::Put, {"Fußzeile", "Ver1", "Timer"}),
            (std::vector<std::string>{"put Fußzeile.TasteBild(11) = \"Standard\\F_Exit_1280.gif\"",
                                      "put Fußzeile.TasteFreigabe(11) = True", "put Ver1.DatenLesen = True",
                                      "put Timer.Enabled = True"}));
  const sim::JournalEntry* bild = entry(from, Operation::Put, "Fußzeile", "TasteBild");
  ASSERT_NE(bild, nullptr);
  EXPECT_EQ(bild->dispId, footer::kTasteBild);
  // The key's number travels as an argument of the put, apart from the value: one argument, 11, as
  // a Byte.
  ASSERT_EQ(bild->argCount, 1);
  EXPECT_EQ(bild->args[0].type, ValueType::Byte);
  // The refresh runs inside the show, before the timer is on: its reads come before the switch.
  expectInOrder(
      from, {{Operation::Read, "Ch1.T_diagnose2<.mb_temp_ist>", ""}, {Operation::Put, "Timer", "Enabled"}});
}

TEST_F(Orders, KeyFourSendsItsColourAsA32BitValue) {
  start();
  // Marked after start(), so the colour found below is the one the click sent.
  const size_t from = mark();
  int16_t key = 4;
  runtime_.click(id_, key);
  const sim::JournalEntry* colour = entry(from, Operation::Put, "Fußzeile", "TasteFarbe");
  // 65280 is above 32767, the largest signed 16-bit number, so an Integer could not carry it.
  expectValue(colour, ValueType::Long, false, 65280);
  EXPECT_EQ(colour->dispId, footer::kTasteFarbe);
  ASSERT_EQ(colour->argCount, 1);
  // The argument is the number of the key that was clicked, handed on as the index.
  EXPECT_EQ(colour->args[0].whole, 4);
  EXPECT_EQ(colour->args[0].type, ValueType::Byte) << "the key index is an unsigned 8-bit value";
}

TEST_F(Orders, ARefreshReadsAllFiveStatesBeforeDrawingAnyRowAndThePictureBeforeTheColour) {
  // The page is created before the two values are set, so the refresh inside show() is the first
  // to meet them.
  create();
  set(variable::kVolt, Variant::integer(2));
  set(variable::kAccuCapacity, Variant::integer(80));
  const size_t from = mark();
  runtime_.show(id_);
  const auto entries = host_.journal().entriesSince(from);
  std::vector<std::string> sequence;
  for (const sim::JournalEntry* e : entries) {
    if (e->op == Operation::Read) sequence.push_back("read " + std::string(e->view(e->object)));
    // Pictures are set by PutRef and colours by Put; both must be collected, or their order within
    // a row could not be seen. Timer and footer are left out because the test of the show covers
    // them.
    if ((e->op == Operation::Put || e->op == Operation::PutRef) && e->view(e->object) != "Timer" &&
        e->view(e->object) != "Fußzeile")
      sequence.push_back(e->render());
  }
  // The third state read, mb_volt_ist, belongs to row 2. Its value 2 gives DiagnosePic(2) the
  // colour 65535, while the other rows get 12632256. The accumulator is read after those five rows
  // are drawn, and its 80 becomes the caption "80%".
  EXPECT_EQ(sequence, (std::vector<std::string>{
                          "put Ver1.DatenLesen = True",
                          "read Ch1.T_diagnose2<.mb_temp_ist>",
                          "read Ch1.T_diagnose2<.mb_fan_ist>",
                          "read Ch1.T_diagnose2<.mb_volt_ist>",
                          "read Ch1.T_diagnose2<.mb_batt_ist>",
                          "read Ch1.T_diagnose2<.mb_schalt_ist>",
                          "putref FreigabePic(0).Picture = <Picture>",
                          "put DiagnosePic(0).BackColor = 12632256",
                          "putref FreigabePic(1).Picture = <Picture>",
                          "put DiagnosePic(1).BackColor = 12632256",
                          "putref FreigabePic(2).Picture = <Picture>",
                          "put DiagnosePic(2).BackColor = 65535",
                          "putref FreigabePic(3).Picture = <Picture>",
                          "put DiagnosePic(3).BackColor = 12632256",
                          "putref FreigabePic(4).Picture = <Picture>",
                          "put DiagnosePic(4).BackColor = 12632256",
                          "read Ch1.T_diagnose<.mb_accu_capacity>",
                          "putref FreigabePic(5).Picture = <Picture>",
                          "put FreigabePic(5).Visible = True",
                          "put Batterie(5).Visible = True",
                          "put BatterieSym(5).Visible = True",
                          "put BatterieProz.Visible = True",
                          "put BatterieProz.Caption = \"80%\"",
                      }));
  const sim::JournalEntry* colour = entry(from, Operation::Put, "DiagnosePic(2)", "BackColor");
  // This colour goes by reference, unlike the one key 4 sends to the footer, which goes by value.
  expectValue(colour, ValueType::Long, true, 65535);
  EXPECT_EQ(colour->dispId, dispid::kBackColor);
  expectValue(entry(from, Operation::Put, "Batterie(5)", "Visible"), ValueType::Boolean, false, kTrue);
  EXPECT_EQ(entry(from, Operation::Put, "Batterie(5)", "Visible")->dispId, dispid::kVisible);
}

TEST_F(Orders, TheSetUpLoadsTheSymbolsInRowOrderAndPassesTheLayoutModeByReference) {
  const size_t from = mark();
  create();
  std::vector<std::string> symbols;
  // Other files loaded during creation are passed over; the name's ending picks out the symbols.
  for (const std::string& line : lines(from, Operation::Load))
    if (line.find("_1280.gif") != std::string::npos) symbols.push_back(line);
  // Rows 0 to 4 come first, in the order in which a refresh reads their states, and the
  // accumulator's symbol for row 5 comes last.
  EXPECT_EQ(symbols, (std::vector<std::string>{
                         "load Vestrano\\Vestrano_Temp_1280.gif", "load Vestrano\\Vestrano_Fan_1280.gif",
                         "load Vestrano\\Vestrano_Volt_1280.gif", "load Vestrano\\Vestrano_Batt_1280.gif",
                         "load Vestrano\\Vestrano_Cab_1280.gif", "load Vestrano\\Vestrano_Accu_1280.gif"}));
  // The first and the last diagnosis row stand for the rows between them; the accumulator's bar is
  // the third box.
  for (const char* box : {"DiagnosePic(0)", "DiagnosePic(4)", "Batterie(5)"}) {
    SCOPED_TRACE(box);
    const sim::JournalEntry* mode = entry(from, Operation::Put, box, "LayoutMode");
    // The number alone is not enough: a 2 passed by value would fail here.
    expectValue(mode, ValueType::Integer, true, 2);
    EXPECT_EQ(mode->dispId, visiwin::kLayoutMode);
  }
  const sim::JournalEntry* variable = entry(from, Operation::Put, "Batterie(5)", "Variable");
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->value.type, ValueType::Text);
  EXPECT_EQ(variable->dispId, visiwin::kVariable);
  // The symbols are centred after their pictures are set.
  expectInOrder(from, {{Operation::PutRef, "DiagnoseSym(4)", "Picture"},
                       {Operation::Put, "DiagnoseSym(0)", "Left"},
                       {Operation::Put, "BatterieSym(5)", "Left"},
                       {Operation::Put, "Batterie(5)", "LayoutMode"},
                       {Operation::Put, "Batterie(5)", "Variable"},
                       {Operation::Map, "Parameter\\Program.ini", ""}});
}

TEST_F(Orders, ReportsHandTheirFourValuesByReferenceAndTheFlagByValue) {
  // The fault has to be in place before start(), whose refresh makes the failing read. Its number,
  // 11, is what the report must carry as its first argument.
  fault(sim::FaultKind::Read, variable::kTemp, u"*", 11);
  const size_t from = mark();
  start();
  const sim::JournalEntry* report = nullptr;
  // The first report is kept and later ones are ignored.
  for (const sim::JournalEntry* e : host_.journal().entriesSince(from))
    if (e->op == Operation::Report && !report) report = e;
  ASSERT_NE(report, nullptr);
  // Fatal, because the loop below reads five arguments.
  ASSERT_EQ(report->argCount, 5);
  const ValueType types[] = {ValueType::Double, ValueType::Text, ValueType::Text, ValueType::Text,
                             ValueType::Boolean};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(report->args[i].type, types[i]) << i;
    // Indexes 0 to 3, the number and the three texts, go by reference; index 4, the flag, goes by
    // value.
    EXPECT_EQ(report->args[i].byRef, i < 4) << i;
  }
  EXPECT_EQ(report->args[0].real, 11.0);
  // The fourth argument names the procedure in which the read failed.
  EXPECT_EQ(report->view(report->args[3].text), "WerteLesen");
  EXPECT_EQ(report->args[4].whole, kTrue);
}

TEST_F(Orders, TerminationStopsTheTimerThenClosesTheReporter) {
  // The failing read makes a report during start(), so the reporter has been used by the time the
  // page ends.
  fault(sim::FaultKind::Read, variable::kTemp);
  start();
  const size_t from = mark();
  runtime_.terminate(id_);
  const auto entries = host_.journal().entriesSince(from);
  std::vector<std::string> sequence;
  for (const sim::JournalEntry* e : entries)
    if (e->op == Operation::Put || e->op == Operation::CloseMe) sequence.push_back(e->render());
  // The timer is switched off before the reporter is closed, and termination puts nothing else.
  EXPECT_EQ(sequence, (std::vector<std::string>{"put Timer.Enabled = False", "CloseMe"}));
}

TEST_F(Orders, PasswordLevelRoundsHalvesToEven) {
  struct Case {
    double level;
    int16_t expected;
  };
  // 2.5 and -0.5 tell the rule from its neighbours: rounding halves up would give 3 for the first,
  // and rounding them away from zero would give -1 for the second.
  for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{2.7, 3}, Case{-0.5, 0}}) {
    set(variable::kPasswort, Variant::dbl(c.level));
    // The level is read during creation, so each value needs a page of its own, made after the
    // variable is set.
    create();
    EXPECT_EQ(page().PasswortStufe(), c.expected) << c.level;
    runtime_.terminate(id_);
  }
}

// What the set-up scales and rounds at each screen width: the label's font, the shift of the
// accumulator symbol to the bar's end (rounded halves to even) and the version texts' placement.
TEST_F(Orders, TheSetUpScalesAndRoundsAtAllThreeWidths) {
  struct Case {
    int width;
    float labelFont;
    float shift;  // of BatterieProz.Left
    const char16_t* versionClass;
    float versionTop;
  };
  // The three shifts all end in one half before rounding. 502.5 goes down to the even 502, while
  // 397.5 and 307.5 go up to the even 398 and 308, so rounding all halves in one direction would
  // fail at least one row.
  const Case cases[] = {
      {1280, 14, 502, u"18LSU", 10095},  // 502.5 -> 502
      {1024, 10, 398, u"13LSU", 7560},   // 397.5 -> 398
      {800, 8, 308, u"10LSU", 5910},     // 307.5 -> 308
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The width must be set before create(), since the scaling is done during the set-up.
    screen(c.width);
    const size_t from = mark();
    create();
    EXPECT_EQ(panelControl(u"BatterieProz").font()->size(), c.labelFont);
    std::vector<float> left;
    // Gathers the positions put to the label, in journal order: the last one is where it ends up.
    for (const sim::JournalEntry* e : host_.journal().entriesSince(from))
      if (e->op == Operation::Put && e->view(e->object) == "BatterieProz" && e->view(e->member) == "Left")
        left.push_back(static_cast<float>(e->value.real));
    // Placed (scaled where the screen is not the design's), then moved by the shift.
    ASSERT_EQ(left.size(), c.width == 1280 ? 1u : 2u);
    // At 1280 there is a single put, the shifted one, so the starting point is the design's 4770
    // and the label ends at 4770 + 502 = 5272. At the other widths the first put is the scaled
    // starting point.
    const float placed = left.size() == 2 ? left[0] : 4770.0f;
    EXPECT_EQ(left.back() - placed, c.shift);
    for (TextView name : {u"VersionInd", u"ServicePackInd"}) {
      EXPECT_EQ(panelControl(name).fontClass(), c.versionClass);
    }
    EXPECT_EQ(panelControl(u"VersionInd").top(), c.versionTop);
    // Ends this page, so the next width is tested on a new one.
    runtime_.terminate(id_);
  }
}

}  // namespace
}  // namespace vestrano
