/*
 * Turns the time text of a log line into milliseconds since 1970 and back, with integer arithmetic
 * alone and without the machine's time zone. Parsing walks one position through the text: small
 * readers check what stands there and move past it only on success, so an optional part can be
 * tried and left. Once the whole text is used up, the ranges are checked and the date becomes a
 * day count. Formatting runs the same calendar arithmetic backwards.
 */
#include "sim/cli/logtime.h"

#include <cstdio>

namespace vestrano::sim {

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is counted from March, so that a leap day falls at its end; January and February
  // belong to the year before. 2027-01-01 gives y 2026, era 5, yoe 26, doy 306 and doe 9802, so
  // 730485 + 9802 - 719468 = 20819 days.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int daysInMonth(int64_t y, int64_t m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads exactly n digits at s[at...].
bool digits(std::string_view s, size_t& at, size_t n, int64_t& out) {
  // The position moves only when all n digits were there; out may already hold part of a number
  // that failed.
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[at + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  at += n;
  return true;
}

bool literal(std::string_view s, size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::optional<LogTime> parseLogTime(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  size_t at = 0;
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  const bool dayFirst = s.size() > 2 && s[2] == '.';
  if (dayFirst) {
    if (!digits(s, at, 2, day) || !literal(s, at, '.') || !digits(s, at, 2, month) || !literal(s, at, '.') ||
        !digits(s, at, 4, year) || !literal(s, at, ' '))
      return std::nullopt;
  } else {
    if (!digits(s, at, 4, year) || !literal(s, at, '-') || !digits(s, at, 2, month) || !literal(s, at, '-') ||
        !digits(s, at, 2, day))
      return std::nullopt;
    if (!literal(s, at, 'T') && !literal(s, at, ' ')) return std::nullopt;
  }
  if (!digits(s, at, 2, hour) || !literal(s, at, ':') || !digits(s, at, 2, minute)) return std::nullopt;
  if (literal(s, at, ':')) {
    if (!digits(s, at, 2, second)) return std::nullopt;
    if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
      ++at;
      size_t count = 0;
      int64_t scale = 100;
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        // Digits past the third are counted but add nothing: ",5" gives 500 ms and ".2509" gives
        // 250.
        if (count < 3) ms += (s[at] - '0') * scale;
        scale /= 10;
        ++count;
        ++at;
      }
      if (count == 0 || count > 9) return std::nullopt;
    }
  }
  int64_t offsetMinutes = 0;
  if (!dayFirst && at < s.size()) {
    if (s[at] == 'Z' || s[at] == 'z') {
      ++at;
    } else if (s[at] == '+' || s[at] == '-') {
      const int64_t sign = s[at] == '-' ? -1 : 1;
      ++at;
      int64_t oh = 0, om = 0;
      if (!digits(s, at, 2, oh)) return std::nullopt;
      // The colon may be missing, so the result is ignored: +01:00 and +0100 both read as 60
      // minutes.
      literal(s, at, ':');
      if (!digits(s, at, 2, om) || oh > 14 || om > 59) return std::nullopt;
      offsetMinutes = sign * (oh * 60 + om);
    }
  }
  if (at != s.size()) return std::nullopt;
  // The month is tested before daysInMonth is called, which indexes its table with m - 1.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59)
    return std::nullopt;
  const int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return (seconds - offsetMinutes * 60) * 1000 + ms;
}

std::string formatLogTime(LogTime t) {
  // Brings the remainder into 0 to 999 for times before 1970 too: -1 gives ms 999 and secs -1,
  // then rest 86399 on day -1, which is 1969-12-31T23:59:59.999.
  const int64_t ms = ((t % 1000) + 1000) % 1000;
  const int64_t secs = (t - ms) / 1000;
  int64_t days = secs / 86400;
  int64_t rest = secs % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // civil_from_days
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  char out[160];
  std::snprintf(out, sizeof out, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60), static_cast<long long>(ms));
  return out;
}

}  // namespace vestrano::sim
