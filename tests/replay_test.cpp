// Replaying a logger's record through the page: what the operator saw, change by change, at the
// logged moments; sample and hold, late and empty variables, the --from/--to window, and the
// outputs (change list, timeline, snapshots, summary).
#include "sim/cli/replay.h"

#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime_fixture.h"
#include "sim/cli/summary.h"
#include "sim/cli/values.h"
#include "sim/render/canvas.h"
#include "sim/runtime/sim_host.h"

namespace vestrano {
namespace {

namespace fs = std::filesystem;
using Kind = sim::PageChange::Kind;

// VESTRANO_SOURCE_DIR comes from the build. The tests below expect exact moments and counts from
// these example logs, so editing a log means updating its test.
const fs::path kLogs = fs::path(VESTRANO_SOURCE_DIR) / "examples/logs";
// Columns one to five feed rows 0 to 4 and the sixth feeds the accumulator: a line "1;2;3;4;0;85"
// gives row 0 the reading 1, row 4 the reading 0 and the accumulator 85.
const std::string kSix =
    "Ch1.T_diagnose2<.mb_temp_ist>;Ch1.T_diagnose2<.mb_fan_ist>;Ch1.T_diagnose2<.mb_volt_ist>;"
    "Ch1.T_diagnose2<.mb_batt_ist>;Ch1.T_diagnose2<.mb_schalt_ist>;Ch1.T_diagnose<.mb_accu_capacity>";

// A change as a line a test can compare: "03:14:00.250 row 2 reading 2 yellow Ok".
std::string line(const sim::PageChange& c) {
  // Drops the eleven characters of the date and its T, so "2027-01-01T03:14:00.250" becomes
  // "03:14:00.250". Lines from different days can therefore not be told apart or ordered.
  const std::string when = sim::formatLogTime(c.time).substr(11);
  switch (c.kind) {
    // A row without a colour prints "-" and one without a picture prints "none", so both stay
    // visible in a failed comparison.
    case Kind::Row:
      return when + " row " + std::to_string(c.row) + " reading " + std::to_string(c.reading) + " " +
             (c.colour ? sim::colourWord(*c.colour) : "-") + " " +
             (c.picture.empty() ? "none"
              : c.esc()         ? "Esc"
                                : "Ok");
    case Kind::Accumulator:
      return when + " accumulator reading " + std::to_string(c.reading) + (c.shown ? " shown " : " hidden ") +
             c.text;
    case Kind::Report:
      // The number is a double; the cast prints -2147221504 without decimals.
      return when + " report " + std::to_string(static_cast<int64_t>(c.number)) + " " + c.procedure;
  }
  // Reached only for a kind outside the three above.
  return {};
}

// Plays a log through the sample project's runtime and keeps every change as text. changes_ is not
// cleared between plays, so a test that played twice would see both lists one after the other.
class ReplayTest : public testing::SampleProjectTest {
 protected:
  // Plays a log held in memory. The name "log.csv" is only a label, which comes back in the error
  // messages the tests compare.
  sim::PlayResult play(const std::string& content, sim::PlayOptions options = {}) {
    sim::LogReader reader(content, "log.csv");
    // A long log names its variables line by line instead of in the heading, so a second reader
    // over the same text is passed along for the names. The optional lives until playLog has
    // returned; a wide log passes null.
    std::optional<sim::LogReader> names;
    if (reader.shape() == sim::LogShape::Long) names.emplace(content, "log.csv");
    return sim::playLog(runtime_, {}, reader, names ? &*names : nullptr, options, collect());
  }
  sim::PlayResult playFile(const fs::path& file, sim::PlayOptions options = {}) {
    return sim::playLog(runtime_, {}, file, options, collect());
  }
  // The handler captures this fixture and appends to changes_, so it must not be called after the
  // test has ended.
  sim::ChangeHandler collect() {
    return [this](const sim::PageChange& c) { changes_.push_back(line(c)); };
  }
  // The changes from a moment on ("03:14:00.250"), at most n.
  std::vector<std::string> from(const std::string& moment, size_t n = 100) const {
    // Compares only as many characters as the moment has: "02:00:01" also takes in 02:00:01.000.
    // Text order equals time order because the times have a fixed width, but only within one day;
    // a log that crosses midnight has to be searched in changes_ directly.
    std::vector<std::string> out;
    for (const auto& c : changes_)
      if (c.substr(0, moment.size()) >= moment && out.size() < n) out.push_back(c);
    return out;
  }
  // The text has to be a valid log time, since the optional is dereferenced without a check.
  static sim::LogTime at(const std::string& text) { return *sim::parseLogTime(text); }

