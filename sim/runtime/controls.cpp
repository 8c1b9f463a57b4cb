/*
 * Carries late-bound gets, puts and calls on simulated objects through one path, and holds the
 * member tables for controls of other libraries. A get or put looks the member up by identifier or
 * name, meets armed faults, passes the access check and then reaches the virtual read() or store()
 * of the concrete class. A put is converted and journaled before store() runs, while a get is
 * journaled after read() has its value. Failures on that path are journaled with their number and
 * thrown on. SimControl answers a few members itself and hands the rest to its ControlModel, and
 * makeControl() picks the class for a design row.
 */
#include "sim/runtime/controls.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "panel/ver1.h"
#include "platform/outside.h"
#include "platform/visiwin.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_host.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {

namespace {

std::string_view journalName(Member member) { return controls::memberNameUtf8(member); }

// A row with {} has no dispatch identifier, so the journal gets none even when the member is found
// by name.
constexpr MemberInfo kIndexMembers[] = {
    {Member::Text, visiwin::kText, kPut},
    {Member::FontClass, {}},
    {Member::Alignment, {}},
    {Member::Font, {}, kGet},
};
constexpr MemberInfo kPicBoxMembers[] = {
    {Member::LayoutMode, visiwin::kLayoutMode, kPut},
    {Member::BackColor, dispid::kBackColor},
};
constexpr MemberInfo kBarMembers[] = {
    {Member::LayoutMode, visiwin::kLayoutMode, kPut},
    {Member::Variable, visiwin::kVariable},
    {Member::BackColor, dispid::kBackColor},
};
// The three key members are put-only and read their key number from the index argument; Mithilfe
// belongs to the whole footer and takes none.
constexpr MemberInfo kFooterMembers[] = {
    {Member::TasteFreigabe, footer::kTasteFreigabe, kPut, ValueType::Byte},
    {Member::TasteFarbe, footer::kTasteFarbe, kPut, ValueType::Byte},
    {Member::TasteBild, footer::kTasteBild, kPut, ValueType::Byte},
    {Member::Mithilfe, {}},
};
constexpr MemberInfo kVer1Members[] = {
    {Member::BildInit, ver1::kBildInit},
    {Member::BildShow, ver1::kBildShow},
    {Member::DatenLesen, ver1::kDatenLesen, kPut},
};
constexpr MemberInfo kVer2Members[] = {
    {Member::Pfad, ver2::kPfad, kPut},           {Member::Aufbau, ver2::kAufbau, kPut},
    {Member::Anzeige, ver2::kAnzeige, kPut},     {Member::Lesen, ver2::kLesen, kPut},
    {Member::SchaltIst, ver2::kSchaltIst, kPut},
};

// A control as the journal names it: its name, then "(index)" when it has one.
std::string controlLabel(TextView name, int16_t index) {
  std::string out = toUtf8(name);
  // The test is against kNoIndex and not zero, because index 0 is a real one: name "Lamp" with
  // index 0 gives "Lamp(0)", with kNoIndex just "Lamp".
  if (index != kNoIndex) out += "(" + std::to_string(index) + ")";
  return out;
}

// The tables of the other libraries' kinds; this library's own are the model's.
struct KindRow {
  ControlKind kind;
  controls::KindTable table;
};

constexpr KindRow kKinds[] = {
    {ControlKind::VWSIndex, {controls::Kind::Foreign, visiwin::kIndexType, kIndexMembers, true}},
    {ControlKind::VWSLangSelect, {controls::Kind::Foreign, visiwin::kLangSelectType, {}, true}},
    {ControlKind::VWSPicBox, {controls::Kind::Foreign, visiwin::kPicBoxType, kPicBoxMembers, true}},
    {ControlKind::VWSBar, {controls::Kind::Foreign, visiwin::kBarType, kBarMembers, true}},
    {ControlKind::Header, {controls::Kind::Foreign, header::kTypeName, {}, true}},
    {ControlKind::Footer, {controls::Kind::Foreign, footer::kTypeName, kFooterMembers, true}},
    {ControlKind::Ver1, {controls::Kind::Foreign, u"Ver1", kVer1Members, true}},
    {ControlKind::Ver2, {controls::Kind::Foreign, ver2::kTypeName, kVer2Members, true}},
};

const controls::KindTable& kindOf(ControlKind kind) {
  // This library's own kinds are asked first, then kKinds is scanned. The rows have static
  // storage, so a control may hold on to the returned reference; a kind found in neither place
  // stops construction with logic_error.
  if (const controls::KindTable* own = controls::ownKindOf(kind)) return *own;
  for (const KindRow& k : kKinds)
    if (k.kind == kind) return k.table;
  throw std::logic_error("a control kind without a row");
}

// Everything but the colour keeps the defaults of DesignControl, since a surface has no design row
// to copy from.
DesignControl surfaceDesign(int32_t backColor) {
  DesignControl design;
  design.backColor = backColor;
  return design;
}

}  // namespace

