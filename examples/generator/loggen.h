#pragma once
// Our own data logger's exports of the page's process variables: the sample logs of
// examples/logs/ and the long logs of the benchmarks. Deterministic: the same bytes every run.
#include <cstdint>
#include <ostream>
#include <string_view>

namespace vestrano::loggen {

// A quiet night, 22:00 to 06:00, one wide line a minute (';', ISO times): every row 1, the
// accumulator full; one more variable the page does not read.
void quietNight(std::ostream& out);
// A fan slowing (2), stopping (3) and coming back, the temperature following it; the long shape
// (',', ISO times), a sample on every change and every five minutes.
void fanFailure(std::ostream& out);
// The supply voltage dipping (2, 3) with the logger's read failing twice ("###", then an empty
// field); wide, tab, day-first times with milliseconds, one line a second.
void voltageDip(std::ostream& out);
// A power cut: the supply red, the accumulator discharging from 100 % until it reads -1 and the
// row is hidden, then the power back and the accumulator charging; wide, ';' with decimal commas,
// day-first times, one line every ten seconds.
void powerCut(std::ostream& out);

// A wide log (';', ISO times) of the six row variables from 2027-01-01T00:00:00, one line every
// second for the given number of seconds; the temperature turns yellow for a minute each hour and
// the accumulator moves by a percent now and then.
void steadyLog(std::ostream& out, int64_t seconds);

struct SampleLog {
  std::string_view file;
  void (*write)(std::ostream&);
};
inline constexpr SampleLog kSampleLogs[] = {
    {"quiet-night.csv", quietNight},
    {"fan-failure.csv", fanFailure},
    {"voltage-dip.csv", voltageDip},
    {"power-cut.csv", powerCut},
};

}  // namespace vestrano::loggen
