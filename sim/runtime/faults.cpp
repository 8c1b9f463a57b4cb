/*
 * Keeps a list of faults and decides whether an operation, given by its kind, target and member,
 * meets one of them. check throws what strike finds, and strike turns the fault that take picks
 * into a Failure; the matching, the countdown and the removal of one-shot faults are all in take.
 * Faults are tried in the order they were added, and the first one ready to strike wins.
 */
#include "sim/runtime/faults.h"

#include <charconv>
#include <string>

namespace vestrano::sim {

namespace {

// Indexed by FaultKind, so the words must stand in the order of the enum; the assertion below
// catches a wrong count but not a wrong order.
constexpr std::string_view kWords[] = {"get",  "put",    "call",    "server",   "server", "map",
                                       "load", "exists", "open",    "readline", "ini",    "env",
                                       "read", "write",  "library", "envsize"};
static_assert(std::size(kWords) == static_cast<size_t>(FaultKind::EnvironmentSize) + 1);

bool startsNoCase(TextView s, TextView prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// "DiagnosePic" matches "DiagnosePic(0)" but not "DiagnosePic2"; "a.gif" matches "pics\a.gif" but
// not "pics\ba.gif", since a separator must stand before the tail.
bool targetMatches(TextView pattern, TextView target) {
  if (pattern == u"*" || equalsNoCase(pattern, target)) return true;
  // Every element of a control array.
  if (startsNoCase(target, pattern) && target.size() > pattern.size() && target[pattern.size()] == u'(')
    return true;
  // A file name matches every path that ends in it.
  if (target.size() > pattern.size()) {
    const TextView tail = target.substr(target.size() - pattern.size());
    const char16_t before = target[target.size() - pattern.size() - 1];
    if ((before == u'\\' || before == u'/') && equalsNoCase(tail, pattern)) return true;
  }
  return false;
}

// The whole pattern must be a number of at most 32 bits, or there is no identifier. from_chars
// takes no sign for an unsigned value, so the sign is removed first and applied by wrapping: "-5"
// gives the same bits as "0xFFFFFFFB".
std::optional<DispId> dispIdOf(TextView pattern) {
  std::string ascii;
  for (char16_t c : pattern) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  bool negative = false;
  std::string_view s = ascii;
  if (s.starts_with('-')) negative = true, s.remove_prefix(1);
  int base = 10;
  if (s.starts_with("0x") || s.starts_with("0X")) base = 16, s.remove_prefix(2);
  uint32_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return static_cast<DispId>(negative ? 0u - v : v);
}

bool memberMatches(TextView pattern, TextView member, std::optional<DispId> id) {
  if (pattern == u"*" || (!member.empty() && equalsNoCase(pattern, member))) return true;
  const auto wanted = dispIdOf(pattern);
  return wanted && id && *wanted == *id;
}

bool hasMember(FaultKind kind) {
  return kind == FaultKind::Get || kind == FaultKind::Put || kind == FaultKind::Call;
}

}  // namespace

std::string_view faultWord(FaultKind kind) noexcept { return kWords[static_cast<size_t>(kind)]; }

// "server" stands for two kinds and gives CreateServer here, never ServerMethod.
std::optional<FaultKind> faultKindOf(std::string_view word) noexcept {
  for (size_t i = 0; i < std::size(kWords); ++i)
    if (kWords[i] == word && i != static_cast<size_t>(FaultKind::ServerMethod))
      return static_cast<FaultKind>(i);
  return std::nullopt;
}

// Compares the texts as written, not as take matches them: lifting "DiagnosePic(0)" leaves a fault
// on "DiagnosePic" in place.
size_t Faults::lift(FaultKind kind, TextView target, TextView member) {
  return std::erase_if(faults_, [&](const Fault& f) {
    return f.kind == kind && (target == u"*" || equalsNoCase(f.target, target)) &&
           (member == u"*" || equalsNoCase(f.member, member));
  });
}

std::optional<Fault> Faults::take(FaultKind kind, TextView target, TextView member,
                                  std::optional<DispId> id) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->kind != kind || !targetMatches(it->target, target)) continue;
    if (hasMember(kind) && !memberMatches(it->member, member, id)) continue;
    // With after at 2, two matching operations pass and the third is struck. The search goes on
    // past a fault still counting, so a later one can strike the same operation.
    if (it->after > 0) {
      --it->after;
      continue;
    }
    // Copied first, because the erase destroys the element.
    std::optional<Fault> fault = *it;
    if (it->once) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

std::optional<Failure> Faults::strike(FaultKind kind, TextView target, TextView source, TextView member,
                                      std::optional<DispId> id) {
  if (faults_.empty()) return std::nullopt;
  const auto fault = take(kind, target, member, id);
  if (!fault) return std::nullopt;
  return Failure(fault->number,
                 fault->description.empty() ? standardDescription(fault->number) : fault->description,
                 fault->source.empty() ? Text(source) : fault->source);
}

void Faults::check(FaultKind kind, TextView target, TextView source, TextView member,
                   std::optional<DispId> id) {
  if (faults_.empty()) return;
  if (auto failure = strike(kind, target, source, member, id)) throw *failure;
}

}  // namespace vestrano::sim