// --- SimObject ---

const MemberInfo* SimObject::find(DispId id) const {
  if (lastById_ && lastById_->id == id) return lastById_;
  const std::array<std::span<const MemberInfo>, 2> tables{extenderMembers(), members()};
  const MemberInfo* found = controls::findMember(tables, id);
  // Only a hit is remembered. An unknown identifier is searched for again each time and leaves the
  // last good row in place.
  if (found) lastById_ = found;
  return found;
}

const MemberInfo* SimObject::find(TextView name) const {
  const std::array<std::span<const MemberInfo>, 2> tables{extenderMembers(), members()};
  return controls::findMember(tables, name);
}

Variant SimObject::get(DispId id, const Args& index) {
  const MemberInfo* m = find(id);
  // An unknown identifier goes on with an empty name, which is what makes journal() write the
  // "DispId(N)" form.
  return getMember(m, m ? memberName(m->member) : TextView(), id, index);
}

// The page's timer assigns by identifier every tick: the assignment's steps are made one piece here.
[[gnu::flatten]] void SimObject::put(DispId id, const Variant& value, const Args& index) {
  const MemberInfo* m = find(id);
  putMember(m, m ? memberName(m->member) : TextView(), id, value, index, false);
}

void SimObject::putRef(DispId id, const Variant& value, const Args& index) {
  const MemberInfo* m = find(id);
  putMember(m, m ? memberName(m->member) : TextView(), id, value, index, true);
}

Variant SimObject::get(TextView name, const Args& index) {
  const MemberInfo* m = find(name);
  // A known member continues under its table name, so faults and journal see one spelling whatever
  // the caller wrote; an unknown one keeps the caller's. The nullopt lets getMember() take the
  // identifier from the row.
  return getMember(m, m ? memberName(m->member) : name, std::nullopt, index);
}

void SimObject::put(TextView name, const Variant& value, const Args& index) {
  const MemberInfo* m = find(name);
  putMember(m, m ? memberName(m->member) : name, std::nullopt, value, index, false);
}

void SimObject::putRef(TextView name, const Variant& value, const Args& index) {
  const MemberInfo* m = find(name);
  putMember(m, m ? memberName(m->member) : name, std::nullopt, value, index, true);
}

// No table is consulted, so calling the name of a property fails as well. If the fault check
// throws a Failure, its number is journaled, otherwise the one from throwNoSuchMember().
Variant SimObject::invoke(TextView name, Args& args) {
  try {
    meetFaults(FaultKind::Call, name, std::nullopt);
    throwNoSuchMember();
  } catch (const Failure& f) {
    journal(Operation::Call, nullptr, name, std::nullopt, args).failed(f.number());
    throw;
  }
}

namespace {

// A member reached by dispatch identifier alone is journaled as "DispId(N)".
std::string_view unknownName(const std::optional<DispId>& id, std::array<char, 24>& buffer) {
  // The longest text, "DispId(-2147483648)", is 19 characters plus the terminator, so 24 bytes
  // always hold it and n is the true length. The returned view points into the caller's buffer and
  // must not outlive it.
  const int n = std::snprintf(buffer.data(), buffer.size(), "DispId(%d)", id ? int{*id} : 0);
  return {buffer.data(), static_cast<size_t>(n)};
}

}  // namespace

