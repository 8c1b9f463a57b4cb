/*
 * Turns a CSV log into samples in time order without holding the whole file in its buffer. Bytes
 * go from a chunk buffer to libcsv at most one line at a time; the callbacks gather fields, and
 * each finished record either becomes the header or puts samples in pending_, from which next()
 * hands them out. Both constructors run start(), which settles the delimiter and the shape that
 * all later records are read by. A failure inside a callback waits in error_ until the parser has
 * returned, and check() then throws it.
 */
#include "sim/cli/logcsv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <system_error>

#include "sim/cli/values.h"

namespace vestrano::sim {

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 64 * 1024;

// Header words of the long shape's name and value columns, compared without letter case.
constexpr std::array<std::string_view, 8> kNameHeaders = {
    "name", "variable", "variablename", "varname", "tag", "tagname", "item", "variablenname"};
constexpr std::array<std::string_view, 4> kValueHeaders = {"value", "wert", "val", "messwert"};

bool sameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

template <size_t N>
bool oneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return sameWord(word, w); });
}

// Decides between the two encodings, so it refuses what UTF-8 forbids: stray or missing
// continuation bytes, overlong forms, surrogates and values above 0x10FFFF.
bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07u;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    // Indexed by the number of continuation bytes: the smallest code point that needs that many.
    // E0 80 AF gives n = 2 and cp = 0x2F, below 0x800, so it is overlong.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Decided field by field: a lone byte F6 asks for three more bytes, fails as UTF-8 and is read as
// Windows-1252.
Text decoded(std::string_view bytes) { return validUtf8(bytes) ? fromUtf8(bytes) : fromAnsi(bytes); }

// The delimiter the header line uses most, outside quotes; ';' wins a tie, then tab, then ','.
char detectDelimiter(std::string_view line) {
  size_t semicolons = 0, tabs = 0, commas = 0;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    semicolons += c == ';';
    tabs += c == '\t';
    commas += c == ',';
  }
  if (semicolons == 0 && tabs == 0 && commas == 0) return 0;
  if (semicolons >= tabs && semicolons >= commas) return ';';
  return tabs >= commas ? '\t' : ',';
}

// libcsv drops blanks around unquoted fields; a tab is one of them unless it separates fields.
int blankOnly(unsigned char c) { return c == ' '; }
int blankOrTab(unsigned char c) { return c == ' ' || c == '\t'; }

}  // namespace

LogReader::LogReader(const fs::path& file) : fileName_(file.string()) {
  std::error_code ec;
  // The kind of file is settled before opening, as opening a named pipe can block until something
  // writes to it.
  const auto status = fs::status(file, ec);
  if (ec || !fs::exists(status)) throw InputError("log not found: " + fileName_);
  if (fs::is_directory(status)) throw InputError("log " + fileName_ + " is a directory, not a file");
  if (!fs::is_regular_file(status))
    throw InputError("log " + fileName_ + " is not a regular file (a pipe or a device); only files are read");
  size_ = fs::file_size(file, ec);
  auto in = std::make_unique<std::ifstream>(file, std::ios::binary);
  if (!*in) throw InputError("cannot read the log " + fileName_);
  in_ = std::move(in);
  start();
}

LogReader::LogReader(std::string content, std::string fileName) : fileName_(std::move(fileName)) {
  size_ = content.size();
  in_ = std::make_unique<std::istringstream>(std::move(content));
  start();
}

LogReader::~LogReader() = default;

// csv_free releases only the buffers inside the parser; the struct itself came from new and goes
// separately.
void LogReader::ParserFree::operator()(csv_parser* p) const noexcept {
  csv_free(p);
  delete p;
}

void LogReader::start() {
  buffer_.resize(kChunk);
  // The header decides the delimiter: it has to be in the first chunk.
  if (!fill()) throw InputError("the log " + fileName_ + " is empty: no header line");
  std::string_view head(buffer_.data() + begin_, end_ - begin_);
  if (head.starts_with("\xEF\xBB\xBF")) {
    begin_ += 3;
    head.remove_prefix(3);
  } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    throw InputError(fileName_, 1, "the log is UTF-16; save it as UTF-8 or Windows-1252");
  }
  const size_t eol = head.find('\n');
  if (eol == std::string_view::npos && !eof_)
    throw InputError(fileName_, 1, "header line longer than " + std::to_string(kMaxLineBytes) + " bytes");
  std::string_view first = head.substr(0, eol);
  if (first.ends_with('\r')) first.remove_suffix(1);
  delimiter_ = detectDelimiter(first);
  if (delimiter_ == 0)
    throw InputError(fileName_, 1,
                     "expected a header of a time column and a name and value column, or one column a "
                     "variable, separated by ';', ',' or tab, got '" +
                         excerpt(first) + "'");
  // Held by a plain unique_ptr until csv_init succeeds, so csv_free never gets a parser that was
  // not set up. With the strict flags libcsv stops at misplaced quotes, and csv_fini fails on a
  // quote still open.
  auto parser = std::make_unique<csv_parser>();
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0)
    throw InputError("cannot read the log " + fileName_ + ": out of memory");
  parser_.reset(parser.release());
  csv_set_delim(parser_.get(), static_cast<unsigned char>(delimiter_));
  csv_set_space_func(parser_.get(), delimiter_ == '\t' ? blankOnly : blankOrTab);
  // Read until the header record is complete.
  while (!headerSeen_) {
    if (begin_ == end_ && !fill()) break;
    const char* from = buffer_.data() + begin_;
    const size_t available = end_ - begin_;
    const void* nl = std::memchr(from, '\n', available);
    const size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) + 1 : available;
    feed(from, n);
    begin_ += n;
  }
  if (!headerSeen_) {
    // Completes a header that the file ends without a line break.
    csv_fini(parser_.get(), onField, onRecord, this);
    check();
    if (!headerSeen_) throw InputError("the log " + fileName_ + " has no header line");
  }
}

