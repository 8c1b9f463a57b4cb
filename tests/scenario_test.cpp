/*
 * Checks the script language of the simulator in two stages: turning script text into steps, and
 * running those steps against a simulated runtime. The parsing tests need no host; they compare
 * the fields of the parsed steps, or the message of the InputError thrown for a bad line. The
 * running tests go through a fixture that copies the sample project, loads healthy readings and
 * returns the printed log. What a run did is then read back from that log and from the JSON file
 * written by a dump step, so the dump has to come after the steps it is meant to show. Steps share
 * one runtime within a test, and its clock and variables carry over from one run to the next.
 */
#include "sim/cli/scenario.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "fixture.h"
#include "platform/visiwin.h"
#include "sim/cli/dump.h"
#include "sim/cli/values.h"
#include "sim/render/canvas.h"

namespace vestrano {
namespace {

using sim::Command;
using sim::InputError;
using sim::parseScenario;

// The script mixes in a comment, a blank line, leading blanks and a carriage return, none of which
// may become a step or leak into one. Its 22 lines therefore give 20 steps.
TEST(ScenarioScript, EveryCommandParsesWithItsArguments) {
  const auto scenario = parseScenario(
      "# a comment\n"
      "set Ch1.T_diagnose2<.mb_temp_ist> 2.5\n"
      "set Ch-1.intern<.ocxname> \"two words \\\"quoted\\\"\"\n"
      "\n"
      "   remove Ch1.x\r\n"
      "fail Ch1.x -2147221504 \"no such variable\"\n"
      "env Temp C:\\Temp\n"
      "unenv Temp\n"
      "width 1024\n"
      "values more.ini\n"
      "create\n"
      "page 1\n"
      "resize 15360 11520\n"
      "show\n"
      "terminate\n"
      "tick\n"
      "tick 4\n"
      "advance 250\n"
      "click 4\n"
      "snapshot out.PNG\n"
      "dump out.json\n"
      "echo \"row 0\" turns red\n",
      "s.txt");
  const auto& s = scenario.steps;
  // Fatal on purpose: the checks below index up to s[19], which would read past the end of a
  // shorter list.
  ASSERT_EQ(s.size(), 20u);
  EXPECT_EQ(s[0].command, Command::Set);
  EXPECT_EQ(s[0].line, 2);
  EXPECT_EQ(s[0].name, u"Ch1.T_diagnose2<.mb_temp_ist>");
  EXPECT_EQ(s[0].value, Variant::dbl(2.5));
  EXPECT_EQ(s[1].value, Variant::text(u"two words \"quoted\""));
  EXPECT_EQ(s[2].command, Command::Remove);
  // The step keeps its source text without the three leading blanks and without the carriage
  // return of a Windows line end. That text is what the run log prints.
  EXPECT_EQ(s[2].written, "remove Ch1.x");
  // The number of a fail step is signed, so automation-style error numbers with the top bit set
  // pass through unchanged.
  EXPECT_EQ(s[3].number, -2147221504);
  EXPECT_EQ(s[3].value, Variant::text(u"no such variable"));
  EXPECT_EQ(s[4].value, Variant::text(u"C:\\Temp")) << "a backslash outside quotes is itself";
  EXPECT_EQ(s[5].command, Command::Unenv);
  EXPECT_EQ(s[6].number, 1024);
  EXPECT_EQ(s[7].text, "more.ini");
  EXPECT_EQ(s[8].command, Command::Create);
  EXPECT_EQ(s[9].number, 1);
  EXPECT_EQ(s[10].width, 15360.0f);
  EXPECT_EQ(s[10].height, 11520.0f);
  EXPECT_EQ(s[13].number, 1) << "tick without a count is one tick";
  EXPECT_EQ(s[14].number, 4);
  EXPECT_EQ(s[15].number, 250);
  EXPECT_EQ(s[16].command, Command::Click);
  EXPECT_EQ(s[17].text, "out.PNG");
  EXPECT_EQ(s[18].text, "out.json");
  // Quotes group words but are not part of the result: the quoted "row 0" and the two bare words
  // come out joined by single blanks.
  EXPECT_EQ(s[19].text, "row 0 turns red");
}

// Bad lines are refused while parsing, before a step has run. The messages are part of what is
// tested, because a script author has nothing else to go by.
TEST(ScenarioScript, ABadLineFailsWithFileLineAndWhatWasExpected) {
  struct Case {
    std::string line;
    std::string message;
  };
  // The big numbers probe two different refusals. 9223372036854775807 still fits a signed 64-bit
  // integer, so it is read as a number and then refused by the clock's limit of 1000000000000000
  // ms. 99999999999999999999 does not fit, so it is no number at all and gets the usage text. The
  // word of 5000 letters shows that a message quotes only the first 60 characters and then "...".
  const Case cases[] = {
      {"sett a 1", "unknown command 'sett', expected one of set, remove"},
      {"set a", "expected set NAME VALUE (a number, \"text\", True, False, Empty, Null or TYPE:NUMBER)"},
      {"set a twelve", "expected set NAME VALUE ("},
      {"set a byte:300", "expected set NAME VALUE ("},
      {"set a \"open", "a text without its closing double quote"},
      {"set a \"x\"y", "expected a blank after the closing double quote"},
      {"fail a b \"t\"", "expected fail NAME NUMBER \"TEXT\""},
      {"width 99999", "expected width W (a whole number, e.g. 1024)"},
      {"page 0", "expected page N (1 for the first page created)"},
      {"resize 100 -1", "expected resize W H (twips, not negative)"},
      {"resize Null 1", "expected resize W H (twips, not negative)"},
      {"resize 100 Empty", "expected resize W H (twips, not negative)"},
      {"resize True 1", "expected resize W H (twips, not negative)"},
      {"show now", "expected show (no arguments)"},
      {"tick -1", "expected tick [N] (N not negative)"},
      {"tick 1 2", "expected tick [N] (N not negative)"},
      {"advance 1.5", "expected advance MS (not negative)"},
      {"click four", "expected click KEY (a key number)"},
      {"snapshot out.json", "expected snapshot FILE.png"},
      {"dump", "expected dump FILE.json"},
      {"advance 9223372036854775807", "the simulated clock runs to 1000000000000000 ms; this step would"},
      {"advance 1000000000000001", "the simulated clock runs to 1000000000000000 ms; this step would"},
      {"tick 18446744073709551", "expected tick [N] (N not negative)"},
      {"advance 99999999999999999999", "expected advance MS (not negative)"},
      {std::string(5000, 'x'), "unknown command '" + std::string(60, 'x') + "...', expected one of"},
      {"fail put DiagnosePic(0) BackColor 5", "expected fail NAME NUMBER"},
      {"fail map * five \"x\"", "expected fail NAME NUMBER"},
      {"fail load * 481 \"x\" twice", "expected fail NAME NUMBER"},
      {"fail load * 481 \"x\" after", "expected fail NAME NUMBER"},
      {"lift put DiagnosePic(0)", "expected lift all, or lift KIND TARGET [MEMBER]"},
      {"lift everything", "expected lift all, or lift KIND TARGET [MEMBER]"},
      {"record some", "expected record all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      parseScenario("create\n# fine so far\n" + c.line + "\nshow\n", "s.txt");
      // Reached only when nothing was thrown. It records a failure without throwing, so the loop
      // goes on to the next case.
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      const std::string what = e.what();
      // Only the start is compared, which lets the table hold shortened messages such as "expected
      // set NAME VALUE (".
      EXPECT_TRUE(what.starts_with("s.txt:3: " + c.message)) << what;
    }
  }
}

// A fail line is written as kind, target, perhaps a member, number, text, and then optional "once"
// and "after N". The test pins how the shorter forms are filled up: a member that is not written
// becomes "*", and without the options the fault is lasting and strikes from the first operation.
TEST(ScenarioScript, FailFormsNameTheOperationTargetMemberAndHowLong) {
  struct Case {
    std::string line;
    sim::FaultKind kind;
    Text target, member;
    int32_t number;
    bool once;
    uint32_t after;
  };
  using K = sim::FaultKind;
  // "server create" is a kind of its own with "*" as its target, while "server CloseMe" is a
  // server method with that name as target; the word after "server" decides. A member may also be
  // given as a dispatch id: "-501" is kept as text, whereas the -2147467259 after it is the error
  // number.
  const Case cases[] = {
      {"fail put DiagnosePic(0) BackColor 5 \"x\"", K::Put, u"DiagnosePic(0)", u"BackColor", 5, false, 0},
      {"fail get DiagnosePic -501 -2147467259 \"x\" once", K::Get, u"DiagnosePic", u"-501", -2147467259, true,
       0},
      {"fail call Ver2 * 438 \"x\"", K::Call, u"Ver2", u"*", 438, false, 0},
      {"fail server create 429 \"x\"", K::CreateServer, u"*", u"*", 429, false, 0},
      {"fail server CloseMe 5 \"x\" after 2", K::ServerMethod, u"CloseMe", u"*", 5, false, 2},
      {"fail map * 76 \"x\" once after 1", K::Map, u"*", u"*", 76, true, 1},
      {"fail load Vestrano_Ok_1280.gif 481 \"x\"", K::Load, u"Vestrano_Ok_1280.gif", u"*", 481, false, 0},
      {"fail exists c:\\Software.txt 52 \"x\"", K::FileTest, u"c:\\Software.txt", u"*", 52, false, 0},
      {"fail open c:\\Software.txt 70 \"x\"", K::Open, u"c:\\Software.txt", u"*", 70, false, 0},
      {"fail readline Software.txt 75 \"x\" after 1", K::ReadLine, u"Software.txt", u"*", 75, false, 1},
      {"fail ini Program.ini 75 \"x\"", K::Ini, u"Program.ini", u"*", 75, false, 0},
      {"fail env Temp 5 \"x\"", K::Environment, u"Temp", u"*", 5, false, 0},
      {"fail read Ch1.x 94 \"x\"", K::Read, u"Ch1.x", u"*", 94, false, 0},
      {"fail write Ch-1.intern<.ocxname> 5 \"x\"", K::Write, u"Ch-1.intern<.ocxname>", u"*", 5, false, 0},
      {"fail library * 53 \"x\" once", K::Library, u"*", u"*", 53, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto steps = parseScenario(c.line + "\n", "s.txt").steps;
    ASSERT_EQ(steps.size(), 1u);
    // Has to hold before the optional is dereferenced on the next line.
    ASSERT_TRUE(steps[0].fault.has_value());
    const sim::Fault& f = *steps[0].fault;
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.target, c.target);
    EXPECT_EQ(f.member, c.member);
    EXPECT_EQ(f.number, c.number);
    EXPECT_EQ(f.description, u"x");
    EXPECT_EQ(f.once, c.once);
    EXPECT_EQ(f.after, c.after);
  }
  // The environment lookup's answers: a count, or one that never fits.
  struct Answer {
    std::string line;
    std::optional<int64_t> answer;
    bool once;
    uint32_t after;
  };
  // "growing" is stored as an empty optional, which keeps it apart from real counts, -1 among
  // them. 4294967295 is the largest unsigned 32-bit value and is still accepted; one more is
  // refused below, as are a missing answer and a word that is not known.
  const Answer answers[] = {{"fail envsize Temp growing", std::nullopt, false, 0},
                            {"fail envsize Temp -1 once", -1, true, 0},
                            {"fail envsize SERVICEPACKDIR 4294967295 after 2", 4294967295, false, 2}};
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.line);
    const auto steps = parseScenario(a.line + "\n", "s.txt").steps;
    ASSERT_TRUE(steps.at(0).fault.has_value());
    EXPECT_EQ(steps[0].fault->kind, K::EnvironmentSize);
    EXPECT_EQ(steps[0].fault->answer, a.answer);
    EXPECT_EQ(steps[0].fault->once, a.once);
    EXPECT_EQ(steps[0].fault->after, a.after);
  }
  for (const char* bad : {"fail envsize Temp", "fail envsize Temp 4294967296", "fail envsize Temp soon"})
    EXPECT_THROW(parseScenario(std::string(bad) + "\n", "s.txt"), InputError) << bad;
  // The first form stays the variable's read.
  const auto old = parseScenario("fail map 53 \"x\"\n", "s.txt").steps;
  // "map" is also a fault kind, so the line could be read in two ways. Here a number follows it
  // directly where the kind would need a target, so "map" is taken as a variable's name and the
  // step carries no fault.
  EXPECT_FALSE(old[0].fault.has_value());
  EXPECT_EQ(old[0].name, u"map");
}

