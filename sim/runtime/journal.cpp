/*
 * Records operations as typed entries of fixed size and renders them as lines when asked.
 * Journal::add takes a slot from the ring, resets it and hands out an EntryWriter, whose calls
 * fill that slot in place. Texts are appended one after another to the entry's buffer through
 * Appender, and a Slice remembers where each lies; the entry's used count is the shared write
 * position, so one text must be finished before the next begins. Reading goes the other way:
 * entriesSince picks entries by mark, and render turns slices and typed values back into text.
 */
#include "sim/runtime/journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/design.h"

namespace vestrano::sim {

namespace {

// Indexed by ValueType, so the order must follow the enum; the assertion below catches a missing
// code, not a swapped one.
constexpr std::string_view kTypeCodes[] = {"",   "EMPTY", "NULL", "I2",   "I4",       "UI1",
                                           "R4", "R8",    "BSTR", "BOOL", "DISPATCH", "OTHER"};
static_assert(std::size(kTypeCodes) == static_cast<size_t>(ValueType::Unknown) + 1);

// Indexed by Operation. render takes some of these words from here and spells others out itself,
// so a word has to be changed in both places.
constexpr std::string_view kOperationNames[] = {
    "event",   "marker", "read", "write",  "get",  "put",      "putref", "call", "create",     "report",
    "CloseMe", "map",    "load", "exists", "open", "readline", "ini",    "env",  "messagebox", "error",
};
static_assert(std::size(kOperationNames) == static_cast<size_t>(Operation::Error) + 1);

// Appends UTF-8 to the entry's buffer, at most bound bytes and never half a character.
class Appender {
 public:
  explicit Appender(JournalEntry& e) : e_(e) {}

  // An empty slice at the current write position. add writes at the entry's end and not at the
  // slice's, so a slice may grow only while it is the last text begun; otherwise its bytes would
  // not lie together.
  Slice begin() const noexcept { return Slice{e_.used, 0, false}; }

  void add(Slice& s, std::string_view utf8, size_t bound) noexcept {
    if (utf8.empty()) return;
    // What fits whole needs no look at its characters: only a cut must not halve one.
    if (s.size + utf8.size() <= bound && e_.used + utf8.size() <= e_.text.size()) {
      std::memcpy(e_.text.data() + e_.used, utf8.data(), utf8.size());
      e_.used = static_cast<uint16_t>(e_.used + utf8.size());
      s.size = static_cast<uint16_t>(s.size + utf8.size());
      return;
    }
    // Runs below 0x80 are copied in bulk, and longer characters one at a time. With 158 of 160
    // bytes used, "aé" keeps the "a" and then stops at 159, because the two bytes of "é" no longer
    // fit.
    for (size_t i = 0; i < utf8.size();) {
      i += asciiRun(s, utf8.substr(i), bound);
      if (i == utf8.size()) return;
      size_t n = 1;
      const auto lead = static_cast<unsigned char>(utf8[i]);
      if (lead >= 0xF0)
        n = 4;
      else if (lead >= 0xE0)
        n = 3;
      else if (lead >= 0xC0)
        n = 2;
      // A sequence broken off at the end of the input is copied as far as it goes, so the read
      // stays inside utf8.
      n = std::min(n, utf8.size() - i);
      // Stops at the first character without room, even if a shorter one follows, so that what is
      // kept is a true beginning of the text.
      if (!room(s, n, bound)) return;
      std::memcpy(e_.text.data() + e_.used, utf8.data() + i, n);
      e_.used = static_cast<uint16_t>(e_.used + n);
      s.size = static_cast<uint16_t>(s.size + n);
      i += n;
    }
  }

