/*
 * Replays logged samples against a page on the simulated clock and turns what the page's controls
 * show into changes, a timeline and a text summary. Player drives the loop: a step writes the
 * snapshots that fall before the next refresh, applies the samples up to it, ticks the runtime and
 * lets Recorder compare the controls with their last known state. Differences and new error
 * reports leave through one ChangeHandler, which runReplay passes on to the timeline and the
 * optional change list. Samples have to reach the variable store before the tick whose refresh
 * reads them, and Recorder takes its baseline before the page is shown.
 */
#include "sim/cli/replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "panel/ver1.h"
#include "platform/colour.h"
#include "platform/visiwin.h"
#include "sim/cli/changelist.h"
#include "sim/cli/summary.h"
#include "sim/cli/timeline.h"
#include "sim/cli/values.h"
#include "sim/render/canvas.h"
#include "sim/render/png.h"
#include "sim/render/render.h"
#include "sim/render/window.h"
#include "sim/runtime/controls.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_host.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {

namespace fs = std::filesystem;

namespace {

// Indexed by PageChange::row, so the order must stay that of the panel's readings: 0 to 4 are the
// rows with a box and a picture, 5 is the accumulator.
constexpr const char* kRowNames[Ver1::kRows] = {"temperature",    "fan",        "supply voltage", "battery",
                                                "cabinet switch", "accumulator"};
// Used only by Player::finish, to count how many of the logged names the page reads; playing the
// log does not depend on it.
constexpr TextView kPageVariables[] = {variable::kTemp, variable::kFan,    variable::kVolt,
                                       variable::kBatt, variable::kSchalt, variable::kAccuCapacity};

// Accepts both separators, so "a\b/c.gif" gives "c.gif". No picture gives an empty name, which
// compares equal to the empty name of an earlier refresh and so reports no change.
std::string fileName(const SimPicture* p) {
  if (!p) return {};
  const std::string& name = p->name();
  const size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// What the page shows, read from its panel's controls.
struct Shown {
  // Empty when the box's control was not found, which no colour value could express.
  std::array<std::optional<int32_t>, 5> colour{};
  std::array<std::string, 5> picture{};
  bool accuShown = false;
  Text accuText;
};

// The panel's controls, found once.
class PanelWatch {
 public:
  // Looks the controls up by name and index once, so that read() costs no search per refresh. For
  // a page whose Variante is not 1, or without the panel, panel_ is null and watching() is false.
  explicit PanelWatch(const SimPage& page) {
    panel_ = page.form->findAs<Ver1Control>(ver1::kTypeName);
    if (page.control->Variante() != 1 || !panel_) {
      panel_ = nullptr;
      return;
    }
    const SimForm& f = panel_->form();
    // The control's index is also the row's index in Shown. A lookup may give null, which read()
    // checks before it uses a control.
    for (int16_t i = 0; i < 5; ++i) {
      boxes_[static_cast<size_t>(i)] = f.find(u"DiagnosePic", i);
      pictures_[static_cast<size_t>(i)] = f.find(u"FreigabePic", i);
    }
    bar_ = f.find(u"Batterie", 5);
    label_ = f.find(u"BatterieProz");
  }

  bool watching() const noexcept { return panel_ != nullptr; }
  // Call only while watching() is true: panel_ is dereferenced without a test.
  int16_t reading(int row) const { return panel_->panel().Werte()[static_cast<size_t>(row)]; }

  Shown read() const {
    Shown s;
    for (size_t i = 0; i < 5; ++i) {
      if (boxes_[i]) s.colour[i] = boxes_[i]->backColor();
      if (pictures_[i]) s.picture[i] = fileName(pictures_[i]->simPicture());
    }
    s.accuShown = bar_ && bar_->visible();
    if (label_) s.accuText = label_->text();
    return s;
  }

 private:
  const Ver1Control* panel_ = nullptr;
  std::array<const SimControl*, 5> boxes_{};
  std::array<const SimControl*, 5> pictures_{};
  const SimControl* bar_ = nullptr;
  const SimControl* label_ = nullptr;
};

}  // namespace

// Turns each refresh's effect into changes. A refresh that journaled nothing but its event, the
// panel's DatenLesen and its reads touched no control: the controls are read only after others.
class Recorder {
 public:
  // Takes the baseline: the controls, the report total and the journal size as they are now, so
  // that only later events count as changes. The handler is kept by reference and has to outlive
  // the recorder; Player passes its own member.
  Recorder(SimRuntime& runtime, const SimPage& page, const ChangeHandler& onChange)
      : host_(runtime.host()), watch_(page), onChange_(onChange) {
    if (watch_.watching()) shown_ = watch_.read();
    reportsSeen_ = host_.reports().total();
    mark_ = host_.journal().size();
  }