EntryWriter SimObject::journal(Operation op, const MemberInfo* member, TextView name,
                               const std::optional<DispId>& id, const Args& index) const {
  // The entry is handed back open: the caller adds the value, the failure number or both.
  EntryWriter entry = context_.host.journal().add(op);
  labelInto(entry);
  std::array<char, 24> buffer;
  if (member) {
    entry.member(journalName(member->member));
  } else if (name.empty()) {
    entry.member(unknownName(id, buffer));
  } else {
    entry.member(name);
  }
  entry.dispId(id).args(index);
  return entry;
}

// Nearly always without a fault armed: that test stays in the caller, the check with its texts apart.
inline void SimObject::meetFaults(FaultKind kind, TextView name, const std::optional<DispId>& id) const {
  if (!context_.host.faults().all().empty()) checkFaults(kind, name, id);
}

void SimObject::checkFaults(FaultKind kind, TextView name, const std::optional<DispId>& id) const {
  // The label and type name are built only here, so they cost nothing while no fault is armed.
  context_.host.faults().check(kind, fromUtf8(label()), typeName(), name, id);
}

Variant SimObject::getMember(const MemberInfo* member, TextView name, const std::optional<DispId>& reached,
                             const Args& index) {
  // Access by name borrows the identifier of the row; access by identifier keeps the one it came
  // with. Both branches are optionals of the same type, so the reference binds without a copy.
  const std::optional<DispId>& id = member && !reached ? member->id : reached;
  try {
    if (member) meetFaults(FaultKind::Get, name, id);
    // This has to throw for a null member, because the next line dereferences it. Unknown members
    // skip the fault check above and fail here.
    controls::checkAccess(member, kGet, index);
    Variant v = read(member->member, index);
    // Written after the read, since the line carries the value; lines that the read itself sets
    // off therefore come before it.
    journal(Operation::Get, member, name, id, index).value(v);
    return v;
  } catch (const Failure& f) {
    journal(Operation::Get, member, name, id, index).failed(f.number());
    throw;
  }
}

Variant SimObject::accepted(const MemberInfo* member, TextView name, const std::optional<DispId>& id,
                            const Variant& value, const Args& index, bool byReference) {
  // Faults come before access and conversion, so an injected failure wins over a wrong type or a
  // put to a read-only member.
  if (member) meetFaults(FaultKind::Put, name, id);
  return controls::acceptPut(member, value, index, byReference);
}

void SimObject::putMember(const MemberInfo* member, TextView name, const std::optional<DispId>& reached,
                          const Variant& value, const Args& index, bool byReference) {
  const std::optional<DispId>& id = member && !reached ? member->id : reached;
  const Operation op = byReference ? Operation::PutRef : Operation::Put;
  // Only acceptance sits inside the try. A Failure from store() further down reaches the caller
  // with the put already journaled and adds no second entry.
  const Variant converted = [&] {
    try {
      return accepted(member, name, id, value, index, byReference);
    } catch (const Failure& f) {
      // The journal shows the value as the caller passed it, here and on success; only store()
      // sees the converted one.
      journal(op, member, name, id, index).value(value).failed(f.number());
      throw;
    }
  }();
  // Journaled before it takes effect: whatever the assignment sets off follows its line.
  journal(op, member, name, id, index).value(value);
  store(member->member, converted, index);
}

// --- SimFont ---

SimFont::SimFont(const SimContext& context, TextView ownerName, int16_t ownerIndex,
                 std::shared_ptr<controls::FontModel> model)
    : SimObject(context), ownerName_(ownerName), ownerIndex_(ownerIndex), model_(std::move(model)) {}

std::string SimFont::label() const { return controlLabel(ownerName_, ownerIndex_) + ".Font"; }

std::span<const MemberInfo> SimFont::members() const { return controls::FontModel::members(); }

// The model is shared with the owning control, so a change made through the font object is at once
// the control's own state.
Variant SimFont::read(Member member, const Args&) { return model_->read(member); }

void SimFont::store(Member member, const Variant& v, const Args&) { model_->store(member, v); }

// --- SimControl ---

SimControl::SimControl(const DesignControl& design, const SimContext& context)
    : SimControl(design, Text(design.name), kindOf(design.kind), context, nullptr) {}

