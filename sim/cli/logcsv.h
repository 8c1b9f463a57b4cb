#pragma once
// A data logger's CSV export, read as a stream of samples (time, variable, value) in time order.
// Two shapes, told apart by the header line:
//   long   Time;Name;Value              one line per sample
//          2027-01-01T03:12:00;Ch1.T_diagnose2<.mb_temp_ist>;2
//   wide   Time;Ch1.T_diagnose2<.mb_temp_ist>;Ch1.T_diagnose2<.mb_fan_ist>
//          01.01.2027 03:12:00,5;2;1    one line per moment, one column per variable
// The delimiter (';', ',' or tab) is the one the header uses most; with ';' a number may have a
// decimal comma. Fields are quoted as RFC 4180 has them. Names and texts are UTF-8 (a byte-order
// mark is skipped) or, where a field is not valid UTF-8, Windows-1252.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/variant.h"
#include "sim/cli/logtime.h"

struct csv_parser;

namespace vestrano::sim {

enum class LogShape : uint8_t { Long, Wide };

struct LogSample {
  LogTime time = 0;
  uint32_t variable = 0;  // index into LogReader::names()
  Variant value;          // a number, a text, or Empty for a field without a value
  int line = 0;
};

class LogReader {
 public:
  // The longest line and the most variables read; beyond them the file is refused.
  static constexpr size_t kMaxLineBytes = 64 * 1024;
  static constexpr size_t kMaxVariables = 4096;

  // Opens the file and reads its header. InputError naming the file when it is not a regular
  // file, cannot be read, or its header is malformed.
  explicit LogReader(const std::filesystem::path& file);
  // The same over bytes in memory; fileName is the name errors carry.
  LogReader(std::string content, std::string fileName);
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // The next sample in file order; false at the end. InputError "file:line: column N: ..." for a
  // malformed line or one whose time is before the line above it.
  bool next(LogSample& sample);

  LogShape shape() const noexcept { return shape_; }
  char delimiter() const noexcept { return delimiter_; }
  const std::vector<Text>& names() const noexcept { return names_; }
  const std::string& fileName() const noexcept { return fileName_; }
  // Bytes consumed so far and the whole file's size, for a progress line.
  uint64_t bytesRead() const noexcept { return consumed_; }
  uint64_t size() const noexcept { return size_; }

 private:
  static void onField(void* bytes, size_t size, void* self);
  static void onRecord(int terminator, void* self);
  void start();
  bool fill();
  void feed(const char* bytes, size_t size);
  void record();
  void header();
  void sample();
  Variant value(std::string_view field, size_t column) const;
  uint32_t intern(std::string_view name, size_t column);
  [[noreturn]] void fail(size_t column, const std::string& what) const;
  void check() const;

  std::string fileName_;
  std::unique_ptr<std::istream> in_;
  uint64_t size_ = 0;
  uint64_t consumed_ = 0;
  // Frees the parser's buffers too, also when the constructor throws.
  struct ParserFree {
    void operator()(csv_parser* p) const noexcept;
  };
  std::unique_ptr<csv_parser, ParserFree> parser_;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false, finished_ = false;
  int line_ = 1;
  size_t lineBytes_ = 0;
  int recordLine_ = 0;

  // The record being built: its fields, reused from record to record.
  std::vector<std::string> fields_;
  size_t fieldCount_ = 0;
  bool headerSeen_ = false;
  std::optional<std::string> error_;  // a failure inside a callback, thrown once libcsv returns

  LogShape shape_ = LogShape::Long;
  char delimiter_ = ';';
  std::vector<uint32_t> columns_;  // wide: the variable of each column after the time
  std::vector<Text> names_;
  std::unordered_map<std::string, uint32_t> index_;
  std::optional<LogTime> last_;
  int lastLine_ = 0;

  std::vector<LogSample> pending_;
  size_t next_ = 0;
};

}  // namespace vestrano::sim