TEST(ScenarioScript, SetTakesEveryTypeAValuesFileDoes) {
  struct Case {
    std::string word;
    Variant expected;
  };
  // The keywords ignore letter case, as "null" shows, but quotes turn them into plain text. 40000
  // is above 32767, the largest 16-bit integer, so it becomes a long integer and not an overflow.
  const Case cases[] = {
      {"True", Variant::boolean(true)},
      {"False", Variant::boolean(false)},
      {"Empty", Variant()},
      {"null", Variant::null()},
      {"byte:7", Variant::byte(7)},
      {"single:1.5", Variant::single(1.5f)},
      {"\"Null\"", Variant::text(u"Null")},
      {"40000", Variant::longInt(40000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto steps = parseScenario("set Ch1.x " + c.word + "\n", "s.txt").steps;
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].value, c.expected);
  }
}

// Runs whole scripts on a private copy of the sample project, so a test may change variables,
// faults and files without touching the examples.
class ScenarioRun : public testing::SimTest {
 protected:
  // The members below are already built when this body runs, so the project files and the readings
  // arrive after the runtime exists but before a script creates its first page.
  ScenarioRun() {
    std::filesystem::copy(std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples/project", project(""),
                          std::filesystem::copy_options::recursive);
    sim::applyValues(host_.variables(), sim::loadValues(std::filesystem::path(VESTRANO_SOURCE_DIR) /
                                                        "examples/values/healthy.ini"));
  }

