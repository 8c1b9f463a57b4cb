#include "win32/control/plain.h"

#include <array>

#include "controls/painter.h"
#include "win32/control/gdi_painter.h"

namespace vestrano::win32 {

namespace {

const controls::KindTable& tableOf(ControlKind kind) {
  const controls::KindTable* table = controls::ownKindOf(kind);
  if (!table) throw Failure::of(err::kInternal);
  return *table;
}

}  // namespace

Variant PlainFont::get(TextView member, const Args& index) {
  const std::array<std::span<const controls::MemberInfo>, 1> tables{controls::FontModel::members()};
  const controls::MemberInfo* m = controls::findMember(tables, member);
  controls::checkAccess(m, controls::kGet, index);
  return model_->read(m->member);
}

void PlainFont::put(TextView member, const Variant& value, const Args& index) {
  const std::array<std::span<const controls::MemberInfo>, 1> tables{controls::FontModel::members()};
  const controls::MemberInfo* m = controls::findMember(tables, member);
  model_->store(m->member, controls::acceptPut(m, value, index, false));
}

// --- ModelObject ---

ModelObject::ModelObject(const controls::KindTable& table, const DesignControl& design, controls::Pitch pitch,
                         DirtyArea dirty)
    : pitch_(pitch), dirty_(std::move(dirty)), model_(table, design, *this) {}

void ModelObject::dirty(const controls::ControlModel& control, const controls::Area& area) {
  if (dirty_) dirty_(control, area);
}

Variant ModelObject::read(const controls::MemberInfo* member, const Args& index) {
  return model_.get(member, index);
}

Variant ModelObject::get(DispId id, const Args& index) { return read(model_.find(id), index); }
Variant ModelObject::get(TextView member, const Args& index) { return read(model_.find(member), index); }
void ModelObject::put(DispId id, const Variant& value, const Args& index) {
  model_.put(model_.find(id), value, index, false);
}
void ModelObject::put(TextView member, const Variant& value, const Args& index) {
  model_.put(model_.find(member), value, index, false);
}
void ModelObject::putRef(DispId id, const Variant& value, const Args& index) {
  model_.put(model_.find(id), value, index, true);
}
void ModelObject::putRef(TextView member, const Variant& value, const Args& index) {
  model_.put(model_.find(member), value, index, true);
}

// --- PlainControl ---

PlainControl::PlainControl(const DesignControl& design, controls::Pitch pitch, DirtyArea dirty,
                           std::function<void(int32_t)> onTimer)
    : ModelObject(tableOf(design.kind), design, pitch, std::move(dirty)),
      design_(design),
      onTimer_(std::move(onTimer)) {
  if (model_.font()) font_ = std::make_shared<PlainFont>(model_.font());
}

Text PlainControl::typeName() const { return Text(model_.table().typeName); }

Variant PlainControl::read(const controls::MemberInfo* member, const Args& index) {
  if (member && member->member == controls::Member::Font) {
    controls::checkAccess(member, controls::kGet, index);
    return Variant::object(font_);
  }
  return ModelObject::read(member, index);
}

void PlainControl::timerChanged(const controls::ControlModel& timer) {
  if (onTimer_) onTimer_(timer.enabled() ? timer.interval() : 0);
}

void PlainControl::draw(HDC dc, POINT origin) const {
  GdiPainter painter(dc);
  controls::paint(model_, painter, controls::pixelRectOf(model_, pitch_, origin.x, origin.y));
}

}  // namespace vestrano::win32
