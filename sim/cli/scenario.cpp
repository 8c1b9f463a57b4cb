/*
 * Reads a line-based script into steps and runs them in order against a simulated runtime.
 * parseScenario drops blank and comment lines, splits the others into words and has parseStep
 * match them with the syntax table and convert the arguments, so a malformed line is refused
 * before anything runs. Runner then performs the steps, remembers the pages created and the one
 * selected, and logs a line per step with its result and the reports and message boxes it set off.
 * Limits that depend on the runtime's state, such as running timers and live pages, can only be
 * checked there. A failure in a step carries the script's name and line.
 */
#include "sim/cli/scenario.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>

#include "platform/visiwin.h"
#include "sim/cli/dump.h"
#include "sim/cli/values.h"
#include "sim/render/png.h"
#include "sim/render/render.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

namespace fs = std::filesystem;

namespace {

// Whether a word was quoted is kept, because a quoted one is never taken for a keyword or a
// number: "once" in quotes is a text, and so is "5".
struct Word {
  std::string text;
  bool quoted = false;
};

struct Syntax {
  std::string_view name;
  Command command;
  std::string_view usage;  // what the arguments should be, for error messages
  // The bounds count the arguments without the command itself, so "set NAME VALUE" has 2 and 2.
  size_t minWords;
  size_t maxWords;
};

// No upper bound; a command that uses it and still has a fixed form checks the rest in parseStep.
constexpr size_t kAny = std::numeric_limits<size_t>::max();

// Names are matched exactly, in lower case as written here. A new command needs an entry here, a
// case in parseStep if its arguments need converting, and one in Runner::perform.
constexpr Syntax kSyntax[] = {
    {"set", Command::Set, "set NAME VALUE (a number, \"text\", True, False, Empty, Null or TYPE:NUMBER)", 2,
     2},
    {"remove", Command::Remove, "remove NAME", 1, 1},
    {"fail", Command::Fail,
     "fail NAME NUMBER \"TEXT\", fail KIND TARGET [MEMBER] NUMBER \"TEXT\" [once] [after N], or fail "
     "envsize NAME growing|COUNT [once] [after N]",
     3, kAny},
    {"lift", Command::Lift, "lift all, or lift KIND TARGET [MEMBER]", 1, 3},
    {"record", Command::Record, "record all", 1, 1},
    {"env", Command::Env, "env NAME VALUE", 2, 2},
    {"unenv", Command::Unenv, "unenv NAME", 1, 1},
    {"width", Command::Width, "width W (a whole number, e.g. 1024)", 1, 1},
    {"values", Command::Values, "values FILE", 1, 1},
    {"create", Command::Create, "create (no arguments)", 0, 0},
    {"page", Command::Page, "page N (1 for the first page created)", 1, 1},
    {"resize", Command::Resize, "resize W H (twips, not negative)", 2, 2},
    {"show", Command::Show, "show (no arguments)", 0, 0},
    {"terminate", Command::Terminate, "terminate (no arguments)", 0, 0},
    {"tick", Command::Tick, "tick [N] (N not negative)", 0, 1},
    {"advance", Command::Advance, "advance MS (not negative)", 1, 1},
    {"click", Command::Click, "click KEY (a key number)", 1, 1},
    {"snapshot", Command::Snapshot, "snapshot FILE.png", 1, 1},
    {"dump", Command::Dump, "dump FILE.json", 1, 1},
    {"echo", Command::Echo, "echo TEXT", 0, kAny},
};

// fail KIND ...: which kinds name a member, and the words of the server's operations.
bool takesMember(FaultKind kind) {
  // Decides the layout of the words that follow: with a member, it stands at args[2] and the
  // number moves from there to args[3].
  return kind == FaultKind::Get || kind == FaultKind::Put || kind == FaultKind::Call;
}

// The kind a word names; "server" with "create" is the server's creation, else one of its methods.
std::optional<FaultKind> kindOf(const Word& word, const Word& target) {
  // A quoted word names no kind. An unknown word leaves the optional empty, which equals no kind,
  // so the test for the server passes it through unchanged.
  if (word.quoted) return std::nullopt;
  auto kind = faultKindOf(word.text);
  if (kind == FaultKind::CreateServer && target.text != "create") kind = FaultKind::ServerMethod;
  return kind;
}

// Words separated by blanks; a text in double quotes may hold blanks, with \" and \\ escapes.
std::vector<Word> split(std::string_view line, const std::string& file, int number) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    Word w;
    if (line[i] == '"') {
      w.quoted = true;
      bool closed = false;
      for (++i; i < line.size(); ++i) {
        // Only these two escapes are taken; any other backslash stays as written, so "C:\temp"
        // keeps its own. A backslash right before the last quote escapes that quote, and the text
        // then counts as unclosed.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          w.text += line[++i];
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          w.text += line[i];
        }
      }
      if (!closed) throw InputError(file, number, "a text without its closing double quote");
      // Without this check, "a"b would silently become two words.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t')
        throw InputError(file, number, "expected a blank after the closing double quote");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w.text += line[i++];
    }
    // An empty quoted text is pushed too, so "" counts as an argument.
    words.push_back(std::move(w));
  }
  return words;
}