  std::vector<std::string> changes_;
};

TEST_F(ReplayTest, TheFirstRefreshDrawsEveryRowAtTheFirstSample) {
  const auto r =
      play("Time;" + kSix + "\n2027-01-01T03:00:00;1;2;3;4;0;85\n2027-01-01T03:00:01;1;2;3;4;0;85\n");
  // The second line repeats the first, so the refreshes at 0.5 and 1 s add nothing to the six
  // changes of the first drawing.
  EXPECT_EQ(changes_, (std::vector<std::string>{
                          "03:00:00.000 row 0 reading 1 grey Ok",
                          "03:00:00.000 row 1 reading 2 yellow Ok",
                          "03:00:00.000 row 2 reading 3 red Ok",
                          "03:00:00.000 row 3 reading 4 red Ok",
                          "03:00:00.000 row 4 reading 0 grey Esc",
                          "03:00:00.000 accumulator reading 85 shown 85%",
                      }));
  EXPECT_EQ(r.start, at("2027-01-01T03:00:00"));
  EXPECT_EQ(r.end, at("2027-01-01T03:00:01"));
  EXPECT_EQ(r.refreshes, 3u) << "at 0, 0.5 and 1 s; none after the last sample";
  // Two lines of six values each.
  EXPECT_EQ(r.samples, 12u);
  EXPECT_EQ(r.pageVariables, 6u);
}

TEST_F(ReplayTest, EachRefreshSeesTheLastValueLoggedAtOrBeforeIt) {
  play(
      "Time;Name;Value\n"
      "2027-01-01T03:00:00;Ch1.T_diagnose2<.mb_temp_ist>;1\n"
      "2027-01-01T03:00:00.200;Ch1.T_diagnose2<.mb_temp_ist>;2\n"  // shown at 0.5
      "2027-01-01T03:00:00.700;Ch1.T_diagnose2<.mb_temp_ist>;3\n"  // overwritten before 1.0: never shown
      "2027-01-01T03:00:00.900;Ch1.T_diagnose2<.mb_temp_ist>;1\n"  // shown at 1.0
      "2027-01-01T03:00:01.500;Ch1.T_diagnose2<.mb_temp_ist>;2\n"  // exactly at a refresh: seen by it
      "2027-01-01T03:00:03;Ch1.T_diagnose2<.mb_temp_ist>;2\n");    // held from 1.5 to 3
  // Starts at the second refresh to leave out the first drawing of all rows. The refreshes at 2,
  // 2.5 and 3 s read the held 2 again and so add no line.
  const auto rows = from("03:00:00.500");
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "03:00:00.500 row 0 reading 2 yellow Ok",
                      "03:00:01.000 row 0 reading 1 grey Ok",
                      "03:00:01.500 row 0 reading 2 yellow Ok",
                  }));
}

TEST_F(ReplayTest, AVariableLoggedLateIsMissingUntilItsFirstSample) {
  // The fixture's values (85 for the accumulator) are overridden by the log: the accumulator,
  // logged from 1 s on, is missing before, and each refresh's read of it fails. Rows 1 to 4,
  // which the log does not name, keep the fixture's values.
  play(
      "Time;Name;Value\n"
      "2027-01-01T03:00:00;Ch1.T_diagnose2<.mb_temp_ist>;1\n"
      "2027-01-01T03:00:01;Ch1.T_diagnose<.mb_accu_capacity>;60\n"
      "2027-01-01T03:00:02;Ch1.T_diagnose2<.mb_temp_ist>;1\n");
  // Keeps reports as well as accumulator lines. An unchanged reading is listed once, but a failing
  // read is reported at each refresh: the 0% appears at 0 s only, the report at both 0 and 0.5 s.
  std::vector<std::string> accu;
  for (const auto& c : changes_)
    if (c.find("accumulator") != std::string::npos || c.find("report") != std::string::npos)
      accu.push_back(c);
  EXPECT_EQ(accu, (std::vector<std::string>{
                      "03:00:00.000 accumulator reading 0 shown 0%",
                      "03:00:00.000 report -2147221504 WerteLesen",
                      "03:00:00.500 report -2147221504 WerteLesen",
                      "03:00:01.000 accumulator reading 60 shown 60%",
                  }))
      << "no reading yet: 0, not the values file's 85";
}

