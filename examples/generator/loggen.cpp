/*
 * Writes sample logs of six process variables to a stream, each from fixed formulas or event
 * tables with no clock or random source. Times are milliseconds counted from the start of the
 * month, which Moment splits into fields for iso and dayFirst. Four of the logs are wide, with a
 * header line whose columns every row must match in order; fanFailure instead writes one name and
 * value per line.
 */
#include "loggen.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace vestrano::loggen {

namespace {

// The order matters: it gives the columns of the wide logs, and fanFailure uses the index as its
// row number.
constexpr const char* kNames[] = {"Ch1.T_diagnose2<.mb_temp_ist>",   "Ch1.T_diagnose2<.mb_fan_ist>",
                                  "Ch1.T_diagnose2<.mb_volt_ist>",   "Ch1.T_diagnose2<.mb_batt_ist>",
                                  "Ch1.T_diagnose2<.mb_schalt_ist>", "Ch1.T_diagnose<.mb_accu_capacity>"};
constexpr const char* kCpuLoad = "Ch1.T_diagnose<.mb_cpu_load>";

// Seconds and milliseconds from 2027-01-01 00:00 (January only, which the logs never leave).
struct Moment {
  int64_t ms;
  // Days count on past midnight: 30 hours give day 2, hour 6. There is no carry into a next month,
  // so times must stay within 31 days.
  int day() const { return 1 + static_cast<int>(ms / 86'400'000); }
  int hour() const { return static_cast<int>(ms / 3'600'000 % 24); }
  int minute() const { return static_cast<int>(ms / 60'000 % 60); }
  int second() const { return static_cast<int>(ms / 1000 % 60); }
  int milli() const { return static_cast<int>(ms % 1000); }
};

std::string iso(Moment m) {
  char b[40];
  std::snprintf(b, sizeof b, "2027-01-%02dT%02d:%02d:%02d", m.day(), m.hour(), m.minute(), m.second());
  return b;
}

std::string dayFirst(Moment m, bool millis) {
  char b[48];
  if (millis)
    std::snprintf(b, sizeof b, "%02d.01.2027 %02d:%02d:%02d.%03d", m.day(), m.hour(), m.minute(), m.second(),
                  m.milli());
  else
    std::snprintf(b, sizeof b, "%02d.01.2027 %02d:%02d:%02d", m.day(), m.hour(), m.minute(), m.second());
  return b;
}

constexpr int64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;

void header(std::ostream& out, const char* time, char delimiter, bool cpu) {
  out << time;
  for (const char* n : kNames) out << delimiter << n;
  if (cpu) out << delimiter << kCpuLoad;
  out << "\r\n";
}

}  // namespace

void quietNight(std::ostream& out) {
  header(out, "Time", ';', true);
  const int64_t start = 22 * kHour;
  // Both ends are included, which makes 481 rows.
  for (int64_t t = start; t <= start + 8 * kHour; t += kMinute) {
    const int64_t minute = (t - start) / kMinute;
    // Repeats 3, 5, 7, 4, 6, so the load varies without a random source.
    const int cpu = 3 + static_cast<int>((minute * 7) % 5);
    out << iso({t}) << ";1;1;1;1;1;100;" << cpu << "\r\n";
  }
}

void fanFailure(std::ostream& out) {
  out << "Timestamp,Name,Value\n";
  // The fan's and the temperature's states from 02:00 on, minute by minute.
  struct Event {
    int64_t at;
    int row;
    int state;
  };
  const int64_t base = 2 * kHour;
  // Must be sorted by time and lie on whole seconds from base: the loop compares only the next
  // event with the current second, so one it never meets would hold back all that follow.
  const Event events[] = {
      {base + 23 * kMinute + 12 * kSecond, 1, 2},  // the fan slows
      {base + 31 * kMinute + 40 * kSecond, 0, 2},  // the temperature rises
      {base + 38 * kMinute + 5 * kSecond, 1, 3},   // the fan stops
      {base + 44 * kMinute + 30 * kSecond, 0, 3},  // too hot
      {base + 57 * kMinute, 1, 1},                 // the fan runs again
      {base + 65 * kMinute + 20 * kSecond, 0, 2},
      {base + 78 * kMinute + 45 * kSecond, 0, 1},
  };
  int state[6] = {1, 1, 1, 1, 1, 100};
  size_t next = 0;
  for (int64_t t = base; t <= base + 2 * kHour; t += kSecond) {
    bool changed = false;
    while (next < std::size(events) && events[next].at == t) {
      state[events[next].row] = events[next].state;
      out << iso({t}) << ',' << kNames[events[next].row] << ',' << events[next].state << '\n';
      ++next;
      changed = true;
    }
    // A full sample of all six rows, left out in a second that already wrote a change. The first
    // one falls on base itself.
    if (!changed && (t - base) % (5 * kMinute) == 0)
      for (int r = 0; r < 6; ++r) out << iso({t}) << ',' << kNames[r] << ',' << state[r] << '\n';
  }
}

void voltageDip(std::ostream& out) {
  header(out, "Zeit", '\t', false);
  const int64_t base = 3 * kHour + 12 * kMinute;
  for (int64_t t = base; t <= base + 10 * kMinute; t += kSecond) {
    const int64_t s = (t - base) / kSecond;
    std::string volt = "1";
    // The ranges are half-open and adjoin, so each second from 120 to 239 falls in exactly one;
    // outside them the value stays 1.
    if (s >= 120 && s < 150) volt = "2";
    if (s >= 150 && s < 175) volt = "3";
    if (s >= 175 && s < 180) volt = "###";  // the logger's read failed
    if (s >= 180 && s < 200) volt = "3";
    if (s >= 200 && s < 203) volt = "";  // logged without a value
    if (s >= 203 && s < 240) volt = "2";
    // The added 250 ms gives the milliseconds field something other than zero to show.
    out << dayFirst({t + 250}, true) << "\t1\t1\t" << volt << "\t1\t1\t95\r\n";
  }
}

void powerCut(std::ostream& out) {
  header(out, "Zeitstempel", ';', false);
  const int64_t base = 23 * kHour + 30 * kMinute;
  // The cut comes at 23:40, the accumulator is flat at 00:20 and the power returns at 00:30, so
  // the log crosses midnight.
  const int64_t cut = base + 10 * kMinute, flat = cut + 40 * kMinute, back = flat + 10 * kMinute;
  for (int64_t t = base; t <= base + 100 * kMinute; t += 10 * kSecond) {
    int volt = 1, batt = 1;
    double accu = 100.0;
    if (t >= cut && t < back) volt = 3;
    if (t >= cut && t < flat)
      accu = 100.0 - 97.5 * static_cast<double>(t - cut) / static_cast<double>(flat - cut);
    if (t >= flat && t < back) accu = -1;
    // Half a percent a minute from 0; the log ends 40 minutes later at 20.0.
    if (t >= back) accu = std::min(100.0, 0.5 * static_cast<double>(t - back) / static_cast<double>(kMinute));
    // The lower bound keeps the -1 reading out of this state; it gets 3 below.
    if (accu >= 0 && accu < 20) batt = 2;
    if (accu < 0) batt = 3;
    char value[32];
    if (accu < 0)
      std::snprintf(value, sizeof value, "-1");
    else
      std::snprintf(value, sizeof value, "%.1f", accu);
    std::string decimal = value;
    // The comma is free for decimals because the fields are separated by semicolons.
    for (char& c : decimal)
      if (c == '.') c = ',';
    out << dayFirst({t}, false) << ";1;1;" << volt << ';' << batt << ";1;" << decimal << "\r\n";
  }
}

void steadyLog(std::ostream& out, int64_t seconds) {
  header(out, "Time", ';', false);
  for (int64_t s = 0; s < seconds; ++s) {
    // Seconds 1800 to 1859 of each hour.
    const int temp = s % 3600 >= 1800 && s % 3600 < 1860 ? 2 : 1;
    // Steps up every ten minutes from 90 to 99, then drops back to 90 at second 6000.
    const int accu = 90 + static_cast<int>(s / 600 % 10);
    out << iso({s * kSecond}) << ';' << temp << ";1;1;1;1;" << accu << '\n';
  }
}

}  // namespace vestrano::loggen
