#pragma once
// The replay's history as stretches, for the timeline picture and the summary: memory grows with
// the changes the page made, not with the log's length.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/cli/replay.h"

namespace vestrano::sim {

class Timeline {
 public:
  struct RowMark {
    LogTime time;
    int32_t colour;  // -1 before the first colour
    bool esc;
  };
  struct AccuMark {
    LogTime time;
    bool shown;
    int16_t reading;
  };
  // Reports at consecutive refreshes make one run.
  struct ReportRun {
    LogTime first, last;
    uint64_t count;
  };

  void add(const PageChange& change);
  void finish(LogTime start, LogTime end) {
    start_ = start;
    end_ = end;
  }

  const std::array<std::vector<RowMark>, 5>& rows() const noexcept { return rows_; }
  const std::vector<AccuMark>& accumulator() const noexcept { return accu_; }
  const std::vector<ReportRun>& reports() const noexcept { return reports_; }
  LogTime start() const noexcept { return start_; }
  LogTime end() const noexcept { return end_; }

  // Lanes for rows 0 to 4 in the box's colour with the Esc stretches hatched, the accumulator's
  // percentage as a line with its hidden stretches shaded, reports as ticks, a time axis.
  // InputError when the file cannot be written.
  void save(const std::filesystem::path& file, int width, int height, const std::string& title) const;

 private:
  std::array<std::vector<RowMark>, 5> rows_;
  std::vector<AccuMark> accu_;
  std::vector<ReportRun> reports_;
  LogTime start_ = 0, end_ = 0;
};

}  // namespace vestrano::sim