TEST_F(ReplayTest, AnEmptyValueReadsAsZeroAndATextFailsTheRead) {
  play(
      "Time;Ch1.T_diagnose2<.mb_volt_ist>\n"
      "2027-01-01T03:00:00;2\n"
      "2027-01-01T03:00:01;\n"
      "2027-01-01T03:00:02;###\n"
      "2027-01-01T03:00:02.500;3\n");
  const auto volt = from("03:00:01.000");
  // The failed read at 2 s gives a report and no row line, so the row keeps what it showed. There
  // is a single report because the next refresh, at 2.5 s, already finds the 3.
  EXPECT_EQ(volt, (std::vector<std::string>{
                      "03:00:01.000 row 2 reading 0 grey Esc",
                      "03:00:02.000 report 13 WerteLesen",
                      "03:00:02.500 row 2 reading 3 red Ok",
                  }));
}

TEST_F(ReplayTest, FromAndToCutTheWindowAndSamplesBeforeFromHold) {
  // One sample a second: 2 at 1 s, 3 at 4 s, 2 at 6 s, 3 at 7 s and 1 otherwise. The 2 at 6 s and
  // the 3 at 7 s would show up as extra changes if the window were cut too late.
  std::string log = "Time;Ch1.T_diagnose2<.mb_temp_ist>\n";
  for (int s = 0; s <= 10; ++s)
    log += "2027-01-01T03:00:" + std::string(s < 10 ? "0" : "") + std::to_string(s) + ";" +
           (s == 1   ? "2"
            : s == 4 ? "3"
            : s == 6 ? "2"
            : s == 7 ? "3"
                     : "1") +
           "\n";
  // Rows 1 to 5 are not logged; only row 0 is compared.
  sim::PlayOptions options;
  // Refreshes are counted from this moment and not from the first sample, so they fall at 1.2,
  // 1.7, 2.2 s and so on. The 1 logged at 2 s is thus first seen at 2.2 s.
  options.from = at("2027-01-01T03:00:01.200");
  options.to = at("2027-01-01T03:00:06");
  const auto r = play(log, options);
  std::vector<std::string> row0;
  for (const auto& c : changes_)
    if (c.find(" row 0 ") != std::string::npos) row0.push_back(c);
  EXPECT_EQ(row0, (std::vector<std::string>{
                      "03:00:01.200 row 0 reading 2 yellow Ok",  // held from 1 s, before --from
                      "03:00:02.200 row 0 reading 1 grey Ok",
                      "03:00:04.200 row 0 reading 3 red Ok",
                      "03:00:05.200 row 0 reading 1 grey Ok",
                  }))
      << "the refresh at 6.2 s is after --to: the 2 of 6 s is not shown";
  EXPECT_EQ(r.start, at("2027-01-01T03:00:01.200"));
  // The end is the last refresh played and not the --to asked for: after 5.7 s the next would be
  // 6.2 s, past the limit of 6 s.
  EXPECT_EQ(r.end, at("2027-01-01T03:00:05.700"));
}

TEST_F(ReplayTest, ARefreshExactlyAtFromAndAtToIsPlayed) {
  std::string log = "Time;Ch1.T_diagnose2<.mb_temp_ist>\n";
  // Only the sample at 6 s, exactly at --to, differs, so a yellow row proves that the refresh at
  // the upper limit was played.
  for (int s = 0; s <= 9; ++s)
    log += "2027-01-01T03:00:0" + std::to_string(s) + ";" + (s == 6 ? "2" : "1") + "\n";
  sim::PlayOptions options;
  options.from = at("2027-01-01T03:00:04");
  options.to = at("2027-01-01T03:00:06");
  const auto r = play(log, options);
  EXPECT_EQ(r.start, at("2027-01-01T03:00:04"));
  EXPECT_EQ(r.end, at("2027-01-01T03:00:06"));
  // At 4, 4.5, 5, 5.5 and 6 s: both ends of the window count.
  EXPECT_EQ(r.refreshes, 5u);
  EXPECT_NE(std::find(changes_.begin(), changes_.end(), "03:00:06.000 row 0 reading 2 yellow Ok"),
            changes_.end())
      << "the sample at --to is seen by the refresh at --to";
}