  void observe(LogTime time) {
    // Must be asked before mark_ moves on, or the refresh's own entries would count as already
    // seen.
    const bool quiet = quietSince(mark_);
    mark_ = host_.journal().size();
    if (!quiet && watch_.watching()) compare(time);
    // Runs even after a quiet refresh or without a watched panel, since a report need not come
    // with a changed control.
    reports(time);
  }

 private:
  bool quietSince(size_t mark) const {
    const Journal& j = host_.journal();
    const auto& ring = j.entries();
    const size_t fresh = j.size() - mark;
    // The journal's size runs on while the ring keeps only the latest entries. If more were added
    // than it still holds, a lost one may have touched a control, so the refresh does not count as
    // quiet.
    if (fresh > ring.size()) return false;
    // The new entries are the ring's last ones: with a mark of 100, a size of 103 and 50 entries
    // kept, the loop looks at 47 to 49.
    for (size_t k = ring.size() - fresh; k < ring.size(); ++k) {
      const JournalEntry& e = ring[k];
      if (e.op == Operation::Read || e.op == Operation::Event) continue;
      if (e.op == Operation::Put && e.view(e.member) == "DatenLesen") continue;
      return false;
    }
    return true;
  }

  void compare(LogTime time) {
    Shown now = watch_.read();
    for (size_t i = 0; i < 5; ++i) {
      // A change of either the colour or the picture reports the row once, with both of its
      // present values, so a receiver never has to merge two changes.
      if (now.colour[i] == shown_.colour[i] && now.picture[i] == shown_.picture[i]) continue;
      PageChange c;
      c.kind = PageChange::Kind::Row;
      c.time = time;
      c.row = static_cast<int>(i);
      c.reading = watch_.reading(c.row);
      c.colour = now.colour[i];
      c.picture = now.picture[i];
      onChange_(c);
    }
    // The accumulator's reading alone does not make a change; only its visibility or its text
    // does. The reading is sent along with them.
    if (now.accuShown != shown_.accuShown || now.accuText != shown_.accuText) {
      PageChange c;
      c.kind = PageChange::Kind::Accumulator;
      c.time = time;
      c.row = 5;
      c.reading = watch_.reading(5);
      c.shown = now.accuShown;
      c.text = toUtf8(now.accuText);
      onChange_(c);
    }
    // Comes last, because the comparisons above need the old state and moving empties now.
    shown_ = std::move(now);
  }

  void reports(LogTime time) {
    const auto& ring = host_.reports();
    const uint64_t fresh = ring.total() - reportsSeen_;
    reportsSeen_ = ring.total();
    if (fresh == 0) return;
    // Reports that have already left the ring cannot be passed on: with 5 new ones and a ring of
    // 3, the last 3 are sent, and with 2 new ones in a ring of 64, entries 62 and 63.
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(fresh, ring.size()));
    for (size_t k = ring.size() - kept; k < ring.size(); ++k) {
      const Report& r = ring[k];
      PageChange c;
      c.kind = PageChange::Kind::Report;
      c.time = time;
      c.number = r.number;
      c.description = toUtf8(r.description);
      c.procedure = toUtf8(r.procedure);
      onChange_(c);
    }
  }

