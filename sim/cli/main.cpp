// vestrano-sim: runs the diagnostics page in the simulated HMI runtime, headless or in a window.
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/visiwin.h"
#include "sim/cli/dump.h"
#include "sim/cli/replay.h"
#include "sim/cli/scenario.h"
#include "sim/cli/summary.h"
#include "sim/cli/values.h"
#include "sim/render/render.h"
#include "sim/render/texts.h"
#include "sim/render/window.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_host.h"

namespace {

namespace fs = std::filesystem;
using namespace vestrano;
using namespace vestrano::sim;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
// Set when the program is built; the default project, drive and values paths lie below it, so they
// work only while that folder is in place.
const fs::path kSource = VESTRANO_SOURCE_DIR;

// This text is written by hand beside optionTable(), so an option or default changed there must be
// changed here too. Each "[@/" stands for a path below kSource, and main fills it in before
// printing; an @ without the bracket before it stays as it is.
constexpr std::string_view kHelp = R"(Usage: vestrano-sim [options]

Runs the Vestrano diagnostics page in the simulated HMI runtime. By default it creates the page,
sizes it to the screen and shows it; with a display it opens the live window, otherwise it lets
--ticks refreshes pass, writes a PNG of the screen and prints a summary.

Options (paths relative to the current directory):
  --project DIR          HMI project folder [@/examples/project]
  --drive DIR            simulated drive folder, c:\x is DIR/c/x [@/examples/drive]
  --values FILE          process values, [Values] then name=value lines, values as for set;
                         re-read while running when the file changes
                         [@/examples/values/healthy.ini]
  --width W              screen width 800, 1024 or 1280, written to parameter<.aufloesung> over
                         the values file's entry [1280]
  --temp DIR             environment variable Temp, a Windows path such as C:\Temp [unset]
  --servicepackdir DIR   environment variable SERVICEPACKDIR [unset]
  --env NAME=VALUE       any environment variable; repeatable
  --rtl                  right-to-left client: Ch-1.param_client<.arabisch> = 1
  --password N           operator password level Ch-1.intern<.passwort>, over the values file
  --service-level N      the page's ServiceStufe, the level at which key 4 switches [3]
  --script FILE          run a scenario script instead of the default run; always headless
  --headless             never open a window
  --window               open the live window; fails when there is no display
  --quit-after MS        live window: close after MS real milliseconds [0: stay open]
  --ticks N              headless run: timer ticks of 500 ms after show, 0 to 1000000 [2]
  --png FILE             headless run: where the PNG goes [vestrano-<W>.png]
  --dump FILE            write the JSON state dump at the end of the run
  --replay FILE          play a data logger's CSV export through the page, then print what each
                         row showed for how long; headless as fast as the machine allows, in the
                         live window at --speed (the rest of the log is played once it closes);
                         the log overrides the variables it names, which are missing until their
                         first sample; lines up to 64 KiB, 4096 variables, 400 days of log time;
                         see docs/replay.md for the CSV forms read
  --from TIME, --to TIME replay only this window of log time: 2027-01-01T03:12:00 or
                         "01.01.2027 03:12:00"; samples before --from still hold
  --changes FILE         replay: every change of what the page showed, .csv or .json
  --timeline FILE.png    replay: one lane per row, the accumulator and the reports over time
  --timeline-size WxH    its size in pixels [1600x640]
  --snapshot-at TIME FILE.png
                         replay: the screen as it was at TIME; repeatable
  --speed N              replay in the live window: N times real time, 1 to 10000 [1]; the
                         window's title shows the logged time
  -h, --help             this text
  --version              the version

Scenario script: one command per line; # starts a comment line; words are separated by blanks
and a text in double quotes may hold blanks (\" and \\ inside it). Every line is checked before
the first one runs.
  set NAME VALUE           process variable: a number (2.5, -1, 40000), "text", True, False,
                           Empty, Null, or TYPE:NUMBER with TYPE integer, long, byte, single or
                           double (byte:7, single:1.5)
  remove NAME              the variable no longer exists (reads fail)
  fail NAME NUMBER "TEXT"  every read of NAME fails with that number and text until set again
  fail KIND TARGET [MEMBER] NUMBER "TEXT" [once] [after N]
                           an outside operation fails; KIND is read, write, get, put, call (these
                           three with MEMBER: a name, a dispatch identifier or *), server (TARGET
                           create, ErrMessage or CloseMe), map, load, exists, open, readline, ini,
                           env or library (the library's own file name, TARGET *); TARGET is a
                           control (DiagnosePic(3), or DiagnosePic for all), a variable, a name or
                           a path, * for all
  fail envsize NAME growing|COUNT [once] [after N]
                           the environment lookup of NAME answers COUNT (-1: 0xFFFFFFFF), or with
                           growing one more than the room it is given, every time
  lift KIND TARGET [MEMBER] | lift all
                           lift the faults written so
  record all               keep the whole record (journal, reports, ...) instead of the most recent
                           4096 journal entries and 256 of the others, up to 65536 entries each
  env NAME VALUE           set an environment variable; unenv NAME removes it
  width W                  the screen's width, also written to parameter<.aufloesung>
  values FILE              load a values file now
  create                   create a page, which becomes the current one
  page N                   select page N (1-based, in creation order)
  resize W H               the host resizes the current page to W x H twips
  show | terminate         the current page's show / termination
  tick [N]                 advance to the next timer tick due, N times [1]
  advance MS               advance the simulated clock by MS milliseconds
  click KEY                the operator clicks footer key KEY on the current page
  snapshot FILE.png        render the screen now
  dump FILE.json           write the state dump now
  echo TEXT                print TEXT
Pages still live at the end stay live until the run ends (after the final --dump).

Limits, so that every run ends in bounded time and memory:
  input files (--values, --script, values FILE, the project's Texts.ini) are regular files of at
    most 4194304 bytes (4 MB); a directory, pipe or device under their name is an error; an empty
    file is an empty one (no values, no steps); a missing Texts.ini shows every text as its key
  a run delivers at most 1000000 timer ticks in all (--ticks, tick, advance; every live page's
    refresh counts, about 5.8 simulated days of one page): a step that would deliver more is
    refused before it runs; with no timer running, advance plays any length at once
  the simulated clock runs to 1000000000000000 ms (10^15); a step beyond it is refused
  a script has at most 100000 steps, 64 pages live and 1024 faults armed at once
  the record keeps the most recent 4096 journal entries and 256 reports, message boxes and writes
    (record all: 65536 of each)
  messages quote at most 60 bytes of a line or of a command-line value

Exit codes: 0 success; 2 bad usage; 1 the run cannot go on (missing project folder, malformed
values file or script line, an input file that is no regular file or too large, a step beyond a
limit above, a file that cannot be written, --window without a display).

Example:
  printf 'create\nshow\nset Ch1.T_diagnose2<.mb_temp_ist> 3\ntick\nsnapshot red.png\n' > red.txt
  vestrano-sim --width 1024 --script red.txt --dump red.json
)";

// Thrown while the command line is read. main catches it around parseOptions alone and turns it
// into exit code 2 with a hint at --help.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The member initializers are the defaults of the options. An optional member keeps "not given"
// apart from every value. A repeated option replaces its earlier value, except for the environment
// entries and the replay snapshots, which add up.
struct Options {
  fs::path project = kSource / "examples/project";
  fs::path drive = kSource / "examples/drive";
  fs::path values = kSource / "examples/values/healthy.ini";
  int16_t width = 1280;
  // Filled by --temp, --servicepackdir and --env alike, in the order of the command line; run
  // hands them to the host in that order.
  std::vector<std::pair<std::string, std::string>> environment;
  bool rtl = false;
  std::optional<int16_t> password;
  int16_t serviceLevel = PageSettings::kDefaultServiceStufe;
  std::optional<fs::path> script;
  bool headless = false;
  bool window = false;
  int64_t quitAfterMs = 0;
  int64_t ticks = 2;
  std::optional<fs::path> png;
  std::optional<fs::path> dump;
  std::optional<ReplayOptions> replay;
  bool help = false;
  bool version = false;
};

// Creates the replay options at the first option that belongs to them, so --from may stand before
// --replay. Their presence alone does not mean a log was named; parseOptions checks that at the
// end.
ReplayOptions& replayOptions(Options& o) {
  if (!o.replay) o.replay.emplace();
  return *o.replay;
}

// Takes the option's name only for the message, so that the user sees which of several times was
// wrong.
LogTime logTime(std::string_view option, std::string_view text) {
  const auto t = parseLogTime(text);
  if (!t)
    throw UsageError(std::string(option) +
                     " expects a time such as 2027-01-01T03:12:00 or \"01.01.2027 03:12:00\", got '" +
                     excerpt(text) + "'");
  return *t;
}

// Reads the whole text as one number of type T within minimum and maximum, both included.
// from_chars takes no leading blank or plus sign, and it reports a number too large for T as an
// error instead of wrapping it.
template <class T>
T number(std::string_view option, std::string_view text, T minimum, T maximum) {
  T v{};
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end pointer must reach the end of the text: "12x" stops at the x and is refused although
  // 12 was read.
  if (ec != std::errc() || p != text.data() + text.size() || text.empty() || v < minimum || v > maximum)
    throw UsageError(std::string(option) + " expects a whole number from " + std::to_string(minimum) +
                     " to " + std::to_string(maximum) + ", got '" + excerpt(text) + "'");
  return v;
}

// One option of the command line. parseOptions finds the row by name or alias, settles whether
// there is a value, and then calls apply with the name as typed, which the messages quote. Without
// takesValue, apply gets an empty value.
struct OptionRow {
  std::string_view name;
  std::string_view alias;
  bool takesValue;
  std::function<void(Options&, std::string_view option, std::string_view value)> apply;
};

const std::vector<OptionRow>& optionTable() {
  // Built once and kept for the whole run, so the pointer to a row that parseOptions holds stays
  // valid.
  static const std::vector<OptionRow> rows = {
      {"--project", {}, true, [](Options& o, auto, auto v) { o.project = v; }},
      {"--drive", {}, true, [](Options& o, auto, auto v) { o.drive = v; }},
      {"--values", {}, true, [](Options& o, auto, auto v) { o.values = v; }},
      {"--width",
       {},
       true,
       [](Options& o, auto name, auto v) {
         // The range check comes first, so the number fits the variable's type; a text such as 900
         // passes it and is refused by the next line.
         o.width = number<int16_t>(name, v, 0, std::numeric_limits<int16_t>::max());
         if (o.width != 800 && o.width != 1024 && o.width != 1280)
           throw UsageError("--width expects 800, 1024 or 1280, got '" + excerpt(v) + "'");
       }},
      {"--temp", {}, true, [](Options& o, auto, auto v) { o.environment.emplace_back("Temp", v); }},
      {"--servicepackdir",
       {},
       true,
       [](Options& o, auto, auto v) { o.environment.emplace_back("SERVICEPACKDIR", v); }},
      {"--env",
       {},
       true,
       [](Options& o, auto, auto v) {
         // Splits at the first equals sign, so the value may hold more of them: A=b=c sets A to
         // "b=c". "A=" sets an empty text, while "=b" has no name and is refused.
         const size_t equals = v.find('=');
         if (equals == std::string_view::npos || equals == 0)
           throw UsageError("--env expects NAME=VALUE, got '" + excerpt(v) + "'");
         o.environment.emplace_back(v.substr(0, equals), v.substr(equals + 1));
       }},
      {"--rtl", {}, false, [](Options& o, auto, auto) { o.rtl = true; }},
      {"--password",
       {},
       true,
       [](Options& o, auto name, auto v) {
         // Negative levels are taken too; the bounds are just those of the 16-bit integer that run
         // writes to the variable.
         o.password = number<int16_t>(name, v, std::numeric_limits<int16_t>::min(),
                                      std::numeric_limits<int16_t>::max());
       }},
      {"--service-level",
       {},
       true,
       [](Options& o, auto name, auto v) {
         o.serviceLevel = number<int16_t>(name, v, std::numeric_limits<int16_t>::min(),
                                          std::numeric_limits<int16_t>::max());
       }},
      {"--script", {}, true, [](Options& o, auto, auto v) { o.script = v; }},
      {"--headless", {}, false, [](Options& o, auto, auto) { o.headless = true; }},
      {"--window", {}, false, [](Options& o, auto, auto) { o.window = true; }},
      {"--quit-after",
       {},
       true,
       [](Options& o, auto name, auto v) {
         o.quitAfterMs = number<int64_t>(name, v, 0, std::numeric_limits<int32_t>::max());
       }},
      {"--ticks",
       {},
       true,
       [](Options& o, auto name, auto v) { o.ticks = number<int64_t>(name, v, 0, kMaxTicks); }},
      {"--png", {}, true, [](Options& o, auto, auto v) { o.png = v; }},
      {"--dump", {}, true, [](Options& o, auto, auto v) { o.dump = v; }},
      {"--replay", {}, true, [](Options& o, auto, auto v) { replayOptions(o).log = v; }},
      {"--from", {}, true, [](Options& o, auto n, auto v) { replayOptions(o).play.from = logTime(n, v); }},
      {"--to", {}, true, [](Options& o, auto n, auto v) { replayOptions(o).play.to = logTime(n, v); }},
      {"--changes", {}, true, [](Options& o, auto, auto v) { replayOptions(o).changes = v; }},
      {"--timeline", {}, true, [](Options& o, auto, auto v) { replayOptions(o).timeline = v; }},
      {"--timeline-size",
       {},
       true,
       [](Options& o, auto n, auto v) {
         // Splits at the first small x: 1600x640 gives 1600 and 640. In 1600x640x2 the second part
         // is "640x2", which number refuses.
         const size_t x = v.find('x');
         if (x == std::string_view::npos)
           throw UsageError("--timeline-size expects WxH, got '" + excerpt(v) + "'");
         replayOptions(o).timelineWidth = number<int>(n, v.substr(0, x), 400, 16000);
         replayOptions(o).timelineHeight = number<int>(n, v.substr(x + 1), 240, 8000);
       }},
      {"--snapshot-at", {}, true, [](Options&, auto, auto) {}},
      {"--speed",
       {},
       true,
       [](Options& o, auto n, auto v) { replayOptions(o).speed = number<int64_t>(n, v, 1, 10'000); }},
      {"--help", "-h", false, [](Options& o, auto, auto) { o.help = true; }},
      {"--version", {}, false, [](Options& o, auto, auto) { o.version = true; }},
  };
  return rows;
}

// Reads the arguments from left to right, then checks the combinations. Everything is checked
// before main looks at --help or --version, so a bad option beside --help still ends as bad usage.
Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> inlineValue;
    // Only the first equals sign parts option and value, so --env=A=b leaves "A=b" for the row to
    // split again. An argument with a single dash is not split.
    if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
      inlineValue = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    // Stays null when no row matches. The names in the table must differ, since the loop runs to
    // its end and a later match would replace an earlier one.
    const OptionRow* row = nullptr;
    for (const OptionRow& r : optionTable())
      if (arg == r.name || (!r.alias.empty() && arg == r.alias)) row = &r;
    if (!row) {
      if (arg.starts_with('-')) throw UsageError("unknown option " + excerpt(arg));
      throw UsageError("unexpected argument '" + excerpt(arg) + "'");
    }
    std::string_view value;
    if (row->takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < argc) {
        // The next argument is taken as it is, even when it starts with a dash, so --service-level
        // -1 works. The step of i keeps the loop from reading it again as an option.
        value = argv[++i];
      } else {
        throw UsageError(std::string(arg) + " needs a value");
      }
    } else if (inlineValue) {
      // A switch is refused with any inline value: --rtl=0 is an error and does not turn it off.
      throw UsageError(std::string(arg) + " takes no value");
    }
    // The one option with two values. Its time has been read like any other value, inline or not,
    // and the file is always the argument after that. Its table row serves only to have the name
    // known and the time fetched, so apply is skipped.
    if (arg == "--snapshot-at") {  // TIME FILE.png
      if (i + 1 >= argc) throw UsageError("--snapshot-at needs a time and a file");
      replayOptions(o).play.snapshots.emplace_back(logTime(arg, value), argv[++i]);
      continue;
    }
    row->apply(o, arg, value);
  }
  // These checks wait until all arguments are read, so that the order of the options does not
  // matter.
  if (o.replay && o.replay->log.empty())
    throw UsageError("--from, --to, --changes, --timeline, --snapshot-at and --speed need --replay FILE");
  if (o.replay && o.script) throw UsageError("--replay and --script exclude each other");
  // A speed of 1 equals the default and cannot be told from it, so --speed 1 beside --headless
  // passes.
  if (o.replay && o.replay->speed != 1 && o.headless)
    throw UsageError("--speed is for the live window; a headless replay runs as fast as it can");
  if (o.window && o.headless) throw UsageError("--window and --headless exclude each other");
  if (o.window && o.script) throw UsageError("--script runs headless; leave out --window");
  return o;
}

// A run that cannot go on: exit code 1 with the message.
class Fatal : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Replaces the file's content. It is opened in binary mode, so that line ends are written as they
// stand in the text.
void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  // Closing writes out what is still buffered, so the test must come after it; a full disk may
  // show only here. A failed open is caught by the same test, since the stream keeps its error
  // state.
  out.close();
  if (!out) throw Fatal("cannot write " + file.string());
}

// Checks the folders and the display, loads the input, sets up the host and the runtime, then
// takes one of four ways: replay, script, live window or headless ticks. Whatever goes wrong
// leaves as an exception for main; a normal end goes through finish.
int run(const Options& o) {
  // With an error code, is_directory answers false instead of throwing, so a folder that cannot be
  // examined gets the same message as a missing one.
  std::error_code ec;
  if (!fs::is_directory(o.project, ec)) throw Fatal("project folder not found: " + o.project.string());
  if (!fs::is_directory(o.drive, ec)) throw Fatal("drive folder not found: " + o.drive.string());
  // A script rules out the window, --window asks for it, and otherwise the display decides. With
  // --headless or a script the display is not even asked for here.
  const bool window = !o.script && (o.window || (!o.headless && displayAvailable()));
  // A window that was asked for must not quietly become a headless run; without --window, a
  // missing display just leads to one.
  if (o.window && !displayAvailable()) throw Fatal("--window: no display can be opened (is DISPLAY set?)");

  // Everything that can be malformed is read before the page exists.
  const std::vector<ValueEntry> values = loadValues(o.values);
  // Polled only by reread below, which the live window and the headless ticks use; a replay or a
  // script gets the values as first loaded.
  ValuesWatcher watcher(o.values);
  std::optional<Scenario> scenario;
  if (o.script) scenario = loadScenario(*o.script);

  // What the command line says over the values file. The width is in the list even when --width
  // was not given, so 1280 then replaces the file's entry. It is a list of its own because it must
  // be applied again after each re-read.
  std::vector<ValueEntry> overrides{{Text(variable::kAufloesung), Variant::integer(o.width)}};
  if (o.rtl) overrides.push_back({Text(variable::kArabisch), Variant::integer(1)});
  if (o.password) overrides.push_back({Text(variable::kPasswort), Variant::integer(*o.password)});

  SimHost host(SimSettings{o.project, o.drive});
  for (const auto& [name, value] : o.environment) host.setEnvironment(fromUtf8(name), fromUtf8(value));
  // The file's values go in first and the overrides second; the other way round, the file would
  // win over the command line.
  applyValues(host.variables(), values);
  applyValues(host.variables(), overrides);
  const fs::path textsFile = host.localPath(u"Texts.ini");
  // No table is a project without texts; anything else under its name must be a readable file.
  const auto textBytes = readInputFileIfAny(textsFile, "text table");
  // Passed on by address to the replay, the scenario, the window and the renderer, so it must stay
  // alive until run returns.
  const TextTable texts = textBytes ? TextTable::parse(*textBytes) : TextTable();
  SimRuntime runtime(host);
  // The screen must have the same width as the variable set from the overrides above: the page's
  // size and the default PNG name are taken from the screen.
  runtime.setScreen(o.width);
  const PageSettings pageSettings{o.serviceLevel};

  // Writes the dump as the last step, so it holds the state at the end of the run. A run that ends
  // with an exception gets no dump, and a dump that cannot be written makes an otherwise finished
  // run fail.
  const auto finish = [&](int code) {
    if (o.dump) writeText(*o.dump, dumpState(runtime));
    return code;
  };

  if (o.replay) {
    // A copy, since the options are constant here and what only run knows has to be added: the
    // texts, the choice of window and the progress stream.
    ReplayOptions replay = *o.replay;
    replay.play.texts = &texts;
    replay.window = window;
    replay.quitAfterMs = o.quitAfterMs;
    // Progress goes out only when standard error is a terminal, so a redirected error log does not
    // fill with it. The replay's result goes to standard output.
    if (isatty(STDERR_FILENO)) replay.play.progress = &std::cerr;
    std::cout << runReplay(runtime, pageSettings, replay);
    return finish(kOk);
  }

  if (scenario) {
    // No page is created here: the script does that with its own create command, using these page
    // settings. --ticks and --png have no effect on this path.
    ScenarioContext context{runtime, pageSettings, &texts};
    runScenario(*scenario, context, std::cout);
    return finish(kOk);
  }

  const PageId page = runtime.createPage(pageSettings);
  // Without a page, none of the steps below has anything to work on, so the run ends here.
  if (page == kNoPage) throw Fatal("the page could not be built");
  // The host sizes the page to its screen.
  const SimScreen screen = runtime.screen();
  // The runtime wants twips, so the pixels are multiplied by the screen's twips per pixel,
  // separately for each direction.
  runtime.resize(page, static_cast<float>(screen.width) * screen.twipsPerPixelX,
                 static_cast<float>(screen.height) * screen.twipsPerPixelY);
  runtime.show(page);

  // An edit of the values file shows on the next refresh; a bad edit keeps the values before it.
  const auto reread = [&] {
    try {
      if (auto changed = watcher.poll()) {
        applyValues(host.variables(), *changed);
        // The file just read may name the same variables, so the overrides go in again; without
        // this an edit of the file would undo --width, --rtl or --password.
        applyValues(host.variables(), overrides);
        std::cerr << "vestrano-sim: values re-read from " << o.values.string() << '\n';
      }
    } catch (const std::exception& e) {
      // The exception stops here: a file caught halfway through being saved must not end a running
      // window. The next poll comes with the next refresh.
      std::cerr << "vestrano-sim: " << e.what() << " (keeping the values before)\n";
    }
  };

  if (window) {
    WindowOptions options{&texts, reread, o.quitAfterMs};
    // The window runs first and returns the exit code; finish then dumps the state as it was when
    // the window closed.
    return finish(runWindow(runtime, options));
  }

  for (int64_t i = 0; i < o.ticks; ++i) {
    // Read before the tick, so that an edit already shows in this refresh. With --ticks 0 neither
    // happens, and the picture shows the page as it was right after show.
    reread();
    runtime.tick();
  }
  // The default name carries the width, such as vestrano-1280.png, and lies in the current
  // directory, so runs at different widths do not overwrite each other.
  const fs::path png = o.png.value_or("vestrano-" + std::to_string(screen.width) + ".png");
  RenderOptions options;
  options.texts = &texts;
  try {
    renderScreen(runtime, options).savePng(png);
  } catch (const std::exception& e) {
    throw Fatal(e.what());
  }
  std::cout << summarize(runtime, &texts) << "PNG written to " << png.string() << '\n';
  return finish(kOk);
}

}  // namespace

// The inner try covers only the command line and gives exit code 2; the outer one turns any other
// exception into a message and exit code 1. Messages go to standard error, which leaves standard
// output to the results.
int main(int argc, char** argv) {
  try {
    Options options;
    try {
      options = parseOptions(argc, argv);
    } catch (const UsageError& e) {
      std::cerr << "vestrano-sim: " << e.what() << "; try --help\n";
      return kBadUsage;
    }
    // Tested before --version, so the help wins when both are given.
    if (options.help) {
      std::string help(kHelp);
      // Each pass replaces just the @ and keeps the bracket: with the source folder /src,
      // "[@/examples/drive]" becomes "[/src/examples/drive]". The search ends when no marker is
      // left.
      for (size_t at; (at = help.find("[@/")) != std::string::npos;)
        help.replace(at + 1, 1, kSource.string());
      std::cout << help;
      return kOk;
    }
    if (options.version) {
      std::cout << "vestrano-sim " << VESTRANO_VERSION << '\n';
      return kOk;
    }
    return run(options);
  } catch (const std::exception& e) {
    std::cerr << "vestrano-sim: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "vestrano-sim: an unexpected failure\n";
  }
  // Reached only through the two handlers above, after their message; every other way has returned
  // before.
  return kFailed;
}