TEST_F(ReplayTest, TheFanFailureLogReplaysToItsChanges) {
  const auto r = playFile(kLogs / "fan-failure.csv");
  // Begins one second after 02:00:00 to pass over the first drawing; the list must then match
  // completely, with no further change in between.
  EXPECT_EQ(from("02:00:01"), (std::vector<std::string>{
                                  "02:23:12.000 row 1 reading 2 yellow Ok",
                                  "02:31:40.000 row 0 reading 2 yellow Ok",
                                  "02:38:05.000 row 1 reading 3 red Ok",
                                  "02:44:30.000 row 0 reading 3 red Ok",
                                  "02:57:00.000 row 1 reading 1 grey Ok",
                                  "03:05:20.000 row 0 reading 2 yellow Ok",
                                  "03:18:45.000 row 0 reading 1 grey Ok",
                              }));
  // Two refreshes a second over two hours, plus the one at the start: 14401.
  EXPECT_EQ(r.refreshes, 2u * 3600 * 2 + 1);
}

TEST_F(ReplayTest, TheVoltageDipLogReplaysWithItsFailingReads) {
  playFile(kLogs / "voltage-dip.csv");
  const auto dip = from("03:12:01");
  // Stops the test here when changes are missing, because the lines below index up to dip[14]. The
  // exact size is checked at the end, so that one change too many still shows which entries were
  // right.
  ASSERT_GE(dip.size(), 15u);
  EXPECT_EQ(dip[0], "03:14:00.250 row 2 reading 2 yellow Ok");
  EXPECT_EQ(dip[1], "03:14:30.250 row 2 reading 3 red Ok");
  // "###" from 03:14:55: a type mismatch reported at every refresh, the row stays red.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(dip[2 + i].substr(13), "report 13 WerteLesen") << dip[2 + i];
  // The ten reports run from 55.250 to 59.750 s in half-second steps. Nothing is listed from then
  // until 03:15:20.250, so the reads work again and the row still shows the same state.
  EXPECT_EQ(dip[2].substr(0, 12), "03:14:55.250");
  EXPECT_EQ(dip[11].substr(0, 12), "03:14:59.750");
  EXPECT_EQ(dip[12], "03:15:20.250 row 2 reading 0 grey Esc") << "the empty value";
  EXPECT_EQ(dip[13], "03:15:23.250 row 2 reading 2 yellow Ok");
  EXPECT_EQ(dip[14], "03:16:00.250 row 2 reading 1 grey Ok");
  EXPECT_EQ(dip.size(), 15u);
}

TEST_F(ReplayTest, ThePowerCutLogHidesTheAccumulatorWhileItReadsNegative) {
  // The log runs past midnight, where from() would order 00:20 before 23:40, so each expected line
  // is searched for in the whole list.
  playFile(kLogs / "power-cut.csv");
  EXPECT_NE(std::find(changes_.begin(), changes_.end(), "23:40:00.000 row 2 reading 3 red Ok"),
            changes_.end());
  // A negative reading hides the accumulator, yet its text is still updated to "-1%"; the reading
  // 0 ten minutes later shows it again.
  EXPECT_NE(std::find(changes_.begin(), changes_.end(), "00:20:00.000 accumulator reading -1 hidden -1%"),
            changes_.end());
  EXPECT_NE(std::find(changes_.begin(), changes_.end(), "00:30:00.000 accumulator reading 0 shown 0%"),
            changes_.end());
  EXPECT_NE(std::find(changes_.begin(), changes_.end(), "00:30:00.000 row 2 reading 1 grey Ok"),
            changes_.end());
  // The decimal comma: 75,2 at 23:50:10.
  EXPECT_NE(std::find(changes_.begin(), changes_.end(), "23:50:10.000 accumulator reading 75 shown 75%"),
            changes_.end());
}

