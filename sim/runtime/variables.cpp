/*
 * Stores the process variables and plays out reads and writes as the library sees them, with
 * journal entries and failures on demand. The values live in an ordered map, and a hash index
 * holds iterators into it, so each insertion or removal must change both. Access forwards the
 * library's calls to the same code the store's own read and write use.
 */
#include "sim/runtime/variables.h"

namespace vestrano::sim {

namespace {

// What the runtime reports for a name it does not know: its own error range, above 0x80040000.
constexpr int32_t kVariableNotFound = -2147221504;
constexpr TextView kSource = u"VariableAccess";

}  // namespace

std::map<Text, Variant>::iterator VariableStore::find(const Text& name) {
  const auto it = index_.find(TextView(name));
  return it == index_.end() ? values_.end() : it->second;
}

void VariableStore::set(const Text& name, Variant value) {
  failures_.erase(name);
  const auto it = values_.insert_or_assign(name, value.deref()).first;
  // Map entries stay where they are when others come or go, so the view of the key and the
  // iterator remain valid until this entry is erased.
  index_.insert_or_assign(TextView(it->first), it);
}

void VariableStore::remove(const Text& name) {
  failures_.erase(name);
  if (const auto it = find(name); it != values_.end()) {
    // The index entry goes first, because its key is a view of the text that erasing the map entry
    // destroys.
    index_.erase(TextView(it->first));
    values_.erase(it);
  }
}

void VariableStore::fail(const Text& name, int32_t number, Text description) {
  // The stored value is left alone, and the name need not exist. A write does not lift the
  // failure; set and remove do.
  failures_.insert_or_assign(name, Failure(number, std::move(description), Text(kSource)));
}

Variant VariableStore::readValue(const Text& name) {
  // Always throws, after journaling the failed read, so the code below each call runs only when
  // that check passed.
  const auto failed = [&](const Failure& f) {
    journal_.add(Operation::Read).object(name).failed(f.number());
    throw f;
  };
  if (const auto f = failures_.empty() ? failures_.end() : failures_.find(name); f != failures_.end())
    failed(f->second);
  // Asked after the lasting failures, so a read that already fails that way does not reach the
  // injected faults.
  if (auto injected = faults_.strike(FaultKind::Read, name, kSource)) failed(*injected);
  const auto it = find(name);
  if (it == values_.end())
    failed(Failure(kVariableNotFound, u"Variable '" + name + u"' not found", Text(kSource)));
  journal_.add(Operation::Read).object(name).value(it->second);
  return it->second;
}

Variant VariableStore::read(const Text& name) { return readValue(name); }

class VariableStore::Access final : public VariableAccess {
 public:
  explicit Access(VariableStore& store) : store_(store) {}
  int16_t write(const Text& name, Variant& value) override { return store_.write(name, value); }
  Variant read(const Text& name) override { return store_.readValue(name); }

 private:
  VariableStore& store_;
};

std::unique_ptr<VariableAccess> VariableStore::access() { return std::make_unique<Access>(*this); }

int16_t VariableStore::write(const Text& name, const Variant& value) {
  // Comes before any change: a write that fails is journaled but leaves the value and the list of
  // writes as they were.
  if (auto injected = faults_.strike(FaultKind::Write, name, kSource)) {
    journal_.add(Operation::Write).object(name).value(value).byReference().failed(injected->number());
    throw *injected;
  }
  // VariableAccess.write takes its value by reference.
  journal_.add(Operation::Write).object(name).value(value).byReference();
  Variant stored = value.deref();
  writes_.push({name, stored});
  // Writing an unknown name creates the variable.
  const auto it = values_.insert_or_assign(name, std::move(stored)).first;
  index_.insert_or_assign(TextView(it->first), it);
  return 0;
}

std::optional<Variant> VariableStore::peek(const Text& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vestrano::sim
