// Every outside operation failing in turn: what is reported, under which procedure name, and how
// the procedure goes on.
#include <functional>

#include "ini/mservice.h"
#include "platform/colour.h"
#include "platform/outside.h"
#include "runtime_fixture.h"
#include "services/picture.h"
#include "services/queries.h"

namespace vestrano {
namespace {

using sim::FaultKind;
using testing::RuntimeTest;
using testing::writeFile;
using Strings = std::vector<std::string>;

// Each test plants faults that make simulated operations fail, runs part of a page's life and then
// checks which procedures reported and what still got done. A fault names a kind of operation, a
// target and a member, with "*" matching any, and stays in force until the list is cleared, unless
// it is set to fail once. Reports add up over a test, so loops take the running total first and
// look at what came after it.
class OutsideFailures : public RuntimeTest {
 protected:
  // The whole life of a page: created, resized, shown, one tick, key 4 clicked, terminated.
  void live() {
    // The phases run in the order a page goes through them, so a fault may lie in any of them.
    // Termination at the end lets a loop call live() again with a new page.
    create();
    runtime_.resize(id_, 1000, 1000);
    runtime_.show(id_);
    runtime_.tick();
    runtime_.click(id_, 4);
    runtime_.terminate(id_);
  }
};

// Each procedure of the reporter's list, made to fail through one outside operation, reports
// under its own name and nothing else reports.
TEST_F(OutsideFailures, EachProcedureReportsUnderItsOwnName) {
  struct Case {
    FaultKind kind;
    const char16_t* target;
    const char16_t* member;
    const char* procedure;
    bool variant2 = false;
  };
  // A member is given by its name or by its dispatch identifier. A failing DatenLesen reports as
  // Timer_Timer although show() makes the first refresh: the show runs the timer's procedure
  // directly. The row that needs the marker file stands last, because the loop does not remove the
  // file and later rows would meet the second variant.
  const Case cases[] = {
      {FaultKind::Write, u"Ch-1.intern<.ocxname>", u"*", "UserControl_Initialize"},
      {FaultKind::Put, u"Vestrano", u"Width", "UserControl_Initialize"},
      {FaultKind::Put, u"Fußzeile", u"TasteBild", "UserControl_Show"},
      {FaultKind::Put, u"Ver1", u"DatenLesen", "Timer_Timer"},
      {FaultKind::Put, u"Fußzeile", u"TasteFarbe", "Fußzeile_TasteClick"},
      {FaultKind::Put, u"Timer", u"Enabled", "UserControl_Show"},
      {FaultKind::Read, u"Ch1.T_diagnose2<.mb_fan_ist>", u"*", "WerteLesen"},
      {FaultKind::Put, u"DiagnosePic(1)", u"LayoutMode", "V1 BildInit Let"},
      {FaultKind::Put, u"Ver1", u"Picture", "V1 BildShow Let"},
      {FaultKind::Environment, u"Temp", u"*", "GetDOSEnvironmentVariable"},
      {FaultKind::Read, u"Ch-1.param_client<.arabisch>", u"*", "HoleAufloesung"},
      {FaultKind::Put, u"Header", u"0x80010005", "PosObjekt"},
      {FaultKind::Get, u"Überschrift", u"Font", "PosObjekt"},
      {FaultKind::Put, u"Ver2", u"Lesen", "Timer_Timer", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::utf8(c.target) + "." + testing::utf8(c.member));
    // Drops the fault of the row before, so one row's failure cannot show up in the next.
    host_.faults().clear();
    if (c.variant2) marker();
    // The fault is changed after it is planted, through the reference that fault() returns.
    // Failing once, it hits the first matching operation and lets later ones through.
    fault(c.kind, c.target, c.member).once = true;
    const uint64_t before = reports().total();
    live();
    const Strings names = procedures(before);
    ASSERT_FALSE(names.empty());
    // The number of reports is left open. The expected list repeats the one name as often as there
    // are reports, so a single report under another name fails.
    EXPECT_EQ(names, Strings(names.size(), c.procedure));
  }
}

TEST_F(OutsideFailures, ResizeAndTerminationReportUnderTheirNames) {
  start();
  // The height fails while the width does not. The resize asks for 1 by 1, and the width is still
  // put back to 19200.
  fault(FaultKind::Put, u"Vestrano", u"Height");
  runtime_.resize(id_, 1, 1);
  EXPECT_EQ(procedures(), Strings{"UserControl_Resize"});
  EXPECT_EQ(form().surfaceState().width(), 19200.0f) << "the width is still set";
  fault(FaultKind::Put, u"Timer", u"Enabled");
  runtime_.terminate(id_);
  // Called without a starting point, procedures() lists the reports of the whole test, so the one
  // from the resize is still in front.
  EXPECT_EQ(procedures(), (Strings{"UserControl_Resize", "UserControl_Terminate"}));
  EXPECT_EQ(host_.closeMeCount(), 1) << "the reporter is still closed";
}

TEST_F(OutsideFailures, IniAndOverflowReportUnderTheLookupAndTheSnapping) {
  // Creation looks up one Boolean and one text in Program.ini. Both fail, and each reports under
  // its own function, in that order.
  fault(FaultKind::Ini, u"Program.ini", u"*", 75);
  create();
  EXPECT_EQ(procedures(), (Strings{"LoadIniBoolean", "LoadIniString"}));
  runtime_.terminate(id_);
  // Keeps the settings fault from adding reports to the second half.
  host_.faults().clear();

  // The pitch of a row far below the first overflows the snapping.
  sim::SimClock clock;
  // A form and panel of their own are built here, without a page, so that a row can be moved
  // before the set-up runs.
  sim::SimContext context{host_, library_, clock};
  sim::SimForm form(ver1Design(), "Ver1", context);
  Ver1 panel(library_, form);
  // Must come before putBildInit, which takes the pitch of the rows from the top of row 1.
  form.find(u"DiagnosePic", 1)->put(dispid::kTop, Variant::single(1e6f));
  // The separate panel reports through the same library, so the lookups' two reports have to be
  // counted out.
  const uint64_t before = reports().total();
  panel.putBildInit(kTrue);
  EXPECT_EQ(procedures(before), Strings{"KorrekturTwipPix"});
}

TEST_F(OutsideFailures, CreationGoesOnPastEachFailingStep) {
  struct Case {
    FaultKind kind;
    const char16_t* target;
    const char16_t* member;
    // What must hold although the step failed. The lambdas capture nothing and are handed the test
    // instead.
    std::function<void(OutsideFailures&)> expect;
    bool marker = false;
  };
  // The rows follow the order of the creation steps, and most of them check a step that comes
  // after the failing one.
  const Case cases[] = {
      {FaultKind::Write, u"Ch-1.intern<.ocxname>", u"*",
       [](OutsideFailures& t) { EXPECT_EQ(t.page().PasswortStufe(), 3); }},
      // A failing existence test chooses the first variant.
      {FaultKind::FileTest, u"MBDiagValues.ini", u"*",
       [](OutsideFailures& t) {
         // The marker file exists for this row, which would otherwise lead to the second variant.
         // A failed test counts as "not there".
         EXPECT_EQ(t.page().Variante(), 1);
         EXPECT_TRUE(t.control(u"Ver1").visible());
       },
       true},
      {FaultKind::Put, u"Ver1", u"Top",
       [](OutsideFailures& t) {
         // Top is the first of the panel's four puts; BildInit and Visible come after it and must
         // still arrive.
         EXPECT_EQ(t.panel().BildInitValue(), kTrue);
         EXPECT_TRUE(t.control(u"Ver1").visible());
       }},
      {FaultKind::Put, u"Ver1", u"BildInit",
       [](OutsideFailures& t) { EXPECT_EQ(t.panel().BildShowValue(), kTrue); }},
      {FaultKind::Read, u"Ch-1.intern<.passwort>", u"*",
       [](OutsideFailures& t) {
         // With the read failing the level stays 0, against the 3 that the first row finds, and
         // the page is still given its height.
         EXPECT_EQ(t.page().PasswortStufe(), 0);
         EXPECT_EQ(t.form().surfaceState().height(), 15360.0f);
       }},
      {FaultKind::Put, u"Vestrano", u"Height",
       [](OutsideFailures& t) { EXPECT_EQ(t.form().surfaceState().width(), 19200.0f); }},
      {FaultKind::Put, u"Fußzeile", u"Height",
       [](OutsideFailures& t) {
         // The height is put inside PosObjekt, which reports under its own name and still places
         // the footer at 13740.
         EXPECT_EQ(t.procedures().back(), "PosObjekt") << "placing is PosObjekt's";
         EXPECT_EQ(t.control(u"Fußzeile").top(), 13740.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::utf8(c.target) + "." + testing::utf8(c.member));
    host_.faults().clear();
    if (c.marker) marker();
    // The number 91 marks the planted fault: finding it in the report shows that the error's own
    // number is passed on. The fault is not limited to one failure, yet creation makes exactly one
    // report.
    fault(c.kind, c.target, c.member, 91);
    const uint64_t before = reports().total();
    create();
    const Strings names = procedures(before);
    ASSERT_EQ(names.size(), 1u);
    // Made into a string_view so that the texts are compared; two plain pointers would be compared
    // by address.
    if (c.target != std::u16string_view(u"Fußzeile")) {
      EXPECT_EQ(names.front(), "UserControl_Initialize");
    }
    EXPECT_EQ(reports().back().number, 91.0);
    c.expect(*this);
    runtime_.terminate(id_);
    // Takes away the marker one row has made, so the following rows get the first variant again.
    // For the other rows there is nothing to remove, which is no error.
    std::filesystem::remove(drive("c/Temp/MBDiagValues.ini"));
  }
}

TEST_F(OutsideFailures, AFailingExitKeyOrTimerStillRefreshes) {
  // The picture and the release of the exit key are separate puts; either may fail without
  // stopping the refresh or the timer.
  for (const char16_t* member : {u"TasteBild", u"TasteFreigabe"}) {
    SCOPED_TRACE(testing::utf8(member));
    host_.faults().clear();
    fault(FaultKind::Put, u"Fußzeile", member);
    create();
    const size_t from = mark();
    runtime_.show(id_);
    EXPECT_NE(entry(from, sim::Operation::Put, "Ver1", "DatenLesen"), nullptr);
    EXPECT_TRUE(form().findAs<sim::TimerControl>(u"Timer")->enabled());
    runtime_.terminate(id_);
  }
  // From here the switching on of the timer fails instead. The fault on the footer must go first,
  // or it would still be in force for the next page.
  host_.faults().clear();
  fault(FaultKind::Put, u"Timer", u"Enabled");
  create();
  const size_t from = mark();
  runtime_.show(id_);
  EXPECT_NE(entry(from, sim::Operation::Put, "Ver1", "DatenLesen"), nullptr) << "refreshed once, directly";
  // A second mark parts the refresh made by show() from any that the timer would make while the
  // clock advances.
  const size_t after = mark();
  runtime_.advance(5000);
  EXPECT_EQ(entry(after, sim::Operation::Put, "Ver1", "DatenLesen"), nullptr) << "and never by the timer";
}

TEST_F(OutsideFailures, AFailingColourOnKeyFourKeepsTheSwitchedState) {
  start();
  fault(FaultKind::Put, u"Fußzeile", u"TasteFarbe");
  runtime_.click(id_, 4);
  // The state is switched even though the colour that shows it could not be put.
  EXPECT_EQ(page().Taste4Ein(), kTrue);
  runtime_.click(id_, 4);
  EXPECT_EQ(page().Taste4Ein(), kFalse) << "the next click switches back";
  // The fault stays in force, so both clicks report.
  EXPECT_EQ(procedures(), Strings(2, "Fußzeile_TasteClick"));
}

TEST_F(OutsideFailures, SecondVariantRefreshGoesOnPastAFailingSwitchReading) {
  marker();
  start();
  const auto& ver2 = *form().findAs<sim::Ver2Control>(u"Ver2");
  for (const FaultKind kind : {FaultKind::Read, FaultKind::Put}) {
    SCOPED_TRACE(std::string(sim::faultWord(kind)));
    host_.faults().clear();
    if (kind == FaultKind::Read) fault(kind, variable::kSchalt);
    if (kind == FaultKind::Put) fault(kind, u"Ver2", u"SchaltIst");
    const size_t from = mark();
    runtime_.tick();
    // A failed read leaves no value to hand on, so the SchaltIst put is missing altogether. A
    // failed put is still journalled, with the error number 5 behind it. Lesen follows in both
    // cases.
    const Strings expected = kind == FaultKind::Read
                                 ? Strings{"put Ver2.Lesen = True"}
                                 : Strings{"put Ver2.SchaltIst = 1 failed 5", "put Ver2.Lesen = True"};
    EXPECT_EQ(lines(from, sim::Operation::Put, {"Ver2"}), expected);
    // The panel keeps the last value it accepted, the 1 from start(), since neither failure
    // delivers a new one.
    EXPECT_EQ(ver2.last(sim::Member::SchaltIst), Variant::integer(1));
    EXPECT_EQ(procedures().back(), "Timer_Timer");
  }
}

// WerteLesen: each operation of a changed row failing in turn.
TEST_F(OutsideFailures, AChangedRowGoesOnPastEachFailingOperation) {
  start();
  struct Case {
    FaultKind kind;
    const char16_t* target;
    const char16_t* member;
    // How many reports the drawing of the row must add.
    size_t reports;
    // How many message boxes it must add; a picture that fails to load is announced there and not
    // reported.
    size_t boxes;
    bool picture;  // FreigabePic(2) shows a picture
    int32_t colour;
  };
  // The member -501 is the standard identifier of BackColor. With it failing, the picture is set
  // and the box stays light grey; with the picture failing, the colour still turns yellow. Picture
  // and colour are thus independent steps.
  const Case cases[] = {
      {FaultKind::Put, u"DiagnosePic(2)", u"-501", 1, 0, true, colour::kLightGrey},
      {FaultKind::Put, u"FreigabePic(2)", u"Picture", 1, 0, false, colour::kYellow},
      // A picture that cannot be loaded: its message box, no report; a mapping that fails gives
      // neither picture nor message box.
      {FaultKind::Load, u"Vestrano_Ok_1280.gif", u"*", 0, 1, false, colour::kYellow},
      {FaultKind::Map, u"Vestrano\\Vestrano_Ok_1280.gif", u"*", 0, 0, false, colour::kYellow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::utf8(c.target) + "." + testing::utf8(c.member));
    set(variable::kVolt, Variant::integer(1));
    // Brings the row to 1 first. A row is drawn when its value differs from the remembered one, so
    // from the second case on, setting 2 again without this tick would draw nothing.
    runtime_.tick();
    host_.faults().clear();
    // Picture and colour are wiped by hand, so that whatever is found after the next tick was put
    // there by that tick.
    panelControl(u"FreigabePic", 2).put(u"Picture", Variant::object(nullptr));
    panelControl(u"DiagnosePic", 2).put(dispid::kBackColor, Variant::longInt(colour::kLightGrey));
    // Planted after the preparing tick, so that the change from 1 to 2 is the drawing that meets
    // it.
    fault(c.kind, c.target, c.member);
    const uint64_t reportsBefore = reports().total(), boxesBefore = host_.messageBoxes().total();
    set(variable::kVolt, Variant::integer(2));
    runtime_.tick();
    EXPECT_EQ(reports().total() - reportsBefore, c.reports);
    EXPECT_EQ(host_.messageBoxes().total() - boxesBefore, c.boxes);
    EXPECT_EQ(panelControl(u"FreigabePic", 2).picture() != nullptr, c.picture);
    EXPECT_EQ(panelControl(u"DiagnosePic", 2).backColor(), c.colour);
    // The new value is remembered even though part of the drawing failed.
    EXPECT_EQ(panel().WerteAlt()[2], 2) << "the row is not drawn again";
    host_.faults().clear();
    const size_t quiet = mark();
    // The faults are gone and the value is unchanged: a tick now leaves the row as it is and does
    // not make up for the failed put.
    runtime_.tick();
    EXPECT_TRUE(lines(quiet, sim::Operation::Put, {"FreigabePic(2)", "DiagnosePic(2)"}).empty());
    EXPECT_TRUE(lines(quiet, sim::Operation::PutRef, {"FreigabePic(2)"}).empty());
  }
}

TEST_F(OutsideFailures, TheAccumulatorRowGoesOnPastEachFailingOperation) {
  set(variable::kAccuCapacity, Variant::integer(-1));
  // The capacity is -1 at this point, which keeps the four accumulator controls hidden. A control
  // that cannot be shown is therefore found invisible below.
  start();
  for (const char16_t* control : {u"FreigabePic(5)", u"Batterie(5)", u"BatterieSym(5)", u"BatterieProz"}) {
    SCOPED_TRACE(testing::utf8(control));
    host_.faults().clear();
    fault(FaultKind::Put, control, u"Visible");
    set(variable::kAccuCapacity, Variant::integer(40));
    const uint64_t before = reports().total();
    runtime_.tick();
    // One failing control makes one report; the other three are still shown.
    EXPECT_EQ(reports().total() - before, 1u);
    for (auto [name, index] : {std::pair<TextView, int16_t>{u"FreigabePic", 5},
                               {u"Batterie", 5},
                               {u"BatterieSym", 5},
                               {u"BatterieProz", kNoIndex}}) {
      // Builds the name in the form the fault uses, so "Batterie" with index 5 becomes
      // "Batterie(5)". BatterieProz belongs to no control array and gets no index.
      const bool failed =
          testing::utf8(Text(name)) + (index == kNoIndex ? "" : "(5)") == testing::utf8(control);
      EXPECT_EQ(panelControl(name, index).visible(), !failed) << testing::utf8(Text(name));
    }
    EXPECT_EQ(panelControl(u"BatterieProz").text(), u"40%");
    EXPECT_EQ(panel().WerteAlt()[5], 40);
    // Cleared before the capacity goes back to -1, so that hiding the controls does not fail and
    // the next round starts with all four hidden.
    host_.faults().clear();
    set(variable::kAccuCapacity, Variant::integer(-1));
    runtime_.tick();
  }
  fault(FaultKind::Put, u"BatterieProz", u"Caption");
  set(variable::kAccuCapacity, Variant::integer(30));
  runtime_.tick();
  EXPECT_EQ(panel().WerteAlt()[5], 30) << "a failing caption still updates WerteAlt";
}

TEST_F(OutsideFailures, AFailedPitchLeavesEveryRowAtRowZerosTop) {
  // The pitch of the rows is worked out from the top of row 1, and this makes reading it fail.
  fault(FaultKind::Get, u"DiagnosePic(1)", u"Top");
  screen(1024);
  create();
  // Without a pitch the rows have no distance between them: rows 1 to 4 and the accumulator's bar
  // all end at this top. The FreigabePic column does the same at its own top.
  const float top = panelControl(u"DiagnosePic", 0).top();
  for (int16_t i = 1; i <= 4; ++i) EXPECT_EQ(panelControl(u"DiagnosePic", i).top(), top) << i;
  EXPECT_EQ(panelControl(u"Batterie", 5).top(), top);
  EXPECT_EQ(panelControl(u"FreigabePic", 3).top(), panelControl(u"FreigabePic", 0).top());
  // The failed reading is reported once, not once for each row it affects.
  EXPECT_EQ(procedures(), Strings{"V1 BildInit Let"});
}

TEST_F(OutsideFailures, AFailingSettingsLookupShortensTheBarAndShowsNoMessage) {
  // The file holds TRUE and 3.1, so the false and the "Version 2.0" found below can come from
  // nothing but the failed lookup.
  writeFile(project("Parameter/Program.ini"), "[Project]\r\nVWStudio=TRUE\r\nVersion=3.1\r\n");
  fault(FaultKind::Ini, u"Program.ini", u"*", 75);
  create();
  EXPECT_TRUE(host_.messageBoxes().empty());
  EXPECT_FALSE(panel().VWStudio());
  EXPECT_EQ(panelControl(u"VersionInd").text(), u"Version 2.0");
  // The shortened bar ends where its symbol begins: its width is the distance between the two left
  // edges.
  EXPECT_EQ(panelControl(u"Batterie", 5).width(),
            panelControl(u"BatterieSym", 5).left() - panelControl(u"Batterie", 5).left());
}

TEST_F(OutsideFailures, AFailingLookupStillShowsItsMessageWhenAsked) {
  writeFile(project("Parameter/Program.ini"), "[Project]\r\nVersion=3.1\r\n");
  fault(FaultKind::Ini, u"Program.ini");
  // A failed lookup returns an empty text, or false for the Boolean, although the file has an
  // entry for Version. Each of the two calls makes one report and one message box.
  EXPECT_EQ(LoadIniString(library_, u"Project", u"Version", u"Parameter\\Program.ini", true, true), u"");
  EXPECT_FALSE(LoadIniBoolean(library_, u"Project", u"Version", u"Parameter\\Program.ini", true, true));
  EXPECT_EQ(procedures(), (Strings{"LoadIniString", "LoadIniBoolean"}));
  EXPECT_EQ(host_.messageBoxes().size(), 2u);
  // A failing mapping fails the lookup the same way.
  host_.faults().clear();
  fault(FaultKind::Map, u"Parameter\\Program.ini");
  EXPECT_EQ(LoadIniString(library_, u"Project", u"Version", u"Parameter\\Program.ini", true, true), u"");
  EXPECT_EQ(procedures().back(), "LoadIniString");
  // Two boxes from the lookups above and one from the failed mapping.
  EXPECT_EQ(host_.messageBoxes().size(), 3u);
}

TEST_F(OutsideFailures, AFailingEnvironmentLookupGivesNothing) {
  // The variable has a value, so the empty result below is due to the fault.
  host_.setEnvironment(u"Temp", u"C:\\Temp");
  fault(FaultKind::Environment, u"Temp");
  EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"Temp"), u"");
  // A value too long for the first buffer, and the second lookup fails.
  host_.faults().clear();
  host_.setEnvironment(u"Long", Text(5000, u'x'));
  // The first lookup is let through and finds the 5000 characters too long for its buffer; the
  // second, with more room, is the one that fails.
  fault(FaultKind::Environment, u"Long").after = 1;
  EXPECT_EQ(GetDOSEnvironmentVariable(library_, u"Long"), u"");
  EXPECT_EQ(procedures(), Strings(2, "GetDOSEnvironmentVariable"));
  // Without Temp the page looks for the marker in the root of the drive.
  host_.faults().clear();
  fault(FaultKind::Environment, u"Temp");
  // The marker lies in the Temp folder. With Temp unknown the path shrinks to "\MBDiagValues.ini",
  // the file is not found there, and the page takes the first variant.
  writeFile(drive("c/Temp/MBDiagValues.ini"), "");
  const size_t from = mark();
  create();
  EXPECT_EQ(page().Variante(), 1);
  EXPECT_NE(entry(from, sim::Operation::Exists, "\\MBDiagValues.ini"), nullptr);
}

TEST_F(OutsideFailures, APictureMessageNamesThePathMappedAgain) {
  // The load fails: the name is mapped again for the message.
  fault(FaultKind::Load, u"Vestrano_Esc_1280.gif");
  const size_t from = mark();
  EXPECT_EQ(HoleBild(library_, u"Vestrano\\Vestrano_Esc_1280.gif"), nullptr);
  const std::string path = project("Vestrano/Vestrano_Esc_1280.gif").string();
  // Nothing is filtered out, so the list below is all that HoleBild does: map, load, map again,
  // show the message.
  Strings sequence;
  for (const sim::JournalEntry* e : host_.journal().entriesSince(from)) sequence.push_back(e->render());
  EXPECT_EQ(sequence, (Strings{"map Vestrano\\Vestrano_Esc_1280.gif -> " + path,
                               "load Vestrano\\Vestrano_Esc_1280.gif failed 5",
                               "map Vestrano\\Vestrano_Esc_1280.gif -> " + path,
                               "messagebox Picture '" + path + "' can not be loaded !"}));
  // The first mapping fails once: no load, and the second mapping names the path.
  host_.faults().clear();
  // The fault hits the first mapping and spares the second, which can then supply the full path
  // for the message.
  fault(FaultKind::Map, u"*").once = true;
  EXPECT_EQ(HoleBild(library_, u"Vestrano\\Vestrano_Esc_1280.gif"), nullptr);
  EXPECT_EQ(host_.messageBoxes().back(), u"Picture '" + fromUtf8(path) + u"' can not be loaded !");
  EXPECT_TRUE(reports().empty()) << "HoleBild reports nothing";
}

TEST_F(OutsideFailures, TheErrorServerFailingInEachOfItsOperations) {
  struct Case {
    FaultKind kind;
    const char16_t* target;
    int created;  // servers created after one failing read and the termination
    int closeMes;
  };
  // If the server cannot be created, there is none to close. If its ErrMessage fails, it has been
  // created and is closed at termination. If CloseMe fails, the server counts as created but no
  // close is counted.
  const Case cases[] = {
      {FaultKind::CreateServer, u"*", 0, 0},
      {FaultKind::ServerMethod, u"ErrMessage", 1, 1},
      {FaultKind::ServerMethod, u"CloseMe", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::utf8(c.target));
    // Each row gets a host of its own, so that the counts of servers and closings start at zero.
    sim::SimHost host(settings(root_));
    host.variables().set(Text(variable::kAufloesung), Variant::integer(1280));
    host.variables().set(Text(variable::kPasswort), Variant::integer(3));
    // The fault is built by hand and added to this host, as the page under test does not run on
    // the fixture's.
    sim::Fault f;
    f.kind = c.kind;
    f.target = c.target;
    host.faults().add(f);
    {
      sim::SimRuntime runtime(host);
      const sim::PageId id = runtime.createPage();  // the readings are missing: WerteLesen reports
      runtime.show(id);
      runtime.terminate(id);
      EXPECT_EQ(runtime.library().reporter().FehlerZaehler, c.kind == FaultKind::CreateServer ? 0 : 0);
      // Holds for all three rows, so the server is let go even when closing it has failed.
      EXPECT_EQ(runtime.library().reporter().server, nullptr) << "released at termination";
    }
    // Read after the runtime is gone; the host is declared outside the inner block and outlives
    // it.
    EXPECT_EQ(host.serversCreated(), c.created);
    EXPECT_EQ(host.closeMeCount(), c.closeMes);
  }
}

}  // namespace
}  // namespace vestrano