TEST_F(ReplayTest, TheQuietNightChangesNothingAfterTheFirstRefresh) {
  const auto r = playFile(kLogs / "quiet-night.csv");
  // Five rows and the accumulator, each drawn once.
  EXPECT_EQ(changes_.size(), 6u);
  EXPECT_EQ(r.variables, 7u);
  EXPECT_EQ(r.pageVariables, 6u);
  // The variable the page does not read is kept, and nothing reads it.
  EXPECT_TRUE(host_.variables().peek(u"Ch1.T_diagnose<.mb_cpu_load>"));
}

TEST_F(ReplayTest, ASnapshotShowsThePageAsItWasAtItsMoment) {
  const fs::path dir = testing::freshDirectory("snap");
  sim::PlayOptions options;
  // Given out of time order on purpose of the check: the later moment comes first, and both
  // pictures still have to show their own state. At 0.9 s the page stands as the refresh of 0.5 s
  // left it, at 1.6 s as that of 1.5 s left it, with the reading 3.
  options.snapshots = {{at("2027-01-01T03:00:01.600"), dir / "red.png"},
                       {at("2027-01-01T03:00:00.900"), dir / "grey.png"}};
  // The line at 2 s keeps the log running past the snapshot at 1.6 s.
  play(
      "Time;Ch1.T_diagnose2<.mb_temp_ist>\n2027-01-01T03:00:00;1\n2027-01-01T03:00:01.500;3\n2027-01-01T03:"
      "00:02;3\n",
      options);
  const auto grey = sim::Canvas::loadPng(dir / "grey.png");
  const auto red = sim::Canvas::loadPng(dir / "red.png");
  EXPECT_NE(grey.pixels(), red.pixels()) << "row 0 turned red between the two moments";

  fs::remove_all(dir);
}

TEST_F(ReplayTest, ASnapshotBeforeTheStartIsRefused) {
  sim::PlayOptions options;
  options.snapshots = {{at("2027-01-01T02:59:59"), "early.png"}};
  try {
    // If nothing is thrown, the next line marks the test as failed; an exception of another type
    // is not caught here and fails it too.
    play("Time;A\n2027-01-01T03:00:00;1\n", options);
    ADD_FAILURE() << "a snapshot before the start was taken";
  } catch (const sim::InputError& e) {
    EXPECT_NE(std::string(e.what()).find("before the page was shown at 2027-01-01T03:00:00.000"),
              std::string::npos);
  }
}

