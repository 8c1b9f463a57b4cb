#include "sim/runtime/variables.h"

#include <string>

namespace vestrano::sim {

namespace {

// What the runtime reports for a name it does not know: its own error range, above 0x80040000.
constexpr int32_t kVariableNotFound = -2147221504;
constexpr TextView kSource = u"VariableAccess";

}  // namespace

void VariableStore::set(const Text& name, Variant value) {
  failures_.erase(name);
  values_.insert_or_assign(name, value.deref());
}

void VariableStore::remove(const Text& name) {
  failures_.erase(name);
  values_.erase(name);
}

void VariableStore::fail(const Text& name, int32_t number, Text description) {
  failures_.insert_or_assign(name, Failure(number, std::move(description), Text(kSource)));
}

Variant VariableStore::read(const Text& name) {
  const std::string shown = toUtf8(name);
  if (const auto f = failures_.find(name); f != failures_.end()) {
    journal_.add("read " + shown + " failed " + std::to_string(f->second.number()));
    throw f->second;
  }
  const auto it = values_.find(name);
  if (it == values_.end()) {
    journal_.add("read " + shown + " failed " + std::to_string(kVariableNotFound));
    throw Failure(kVariableNotFound, u"Variable '" + name + u"' not found", Text(kSource));
  }
  journal_.add("read " + shown + " = " + describe(it->second));
  return it->second;
}

int16_t VariableStore::write(const Text& name, const Variant& value) {
  Variant stored = value.deref();
  journal_.add("write " + toUtf8(name) + " = " + describe(stored));
  writes_.emplace_back(name, stored);
  values_.insert_or_assign(name, std::move(stored));
  return 0;
}

std::optional<Variant> VariableStore::peek(const Text& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vestrano::sim