  // Parses and runs a script and returns what it printed. Repeated calls go on with the same
  // context and runtime. An InputError passes straight through to the caller, and the log
  // collected up to then is lost.
  std::string run(const std::string& script) {
    std::ostringstream log;
    sim::runScenario(parseScenario(script, "s.txt"), context_, log);
    return log.str();
  }

  // Must stay above context_: members are initialised in the order of declaration, and the context
  // is built from the runtime.
  sim::SimRuntime runtime_{host_};
  sim::ScenarioContext context_{runtime_, PageSettings{}, nullptr};
};

TEST_F(ScenarioRun, StepsDriveTheRuntimeAndPrintOneLineEach) {
  const auto dump = root_ / "state.json";
  const std::string log =
      run("echo start\n"
          "width 1024\n"
          "create\n"
          "show\n"
          "set Ch1.T_diagnose2<.mb_temp_ist> 3\n"
          "fail Ch1.T_diagnose2<.mb_fan_ist> 94 \"Invalid use of Null\"\n"
          "tick 3\n"
          "click 4\n"
          "dump " +
          dump.string() + "\n");
  // Three ticks make 1500 ms, so one tick is 500 ms. The fault on the fan reading is set after the
  // show and has no "once", so each of the three ticks fails on it and adds one report, giving "[3
  // reports]".
  EXPECT_EQ(log,
            "1: echo start\n"
            "2: width 1024\n"
            "3: create -> page 1, Variante 1\n"
            "4: show\n"
            "5: set Ch1.T_diagnose2<.mb_temp_ist> 3\n"
            "6: fail Ch1.T_diagnose2<.mb_fan_ist> 94 \"Invalid use of Null\"\n"
            "7: tick 3 -> t=1500 ms [3 reports]\n"
            "8: click 4\n"
            "9: dump " +
                dump.string() + "\n");

  std::ifstream in(dump);
  const auto state = nlohmann::json::parse(in);
  EXPECT_EQ(state["time"], 1500);
  EXPECT_EQ(state["screen"]["Aufloesung"], 1024);
  const auto& page = state["pages"][0];
  EXPECT_EQ(page["Taste4Ein"], true) << "password 3 is the service level";
  EXPECT_EQ(page["controls"]["Fußzeile"]["keys"]["4"]["TasteFarbe"], 0x0000FF00);
  const auto& panel = page["Ver1"];
  EXPECT_EQ(panel["Werte"][0], 3);
  // Reading 3 paints row 0 red: colours are stored blue-green-red, so 255 is pure red. Row 1,
  // whose variable cannot be read, is grey. One failed reading must not keep the other rows from
  // being updated.
  EXPECT_EQ(panel["controls"]["DiagnosePic(0)"]["backColor"], 255);
  EXPECT_EQ(panel["controls"]["DiagnosePic(1)"]["backColor"], 0x00C0C0C0);
  ASSERT_EQ(state["reports"].size(), 3u);
  EXPECT_EQ(state["reports"][0]["number"], 94.0);
  EXPECT_EQ(state["reports"][0]["description"], "Invalid use of Null");
  EXPECT_EQ(state["reports"][0]["procedure"], "WerteLesen");
}

