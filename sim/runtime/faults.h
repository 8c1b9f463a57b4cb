#pragma once
// Failure on demand for every outside operation of the simulated runtime, from tests and scripts:
// a member of a control, the error-message server, a path mapping, a picture load, the file test,
// a text file's open and reads, INI and environment lookups, process-variable reads and writes, the
// library's own file name; and the answers a platform gives when it cannot say (an environment
// value that never fits, a negative count).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/object.h"

namespace vestrano::sim {

enum class FaultKind : uint8_t {
  Get,  // target: control label, member: name or dispatch identifier
  Put,
  Call,
  CreateServer,  // the error-message server's creation; target unused
  ServerMethod,  // target: "ErrMessage" or "CloseMe"
  Map,           // target: the name mapped
  Load,          // target: the picture's project name or file name
  FileTest,      // target: the path tested
  Open,          // target: the path opened
  ReadLine,      // target: the path of the open file
  Ini,           // target: the INI file
  Environment,   // target: the variable's name
  Read,          // target: the process variable
  Write,
  Library,          // the library's file name; target unused
  EnvironmentSize,  // target: the variable's name; the lookup answers a size instead of failing
};

// The scenario word of each kind ("get", "server", "readline", ...), and back.
std::string_view faultWord(FaultKind kind) noexcept;
std::optional<FaultKind> faultKindOf(std::string_view word) noexcept;

struct Fault {
  FaultKind kind = FaultKind::Get;
  // Without letter case. "*" is every target; a control name without an index is every element
  // of that name; a file name is every path that ends in it.
  Text target = u"*";
  // Get, Put and Call: a member name or a dispatch identifier (decimal or 0x hex); "*" every member.
  Text member = u"*";
  int32_t number = err::kInternal;
  Text description;
  Text source;         // empty: the component's own
  bool once = false;   // lifted by the failure it causes
  uint32_t after = 0;  // matching operations that still succeed before it strikes
  // EnvironmentSize: the count the lookup returns, taken as the platform's unsigned 32 bits (-1 is
  // 0xFFFFFFFF); nothing for one more than the buffer it is given each time, so that a caller
  // that asks again with that room is told of a value that has grown again.
  std::optional<int64_t> answer;
};

class Faults {
 public:
  void add(Fault fault) { faults_.push_back(std::move(fault)); }
  // Lifts the faults of a kind whose target and member are written the same (without letter
  // case); "*" lifts them on every target or member. Returns how many went.
  size_t lift(FaultKind kind, TextView target = u"*", TextView member = u"*");
  void clear() noexcept { faults_.clear(); }
  const std::vector<Fault>& all() const noexcept { return faults_; }

  // The failure the operation meets, if any; a one-shot fault is lifted by it. source names the
  // component when the fault gives none.
  std::optional<Failure> strike(FaultKind kind, TextView target, TextView source, TextView member = {},
                                std::optional<DispId> id = std::nullopt);
  // The fault the operation meets, if any, counted and lifted as strike does: for the kinds that
  // answer instead of failing.
  std::optional<Fault> take(FaultKind kind, TextView target, TextView member = {},
                            std::optional<DispId> id = std::nullopt);
  // Throws what strike finds.
  void check(FaultKind kind, TextView target, TextView source, TextView member = {},
             std::optional<DispId> id = std::nullopt);

 private:
  std::vector<Fault> faults_;
};

}  // namespace vestrano::sim
