// The VisiWin bar's own behaviour: it reads and draws its bound variable by itself.
#include <algorithm>

#include "sim/runtime/controls.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

std::optional<double> BarControl::barValue() const {
  if (!variable_ || variable_->empty()) return std::nullopt;
  const std::optional<Variant> value = context_.host.variables().peek(*variable_);
  if (!value) return std::nullopt;
  try {
    return value->toDouble();
  } catch (const Failure&) {
    return std::nullopt;  // a value that is no number leaves the bar empty
  }
}

int32_t BarControl::barColour(double value) const noexcept {
  size_t band = 0;
  while (band < bar_.limits.size() && value >= bar_.limits[band]) ++band;
  return bar_.colours[band];
}

float BarControl::barFill(double value) const noexcept {
  const double low = bar_.minimum, high = bar_.maximum;
  if (!(high > low)) return 0.0f;
  return static_cast<float>((std::clamp(value, low, high) - low) / (high - low));
}

}  // namespace vestrano::sim