// Values arrive by both routes, a values file and set steps, and must keep their type until the
// panel converts them to its whole numbers. The typed file overrides the healthy readings loaded
// by the fixture.
TEST_F(ScenarioRun, EveryTypeFromAValuesFileOrSetReachesThePanelAsItsType) {
  const auto values = root_ / "typed.ini";
  testing::writeFile(values,
                     "[Values]\n"
                     "Ch1.T_diagnose2<.mb_temp_ist>=byte:2\n"
                     "Ch1.T_diagnose2<.mb_fan_ist>=Null\n"
                     "Ch1.T_diagnose2<.mb_volt_ist>=single:2.5\n"
                     "Ch1.T_diagnose<.mb_accu_capacity>=single:35.5\n");
  const auto dump = root_ / "state.json";
  const std::string log = run("values " + values.string() +
                              "\n"
                              "set Ch1.T_diagnose2<.mb_batt_ist> True\n"
                              "set Ch1.T_diagnose2<.mb_schalt_ist> Empty\n"
                              "create\n"
                              "show\n"
                              "dump " +
                              dump.string() + "\n");
  std::ifstream in(dump);
  const auto state = nlohmann::json::parse(in);
  const auto& variables = state["variables"];
  // In the dump a Null variable is written as the word "Null", while a boolean stays a JSON
  // boolean.
  EXPECT_EQ(variables["Ch1.T_diagnose2<.mb_fan_ist>"], "Null");
  EXPECT_EQ(variables["Ch1.T_diagnose2<.mb_batt_ist>"], true);
  const auto& panel = state["pages"][0]["Ver1"];
  // Byte 2 is yellow, single 2.5 rounds to 2 (halves to even), True is -1, Empty is 0.
  EXPECT_EQ(panel["Werte"], (nlohmann::json{2, 0, 2, -1, 0, 36}));
  EXPECT_EQ(panel["controls"]["DiagnosePic(0)"]["backColor"], 0x0000FFFF);
  EXPECT_EQ(panel["controls"]["DiagnosePic(2)"]["backColor"], 0x0000FFFF);
  // The single 35.5 rounds to 36, the even neighbour, just as 2.5 went down to 2. The caption
  // shows the converted number, not the raw reading.
  EXPECT_EQ(panel["controls"]["BatterieProz"]["caption"], "36%");
  // Null converting to a number is the one failure: the row keeps what it had.
  ASSERT_EQ(state["reports"].size(), 1u) << log;
  EXPECT_EQ(state["reports"][0]["number"], 94.0);
  EXPECT_EQ(state["reports"][0]["description"], "Invalid use of Null");
  EXPECT_EQ(state["reports"][0]["procedure"], "WerteLesen");
}

