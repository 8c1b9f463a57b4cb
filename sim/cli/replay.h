#pragma once
// Plays a data logger's record through the page on the simulated clock: the page is created and
// shown at the first sample's moment, and every refresh sees, for each logged variable, the last
// value logged at or before it. What the page showed is taken from its controls as the runtime
// left them after each refresh, change by change.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page/vestrano.h"
#include "sim/cli/logcsv.h"

namespace vestrano::sim {

class SimRuntime;
class TextTable;

// The longest stretch of log time played from the start; a later sample is refused.
inline constexpr LogTime kMaxReplaySpanMs = 400LL * 24 * 3600 * 1000;

// One change of what the page shows.
struct PageChange {
  enum class Kind : uint8_t { Row, Accumulator, Report };
  Kind kind = Kind::Row;
  LogTime time = 0;
  int row = 0;                    // 0 to 4 for a row, 5 for the accumulator
  int16_t reading = 0;            // the panel's reading of the row at that refresh
  std::optional<int32_t> colour;  // the box's colour (0x00BBGGRR), rows 0 to 4
  std::string picture;            // the status picture's file name, empty for none
  bool shown = false;             // the accumulator row is shown
  std::string text;               // its percentage text
  double number = 0;              // a report's number, description and procedure
  std::string description;
  std::string procedure;

  bool esc() const;  // the status picture is the Esc picture
};

using ChangeHandler = std::function<void(const PageChange&)>;

struct PlayOptions {
  std::optional<LogTime> from, to;
  // Moments whose page is written as a PNG, in any order.
  std::vector<std::pair<LogTime, std::filesystem::path>> snapshots;
  const TextTable* texts = nullptr;
  std::ostream* progress = nullptr;  // a progress line now and then on long replays
};

struct PlayResult {
  LogTime start = 0, end = 0;  // the first and the last refresh
  uint64_t refreshes = 0;
  uint64_t samples = 0;      // samples applied
  size_t variables = 0;      // variables the log names
  size_t pageVariables = 0;  // of them, the ones the page reads
  bool secondVariant = false;
};

class Recorder;
class Canvas;
class PngEncoder;

// The replay step by step, for a window that plays it at its own pace. The constructor creates
// and shows the page at the start (InputError as for playLog).
class Player {
 public:
  Player(SimRuntime& runtime, const PageSettings& settings, LogReader& log, LogReader* namesPass,
         const PlayOptions& options, ChangeHandler onChange);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // One refresh, the next due; false once the log or the window has ended.
  bool step();
  // Every refresh due up to a moment; false once the log or the window has ended.
  bool playUntil(LogTime until);
  // The rest of the log, the snapshots after it, and the figures of the whole replay.
  PlayResult finish();
  LogTime now() const noexcept { return now_; }
  LogTime start() const noexcept { return start_; }
  bool ended() const noexcept { return ended_; }

 private:
  void apply(LogTime until);
  void snapshotsBefore(std::optional<LogTime> moment);

  SimRuntime& runtime_;
  LogReader& log_;
  PlayOptions options_;
  ChangeHandler onChange_;
  std::unique_ptr<Recorder> recorder_;
  std::vector<Text> logged_, names_;
  std::vector<std::optional<Variant>> held_;  // the value each variable was last set to
  std::vector<std::pair<LogTime, std::filesystem::path>> snapshots_;
  size_t nextSnapshot_ = 0;
  std::unique_ptr<Canvas> canvas_;
  std::unique_ptr<PngEncoder> png_;
  LogSample sample_;
  bool more_ = false, ended_ = false;
  LogTime start_ = 0, now_ = 0, origin_ = 0, lastSample_ = 0;
  PlayResult result_;
  std::chrono::steady_clock::time_point lastProgress_;
};

// Plays the log on a runtime with no page yet; InputError for a malformed log, a snapshot moment
// before the start, or a log spanning more than kMaxReplaySpanMs from its start. A long log is
// read twice: first for the names it logs, which are missing until their first sample.
PlayResult playLog(SimRuntime& runtime, const PageSettings& settings, const std::filesystem::path& log,
                   const PlayOptions& options, const ChangeHandler& onChange);
// The same over a reader (and, for the long shape, a second one over the same bytes for the
// names, or none when the names are taken as they come).
PlayResult playLog(SimRuntime& runtime, const PageSettings& settings, LogReader& log, LogReader* namesPass,
                   const PlayOptions& options, const ChangeHandler& onChange);

struct ReplayOptions {
  std::filesystem::path log;
  std::optional<std::filesystem::path> changes;   // .csv or .json
  std::optional<std::filesystem::path> timeline;  // .png
  int timelineWidth = 1600, timelineHeight = 640;
  PlayOptions play;
  // In the live window, at speed times real time; the rest of the log, once the window is
  // closed, is played headless so that the outputs cover all of it.
  bool window = false;
  int64_t speed = 1;
  int64_t quitAfterMs = 0;
};

// The command line's replay: plays the log, writes the change list and the timeline, and
// returns the summary text. InputError for a bad log or a file that cannot be written.
std::string runReplay(SimRuntime& runtime, const PageSettings& settings, const ReplayOptions& options);

// The row's name as the summary gives it: temperature, fan, ...
const char* rowName(int row);

}  // namespace vestrano::sim
