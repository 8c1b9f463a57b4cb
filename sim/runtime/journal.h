#pragma once
// Every operation of the simulated runtime in order, as typed data: when, what, on which object
// and member, the arguments and the value with the types a COM host would pass them. A test can
// assert an exact sequence, the types passed, or that nothing was touched.
//
// Recording allocates nothing once the ring is full: entries have a fixed size and keep their
// texts inline, each cut at kTextBound bytes. The text form, one line per entry, is made on demand:
//   read Ch1.T_diagnose2<.mb_temp_ist> = 1
//   put DiagnosePic(0).BackColor = 65535
//   load Vestrano\Vestrano_Ok_1280.gif
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/members.h"
#include "platform/object.h"
#include "sim/runtime/ring.h"

namespace vestrano::sim {

using controls::ValueType;

// "I2", "I4", "UI1", "R4", "R8", "BSTR", "BOOL", "DISPATCH", "EMPTY", "NULL", "" for None.
std::string_view typeCode(ValueType type) noexcept;

enum class Operation : uint8_t {
  Event,   // the runtime runs a handler of a page
  Marker,  // a scenario's own step
  Read,    // a process variable
  Write,
  Get,  // a member of a control or object
  Put,
  PutRef,  // reference assignment of an object
  Call,
  Create,  // the error-message server
  Report,  // its ErrMessage
  CloseMe,
  Map,          // a path mapping
  Load,         // a picture
  Exists,       // the ordinary-file test
  Open,         // a text file
  ReadLine,     // one of its reads, journaled only when it fails
  Ini,          // an INI lookup
  Environment,  // an environment lookup
  MessageBox,
  Error,  // the runtime's own trouble, e.g. a page that cannot be built
};

std::string_view operationName(Operation op) noexcept;

// Texts of an entry are slices of its own buffer.
struct Slice {
  uint16_t offset = 0;
  uint16_t size = 0;
  bool cut = false;
};

inline constexpr size_t kTextBound = 160;
inline constexpr size_t kEntryText = 640;
inline constexpr size_t kMaxArgs = 5;

struct JournalValue {
  ValueType type = ValueType::None;
  bool byRef = false;
  int64_t whole = 0;  // Integer, Long, Byte, Boolean (raw)
  double real = 0;    // Single, Double
  Slice text;         // Text; an object's type name, empty for Nothing
};

// What every entry writes comes first, its texts right after and the arguments, which few entries
// have, last: recording an entry touches two cache lines of the ring instead of four.
struct alignas(64) JournalEntry {
  int64_t time = 0;
  Operation op = Operation::Event;
  bool failed = false;
  uint8_t argCount = 0;
  uint16_t used = 0;
  int32_t failure = 0;
  Slice object;  // control label, variable, path, page, marker text
  Slice member;  // member name, INI section and key, an event's handler
  std::optional<DispId> dispId;
  JournalValue value;  // what was put, got, read, written, returned; a test's result
  std::array<char, kEntryText> text{};
  std::array<JournalValue, kMaxArgs> args{};

