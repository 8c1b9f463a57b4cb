#pragma once
// A portable reader with the contract of GetPrivateProfileStringA, for hosts without it.
#include <cstdint>
#include <string>
#include <string_view>

namespace vestrano {

// Looks key up in section of an INI file's bytes: ANSI, or UTF-16 LE with its byte-order mark.
// Lines end at CR LF, LF or a lone CR; a NUL byte ends a line's text; names and values lose the
// blanks around them (space, tab, vertical tab, form feed, ^Z). Returns the count copied into buffer
// (terminated; at most size - 1, so 254 for the 255-byte buffer), or copies the default with
// trailing blanks dropped when nothing is found.
uint32_t lookupProfileString(std::string_view iniText, std::string_view section, std::string_view key,
                             std::string_view defaultValue, char* buffer, uint32_t size);

}  // namespace vestrano