// Needs begin_ equal to end_, as it overwrites the buffer. A short read means the end or an error,
// and bad() tells them apart. A log of exactly kChunk bytes leaves eof_ false at first; the next
// call reads 0 bytes and returns false.
bool LogReader::fill() {
  if (eof_) return false;
  // Keep nothing: every byte before begin_ went to the parser already.
  begin_ = 0;
  in_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  end_ = static_cast<size_t>(in_->gcount());
  if (end_ < buffer_.size()) {
    if (in_->bad()) throw InputError("cannot read the log " + fileName_);
    eof_ = true;
  }
  return end_ > 0;
}

// Takes at most one line, or a piece of one when a chunk ends inside it; lineBytes_ adds the
// pieces up, and the limit has 1 added for the newline. line_ moves on only after csv_parse, so
// the callbacks still see the number of the line they come from.
void LogReader::feed(const char* bytes, size_t size) {
  const bool endsLine = size > 0 && bytes[size - 1] == '\n';
  lineBytes_ += size;
  if (lineBytes_ > kMaxLineBytes + 1)
    throw InputError(fileName_, line_, "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
  if (csv_parse(parser_.get(), bytes, size, onField, onRecord, this) != size) {
    check();
    fail(fieldCount_ + 1,
         "malformed quotes: a quote inside an unquoted field, or text after a closing quote");
  }
  check();
  consumed_ += size;
  if (endsLine) {
    ++line_;
    lineBytes_ = 0;
  }
}

void LogReader::check() const {
  if (error_) throw InputError(*error_);
}

void LogReader::onField(void* bytes, size_t size, void* self) {
  auto& r = *static_cast<LogReader*>(self);
  if (r.error_) return;
  // Fields arrive when they end, so this is the line on which the record's first field ends, even
  // when later fields contain line breaks.
  if (r.fieldCount_ == 0) r.recordLine_ = r.line_;
  if (r.fieldCount_ > kMaxVariables + 1) {
    r.error_ = r.fileName_ + ":" + std::to_string(r.line_) + ": more than " +
               std::to_string(kMaxVariables + 1) + " columns";
    return;
  }
  // The strings are reused from record to record, so entries from fieldCount_ on may hold old
  // text: fieldCount_, not fields_.size(), is the record's length.
  if (r.fields_.size() <= r.fieldCount_) r.fields_.emplace_back();
  r.fields_[r.fieldCount_++].assign(static_cast<const char*>(bytes), size);
}

void LogReader::onRecord(int, void* self) {
  auto& r = *static_cast<LogReader*>(self);
  if (r.error_) return;
  // libcsv never calls back across C frames with an exception: the failure waits in error_.
  try {
    r.record();
  } catch (const InputError& e) {
    r.error_ = e.what();
  } catch (const std::exception& e) {
    r.error_ = r.fileName_ + ": " + e.what();
  }
  r.fieldCount_ = 0;
}

void LogReader::fail(size_t column, const std::string& what) const {
  throw InputError(fileName_, recordLine_ ? recordLine_ : line_,
                   "column " + std::to_string(column) + ": " + what);
}

void LogReader::record() {
  if (fieldCount_ == 0) return;
  if (!headerSeen_) {
    header();
    headerSeen_ = true;
    return;
  }
  sample();
}

void LogReader::header() {
  if (fieldCount_ < 2) fail(1, "expected a header with a time column and at least one more");
  if (parseLogTime(fields_[0]))
    fail(1, "expected a header line first, got the time '" + excerpt(fields_[0]) + "'");
  // The first column's name is free, and columns after the third are ignored. time;tag;wert is the
  // long shape, while time;temp;fan is the wide one with the variables temp and fan.
  if (fieldCount_ >= 3 && oneOf(fields_[1], kNameHeaders) && oneOf(fields_[2], kValueHeaders)) {
    shape_ = LogShape::Long;
    return;
  }
  shape_ = LogShape::Wide;
  for (size_t c = 1; c < fieldCount_; ++c) {
    if (fields_[c].empty()) fail(c + 1, "a column without a variable name");
    // intern() gives a known name its old index and adds nothing, so an unchanged size reveals a
    // repeated column.
    const size_t before = names_.size();
    columns_.push_back(intern(fields_[c], c + 1));
    if (names_.size() == before) fail(c + 1, "the variable '" + excerpt(fields_[c]) + "' has two columns");
  }
}

// Gives each new name the next index, which is its place in names_. The key is the raw bytes, so
// letter case counts. At the limit the new key is taken out again, which keeps index_ and names_
// the same size.
uint32_t LogReader::intern(std::string_view name, size_t column) {
  auto [it, added] = index_.try_emplace(std::string(name), static_cast<uint32_t>(names_.size()));
  if (added) {
    if (names_.size() == kMaxVariables) {
      index_.erase(it);
      fail(column, "more than " + std::to_string(kMaxVariables) + " variables");
    }
    names_.push_back(decoded(name));
  }
  return it->second;
}

// An empty field becomes Empty, not an empty text. With ';' as the delimiter, a single comma
// without a point is a decimal comma: 23,5 is parsed as 23.5, while 1.234,5 is passed on
// unchanged. A field with a colon, such as 12:30, stays text, as does one that parseValue does not
// turn into an Integer, Long or Double.
Variant LogReader::value(std::string_view field, size_t) const {
  if (field.empty()) return Variant();
  const char c = field.front();
  if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || (c == ',' && delimiter_ == ';')) {
    std::string number(field);
    if (delimiter_ == ';' && number.find('.') == std::string::npos &&
        std::count(number.begin(), number.end(), ',') == 1)
      std::replace(number.begin(), number.end(), ',', '.');
    if (number.find(':') == std::string::npos)
      if (auto v = parseValue(number);
          v && (v->type() == VarType::Integer || v->type() == VarType::Long || v->type() == VarType::Double))
        return std::move(*v);
  }
  return Variant::text(decoded(field));
}

