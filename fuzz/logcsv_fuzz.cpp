// Any bytes as a data logger's CSV export: samples in time order, or one InputError that names the
// file and quotes only a bounded part of a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/cli/logcsv.h"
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
  try {
    sim::LogReader reader(std::string(reinterpret_cast<const char*>(data), size), "fuzz.csv");
    sim::LogSample sample;
    std::optional<sim::LogTime> last;
    int line = 0;
    while (reader.next(sample)) {
      check(!last || sample.time >= *last);
      // Lines are counted by their line feeds: a lone CR ends a record, not a line.
      check(sample.line >= line && sample.line >= 1);
      check(sample.variable < reader.names().size());
      check(!reader.names()[sample.variable].empty());
      const VarType type = sample.value.type();
      check(type == VarType::Empty || type == VarType::Integer || type == VarType::Long ||
            type == VarType::Double || type == VarType::String);
      last = sample.time;
      line = sample.line;
    }
    check(reader.bytesRead() <= size);
  } catch (const sim::InputError& e) {
    const std::string_view what = e.what();
    check(what.find("fuzz.csv") != std::string_view::npos);
    check(what.size() <= kMessageBound);
  }
  return 0;
}