// T sets the range: 40000 is refused for int16_t. The word has to be used up entirely, so 12x is
// refused as well. The leading plus is removed because std::from_chars does not take one.
template <class T>
bool wholeNumber(const Word& w, T& out) {
  if (w.quoted) return false;
  std::string_view s = w.text;
  if (s.starts_with('+')) s.remove_prefix(1);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool length(const Word& w, float& out) {
  const auto v = w.quoted ? std::nullopt : parseValue(w.text);
  // A length is a number as written: True, Empty and Null are values, not lengths.
  if (!v || !v->isNumeric() || v->type() == VarType::Boolean) return false;
  const double d = v->toDouble();
  // Checked before the cast, since converting a double beyond float's range is undefined. Zero is
  // accepted.
  if (d < 0 || d > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

// Needs at least one word, which parseScenario ensures by skipping blank lines. Throws an
// InputError with the file and line for whatever does not fit, so a returned step has passed the
// checks that need no runtime.
Step parseStep(const std::vector<Word>& words, std::string_view written, const std::string& file,
               int number) {
  const Syntax* syntax = nullptr;
  for (const Syntax& s : kSyntax)
    if (!words.front().quoted && words.front().text == s.name) syntax = &s;
  if (!syntax) {
    std::string known;
    for (const Syntax& s : kSyntax) known += (known.empty() ? "" : ", ") + std::string(s.name);
    throw InputError(file, number,
                     "unknown command '" + excerpt(words.front().text) + "', expected one of " + known);
  }
  const std::vector<Word> args(words.begin() + 1, words.end());
  // Built only when thrown; the message repeats the usage text of the command's entry in the
  // table.
  const auto expected = [&] { return InputError(file, number, "expected " + std::string(syntax->usage)); };
  if (args.size() < syntax->minWords || args.size() > syntax->maxWords) throw expected();
  const auto beyondHorizon = [&] {
    return InputError(file, number,
                      "the simulated clock runs to " + std::to_string(kClockHorizonMs) +
                          " ms; this step would take it beyond");
  };

  Step step;
  step.command = syntax->command;
  step.line = number;
  step.written = std::string(written);
  // Filled from the first argument for whichever command has one; perform reads it only where the
  // argument really is a name.
  if (!args.empty()) step.name = fromUtf8(args[0].text);
  switch (step.command) {
    case Command::Set: {
      // The quotes decide the type: set X "5" stores a text, while set X 5 goes through
      // parseValue.
      auto v =
          args[1].quoted ? std::optional(Variant::text(fromUtf8(args[1].text))) : parseValue(args[1].text);
      if (!v) throw expected();
      step.value = std::move(*v);
      break;
    }
    case Command::Fail: {
      const auto failureNumber = [&](const Word& w) {
        // Read with 64 bits and then held to the range of 32, so 3000000000 is refused rather than
        // wrapped to a negative number.
        int64_t n = 0;
        if (!wholeNumber(w, n) || n < std::numeric_limits<int32_t>::min() ||
            n > std::numeric_limits<int32_t>::max())
          throw expected();
        return static_cast<int32_t>(n);
      };
      // Reads the options from the first word after the fixed arguments, in either order. An
      // "after" without a whole number behind it matches no branch and is refused with the usage
      // text.
      const auto trailing = [&](Fault& fault, size_t at) {
        while (at < args.size()) {
          if (args[at].text == "once" && !args[at].quoted) {
            fault.once = true;
            ++at;
          } else if (args[at].text == "after" && !args[at].quoted && at + 1 < args.size() &&
                     wholeNumber(args[at + 1], fault.after)) {
            at += 2;
          } else {
            throw expected();
          }
        }
      };
      // Taken first because its third word is an answer and not a failure number; the table's
      // minimum of 3 words makes args[2] valid here.
      if (args[0].text == "envsize" && !args[0].quoted) {
        // The lookup answers a count instead of failing: "growing" for a value that never fits.
        Fault fault;
        fault.kind = FaultKind::EnvironmentSize;
        fault.target = fromUtf8(args[1].text);
        if (args[2].text != "growing" || args[2].quoted) {
          int64_t count = 0;
          // The range covers a 32-bit count written signed or unsigned, so both -1 and 4294967295
          // pass. For "growing" the fault's answer stays as constructed.
          if (!wholeNumber(args[2], count) || count < std::numeric_limits<int32_t>::min() ||
              count > std::numeric_limits<uint32_t>::max())
            throw expected();
          fault.answer = count;
        }
        trailing(fault, 3);
        step.fault = std::move(fault);
        break;
      }
      // With three words the line is the plain form for a process variable, even if the variable's
      // name happens to be that of a kind. From four words on the first one has to be a kind, or
      // the size check below refuses the line.
      const auto kind = args.size() >= 4 ? kindOf(args[0], args[1]) : std::nullopt;
      if (!kind) {
        // The first form: reads of a process variable.
        if (args.size() != 3) throw expected();
        // This form leaves step.fault empty, which is how perform tells it from the others; the
        // text travels in step.value.
        step.number = failureNumber(args[1]);
        step.value = Variant::text(fromUtf8(args[2].text));
        break;
      }
      Fault fault;
      fault.kind = *kind;
      // The server's creation has no target of its own.
      fault.target = *kind == FaultKind::CreateServer ? Text(u"*") : fromUtf8(args[1].text);
      // The position of the next word. With a member it goes from 2 to 3, so the number is
      // args[3], the text args[4] and options start at 5; without one they are 2, 3 and 4.
      size_t at = 2;
      if (takesMember(*kind)) fault.member = fromUtf8(args[at++].text);
      // Four words are enough to get here but not for a kind with a member, so the count is
      // checked again before the number and text are read.
      if (args.size() < at + 2) throw expected();
      fault.number = failureNumber(args[at++]);
      fault.description = fromUtf8(args[at++].text);
      trailing(fault, at);
      step.fault = std::move(fault);
      break;
    }
    case Command::Lift: {
      // Leaves step.fault empty, which perform takes as lifting all of them.
      if (args.size() == 1 && args[0].text == "all" && !args[0].quoted) break;
      const auto kind = args.size() >= 2 ? kindOf(args[0], args[1]) : std::nullopt;
      if (!kind || args.size() != (takesMember(*kind) ? 3u : 2u)) throw expected();
      Fault fault;
      fault.kind = *kind;
      fault.target = *kind == FaultKind::CreateServer ? Text(u"*") : fromUtf8(args[1].text);
      if (takesMember(*kind)) fault.member = fromUtf8(args[2].text);
      step.fault = std::move(fault);
      break;
    }
    case Command::Record:
      if (args[0].text != "all" || args[0].quoted) throw expected();
      break;
    case Command::Env:
      step.value = Variant::text(fromUtf8(args[1].text));
      break;
    case Command::Width:
    case Command::Click: {
      // The 16-bit type is the range check: 32768 is refused here, so the casts to int16_t in
      // perform cannot change the number.
      int16_t v = 0;
      if (!wholeNumber(args[0], v)) throw expected();
      step.number = v;
      break;
    }
    case Command::Page:
      if (!wholeNumber(args[0], step.number) || step.number < 1) throw expected();
      break;
    case Command::Resize:
      if (!length(args[0], step.width) || !length(args[1], step.height)) throw expected();
      break;
    case Command::Tick:
      // A bare "tick" means one. Zero is accepted and delivers none.
      step.number = 1;
      if (!args.empty() && (!wholeNumber(args[0], step.number) || step.number < 0 ||
                            step.number > std::numeric_limits<int32_t>::max()))
        throw expected();
      if (step.number > kMaxTicks)
        throw InputError(file, number, "a run delivers at most " + std::to_string(kMaxTicks) + " ticks");
      break;
    case Command::Advance:
      if (!wholeNumber(args[0], step.number) || step.number < 0) throw expected();
      // Only rules out what could not fit from any starting time; whether the clock still has room
      // at this step shows when it runs.
      if (step.number > kMaxAdvanceMs) throw beyondHorizon();
      break;
    case Command::Snapshot: {
      // The ending is tested on a lowered copy, so ".PNG" passes and the path itself keeps its
      // spelling.
      std::string lower = args[0].text;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      if (!lower.ends_with(".png")) throw expected();
      step.text = args[0].text;
      break;
    }
    case Command::Values:
    case Command::Dump:
      step.text = args[0].text;
      break;
    case Command::Echo:
      for (const Word& w : args) step.text += (step.text.empty() ? "" : " ") + w.text;
      break;
    // The remaining commands have no arguments, or only the name already stored above.
    default:
      break;
  }
  return step;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Closed before the test, so that a failure to write out the last buffered bytes is noticed as
  // well.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string plural(uint64_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Makes the error and leaves the throwing to the caller. The time given is the runtime's at that
// moment, so for ticks it tells how far the run got.
std::runtime_error pastHorizon(const SimRuntime& rt, const std::string& what) {
  return std::runtime_error("the simulated clock runs to " + std::to_string(kClockHorizonMs) + " ms; " +
                            what + " from t=" + std::to_string(rt.now()) + " ms would take it beyond");
}

// Keeps references to the scenario, the context and the log, which must outlive it. Pages are
// known here by their number in the script, not by the runtime's id.
class Runner {
 public:
  Runner(const Scenario& scenario, ScenarioContext& context, std::ostream& log)
      : scenario_(scenario), context_(context), host_(context.runtime.host()), log_(log) {}

  void run() {
    for (const Step& step : scenario_.steps) {
      // Running totals, so the differences taken after the step stay right even when older entries
      // have dropped out of a ring.
      const uint64_t reports = host_.reports().total();
      const uint64_t boxes = host_.messageBoxes().total();
      // The step itself goes to the journal first, so that a dump tells what each step set off.
      host_.journal()
          .add(Operation::Marker)
          .object(std::string_view(step.written))
          .whole(ValueType::Long, step.line);
      std::string result;
      try {
        // The first failing step ends the run. The lines of the steps before it are already in the
        // log, its own is not, and what those steps changed in the runtime stays.
        result = perform(step);
      } catch (const std::exception& e) {
        throw InputError(scenario_.file, step.line, e.what());
      }
      std::string line = std::to_string(step.line) + ": " + step.written;
      if (!result.empty()) line += " -> " + result;
      if (const uint64_t n = host_.reports().total() - reports) line += " [" + plural(n, "report") + "]";
      if (const uint64_t n = host_.messageBoxes().total() - boxes)
        line += " [" + plural(n, "message box") + "]";
      log_ << line << '\n';
    }
  }

 private:
  // Refuses a step before it runs when the ticks it would deliver take the run past kMaxTicks.
  void withinTicks(uint64_t due, const std::string& what) const {
    const uint64_t so = context_.runtime.ticksDelivered();
    // due is tested alone first, so that the sum in the second test cannot wrap around for a huge
    // value.
    if (due <= static_cast<uint64_t>(kMaxTicks) && so + due <= static_cast<uint64_t>(kMaxTicks)) return;
    throw std::runtime_error(what + " would deliver " + std::to_string(due) +
                             " timer ticks; a run delivers at most " + std::to_string(kMaxTicks) + " (" +
                             std::to_string(so) + " so far)");
  }

  PageId current() const {
    // True before the first page and again after a terminate; the list of created pages tells the
    // two cases apart for the message.
    if (current_ == kNoPage)
      throw std::runtime_error(created_.empty() ? "no page yet: 'create' one first"
                                                : "no page selected: use 'page N'");
    return current_;
  }

  // Returns the text that run() puts after the arrow, or an empty one for a step with nothing to
  // tell.
  std::string perform(const Step& step) {
    SimRuntime& rt = context_.runtime;
    switch (step.command) {
      case Command::Set:
        host_.variables().set(step.name, step.value);
        return {};
      case Command::Remove:
        host_.variables().remove(step.name);
        return {};
      case Command::Fail:
        if (step.fault) {
          // Tested before adding, so the limit itself can be reached but not passed.
          if (host_.faults().all().size() >= kMaxFaults)
            throw std::runtime_error("at most " + std::to_string(kMaxFaults) +
                                     " faults are armed at once: lift some first");
          host_.faults().add(*step.fault);
          return {};
        }
        host_.variables().fail(step.name, static_cast<int32_t>(step.number), step.value.toText());
        return {};
      case Command::Lift: {
        size_t lifted = 0;
        if (step.fault) {
          lifted = host_.faults().lift(step.fault->kind, step.fault->target, step.fault->member);
        } else {
          // Counted before clearing, or the result would report none.
          lifted = host_.faults().all().size();
          host_.faults().clear();
        }
        return plural(lifted, "fault") + " lifted";
      }
      case Command::Record:
        host_.keepWholeRecord();
        return {};
      case Command::Env:
        host_.setEnvironment(step.name, step.value.toText());
        return {};
      case Command::Unenv:
        host_.unsetEnvironment(step.name);
        return {};
      case Command::Width:
        // The screen and what the project tells the pages about it.
        rt.setScreen(static_cast<int32_t>(step.number));
        host_.variables().set(Text(variable::kAufloesung),
                              Variant::integer(static_cast<int16_t>(step.number)));
        return {};
      case Command::Values: {
        // The file is read when the step runs, not while the script is parsed, so an unreadable
        // one stops the run at this step, after the earlier ones took effect.
        const auto entries = loadValues(step.text);
        applyValues(host_.variables(), entries);
        return plural(entries.size(), "value");
      }
      case Command::Create: {
        // Counts the pages alive in the runtime, not those created, so terminating one makes room
        // for another.
        if (rt.pages().size() >= kMaxLivePages)
          throw std::runtime_error("at most " + std::to_string(kMaxLivePages) +
                                   " pages are live at once: terminate one first");
        const PageId id = rt.createPage(context_.pageSettings);
        if (id == kNoPage) throw std::runtime_error("the page could not be built");
        // The position in this list is the page's number in the script, and terminated pages keep
        // theirs: after three pages and one terminate, the next is page 4.
        created_.push_back(id);
        current_ = id;
        return "page " + std::to_string(created_.size()) + ", Variante " +
               std::to_string(rt.page(id)->control->Variante());
      }
      case Command::Page: {
        const auto n = static_cast<size_t>(step.number);
        if (n > created_.size())
          throw std::runtime_error("there is no page " + std::to_string(n) + ": " +
                                   plural(created_.size(), "page") + " created so far");
        // The id stays in the list after a terminate, so the runtime is asked whether the page
        // still exists. The parser refuses numbers below 1, so n - 1 cannot wrap.
        if (!rt.page(created_[n - 1]))
          throw std::runtime_error("page " + std::to_string(n) + " was terminated");
        current_ = created_[n - 1];
        return {};
      }
      case Command::Resize:
        rt.resize(current(), step.width, step.height);
        return {};
      case Command::Show:
        rt.show(current());
        return {};
      case Command::Terminate:
        rt.terminate(current());
        // No other page is selected in its place, even if some are alive; steps that need one fail
        // until "page N" or "create" picks one.
        current_ = kNoPage;
        return {};
      case Command::Tick:
        // Each tick delivers at most one tick of every timer running.
        withinTicks(static_cast<uint64_t>(step.number) * rt.timersRunning(),
                    plural(static_cast<uint64_t>(step.number), "tick") + " of " +
                        plural(rt.timersRunning(), "running timer"));
        // 100 ticks with 3 timers running were weighed above as 300, though fewer may be
        // delivered. If the clock runs out midway, the ticks already delivered remain.
        for (int64_t i = 0; i < step.number; ++i)
          if (!rt.tick()) throw pastHorizon(rt, "the next tick");
        return "t=" + std::to_string(rt.now()) + " ms";
      case Command::Advance: {
        // Here the runtime gives the number of ticks due in the span, so the check needs no upper
        // estimate as for "tick".
        withinTicks(rt.ticksDue(step.number), "advancing " + std::to_string(step.number) + " ms");
        if (!rt.advance(step.number))
          throw pastHorizon(rt, "advancing " + std::to_string(step.number) + " ms");
        return "t=" + std::to_string(rt.now()) + " ms";
      }
      case Command::Click:
        rt.click(current(), static_cast<int16_t>(step.number));
        return {};
      case Command::Snapshot: {
        RenderOptions options;
        options.texts = context_.texts;
        // Snapshot after snapshot: one canvas and one encoder, its threads started once.
        if (!png_) png_.emplace();
        renderScreen(rt, canvas_, options);
        canvas_.savePng(step.text, &*png_);
        return std::to_string(rt.screen().width) + " x " + std::to_string(rt.screen().height);
      }
      case Command::Dump:
        writeFile(step.text, dumpState(rt));
        return {};
      // Nothing to do: run() logs the line as written, and that is the echo.
      case Command::Echo:
        return {};
    }
    return {};
  }

  const Scenario& scenario_;
  ScenarioContext& context_;
  SimHost& host_;
  std::ostream& log_;
  std::vector<PageId> created_;
  PageId current_ = kNoPage;
  Canvas canvas_{0, 0};
  std::optional<PngEncoder> png_;
};

}  // namespace

Scenario parseScenario(std::string_view script, const std::string& fileName) {
  // Skips a UTF-8 byte order mark, which would otherwise stick to the first word and make its
  // command unknown.
  if (script.starts_with("\xEF\xBB\xBF")) script.remove_prefix(3);
  Scenario scenario{fileName, {}};
  int number = 0;
  int64_t ticks = 0;
  while (!script.empty()) {
    // Blank and comment lines are counted too, so the numbers in messages match those of an
    // editor.
    ++number;
    const size_t eol = script.find('\n');
    std::string_view line = script.substr(0, eol);
    script = eol == std::string_view::npos ? std::string_view{} : script.substr(eol + 1);
    // Scripts with CRLF line ends are read like those with LF alone.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    // A # opens a comment only as the first character that is not a blank; further along the line
    // it belongs to a word.
    if (first == std::string_view::npos || line[first] == '#') continue;
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    if (scenario.steps.size() == kMaxSteps)
      throw InputError(fileName, number, "a script has at most " + std::to_string(kMaxSteps) + " steps");
    const auto words = split(line, fileName, number);
    scenario.steps.push_back(parseStep(words, line, fileName, number));
    // Only tick steps are added up here; the ticks of an advance depend on the timers running and
    // are weighed when it runs. A single step is already held to kMaxTicks, so the sum is caught
    // long before it could overflow.
    if (scenario.steps.back().command == Command::Tick && (ticks += scenario.steps.back().number) > kMaxTicks)
      throw InputError(fileName, number,
                       "the script's ticks add up to " + std::to_string(ticks) + "; a run delivers at most " +
                           std::to_string(kMaxTicks));
  }
  return scenario;
}

Scenario loadScenario(const fs::path& file) {
  return parseScenario(readInputFile(file, "script"), file.string());
}

void runScenario(const Scenario& scenario, ScenarioContext& context, std::ostream& log) {
  // A fresh Runner for each call: page numbers start again from 1 and no page is selected, while
  // the runtime keeps the state it already has.
  Runner(scenario, context, log).run();
}

}  // namespace vestrano::sim