void LogReader::sample() {
  const std::string_view when = fields_[0];
  const auto time = parseLogTime(when);
  if (!time)
    fail(1,
         "expected a time such as 2027-01-01T03:12:00 or 01.01.2027 03:12:00, got '" + excerpt(when) + "'");
  if (last_ && *time < *last_)
    fail(1, "the time " + excerpt(when) + " is before the time " + formatLogTime(*last_) + " of line " +
                std::to_string(lastLine_) + "; the log must be sorted by time");
  last_ = time;
  lastLine_ = recordLine_;
  if (shape_ == LogShape::Long) {
    if (fieldCount_ < 3)
      fail(fieldCount_ + 1, "expected time, name and value, got " + std::to_string(fieldCount_) + " fields");
    if (fields_[1].empty()) fail(2, "a sample without a variable name");
    const uint32_t variable = intern(fields_[1], 2);
    pending_.push_back({*time, variable, value(fields_[2], 3), recordLine_});
    return;
  }
  // The column named is the first missing or the first surplus one. With four header fields, a row
  // of three gives min(3, 4) + 1 = 4 and a row of six gives min(6, 4) + 1 = 5.
  if (fieldCount_ != columns_.size() + 1)
    fail(std::min(fieldCount_, columns_.size() + 1) + 1, "expected " + std::to_string(columns_.size() + 1) +
                                                             " fields as the header has, got " +
                                                             std::to_string(fieldCount_));
  for (size_t c = 0; c < columns_.size(); ++c)
    pending_.push_back({*time, columns_[c], value(fields_[c + 1], c + 2), recordLine_});
}

// Reads on until a record yields samples, as a line may yield none, such as a blank one or the
// first part of a quoted field. pending_ is refilled only after all of it has been handed out.
bool LogReader::next(LogSample& out) {
  while (next_ == pending_.size()) {
    pending_.clear();
    next_ = 0;
    if (finished_) return false;
    if (begin_ == end_ && !fill()) {
      finished_ = true;
      // Completes the last record when the log has no final line break; the loop then hands out
      // its samples. finished_ is set before, so this branch runs only once, even after a failure.
      if (csv_fini(parser_.get(), onField, onRecord, this) != 0) {
        check();
        fail(fieldCount_ + 1, "a quoted field is not closed at the end of the file");
      }
      check();
      continue;
    }
    const char* from = buffer_.data() + begin_;
    const size_t available = end_ - begin_;
    const void* nl = std::memchr(from, '\n', available);
    const size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) + 1 : available;
    begin_ += n;
    feed(from, n);
  }
  out = std::move(pending_[next_++]);
  return true;
}

}  // namespace vestrano::sim