TEST_F(ReplayTest, AWindowPlaysTheRefreshesDueUpToEachMomentItAsks) {
  sim::LogReader reader(
      "Time;Ch1.T_diagnose2<.mb_temp_ist>\n2027-01-01T03:00:00;1\n2027-01-01T03:00:01.200;2\n"
      "2027-01-01T03:00:03;2\n",
      "log.csv");
  // The player is driven by hand instead of through playLog. It is declared after the reader and
  // so destroyed before it.
  sim::Player player(runtime_, {}, reader, nullptr, {}, collect());
  const sim::LogTime start = at("2027-01-01T03:00:00");
  EXPECT_EQ(player.now(), start) << "the page is shown at the first sample";
  // Log times count milliseconds, so this asks for 1.2 s. The result is true as long as the log
  // has not ended, whether or not a refresh was due.
  EXPECT_TRUE(player.playUntil(start + 1200));
  EXPECT_EQ(player.now(), start + 1000) << "no refresh is due between 1.0 and 1.2 s";
  EXPECT_TRUE(from("03:00:01").empty()) << "the sample of 1.2 s waits for the refresh of 1.5 s";
  EXPECT_TRUE(player.playUntil(start + 1700));
  EXPECT_EQ(from("03:00:01"), std::vector<std::string>{"03:00:01.500 row 0 reading 2 yellow Ok"});
  EXPECT_FALSE(player.playUntil(start + 60'000)) << "the log ends at 3 s";
  // Asking for a minute plays only to the last sample; now() stays at the last refresh made.
  EXPECT_EQ(player.now(), start + 3000);
  EXPECT_TRUE(player.ended());
  const auto r = player.finish();
  // At 0, 0.5, 1, 1.5, 2, 2.5 and 3 s: the steps in which they were asked for neither repeat nor
  // skip one.
  EXPECT_EQ(r.refreshes, 7u);
}

TEST_F(ReplayTest, ALogWithoutSamplesOrWithAWindowBeforeItIsRefused) {
  // Returns the error text, or "played" when nothing was thrown, so that a log wrongly accepted
  // shows up as a readable mismatch.
  const auto errorOf = [&](const std::string& content, sim::PlayOptions options) -> std::string {
    try {
      play(content, options);
    } catch (const sim::InputError& e) {
      return e.what();
    }
    return "played";
  };
  EXPECT_EQ(errorOf("Time;A\n\n", {}), "the log log.csv has no samples");
  sim::PlayOptions early;
  early.to = at("2027-01-01T02:00:00");
  EXPECT_EQ(errorOf("Time;A\n2027-01-01T03:00:00;1\n", early),
            "--to 2027-01-01T02:00:00.000 is before the replay's start 2027-01-01T03:00:00.000");
  // Holds after both attempts, so the samples and the window have to be checked before the page is
  // created.
  EXPECT_TRUE(runtime_.pages().empty()) << "nothing is shown for a log that cannot play";
}

TEST_F(ReplayTest, ALogSpanningMoreThanItsLimitIsRefused) {
  try {
    play("Time;A\n2027-01-01T03:00:00;1\n2028-06-01T00:00:00;1\n");
    ADD_FAILURE() << "played";
  } catch (const sim::InputError& e) {
    EXPECT_NE(std::string(e.what()).find(
                  "log.csv:3: the sample at 2028-06-01T00:00:00.000 lies more than 400 days"),
              std::string::npos)
        << e.what();
  }
}

// The command line: outputs in both forms, the summary and bad usage.
class ReplayCommand : public ::testing::Test {
 protected:
  // Removes the directory with all that the runs wrote, also after a failed assertion.
  ~ReplayCommand() override { fs::remove_all(dir_); }
  // Runs the program in dir_ without a DISPLAY and returns its exit code, or -1 if it did not exit
  // normally. The cd takes place in the child shell, so the test's own directory stays. args go to
  // the shell as they are: callers quote paths themselves. Each run overwrites out_ and err_.
  int run(const std::string& args) {
    const std::string command = "cd '" + dir_.string() + "' && env -u DISPLAY '" + VESTRANO_BINARY_DIR +
                                "/vestrano-sim' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    out_ = read("out.txt");
    err_ = read("err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that does not exist reads as the empty text, so a missing output fails in the check of
  // its content.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_ = testing::freshDirectory("replay");
  std::string out_, err_;
};

TEST_F(ReplayCommand, WritesTheChangeListTimelineAndSummary) {
  const std::string log = (kLogs / "power-cut.csv").string();
  // The size is chosen to differ in width and height, so swapped values would be noticed in the
  // PNG header below.
  ASSERT_EQ(run("--replay '" + log + "' --changes c.json --timeline t.png --timeline-size 800x300"), 0)
      << err_;
  EXPECT_NE(
      out_.find(
          "power-cut.csv (wide, ';'): 2027-01-01T23:30:00.000 to 2027-01-02T01:10:00.000, 12001 refreshes"),
      std::string::npos)
      << out_;
  // Fifty minutes are the time from the red at 23:40 to the grey at 00:30.
  EXPECT_NE(out_.find("supply voltage  00:50:00     00:00:00     00:50:00"), std::string::npos) << out_;
  // The -1 shown from 00:20 to 00:30 counts as hidden time and not as the lowest charge, which is
  // the 0 that follows it.
  EXPECT_NE(out_.find("accumulator: lowest 0% at 2027-01-02T00:30:00.000, hidden 00:10:00"),
            std::string::npos);
  const auto json = nlohmann::json::parse(read("c.json"));
  ASSERT_TRUE(json.is_array());
  // Entries 0 to 5 are the first drawing, so entry 6 is the first real change.
  EXPECT_EQ(json[6]["time"], "2027-01-01T23:40:00.000");
  EXPECT_EQ(json[6]["kind"], "row");
  EXPECT_EQ(json[6]["name"], "supply voltage");
  EXPECT_EQ(json[6]["colour"], "red");
  EXPECT_EQ(json[6]["picture"], "Vestrano_Ok_1280.gif");
  const std::string png = read("t.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // A PNG stores its width in bytes 16 to 19, highest byte first, and its height in bytes 20 to
  // 23. The lower two bytes are enough here: 3 × 256 + 32 = 800 and 1 × 256 + 44 = 300.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 800)
      << "IHDR width";
  EXPECT_EQ(static_cast<unsigned char>(png[22]) * 256 + static_cast<unsigned char>(png[23]), 300)
      << "IHDR height";

  ASSERT_EQ(run("--replay '" + (kLogs / "voltage-dip.csv").string() + "' --changes c.csv"), 0) << err_;
  const std::string csv = read("c.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "time,kind,row,name,reading,colour,picture,shown,text,number,procedure,description");
  // The seven fields from row to text stay empty for a report, so the number still stands in its
  // own column.
  EXPECT_NE(csv.find("\n2027-01-01T03:14:55.250,report,,,,,,,,13,WerteLesen,"), std::string::npos) << csv;
  // One for each refresh from 03:14:55.250 to 03:14:59.750.
  EXPECT_NE(out_.find("reports: 10"), std::string::npos) << out_;
}

TEST_F(ReplayCommand, ALongLogsVariablesAreMissingUntilTheyAreLogged) {
  // The values file gives the accumulator 85; the log names it from 1 s on.
  std::ofstream(dir_ / "late.csv") << "Time,Name,Value\n"
                                      "2027-01-01T03:00:00,Ch1.T_diagnose2<.mb_temp_ist>,1\n"
                                      "2027-01-01T03:00:01,Ch1.T_diagnose<.mb_accu_capacity>,60\n";
  ASSERT_EQ(run("--replay late.csv --changes c.csv"), 0) << err_;
  const std::string csv = read("c.csv");
  // The accumulator is numbered 5, after rows 0 to 4, and leaves colour and picture empty.
  EXPECT_NE(csv.find("\n2027-01-01T03:00:00.000,accumulator,5,accumulator,0,,,true,0%,,,\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\n2027-01-01T03:00:01.000,accumulator,5,accumulator,60,,,true,60%,,,\n"),
            std::string::npos);
  // The failed reads at 0 and 0.5 s; from 1 s on the variable exists.
  EXPECT_NE(out_.find("reports: 2"), std::string::npos) << out_;
}

TEST_F(ReplayCommand, BadInputAndUsageAreClearErrors) {
  // Exit code 2 stands for wrong usage, 1 for input or output files that cannot be used.
  EXPECT_EQ(run("--from 2027-01-01T00:00:00"), 2);
  EXPECT_NE(err_.find("--from, --to, --changes, --timeline, --snapshot-at and --speed need --replay FILE"),
            std::string::npos);
  EXPECT_EQ(run("--replay x.csv --to " + std::string(300, '7')), 2);
  EXPECT_NE(err_.find("--to expects a time"), std::string::npos);
  // The value alone has 300 characters, so a message below 250 cannot contain it whole.
  EXPECT_LT(err_.size(), 250u) << "the value is quoted cut";
  EXPECT_EQ(run("--replay . "), 1);
  EXPECT_NE(err_.find("is a directory, not a file"), std::string::npos) << err_;
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // program reads it.
  std::ofstream(dir_ / "bad.csv") << "Time;A\n2027-01-01T00:00:02;1\n2027-01-01T00:00:01;1\n";
  EXPECT_EQ(run("--replay bad.csv"), 1);
  EXPECT_NE(err_.find("bad.csv:3: column 1: the time 2027-01-01T00:00:01 is before"), std::string::npos)
      << err_;
  std::ofstream(dir_ / "ok.csv") << "Time;A\n2027-01-01T00:00:00;1\n";
  EXPECT_EQ(run("--replay ok.csv --changes c.txt"), 1);
  EXPECT_NE(err_.find("has to end in .csv or .json"), std::string::npos) << err_;
}

}  // namespace
}  // namespace vestrano
