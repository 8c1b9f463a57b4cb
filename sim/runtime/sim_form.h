#pragma once
// A control's form at run time: its surface and the contained controls built from its design.
#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"
#include "sim/runtime/controls.h"

namespace vestrano::sim {

// The control's own surface, journaled under the control's name, e.g. `put Ver1.Width = 12000`.
class SimSurface : public SimObject {
 public:
  SimSurface(const SimContext& context, std::string name, int32_t backColor, Extent& extent);

  Text typeName() const override { return fromUtf8(name_); }
  std::string label() const override { return name_; }

  float width() const noexcept { return extent_.width; }
  float height() const noexcept { return extent_.height; }
  int32_t backColor() const noexcept { return backColor_; }
  const std::shared_ptr<Picture>& picture() const noexcept { return picture_; }
  const SimPicture* simPicture() const noexcept;

  // What the host does when it sizes the control: no member call, so no journal line here.
  void setSize(float width, float height) noexcept { extent_ = {width, height}; }

 protected:
  std::span<const MemberInfo> members() const override;
  Variant read(Member member, const Args& index) override;
  void store(Member member, const Variant& converted, const Args& index) override;

 private:
  std::string name_;
  Extent& extent_;
  int32_t backColor_;
  std::shared_ptr<Picture> picture_;
};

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
};

}  // namespace vestrano::sim