  void add(Slice& s, TextView text, size_t bound) noexcept {
    char buf[4];
    for (size_t i = 0; i < text.size(); ++i) {
      i += asciiRun(s, text.substr(i), bound);
      if (i == text.size()) return;
      // A surrogate pair becomes one character: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200
      // = 0x1F600. The extra ++i steps over the second half. A half without its partner becomes
      // U+FFFD, since UTF-8 has no form for it.
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      size_t n = 0;
      // asciiRun stops before such a character only when there is no room, so this branch leads to
      // the failing room call that marks the cut.
      if (c < 0x80) {
        buf[n++] = static_cast<char>(c);
      } else if (c < 0x800) {
        // 0xE9 becomes 0xC3 0xA9: the top bits go into the lead byte, six bits into each byte
        // after it.
        buf[n++] = static_cast<char>(0xC0 | (c >> 6));
        buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        buf[n++] = static_cast<char>(0xE0 | (c >> 12));
        buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        buf[n++] = static_cast<char>(0xF0 | (c >> 18));
        buf[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
      }
      if (!room(s, n, bound)) return;
      std::memcpy(e_.text.data() + e_.used, buf, n);
      e_.used = static_cast<uint16_t>(e_.used + n);
      s.size = static_cast<uint16_t>(s.size + n);
    }
  }

 private:
  // Copies the leading characters below 0x80 as far as there is room; the rest goes character by
  // character, which also marks the cut.
  template <class Char>
  size_t asciiRun(Slice& s, std::basic_string_view<Char> from, size_t bound) noexcept {
    // The sizes are unsigned: without the comparison, a slice already past its bound would give a
    // huge remainder.
    const size_t left = s.size < bound ? bound - s.size : 0;
    const size_t limit = std::min({from.size(), left, e_.text.size() - e_.used});
    char* out = e_.text.data() + e_.used;
    size_t n = 0;
    // The cast makes the test work for both character types: a negative char turns into a large
    // number and ends the run, just as a char16_t from 0x80 upwards does.
    while (n < limit && static_cast<uint32_t>(from[n]) < 0x80) {
      out[n] = static_cast<char>(from[n]);
      ++n;
    }
    e_.used = static_cast<uint16_t>(e_.used + n);
    s.size = static_cast<uint16_t>(s.size + n);
    return n;
  }

  bool room(Slice& s, size_t n, size_t bound) noexcept {
    // Two limits apply: the bound of this text and the buffer that all texts of the entry share.
    // Four texts of 160 bytes fill the 640, and a fifth that is not empty is kept as an empty
    // slice marked as cut.
    if (s.size + n > bound || e_.used + n > e_.text.size()) {
      s.cut = true;
      return false;
    }
    return true;
  }

  JournalEntry& e_;
};

std::string decimalOf(int64_t v) { return std::to_string(v); }

// The value as describe() shows a Variant; a by-reference mark is not shown.
std::string shown(const JournalEntry& e, const JournalValue& v) {
  std::string text(e.view(v.text));
  // The mark is added only here, on output; it takes no room in the entry and does not count
  // towards the bound.
  if (v.text.cut) text += "…";
  switch (v.type) {
    case ValueType::None:
      return {};
    case ValueType::Empty:
      return "Empty";
    case ValueType::Null:
      return "Null";
    case ValueType::Integer:
    case ValueType::Long:
    case ValueType::Byte:
      return decimalOf(v.whole);
    case ValueType::Single:
      return describe(Variant::single(static_cast<float>(v.real)));
    case ValueType::Double:
      return describe(Variant::dbl(v.real));
    case ValueType::Text:
      return "\"" + text + "\"";
    case ValueType::Boolean:
      // The raw number is kept when recording, so a Boolean that is neither kTrue nor kFalse shows
      // up with its number.
      return v.whole == kTrue ? "True" : v.whole == kFalse ? "False" : "Boolean(" + decimalOf(v.whole) + ")";
    case ValueType::Object:
      // set leaves the text empty for a null reference, and that is what is tested here.
      return v.text.size == 0 ? "Nothing" : "<" + text + ">";
    case ValueType::Unknown:
      return "<other>";
  }
  return {};
}

std::string textOf(const JournalEntry& e, Slice s) {
  std::string out(e.view(s));
  if (s.cut) out += "…";
  return out;
}

// Empty when the operation succeeded, so render can append it without asking.
std::string failedSuffix(const JournalEntry& e) {
  return e.failed ? " failed " + decimalOf(e.failure) : std::string();
}

}  // namespace

std::string_view typeCode(ValueType type) noexcept { return kTypeCodes[static_cast<size_t>(type)]; }

std::string_view operationName(Operation op) noexcept { return kOperationNames[static_cast<size_t>(op)]; }

// --- EntryWriter ---

EntryWriter& EntryWriter::object(TextView t) noexcept {
  Appender a(*entry_);
  // Starts a new slice at the end of the buffer. Setting the object twice does not give back the
  // room of the first text; only Journal::add resets used.
  entry_->object = a.begin();
  a.add(entry_->object, t, kTextBound);
  return *this;
}

// Reached from copy in the header before that has written anything, so the slice starts afresh
// here and the text is cut between characters.
void EntryWriter::copyCut(Slice& s, std::string_view utf8) noexcept {
  Appender a(*entry_);
  s = a.begin();
  a.add(s, utf8, kTextBound);
}

// The parts go into one slice and share a single bound: name "Pic", index 0 and suffix "Font" give
// "Pic(0).Font". kNoIndex leaves out the parentheses.
EntryWriter& EntryWriter::object(TextView name, int16_t index, std::string_view suffix) noexcept {
  Appender a(*entry_);
  entry_->object = a.begin();
  a.add(entry_->object, name, kTextBound);
  if (index != kNoIndex) {
    char buf[16];
    // The longest result, "(-32768)", has 8 characters, so the buffer always holds it and n is its
    // true length.
    const int n = std::snprintf(buf, sizeof buf, "(%d)", int{index});
    a.add(entry_->object, std::string_view(buf, static_cast<size_t>(n)), kTextBound);
  }
  if (!suffix.empty()) {
    a.add(entry_->object, ".", kTextBound);
    a.add(entry_->object, suffix, kTextBound);
  }
  return *this;
}

EntryWriter& EntryWriter::member(TextView t) noexcept {
  Appender a(*entry_);
  entry_->member = a.begin();
  a.add(entry_->member, t, kTextBound);
  return *this;
}

void EntryWriter::set(JournalValue& out, const Variant& v) noexcept {
  // The slot may still hold a value from an earlier entry: add does not clear the arguments, so
  // each is reset here when it is used.
  out = JournalValue{};
  out.byRef = v.isByRef();
  // The function is noexcept, so an exception leaving it would end the program. The type is set
  // before the text in each case, which is why it survives a throw.
  try {
    switch (v.type()) {
      case VarType::Empty:
        out.type = ValueType::Empty;
        break;
      case VarType::Integer:
        out.type = ValueType::Integer;
        out.whole = v.toInteger();
        break;
      case VarType::Long:
        out.type = ValueType::Long;
        out.whole = v.toLong();
        break;
      case VarType::Single:
        out.type = ValueType::Single;
        out.real = v.toSingle();
        break;
      case VarType::Double:
        out.type = ValueType::Double;
        out.real = v.toDouble();
        break;
      case VarType::String: {
        out.type = ValueType::Text;
        Appender a(*entry_);
        out.text = a.begin();
        a.add(out.text, v.textView(), kTextBound);
        break;
      }
      case VarType::Boolean:
        out.type = ValueType::Boolean;
        out.whole = v.rawBoolean();
        break;
      case VarType::Byte:
        out.type = ValueType::Byte;
        out.whole = v.toByte();
        break;
      case VarType::Null:
        out.type = ValueType::Null;
        break;
      case VarType::Error:
      case VarType::Array:
      case VarType::Unknown:
        out.type = ValueType::Unknown;
        break;
      case VarType::Object: {
        out.type = ValueType::Object;
        const ObjectRef o = v.toObject();
        Appender a(*entry_);
        out.text = a.begin();
        // A null reference keeps the empty slice, which is rendered as Nothing.
        if (o) a.add(out.text, TextView(o->typeName()), kTextBound);
        break;
      }
    }
  } catch (...) {
    // A type name that cannot be had: the value's type stays, its text is left out.
  }
}

EntryWriter& EntryWriter::arg(const Variant& v) noexcept {
  // Arguments beyond kMaxArgs are dropped without a mark; argCount therefore stays a valid limit
  // for reading args.
  if (entry_->argCount < kMaxArgs) set(entry_->args[entry_->argCount++], v);
  return *this;
}

// Replaces the whole value, byRef included, so byReference() has to be called after it. The same
// goes for whole() and text().
EntryWriter& EntryWriter::value(const Variant& v) noexcept {
  set(entry_->value, v);
  return *this;
}

// The type decides how the number is rendered by shown; render also reads the number directly for
// Create and Exists.
EntryWriter& EntryWriter::whole(ValueType type, int64_t v) noexcept {
  entry_->value = JournalValue{};
  entry_->value.type = type;
  entry_->value.whole = v;
  return *this;
}

EntryWriter& EntryWriter::text(TextView t) noexcept {
  entry_->value = JournalValue{};
  entry_->value.type = ValueType::Text;
  Appender a(*entry_);
  entry_->value.text = a.begin();
  a.add(entry_->value.text, t, kTextBound);
  return *this;
}

EntryWriter& EntryWriter::text(std::string_view utf8) noexcept {
  entry_->value = JournalValue{};
  entry_->value.type = ValueType::Text;
  Appender a(*entry_);
  entry_->value.text = a.begin();
  a.add(entry_->value.text, utf8, kTextBound);
  return *this;
}

// A flag beside the number, so that a failure numbered 0 still counts as one. A value set earlier
// stays: a failed put is rendered with both.
EntryWriter& EntryWriter::failed(int32_t number) noexcept {
  entry_->failed = true;
  entry_->failure = number;
  return *this;
}

// --- Journal ---

EntryWriter Journal::add(Operation op) noexcept {
  // The fallback if next() throws: the caller still gets a valid entry to fill, though it never
  // shows up among the recorded ones.
  JournalEntry* e = &scratch_;
  try {
    e = &entries_.next();
  } catch (...) {
    // Out of memory while the ring still grows: the entry is written nowhere.
  }
  // Without a clock every entry has time 0.
  e->time = now_ ? *now_ : 0;
  e->op = op;
  e->failed = false;
  e->failure = 0;
  e->object = e->member = Slice{};
  // Assigned whole, not reset: a reset reads the old entry first, and that waits for memory.
  e->dispId = std::optional<DispId>();
  // Slots are reused, and neither the old arguments nor the old text bytes are wiped. With
  // argCount and used at 0 and the slices empty, they are out of reach.
  e->argCount = 0;
  e->value = JournalValue{};
  e->used = 0;
  return EntryWriter(e);
}

std::vector<const JournalEntry*> Journal::entriesSince(size_t mark) const {
  std::vector<const JournalEntry*> out;
  // Number of the oldest entry still kept, as marks count everything recorded. With 5000 recorded
  // and 4096 kept it is 904: mark 4990 starts at index 4086 and gives 10 entries, while mark 100
  // starts at index 0.
  const size_t first = size() - entries_.size();
  // The pointers lead into the ring itself, so they are to be used before more is recorded.
  for (size_t i = mark > first ? mark - first : 0; i < entries_.size(); ++i) out.push_back(&entries_[i]);
  return out;
}

std::vector<std::string> Journal::since(size_t mark) const {
  std::vector<std::string> out;
  for (const JournalEntry* e : entriesSince(mark)) out.push_back(e->render());
  return out;
}

std::vector<std::string> Journal::starting(std::string_view prefix, size_t mark) const {
  std::vector<std::string> out;
  for (const JournalEntry* e : entriesSince(mark)) {
    // The prefix is compared with the finished line, so every entry since the mark is rendered,
    // including those left out.
    std::string line = e->render();
    if (line.starts_with(prefix)) out.push_back(std::move(line));
  }
  return out;
}

// --- the text form ---

std::string JournalEntry::render() const {
  const std::string obj = textOf(*this, object);
  const std::string mem = textOf(*this, member);
  const std::string val = shown(*this, value);
  const std::string fail = failedSuffix(*this);
  // No arguments give no parentheses at all; two give a form such as (1, "a").
  auto argList = [&](size_t from, size_t count) {
    if (count == 0) return std::string();
    std::string out = "(";
    for (size_t i = from; i < from + count; ++i) out += (i > from ? ", " : "") + shown(*this, args[i]);
    return out + ")";
  };
  switch (op) {
    case Operation::Event:
      return "event " + obj + " " + mem + argList(0, argCount);
    case Operation::Marker:
      return "marker " + obj;
    case Operation::Read:
    case Operation::Write:
      // A failed read or write shows the failure in place of the value, whereas a put below shows
      // what was put and then the failure.
      return std::string(operationName(op)) + " " + obj + (failed ? fail : " = " + val);
    case Operation::Get:
      return "get " + obj + "." + mem + argList(0, argCount) + (failed ? fail : " = " + val);
    case Operation::Put:
    case Operation::PutRef:
      return std::string(operationName(op)) + " " + obj + "." + mem + argList(0, argCount) + " = " + val +
             fail;
    case Operation::Call:
      return "call " + obj + "." + mem + argList(0, argCount) + fail;
    case Operation::Create:
      return "create " + obj + (failed ? fail : " #" + decimalOf(value.whole));
    case Operation::Report:
      if (failed) return "report" + fail;
      // Reads five arguments whatever argCount says, so a report that succeeded must have been
      // given all five, the last one a whole number.
      return "report " + shown(*this, args[0]) + " " + shown(*this, args[1]) + " " + shown(*this, args[2]) +
             " " + shown(*this, args[3]) + " first=" + decimalOf(args[4].whole);
    case Operation::CloseMe:
      return "CloseMe" + fail;
    case Operation::Map:
      // Takes the text straight from the slice, because shown would put quotes around it.
      return "map " + obj + (failed ? fail : " -> " + textOf(*this, value.text));
    case Operation::Load:
    case Operation::Open:
      return std::string(operationName(op)) + " " + obj + fail;
    case Operation::ReadLine:
      return "readline " + obj + (failed ? fail : " = " + val);
    case Operation::Exists:
      // Only the number counts here: any value but 0 is True, whatever type was recorded with it.
      return "exists " + obj + (failed ? fail : value.whole ? " = True" : " = False");
    case Operation::Ini:
      return "ini " + obj + " " + mem + (failed ? fail : " = " + val);
    case Operation::Environment:
      return "env " + obj + (failed ? fail : " = " + val);
    case Operation::MessageBox:
      return "messagebox " + textOf(*this, value.text);
    case Operation::Error:
      return "error " + obj;
  }
  return {};
}

}  // namespace vestrano::sim
