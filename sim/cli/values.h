#pragma once
// The values file of vestrano-sim: the process variables a run starts with.
//   [Values]
//   ; a comment
//   Ch1.T_diagnose2<.mb_temp_ist>=2
//   Ch-1.intern<.ocxname>="Vestrano"
//   Ch1.T_diagnose<.mb_accu_capacity>=single:35.5
//   Ch1.T_diagnose2<.mb_fan_ist>=Null
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"
#include "sim/runtime/variables.h"

namespace vestrano::sim {

// An input file that cannot be used, with the place: "file:line: what is wrong".
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& file, int line, const std::string& what)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
  explicit InputError(const std::string& what) : std::runtime_error(what) {}
};

// At most the first kQuoteLimit bytes of a piece of an input line, cut at a character's start and
// marked "...", for error messages: a line of any length gives a message of bounded length.
inline constexpr size_t kQuoteLimit = 60;
std::string excerpt(std::string_view piece);

// Input files of vestrano-sim are small: one beyond this is refused before it is read.
inline constexpr std::uintmax_t kMaxInputBytes = 4u << 20;
// InputError naming what it is and the file when the file is larger than kMaxInputBytes.
void checkInputSize(const std::filesystem::path& file, const std::string& what);

// The whole of an input file; InputError naming what it is ("script", "values file") when the
// file is missing, is no regular file (a directory, a pipe, a device), is too large or cannot be
// read. An empty file gives the empty text.
std::string readInputFile(const std::filesystem::path& file, const std::string& what);
// The same, but nothing when there is no file of that name.
std::optional<std::string> readInputFileIfAny(const std::filesystem::path& file, const std::string& what);

struct ValueEntry {
  Text name;
  Variant value;
  int line = 0;
};

// One value as a values file or a script writes it:
//   a number          integers that fit 16 bits as Integer, 32 bits as Long, every other as Double
//   "text"            a String, with \" and \\ escapes
//   True, False       a Boolean (-1, 0); Empty and Null the two values without one; any letter case
//   TYPE:NUMBER       the number as that type: integer, long, byte (whole, in range), single, double
// Nothing when it is none of these, or a typed number outside its type.
std::optional<Variant> parseValue(std::string_view word);

// Throws InputError naming fileName and the line.
std::vector<ValueEntry> parseValues(std::string_view content, const std::string& fileName);
// Throws InputError also when the file cannot be read.
std::vector<ValueEntry> loadValues(const std::filesystem::path& file);

void applyValues(VariableStore& variables, const std::vector<ValueEntry>& entries);

// Tells whether the values file changed since it was last read, by a stat: modification time and size.
class ValuesWatcher {
 public:
  explicit ValuesWatcher(std::filesystem::path file);

  const std::filesystem::path& file() const noexcept { return file_; }
  // The file's entries, when it changed since the last call (or construction); throws InputError
  // when the changed file is malformed, and then reports the same change only once.
  std::optional<std::vector<ValueEntry>> poll();

 private:
  struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> stamp() const;

  std::filesystem::path file_;
  std::optional<Stamp> seen_;
};

}  // namespace vestrano::sim
