#pragma once
// A control's form at run time: its surface and the contained controls built from its design.
#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"
#include "sim/runtime/controls.h"

namespace vestrano::sim {

class SimForm : public Form {
 public:
  // Builds every control of the design. A control that hosts this form passes its own extent,
  // which then is the surface's size; otherwise the surface has the design's size.
  SimForm(const DesignTable& design, std::string name, const SimContext& context, Extent* extent = nullptr);
  ~SimForm() override;
  SimForm(const SimForm&) = delete;
  SimForm& operator=(const SimForm&) = delete;

  ObjectRef surface() override { return surface_; }
  // Names without letter case. An unknown name fails with 438, a missing element of a known
  // name with 340.
  ObjectRef control(TextView name, int16_t index = kNoIndex) override;

  const std::string& name() const noexcept { return name_; }
  const DesignTable& design() const noexcept { return design_; }
  SimSurface& surfaceState() noexcept { return *surface_; }
  const SimSurface& surfaceState() const noexcept { return *surface_; }
  // Every control, bottom to top; a contained one also appears among its parent's children.
  const std::vector<std::shared_ptr<SimControl>>& controls() const noexcept { return controls_; }
  // Without failure or journal, for tests, dumps and the renderer.
  SimControl* find(TextView name, int16_t index = kNoIndex) const noexcept;
  template <class T>
  T* findAs(TextView name, int16_t index = kNoIndex) const noexcept {
    return dynamic_cast<T*>(find(name, index));
  }

 private:
  const DesignTable& design_;
  std::string name_;
  Extent ownExtent_;
  std::shared_ptr<SimSurface> surface_;
  std::vector<std::shared_ptr<SimControl>> controls_;
  std::shared_ptr<SimControl> last_;  // the control found last by its exact spelling
};

}  // namespace vestrano::sim