  SimHost& host_;
  PanelWatch watch_;
  const ChangeHandler& onChange_;
  Shown shown_;
  uint64_t reportsSeen_ = 0;
  size_t mark_ = 0;
};

namespace {

// A long log names its variables as it goes: a second reader over the file learns them first.
std::unique_ptr<LogReader> namesReader(const LogReader& reader, const fs::path& log) {
  // Null for a wide log, whose names Player takes from the main reader instead.
  return reader.shape() == LogShape::Long ? std::make_unique<LogReader>(log) : nullptr;
}

[[noreturn]] void tooLong(const LogReader& log, const LogSample& s, LogTime start) {
  throw InputError(log.fileName(), s.line,
                   "the sample at " + formatLogTime(s.time) + " lies more than 400 days after the start " +
                       formatLogTime(start) + "; cut the log with --from and --to");
}

std::string duration(LogTime ms) {
  // Rounds to the nearest second, so 1500 ms gives 00:00:02. From one day on the days stand apart:
  // 90061000 ms is 90061 s and gives "1d 01:01:01".
  const int64_t s = (ms + 500) / 1000;
  char buffer[48];
  if (s >= 86400)
    std::snprintf(buffer, sizeof buffer, "%lldd %02lld:%02lld:%02lld", static_cast<long long>(s / 86400),
                  static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
  else
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return buffer;
}

std::string padded(std::string s, size_t width) {
  // A text already as wide or wider is returned whole, never cut, so it would push the columns
  // after it to the right.
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string summaryText(const std::string& file, const LogReader& log, const PlayResult& r, const Timeline& t,
                        const std::optional<fs::path>& changes, uint64_t changeCount) {
  std::ostringstream out;
  const char* delimiter = log.delimiter() == '\t' ? "tab" : log.delimiter() == ',' ? "','" : "';'";
  out << "Replay of " << file << " (" << (log.shape() == LogShape::Long ? "long" : "wide") << ", "
      << delimiter << "): " << formatLogTime(r.start) << " to " << formatLogTime(r.end) << ", " << r.refreshes
      << " refreshes, " << r.samples << " samples of " << r.variables << " variables (" << r.pageVariables
      << " read by the page)\n";
  if (r.secondVariant) out << "  the second panel variant was chosen: only its reports are recorded\n";
  out << "  " << padded("row", 16) << padded("grey", 13) << padded("yellow", 13) << padded("red", 13)
      << "Esc picture\n";
  for (size_t i = 0; i < 5; ++i) {
    LogTime grey = 0, yellow = 0, red = 0, esc = 0;
    const auto& marks = t.rows()[i];
    for (size_t k = 0; k < marks.size(); ++k) {
      // A mark holds until the next one, and the last until the end of the replay. Yellow at 10 s,
      // red at 25 s and an end at 60 s give yellow 15 s and red 35 s. Time in a colour other than
      // these three goes into no column.
      const LogTime until = k + 1 < marks.size() ? marks[k + 1].time : r.end;
      const LogTime span = until - marks[k].time;
      if (marks[k].colour == colour::kYellow)
        yellow += span;
      else if (marks[k].colour == colour::kRed)
        red += span;
      else if (marks[k].colour == colour::kLightGrey)
        grey += span;
      // Counted beside the colour, not instead of it, so a row's columns may add up to more than
      // the length of the replay.
      if (marks[k].esc) esc += span;
    }
    out << "  " << padded(kRowNames[i], 16) << padded(duration(grey), 13) << padded(duration(yellow), 13)
        << padded(duration(red), 13) << duration(esc) << '\n';
  }
  LogTime hidden = 0;
  std::optional<std::pair<int16_t, LogTime>> lowest;
  const auto& accu = t.accumulator();
  for (size_t k = 0; k < accu.size(); ++k) {
    const LogTime until = k + 1 < accu.size() ? accu[k + 1].time : r.end;
    if (!accu[k].shown) hidden += until - accu[k].time;
    // The strict comparison keeps the earliest moment at which the lowest reading was seen. Marks
    // while the accumulator is hidden do not compete.
    if (accu[k].shown && (!lowest || accu[k].reading < lowest->first))
      lowest = {accu[k].reading, accu[k].time};
  }
  // Without a single mark the loop added nothing, yet the accumulator was hidden from start to
  // end.
  if (accu.empty()) hidden = r.end - r.start;
  out << "  accumulator: ";
  if (lowest)
    out << "lowest " << lowest->first << "% at " << formatLogTime(lowest->second);
  else
    out << "never shown";
  out << ", hidden " << duration(hidden) << '\n';
  uint64_t reports = 0;
  // An entry of the timeline stands for a run of reports, so the counts are added up rather than
  // the entries.
  for (const auto& run : t.reports()) reports += run.count;
  out << "  reports: " << (reports ? std::to_string(reports) : "none") << '\n';
  if (changes) out << "Changes: " << changeCount << " written to " << changes->string() << '\n';
  return out.str();
}

}  // namespace

bool PageChange::esc() const { return picture.find("_Esc_") != std::string::npos; }

// A row outside 0 to 5 gives "report" instead of reading past the table, so a report's change can
// be named through the same call.
const char* rowName(int row) { return row >= 0 && row < Ver1::kRows ? kRowNames[row] : "report"; }

PlayResult playLog(SimRuntime& runtime, const PageSettings& settings, const fs::path& log,
                   const PlayOptions& options, const ChangeHandler& onChange) {
  LogReader reader(log);
  const auto names = namesReader(reader, log);
  return playLog(runtime, settings, reader, names.get(), options, onChange);
}

// Brings the replay to its first refresh: clears the logged variables, checks the moments asked
// for, applies the samples up to the start, then builds and shows the page. The handler may be
// called before this returns.
Player::Player(SimRuntime& runtime, const PageSettings& settings, LogReader& log, LogReader* namesPass,
               const PlayOptions& options, ChangeHandler onChange)
    : runtime_(runtime), log_(log), options_(options), onChange_(std::move(onChange)) {
  VariableStore& variables = runtime.host().variables();
  // Read to its end just for the names it collects; sample_ is only scratch here and is
  // overwritten by the first read of the main log.
  if (namesPass)
    while (namesPass->next(sample_)) {
    }
  logged_ = namesPass ? namesPass->names() : log.names();
  // The log overrides what it names: until its first sample a variable is missing.
  for (const Text& name : logged_) variables.remove(name);

  more_ = log.next(sample_);
  if (!more_) throw InputError("the log " + log.fileName() + " has no samples");
  // The later of the first sample and --from. With a first sample at 08:00 and --from 09:00 the
  // replay starts at 09:00, and the samples between are applied at once, so the page opens with
  // the values held by then.
  start_ = std::max(sample_.time, options.from.value_or(sample_.time));
  if (options.to && *options.to < start_)
    throw InputError("--to " + formatLogTime(*options.to) + " is before the replay's start " +
                     formatLogTime(start_));
  snapshots_ = options.snapshots;
  // snapshotsBefore walks the list with one index that never goes back, and the check below looks
  // at the front alone; both need the order of time.
  std::sort(snapshots_.begin(), snapshots_.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  if (!snapshots_.empty() && snapshots_.front().first < start_)
    throw InputError("--snapshot-at " + formatLogTime(snapshots_.front().first) +
                     " is before the page was shown at " + formatLogTime(start_));
  // The main reader's own names, because sample_.variable indexes them; logged_ may come from the
  // other reader. held_ is kept at the same length.
  names_ = log.names();
  held_.resize(names_.size());
  lastSample_ = sample_.time;
  // Before the page is created, so that the page finds the values of the start already in the
  // store.
  apply(start_);

  const PageId id = runtime.createPage(settings);
  if (id == kNoPage) throw InputError("the page could not be built");
  const SimScreen screen = runtime.screen();
  runtime.resize(id, static_cast<float>(screen.width) * screen.twipsPerPixelX,
                 static_cast<float>(screen.height) * screen.twipsPerPixelY);
  const SimPage& page = *runtime.page(id);
  // Created between building and showing the page, so that what showing it alters is reported as
  // changes at start_.
  recorder_ = std::make_unique<Recorder>(runtime, page, onChange_);
  result_.secondVariant = page.control->Variante() != 1;
  // The distance between log time and the runtime's clock: a start at 1000000 with the runtime at
  // 250 gives 999750, so the runtime's 1250 later reads as 1001000.
  origin_ = start_ - runtime.now();
  runtime.show(id);
  recorder_->observe(start_);
  ++result_.refreshes;
  now_ = start_;
  lastProgress_ = std::chrono::steady_clock::now();
}

Player::~Player() = default;

void Player::apply(LogTime until) {
  VariableStore& variables = runtime_.host().variables();
  while (more_ && sample_.time <= until) {
    // A log may name further variables as it is read. Both tables then grow together before the
    // new index is used; the values already held stay in place.
    if (sample_.variable >= names_.size()) {
      names_ = log_.names();
      held_.resize(names_.size());
    }
    // A logger repeats unchanged values line after line; only the replay sets these variables,
    // so a value equal to the one held need not be set again.
    std::optional<Variant>& held = held_[sample_.variable];
    if (!held || *held != sample_.value) {
      // Copied here before the next line moves the value out of the sample; the other order would
      // hold an emptied value.
      held = sample_.value;
      variables.set(names_[sample_.variable], std::move(sample_.value));
    }
    // Counts repeated values too, so the figure is that of samples passed, not of writes to the
    // store.
    ++result_.samples;
    lastSample_ = sample_.time;
    more_ = log_.next(sample_);
    // Tests the sample just read ahead, so a stray date far in the future ends the replay with an
    // error at once instead of being waited for through endless refreshes.
    if (more_ && sample_.time - start_ > kMaxReplaySpanMs) tooLong(log_, sample_, start_);
  }
}

void Player::snapshotsBefore(std::optional<LogTime> moment) {
  // Strictly before the moment: between refreshes at 1000 and 1500, a snapshot for 1200 shows the
  // page as left at 1000, while one for 1500 waits until that refresh has run. No moment means all
  // that remain.
  for (; nextSnapshot_ < snapshots_.size() && (!moment || snapshots_[nextSnapshot_].first < *moment);
       ++nextSnapshot_) {
    RenderOptions render;
    render.texts = options_.texts;
    if (!png_) png_ = std::make_unique<PngEncoder>();
    if (!canvas_) canvas_ = std::make_unique<Canvas>(0, 0);
    try {
      renderScreen(runtime_, *canvas_, render);
      canvas_->savePng(snapshots_[nextSnapshot_].second, png_.get());
    } catch (const std::exception& e) {
      throw InputError(e.what());
    }
  }
}

bool Player::step() {
  if (ended_) return false;
  const LogTime moment = now_ + SimRuntime::designTickMs();
  // The log's end is judged by its last applied sample. With refreshes 1000 apart and a last
  // sample at 10400, the refresh at 11000 still runs, as the sample is pending; the one at 12000
  // does not.
  if ((options_.to && moment > *options_.to) || (!more_ && moment > lastSample_)) {
    ended_ = true;
    return false;
  }
  // Has to come before the tick, as the snapshots show what the previous refresh left on the page.
  snapshotsBefore(moment);
  apply(moment);
  // A clock that can go no further ends the replay like the end of the log; this refresh is
  // neither observed nor counted.
  if (!runtime_.tick()) {
    ended_ = true;
    return false;
  }
  now_ = origin_ + runtime_.now();
  recorder_->observe(now_);
  ++result_.refreshes;
  // Only one refresh in 16384 looks at the wall clock, which keeps its cost out of the loop; the
  // second test then spaces the lines at least a second apart.
  if (options_.progress && (result_.refreshes & 0x3FFF) == 0) {
    const auto wall = std::chrono::steady_clock::now();
    if (wall - lastProgress_ >= std::chrono::seconds(1)) {
      lastProgress_ = wall;
      const uint64_t percent = log_.size() ? log_.bytesRead() * 100 / log_.size() : 0;
      *options_.progress << "vestrano-sim: replayed to " << formatLogTime(now_) << " (" << percent
                         << "% of the log)\n"
                         << std::flush;
    }
  }
  return true;
}

bool Player::playUntil(LogTime until) {
  // Runs a refresh only when it is due in full, the moment itself included. Time short of a whole
  // tick is left for a later call with a later moment.
  while (!ended_ && now_ + SimRuntime::designTickMs() <= until)
    if (!step()) break;
  return !ended_;
}

PlayResult Player::finish() {
  // Carries on from wherever earlier calls stopped; if the replay has already ended, step()
  // refuses at once and only the figures are filled in.
  while (step()) {
  }
  // Moments after the last refresh get the page in its final state.
  snapshotsBefore(std::nullopt);
  result_.start = start_;
  result_.end = now_;
  result_.variables = logged_.size();
  result_.pageVariables = 0;
  for (const Text& name : logged_)
    if (std::find(std::begin(kPageVariables), std::end(kPageVariables), name) != std::end(kPageVariables))
      ++result_.pageVariables;
  return result_;
}

PlayResult playLog(SimRuntime& runtime, const PageSettings& settings, LogReader& log, LogReader* namesPass,
                   const PlayOptions& options, const ChangeHandler& onChange) {
  Player player(runtime, settings, log, namesPass, options, onChange);
  return player.finish();
}

std::string runReplay(SimRuntime& runtime, const PageSettings& settings, const ReplayOptions& options) {
  LogReader reader(options.log);
  const auto names = namesReader(reader, options.log);
  std::optional<ChangeList> list;
  if (options.changes) list.emplace(*options.changes);
  Timeline timeline;
  // The constructor already reports changes, so the timeline and the list must exist before the
  // player. Declared earlier, they also outlive it, which the captured references need.
  Player player(runtime, settings, reader, names.get(), options.play, [&](const PageChange& c) {
    timeline.add(c);
    if (list) list->add(c);
  });
  if (options.window) {
    WindowOptions window;
    window.texts = options.play.texts;
    window.quitAfterMs = options.quitAfterMs;
    LogTime target = player.start();
    window.advance = [&](int64_t realMs) {
      // The target gathers the time of all frames: at speed 60, a frame of 16 ms adds 960 ms of
      // log time. What playUntil cannot use yet stays in the target, so short frames lose nothing.
      target += realMs * options.speed;
      player.playUntil(target);
    };
    window.title = [&] {
      return "Vestrano replay " + formatLogTime(player.now()).substr(0, 19) + "  x" +
             std::to_string(options.speed) + (player.ended() ? "  (end of the log)" : "");
    };
    if (runWindow(runtime, window) != 0) throw InputError("the replay's window could not be shown");
  }
  const PlayResult result = player.finish();
  // Needs the end that finish() has just settled, and comes before the summary and the image that
  // are made from the timeline.
  timeline.finish(result.start, result.end);
  if (list) list->finish();
  if (options.timeline)
    timeline.save(*options.timeline, options.timelineWidth, options.timelineHeight,
                  options.log.filename().string());
  std::string text =
      summaryText(options.log.string(), reader, result, timeline, options.changes, list ? list->count() : 0);
  if (options.timeline) text += "Timeline written to " + options.timeline->string() + '\n';
  // Follows the order in which the snapshots were asked for, since the player sorted only its own
  // copy.
  for (const auto& [moment, file] : options.play.snapshots)
    text += "Snapshot at " + formatLogTime(moment) + " written to " + file.string() + '\n';
  return text;
}

}  // namespace vestrano::sim