// Members are built in the order they are declared: label_ reads name_, not the moved-from
// parameter, so name_ must stay declared before it. The model receives *this while label_ does not
// exist yet, and dirty() reads label_, so the model must not report a change while it is being
// constructed.
SimControl::SimControl(const DesignControl& design, Text name, const controls::KindTable& table,
                       const SimContext& context, Extent* extent)
    : SimObject(context),
      design_(design),
      name_(std::move(name)),
      model_(table, design, *this, extent),
      label_(controlLabel(name_, design.index)) {
  // Kinds whose model has no font leave font_ null.
  if (model_.font()) font_ = std::make_shared<SimFont>(context, design.name, design.index, model_.font());
}

Text SimControl::typeName() const { return Text(model_.table().typeName); }

std::string SimControl::label() const { return label_; }

void SimControl::labelInto(EntryWriter& entry) const {
  // A label that the entry would cut goes the long way, which cuts each of its parts.
  if (label_.size() <= kTextBound)
    entry.object(std::string_view(label_));
  else
    entry.object(TextView(name_), index());
}

// Links both ways with plain pointers and takes no ownership, so the child must stay alive as long
// as it is listed. Call it once per child, in stacking order from the bottom: a second call would
// list the child twice.
void SimControl::adopt(SimControl& child) {
  child.parent_ = this;
  children_.push_back(&child);
}

const SimPicture* SimControl::simPicture() const noexcept {
  // Gives null both when there is no picture and when the picture is of another class.
  return dynamic_cast<const SimPicture*>(model_.picture().get());
}

std::span<const MemberInfo> SimControl::members() const { return model_.table().members; }

std::span<const MemberInfo> SimControl::extenderMembers() const {
  return model_.table().placed ? controls::extenderMembers() : std::span<const MemberInfo>();
}

controls::Pitch SimControl::pitch() const {
  return {context_.host.twipsPerPixelX(), context_.host.twipsPerPixelY()};
}

void SimControl::dirty(const controls::ControlModel&, const controls::Area& area) {
  context_.host.markDirty(label_, area);
}

Variant SimControl::read(Member member, const Args&) {
  switch (member) {
    case Member::FontClass:
      return Variant::text(fontClass_);
    case Member::Alignment:
      return Variant::integer(alignment_);
    case Member::Font:
      return Variant::object(font_);
    case Member::LayoutMode:
      return Variant::integer(layoutMode_.value_or(0));
    case Member::Variable:
      // An unbound bar reads as empty text, whereas variable() still tells unbound from bound to
      // an empty name.
      return Variant::text(variable_.value_or(Text()));
    default:
      return model_.read(member);
  }
}

// Values arrive already converted by acceptPut().
void SimControl::store(Member member, const Variant& v, const Args&) {
  switch (member) {
    case Member::FontClass:
      fontClass_ = v.toText();
      break;
    case Member::Alignment:
      alignment_ = v.toInteger();
      break;
    case Member::LayoutMode:
      layoutMode_ = v.toInteger();
      break;
    case Member::Variable:
      variable_ = v.toText();
      break;
    default:
      model_.store(member, v);
  }
}

// --- SimSurface ---

SimSurface::SimSurface(const SimContext& context, std::string_view name, int32_t backColor, Extent& extent)
    : SimControl(surfaceDesign(backColor), fromUtf8(name), controls::surfaceKind(), context, &extent) {}

// --- the factory ---

std::shared_ptr<SimControl> makeControl(const DesignControl& design, const SimContext& context) {
  // Kinds with state or behaviour of their own get a derived class. The result has no parent until
  // someone calls adopt(), and a kind without a table throws from the constructor.
  switch (design.kind) {
    case ControlKind::VWSBar:
      return std::make_shared<BarControl>(design, context);
    case ControlKind::Timer:
      return std::make_shared<TimerControl>(design, context);
    case ControlKind::Footer:
      return std::make_shared<FooterControl>(design, context);
    case ControlKind::Ver1:
      return std::make_shared<Ver1Control>(design, context);
    case ControlKind::Ver2:
      return std::make_shared<Ver2Control>(design, context);
    default:
      return std::make_shared<SimControl>(design, context);
  }
}

}  // namespace vestrano::sim
