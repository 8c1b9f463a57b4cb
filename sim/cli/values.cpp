/*
 * Turns the text of a values file into named variants, sets them in a variable store, and reads
 * input files under a size limit. loadValues reads the file whole, parseValues splits it into
 * lines, and parseValue chooses a reader from the shape of each word. The word readers answer a
 * bad word with an empty optional; parseValues turns that into an InputError with file and line.
 * ValuesWatcher repeats the load when the file's time or size differs from the stamp it
 * remembered.
 */
#include "sim/cli/values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace vestrano::sim {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSection = "[Values]";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kExpected =
    "expected a number, a \"text\", True, False, Empty, Null or TYPE:NUMBER";

std::string_view trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // The second search cannot fail once the first has found a character. For " a b " the two give 1
  // and 3, so three characters are kept and the inner blank stays.
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// A number as written, without the typed form's range: integers and decimals, no "inf" or "nan".
std::optional<double> parseDecimal(std::string_view word, bool& whole) {
  // std::from_chars accepts a minus sign but no plus, so the plus goes first; a lone "+" leaves an
  // empty word, which is refused.
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  const char* end = word.data() + word.size();
  int64_t n = 0;
  // The integer must use up the whole word. "12.5" stops at the dot and a number beyond 64 bits is
  // out of range, so both go on to the floating-point attempt.
  if (auto [p, ec] = std::from_chars(word.data(), end, n); ec == std::errc() && p == end) {
    whole = true;
    return static_cast<double>(n);
  }
  // from_chars also takes "inf" and "nan", which no process variable holds.
  if (word.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
  double d = 0;
  if (auto [p, ec] = std::from_chars(word.data(), end, d);
      ec == std::errc() && p == end && std::isfinite(d)) {
    // The spelling decides, not the value: "2.0" and "1e3" count as not whole, so a plain 2.0
    // becomes a Double and "integer:2.0" is refused.
    whole = false;
    return d;
  }
  return std::nullopt;
}

std::optional<Variant> parseNumber(std::string_view word) {
  bool whole = false;
  const auto d = parseDecimal(word, whole);
  if (!d) return std::nullopt;
  // The narrowest type that fits wins: 32767 is an Integer, 32768 a Long and 2147483648 a Double.
  if (whole && *d >= std::numeric_limits<int16_t>::min() && *d <= std::numeric_limits<int16_t>::max())
    return Variant::integer(static_cast<int16_t>(*d));
  if (whole && *d >= std::numeric_limits<int32_t>::min() && *d <= std::numeric_limits<int32_t>::max())
    return Variant::longInt(static_cast<int32_t>(*d));
  return Variant::dbl(*d);
}

bool sameWord(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal gets no end for b and would read past a
  // shorter one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for a negative char, which a UTF-8 byte can be, hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The words that stand for a value of their own.
struct NamedValue {
  std::string_view word;
  Variant (*make)();
};
const NamedValue kNamedValues[] = {
    {"True", [] { return Variant::boolean(true); }},
    {"False", [] { return Variant::boolean(false); }},
    {"Empty", [] { return Variant(); }},
    {"Null", [] { return Variant::null(); }},
};

// TYPE:NUMBER, for the types a plain number never becomes. A whole-number type takes only whole
// numbers in its range; single takes what fits a single, rounded to its precision.
struct TypedForm {
  std::string_view type;
  bool whole;
  // Both bounds belong to the range. They are checked before make runs, because converting a
  // double that does not fit the target integer is undefined.
  double min, max;
  Variant (*make)(double);
};
const TypedForm kTypedForms[] = {
    {"integer", true, -32768.0, 32767.0, [](double d) { return Variant::integer(static_cast<int16_t>(d)); }},
    {"long", true, -2147483648.0, 2147483647.0,
     [](double d) { return Variant::longInt(static_cast<int32_t>(d)); }},
    {"byte", true, 0.0, 255.0, [](double d) { return Variant::byte(static_cast<uint8_t>(d)); }},
    {"single", false, -static_cast<double>(std::numeric_limits<float>::max()),
     static_cast<double>(std::numeric_limits<float>::max()),
     [](double d) { return Variant::single(static_cast<float>(d)); }},
    {"double", false, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
     [](double d) { return Variant::dbl(d); }},
};

std::optional<Variant> parseTyped(std::string_view word) {
  // The first colon divides the word, and neither side is trimmed, so "single: 5" is refused for
  // its blank.
  const size_t colon = word.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  for (const TypedForm& f : kTypedForms) {
    if (!sameWord(word.substr(0, colon), f.type)) continue;
    bool whole = false;
    const auto d = parseDecimal(word.substr(colon + 1), whole);
    // Once the type name matches, a bad number ends the search: "byte:256" fails on the range,
    // "integer:2.5" on being whole.
    if (!d || (f.whole && !whole) || *d < f.min || *d > f.max) return std::nullopt;
    return f.make(*d);
  }
  return std::nullopt;
}

std::optional<Variant> parseText(std::string_view word) {
  std::string out;
  // Starts behind the opening quote, which parseValue has already seen. A word that is only that
  // quote skips the loop and yields nothing.
  for (size_t i = 1; i < word.size(); ++i) {
    const char c = word[i];
    if (c == '"') {
      // An unescaped quote has to be the last character, so text after the closing quote makes the
      // word invalid.
      if (i + 1 != word.size()) return std::nullopt;
      return Variant::text(fromUtf8(out));
    }
    // A backslash is an escape only before a quote or another backslash; elsewhere it stays, so
    // "C:\dir" keeps its one. A text ending in \" has escaped its closing quote and is refused.
    if (c == '\\' && i + 1 < word.size() && (word[i + 1] == '"' || word[i + 1] == '\\')) {
      out += word[++i];
      continue;
    }
    out += c;
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

std::string excerpt(std::string_view piece) {
  if (piece.size() <= kQuoteLimit) return std::string(piece);
  // UTF-8 continuation bytes look like 10xxxxxx, so the cut moves back until it stands on a
  // character's first byte. With a two-byte character at offsets 59 and 60 the cut goes from 60 to
  // 59 and drops that character whole.
  size_t cut = kQuoteLimit;
  while (cut > 0 && (static_cast<unsigned char>(piece[cut]) & 0xC0) == 0x80) --cut;
  return std::string(piece.substr(0, cut)) + "...";
}

std::optional<Variant> parseValue(std::string_view word) {
  // Quotes are tested first, so "True" and "a:b" in quotes stay text; the colon test comes next to
  // last, leaving plain numbers for the end.
  if (word.starts_with('"')) return parseText(word);
  for (const NamedValue& n : kNamedValues)
    if (sameWord(word, n.word)) return n.make();
  if (word.find(':') != std::string_view::npos) return parseTyped(word);
  return parseNumber(word);
}

std::vector<ValueEntry> parseValues(std::string_view content, const std::string& fileName) {
  // A UTF-8 byte order mark would otherwise stick to the first line and hide its "[" or ";".
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  std::vector<ValueEntry> entries;
  bool inSection = false;
  int number = 0;
  // Empty content still makes one pass, over an empty line, and gives no entries. A final newline
  // adds no further line.
  while (!content.empty() || number == 0) {
    ++number;
    const size_t eol = content.find('\n');
    std::string_view line = content.substr(0, eol);
    content = eol == std::string_view::npos ? std::string_view{} : content.substr(eol + 1);
    // The carriage return of a CRLF line goes before trimming, since trim removes only spaces and
    // tabs.
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.starts_with(';') || line.starts_with('#')) continue;
    if (line.starts_with('[')) {
      // The header is compared exactly, so "[values]" is refused, while a repeated [Values] is
      // accepted.
      if (line != kSection)
        throw InputError(fileName, number, "unknown section " + excerpt(line) + ", expected [Values]");
      inSection = true;
      continue;
    }
    if (!inSection) throw InputError(fileName, number, "expected [Values] before the first value");
    // The first equals sign divides the line, so a value may contain more of them: a="x=y" gives
    // the text x=y.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      throw InputError(fileName, number, "expected name=value, got '" + excerpt(line) + "'");
    const std::string_view name = trim(line.substr(0, equals));
    const std::string_view word = trim(line.substr(equals + 1));
    if (name.empty()) throw InputError(fileName, number, "a value without a name");
    if (name.find_first_of(kBlanks) != std::string_view::npos)
      throw InputError(fileName, number, "blank inside the name '" + excerpt(name) + "'");
    if (word.empty()) throw InputError(fileName, number, "no value for " + excerpt(name));
    auto value = parseValue(word);
    if (!value)
      throw InputError(fileName, number,
                       std::string(kExpected) + " for " + excerpt(name) + ", got " + excerpt(word));
    // Repeated names are all kept, in file order, each with its line number.
    entries.push_back({fromUtf8(name), std::move(*value), number});
  }
  return entries;
}

namespace {

// The size comes as text so that a caller without an exact figure can pass "over" and the limit.
std::string tooLargeMessage(const fs::path& file, const std::string& what, const std::string& size) {
  return what + " too large: " + file.string() + " has " + size + " bytes, at most " +
         std::to_string(kMaxInputBytes) + " are read";
}

// Closes the descriptor whatever way the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void checkInputSize(const fs::path& file, const std::string& what) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  // An error such as a missing file passes silently here; only a size that could be read is
  // judged.
  if (!ec && size > kMaxInputBytes) throw InputError(tooLargeMessage(file, what, std::to_string(size)));
}

std::optional<std::string> readInputFileIfAny(const fs::path& file, const std::string& what) {
  // Not blocking: a pipe under the name is refused below instead of waited on.
  const Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (in.fd < 0) {
    // ENOENT alone means there is no such file. ENOTDIR, where a part of the path is not a
    // directory, is an error even for callers that accept a missing file.
    if (errno == ENOENT) return std::nullopt;
    if (errno == ENOTDIR) throw InputError(what + " not found: " + file.string());
    throw InputError("cannot read the " + what + " " + file.string() + ": " + std::strerror(errno));
  }
  struct stat figures {};
  // Asking the open descriptor rather than the path ties type and size to the file being read,
  // even if the name is given to another meanwhile.
  if (::fstat(in.fd, &figures) != 0)
    throw InputError("cannot read the " + what + " " + file.string() + ": " + std::strerror(errno));
  if (S_ISDIR(figures.st_mode)) throw InputError(what + " is a directory, not a file: " + file.string());
  if (!S_ISREG(figures.st_mode))
    throw InputError(what + " is not a regular file (a pipe, a device or a socket): " + file.string());
  if (static_cast<std::uintmax_t>(figures.st_size) > kMaxInputBytes)
    throw InputError(tooLargeMessage(file, what, std::to_string(figures.st_size)));
  // Room for one byte more than it has tells a file that grew meanwhile; it may grow to the limit.
  std::string bytes(static_cast<size_t>(figures.st_size) + 1, '\0');
  size_t done = 0;
  for (;;) {
    // A full buffer means the file outgrew its stated size. The buffer doubles up to one byte over
    // the limit, so a file of exactly kMaxInputBytes ends with that byte unused and passes, and a
    // longer one fills it and is refused.
    if (done == bytes.size()) {
      if (done > kMaxInputBytes)
        throw InputError(tooLargeMessage(file, what, "over " + std::to_string(kMaxInputBytes)));
      bytes.resize(std::min<size_t>(bytes.size() * 2, kMaxInputBytes + 1));
    }
    const ssize_t got = ::read(in.fd, bytes.data() + done, bytes.size() - done);
    // A signal can interrupt the read before any byte arrives; that is no failure, so it is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw InputError("cannot read the " + what + " " + file.string() + ": " + std::strerror(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  // Cuts off the spare zero bytes behind what was read.
  bytes.resize(done);
  return bytes;
}

std::string readInputFile(const fs::path& file, const std::string& what) {
  auto bytes = readInputFileIfAny(file, what);
  if (!bytes) throw InputError(what + " not found: " + file.string());
  return std::move(*bytes);
}

std::vector<ValueEntry> loadValues(const fs::path& file) {
  return parseValues(readInputFile(file, "values file"), file.string());
}

void applyValues(VariableStore& variables, const std::vector<ValueEntry>& entries) {
  // Setting in file order means the last of several entries with one name is set last.
  for (const ValueEntry& e : entries) variables.set(e.name, e.value);
}

// stamp() uses file_, so file_ has to stay declared before seen_ in the class. The file as it
// stands now counts as seen; one that is missing leaves seen_ empty, and its later appearance is a
// change.
ValuesWatcher::ValuesWatcher(fs::path file) : file_(std::move(file)), seen_(stamp()) {}

std::optional<ValuesWatcher::Stamp> ValuesWatcher::stamp() const {
  std::error_code ec;
  const auto time = fs::last_write_time(file_, ec);
  if (ec) return std::nullopt;
  const auto size = fs::file_size(file_, ec);
  if (ec) return std::nullopt;
  return Stamp{time, size};
}

std::optional<std::vector<ValueEntry>> ValuesWatcher::poll() {
  const auto now = stamp();
  // A file that is gone for a moment (an editor saving by rename) keeps the values it had.
  if (!now || now == seen_) return std::nullopt;
  // Stored before loading because loadValues may throw; stored afterwards, a malformed file would
  // throw at every poll. A write that lands after the stamp was taken shows up as a new change
  // next time.
  seen_ = now;
  return loadValues(file_);
}

}  // namespace vestrano::sim