TEST_F(ScenarioRun, ASnapshotHasTheRuntimesScreenWhateverTheVariableTellsThePage) {
  const auto png = root_ / "screen.png";
  const auto dump = root_ / "state.json";
  // The variable alone changes what the page lays itself out for, not the screen it is shown on.
  const std::string log = run("set parameter<.aufloesung> 1024\ncreate\nshow\nsnapshot " + png.string() +
                              "\ndump " + dump.string() + "\nwidth 800\nsnapshot " + png.string() + "\n");
  // The page was told 1024 through its variable, yet the picture has the size of the runtime's
  // screen. The dump is taken before the width step, so it shows both values side by side.
  EXPECT_NE(log.find("4: snapshot " + png.string() + " -> 1280 x 1024"), std::string::npos) << log;
  std::ifstream in(dump);
  const auto state = nlohmann::json::parse(in);
  EXPECT_EQ(state["screen"]["Aufloesung"], 1024);
  EXPECT_EQ(state["runtimeScreen"],
            (nlohmann::json{
                {"width", 1280}, {"height", 1024}, {"twipsPerPixelX", 15.0}, {"twipsPerPixelY", 15.0}}));
  // width sets both the screen and the variable.
  EXPECT_NE(log.find("7: snapshot " + png.string() + " -> 800 x 600"), std::string::npos) << log;
  // Both snapshots go to the same path, so the file now holds the second one. Loading it proves
  // that the size in the log is the size of the image itself.
  const sim::Canvas canvas = sim::Canvas::loadPng(png);
  EXPECT_EQ(canvas.width(), 800);
  EXPECT_EQ(canvas.height(), 600);
  EXPECT_EQ(host_.variables().peek(u"parameter<.aufloesung>"), Variant::integer(800));
}

