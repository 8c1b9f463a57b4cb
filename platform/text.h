#pragma once
// Text as the hosts speak it: UTF-16 code units. Conversions happen only at a host edge.
#include <cstdint>
#include <string>
#include <string_view>

namespace vestrano {

using Text = std::u16string;
using TextView = std::u16string_view;

// UTF-8 for logs, JSON and the renderer. Unpaired surrogates become U+FFFD.
std::string toUtf8(TextView text);
// Malformed UTF-8 sequences become U+FFFD, one for each maximal bad part.
Text fromUtf8(std::string_view utf8);
std::u32string decodeUtf8(std::string_view utf8);

// Windows-1252, the simulated panel's ANSI code page, for its files and its host functions. The core
// hands Text to the host and never converts to a code page itself. Characters outside it become '?'.
std::string toAnsi(TextView text);
Text fromAnsi(std::string_view ansi);

// A whole number in decimal digits, a minus sign for negative ones, no blanks.
Text decimal(int64_t v);

// Upper case as the hosts compare member names and INI keys: ASCII and Latin-1 letters.
Text toUpper(TextView text);
bool equalsNoCase(TextView a, TextView b);

}  // namespace vestrano