  std::string_view view(Slice s) const noexcept { return {text.data() + s.offset, s.size}; }
  // The line of the text form.
  std::string render() const;
};

class Journal;

// Fills one entry in place; every text is copied into the entry and cut at its bound.
class EntryWriter {
 public:
  EntryWriter& object(TextView t) noexcept;
  EntryWriter& object(std::string_view utf8) noexcept {
    copy(entry_->object, utf8);
    return *this;
  }
  // A control's label: name, then "(index)" when it has one, then ".suffix" when given.
  EntryWriter& object(TextView name, int16_t index, std::string_view suffix = {}) noexcept;
  EntryWriter& member(TextView t) noexcept;
  EntryWriter& member(std::string_view utf8) noexcept {
    copy(entry_->member, utf8);
    return *this;
  }
  EntryWriter& dispId(const std::optional<DispId>& id) noexcept {
    // Field by field, as the caller made it: a whole copy would wait for its parts.
    if (id)
      entry_->dispId = *id;
    else
      entry_->dispId.reset();
    return *this;
  }
  EntryWriter& arg(const Variant& v) noexcept;
  EntryWriter& args(const Args& a) noexcept {
    for (const Variant& v : a) arg(v);
    return *this;
  }
  EntryWriter& value(const Variant& v) noexcept;
  EntryWriter& whole(ValueType type, int64_t v) noexcept;  // a value that is no Variant: a count, a test
  EntryWriter& text(TextView t) noexcept;                  // a text value that is no Variant
  EntryWriter& text(std::string_view utf8) noexcept;
  EntryWriter& failed(int32_t number) noexcept;
  // The value was handed over by reference, as a parameter declared so takes it.
  EntryWriter& byReference() noexcept {
    entry_->value.byRef = true;
    return *this;
  }

  JournalEntry& entry() noexcept { return *entry_; }

 private:
  friend class Journal;
  explicit EntryWriter(JournalEntry* entry) : entry_(entry) {}
  // Most texts are short and fit whole: copied as they are, here, where a literal's size is known.
  // The slice is filled in place: one made elsewhere and copied in costs a stall on every line.
  void copy(Slice& s, std::string_view utf8) noexcept {
    JournalEntry& e = *entry_;
    if (utf8.size() > kTextBound || e.used + utf8.size() > e.text.size()) return copyCut(s, utf8);
    s.offset = e.used;
    s.size = static_cast<uint16_t>(utf8.size());
    s.cut = false;
    copyBytes(e.text.data() + e.used, utf8.data(), utf8.size());
    e.used = static_cast<uint16_t>(e.used + utf8.size());
  }
  // Names and labels are a few bytes: copied as two words that may overlap, not by a call.
  static void copyBytes(char* to, const char* from, size_t n) noexcept {
    if (n >= 8 && n <= 16) {
      uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
      uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else if (n != 0) {
      std::memcpy(to, from, n);
    }
  }
  // The same for a text that the bound or the entry's room cuts, never within a character.
  void copyCut(Slice& s, std::string_view utf8) noexcept;
  void set(JournalValue& out, const Variant& v) noexcept;
  JournalEntry* entry_;
};

class Journal {
 public:
  static constexpr size_t kDefaultBound = 4096;
  explicit Journal(size_t bound = kDefaultBound) : entries_(bound) {}

  // A new entry at the current time. The clock, when one is attached, gives the time.
  EntryWriter add(Operation op) noexcept;
  void attachClock(const int64_t* now) noexcept { now_ = now; }

  // 0 keeps everything; the default keeps the most recent kDefaultBound entries.
  void setBound(size_t bound) { entries_.setBound(bound); }
  size_t bound() const noexcept { return entries_.bound(); }

  const Ring<JournalEntry>& entries() const noexcept { return entries_; }
  // Entries ever recorded; a mark for since() and starting().
  size_t size() const noexcept { return static_cast<size_t>(entries_.total()); }
  uint64_t dropped() const noexcept { return entries_.dropped(); }

  // The text form of the kept entries.
  std::vector<std::string> lines() const { return since(0); }
  // The lines recorded since a mark taken with size(), as far as they are kept.
  std::vector<std::string> since(size_t mark) const;
  // The lines that start with a prefix, e.g. "put " or "load ".
  std::vector<std::string> starting(std::string_view prefix, size_t mark = 0) const;
  // The kept entries recorded since a mark.
  std::vector<const JournalEntry*> entriesSince(size_t mark) const;
  void clear() noexcept { entries_.clear(); }

 private:
  Ring<JournalEntry> entries_;
  const int64_t* now_ = nullptr;
  JournalEntry scratch_;  // where an entry goes when even the ring cannot take one
};

}  // namespace vestrano::sim
