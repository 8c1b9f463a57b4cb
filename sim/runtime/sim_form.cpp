#include "sim/runtime/sim_form.h"

#include <algorithm>
#include <stdexcept>

namespace vestrano::sim {

// --- SimForm ---

SimForm::SimForm(const DesignTable& design, std::string name, const SimContext& context, Extent* extent)
    : design_(design), name_(std::move(name)), ownExtent_{design.width, design.height} {
  surface_ = std::make_shared<SimSurface>(context, name_, design.backColor, extent ? *extent : ownExtent_);
  for (const DesignControl& row : design.controls) {
    if (find(row.name, row.index)) throw std::logic_error("a design names a control twice");
    std::shared_ptr<SimControl> control = makeControl(row, context);
    if (!row.parent.empty()) {
      SimControl* parent = find(row.parent, row.index);
      if (!parent) throw std::logic_error("a design control lies in a container placed above it");
      parent->adopt(*control);
    }
    controls_.push_back(std::move(control));
  }
}

SimForm::~SimForm() = default;

SimControl* SimForm::find(TextView name, int16_t index) const noexcept {
  for (const auto& c : controls_)
    if (c->index() == index && equalsNoCase(c->name(), name)) return c.get();
  return nullptr;
}

namespace {

// Design names are a few characters: compared here, not by a call made for long blocks.
bool spelledAs(const Text& name, TextView asked) noexcept {
  if (name.size() != asked.size()) return false;
  for (size_t i = 0; i < asked.size(); ++i)
    if (name[i] != asked[i]) return false;
  return true;
}

}  // namespace

ObjectRef SimForm::control(TextView name, int16_t index) {
  // The logic asks again and again for the same control, spelled as in the design. A design names
  // a control once whatever the case, so a control found by its exact spelling is the one.
  if (last_ && last_->index() == index && spelledAs(last_->name(), name)) return last_;
  bool named = false;
  for (const auto& c : controls_) {
    if (!equalsNoCase(c->name(), name)) continue;
    if (c->index() == index) {
      if (spelledAs(c->name(), name)) last_ = c;
      return c;
    }
    named = true;
  }
  if (!named) throwNoSuchMember();
  throw Failure::of(err::kNoSuchElement);
}

}  // namespace vestrano::sim
