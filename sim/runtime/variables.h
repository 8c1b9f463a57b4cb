#pragma once
// The simulated runtime's process variables, with failure injection.
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/host.h"
#include "platform/variant.h"
#include "sim/runtime/faults.h"
#include "sim/runtime/journal.h"
#include "sim/runtime/ring.h"

namespace vestrano::sim {

class VariableStore {
 public:
  static constexpr size_t kWritesKept = 256;

  VariableStore(Journal& journal, Faults& faults) : journal_(journal), faults_(faults) {}
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  void set(const Text& name, Variant value);
  void remove(const Text& name);
  // Every later read of the variable fails with this number and text until it is set again.
  void fail(const Text& name, int32_t number, Text description);

  // What the runtime's VariableAccess does: journaled, and throwing Failure for a missing or
  // failing variable, or where a fault was injected.
  Variant read(const Text& name);
  int16_t write(const Text& name, const Variant& value);
  // The same as the library reaches it through the host.
  std::unique_ptr<VariableAccess> access();

  // Without journal or failure, for the bar that draws its bound variable and for dumps.
  std::optional<Variant> peek(const Text& name) const;
  // The most recent writes in order, for dumps and tests.
  const Ring<std::pair<Text, Variant>>& writes() const noexcept { return writes_; }
  Ring<std::pair<Text, Variant>>& writes() noexcept { return writes_; }
  const std::map<Text, Variant>& values() const noexcept { return values_; }

 private:
  class Access;

  Journal& journal_;
  Faults& faults_;
  std::map<Text, Variant>::iterator find(const Text& name);
  // read()'s body, inlined into the library's access too: a refresh makes six reads.
  [[gnu::always_inline]] inline Variant readValue(const Text& name);

  std::map<Text, Variant> values_;
  // The standard hash of a text counts as slow, and a table of few entries with a slow hash is
  // searched by comparing every key: the names share long prefixes. A hash of our own counts as
  // fast; not being noexcept keeps the codes stored, so a lookup hashes once and compares once.
  struct NameHash {
    size_t operator()(TextView name) const { return std::hash<TextView>{}(name); }
  };
  // The same entries by hash: the names share long prefixes, which ordered lookups compare again
  // and again. The views point at the map's own keys.
  std::unordered_map<TextView, std::map<Text, Variant>::iterator, NameHash> index_;
  std::map<Text, Failure> failures_;
  Ring<std::pair<Text, Variant>> writes_{kWritesKept};
};

}  // namespace vestrano::sim
