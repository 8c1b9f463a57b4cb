// Any bytes as a values file: entries or one InputError that names the file and the line and
// quotes only a bounded part of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/cli/values.h"

namespace {

// Fixed text, the place and at most two excerpts of the line.
constexpr size_t kMessageBound = 400;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestrano;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto entries = sim::parseValues(bytes, "fuzz.ini");
    int line = 0;
    for (const auto& e : entries) {
      check(e.line > line && !e.name.empty());
      check(e.name.find_first_of(u" \t") == Text::npos);
      check(e.value.type() != VarType::Empty && e.value.type() != VarType::Object);
      line = e.line;
    }
  } catch (const sim::InputError& e) {
    const std::string_view what = e.what();
    check(what.starts_with("fuzz.ini:"));
    check(what.size() <= kMessageBound);
  }
  return 0;
}
