#include "sim/runtime/sim_form.h"

#include <stdexcept>

#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {

namespace {

constexpr MemberInfo kSurfaceMembers[] = {
    {Member::Width, {}},
    {Member::Height, {}},
    {Member::Picture, {}},
    {Member::BackColor, dispid::kBackColor},
};

}  // namespace

// --- SimSurface ---

SimSurface::SimSurface(const SimContext& context, std::string name, int32_t backColor, Extent& extent)
    : SimObject(context), name_(std::move(name)), extent_(extent), backColor_(backColor) {}

const SimPicture* SimSurface::simPicture() const noexcept {
  return dynamic_cast<const SimPicture*>(picture_.get());
}

std::span<const MemberInfo> SimSurface::members() const { return kSurfaceMembers; }

Variant SimSurface::read(Member member, const Args&) {
  switch (member) {
    case Member::Width:
      return Variant::single(extent_.width);
    case Member::Height:
      return Variant::single(extent_.height);
    case Member::Picture:
      return Variant::object(picture_);
    case Member::BackColor:
      return Variant::longInt(backColor_);
    default:
      throwNoSuchMember();
  }
}

void SimSurface::store(Member member, const Variant& v, const Args&) {
  switch (member) {
    case Member::Width:
      extent_.width = v.toSingle();
      break;
    case Member::Height:
      extent_.height = v.toSingle();
      break;
    case Member::Picture:
      picture_ = std::dynamic_pointer_cast<Picture>(v.toObject());
      break;
    case Member::BackColor:
      backColor_ = v.toLong();
      break;
    default:
      throwNoSuchMember();
  }
}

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

ObjectRef SimForm::control(TextView name, int16_t index) {
  bool named = false;
  for (const auto& c : controls_) {
    if (!equalsNoCase(c->name(), name)) continue;
    if (c->index() == index) return c;
    named = true;
  }
  if (!named) throwNoSuchMember();
  throw Failure::of(err::kNoSuchElement);
}

}  // namespace vestrano::sim