TEST_F(ScenarioRun, AScriptMakesOutsideOperationsFailAndSeesTheMarkersAndTypesInItsDump) {
  const auto dump = root_ / "state.json";
  const std::string log =
      run("record all\n"
          "fail put DiagnosePic(2) BackColor 5 \"no colour\" once\n"
          "create\n"
          "set Ch1.T_diagnose2<.mb_volt_ist> 2\n"
          "echo before the tick\n"
          "show\n"
          "fail server ErrMessage -2147467259 \"Automation error\"\n"
          "fail ini * 75 \"x\"\n"
          "lift ini *\n"
          "terminate\n"
          "dump " +
          dump.string() + "\n");
  // The put fault is marked "once", so it fails a single assignment during this show and is then
  // used up.
  EXPECT_NE(log.find("6: show [1 report]"), std::string::npos) << log;
  EXPECT_NE(log.find("9: lift ini * -> 1 fault lifted"), std::string::npos) << log;
  std::ifstream in(dump);
  const auto state = nlohmann::json::parse(in);
  const auto& journal = state["journal"];
  EXPECT_EQ(state["journalDropped"], 0);
  // The steps are markers, each before what it set off.
  std::vector<std::string> markers;
  // Both positions start at 0. If the failed assignment were missing from the journal, colour
  // would stay 0 and the comparison with echo after the loop would fail.
  size_t echo = 0, colour = 0;
  for (size_t i = 0; i < journal.size(); ++i) {
    const auto& e = journal[i];
    if (e["op"] == "marker") markers.push_back(e["object"]);
    if (e["op"] == "marker" && e["object"] == "echo before the tick") echo = i;
    if (e["op"] == "put" && e["object"] == "DiagnosePic(2)" && e["member"] == "BackColor") {
      colour = i;
      EXPECT_EQ(e["failed"], 5);
      EXPECT_EQ(e["dispId"], -501);
      // A failed put is journaled with the value it tried to assign, including its type and that
      // it was passed by reference. 65535 is yellow, the colour for reading 2.
      EXPECT_EQ(e["value"], (nlohmann::json{{"type", "I4"}, {"byRef", true}, {"value", 65535}}));
    }
  }
  // One marker per step: the script has 11 lines, and both "record all" and the dump count. The
  // dump's own marker is thus written before the file is.
  EXPECT_EQ(markers.size(), 11u);
  EXPECT_GT(colour, echo) << "the row is drawn by the show after the echo";
  EXPECT_EQ(state["reports"].size(), 1u);
  EXPECT_EQ(state["reports"][0]["procedure"], "WerteLesen");
  // The page terminated stays in the dump with its final state.
  ASSERT_EQ(state["terminatedPages"].size(), 1u);
  EXPECT_EQ(state["terminatedPages"][0]["controls"]["Timer"]["enabled"], false);
  EXPECT_EQ(state["terminatedPages"][0]["controls"]["Fußzeile"]["history"][0],
            (nlohmann::json{{"key", 11}, {"member", "TasteBild"}, {"value", "Standard\\F_Exit_1280.gif"}}));
}

// These scripts parse without complaint and fail only while running, because the fault depends on
// what earlier steps did or on the file system. Page numbers count the pages of the script itself,
// although the runtime is shared: the third case can call its own page number 1 after the second
// case created one too.
TEST_F(ScenarioRun, AStepThatCannotRunNamesItsLine) {
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"echo hi\nshow\n", "s.txt:2: no page yet: 'create' one first"},
      {"create\npage 2\n", "s.txt:2: there is no page 2: 1 page created so far"},
      {"create\nterminate\npage 1\n", "s.txt:3: page 1 was terminated"},
      {"create\nterminate\nclick 4\n", "s.txt:3: no page selected: use 'page N'"},
      {"values nowhere.ini\n", "s.txt:1: values file not found: nowhere.ini"},
      {"create\ndump " + (root_ / "no/such/dir/x.json").string() + "\n",
       "s.txt:2: cannot write " + (root_ / "no/such/dir/x.json").string()},
      // The runtime is shared by the cases: this one takes its clock to the horizon.
      {"advance 999999999999999\ntick\n",
       "s.txt:2: the simulated clock runs to 1000000000000000 ms; the next tick from "
       "t=999999999999999 ms would take it beyond"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      run(c.script);
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      // The whole message is compared here, so nothing may follow the expected text.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace vestrano
