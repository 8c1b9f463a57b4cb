#pragma once
// The times of a data logger's export, in the two forms loggers write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vestrano::sim {

// Milliseconds since 1970-01-01 00:00 on the log's own clock; a time with an offset (Z, +01:00)
// is turned to UTC.
using LogTime = int64_t;

// 2027-01-01T03:12:00[.250], the T also a blank, seconds optional, an offset Z, +hh:mm or +hhmm;
// or 01.01.2027 03:12:00[.250]. The fraction has '.' or ',' and up to 9 digits (cut to ms).
std::optional<LogTime> parseLogTime(std::string_view text);
// 2027-01-01T03:12:00.250
std::string formatLogTime(LogTime time);

}  // namespace vestrano::sim
