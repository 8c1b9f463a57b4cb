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

struct MemberRow {
  TextView name;
  ValueType type;
};

// Names and value types, in the order of Member.
constexpr MemberRow kMemberRows[] = {
    {u"Left", ValueType::Single},
    {u"Top", ValueType::Single},
    {u"Width", ValueType::Single},
    {u"Height", ValueType::Single},
    {u"Visible", ValueType::Boolean},
    {u"Text", ValueType::Text},
    {u"FontClass", ValueType::Text},
    {u"Alignment", ValueType::Integer},
    {u"Font", ValueType::Object},
    {u"LayoutMode", ValueType::Integer},
    {u"BackColor", ValueType::Long},
    {u"Variable", ValueType::Text},
    {u"Picture", ValueType::Object},
    {u"Caption", ValueType::Text},
    {u"Enabled", ValueType::Boolean},
    {u"Interval", ValueType::Long},
    {u"TasteFreigabe", ValueType::Boolean},
    {u"TasteFarbe", ValueType::Long},
    {u"TasteBild", ValueType::Text},
    {u"mithilfe", ValueType::Boolean},
    {u"Pfad", ValueType::Text},
    {u"Aufbau", ValueType::Boolean},
    {u"Anzeige", ValueType::Boolean},
    {u"Lesen", ValueType::Boolean},
    {u"SchaltIst", ValueType::Integer},
    {u"BildInit", ValueType::Boolean},
    {u"BildShow", ValueType::Boolean},
    {u"DatenLesen", ValueType::Boolean},
    {u"Size", ValueType::Single},
    {u"Name", ValueType::Text},
    {u"Bold", ValueType::Boolean},
};
static_assert(std::size(kMemberRows) == static_cast<size_t>(Member::Bold) + 1);
// The names again in UTF-8, made here from the table, so that no journal entry converts one.
constexpr size_t kNameRoom = 16;
static_assert(std::all_of(std::begin(kMemberRows), std::end(kMemberRows), [](const MemberRow& r) {
  return r.name.size() < kNameRoom &&
         std::all_of(r.name.begin(), r.name.end(), [](char16_t c) { return c < 0x80; });
}));
constexpr auto kJournalNames = [] {
  std::array<std::array<char, kNameRoom>, std::size(kMemberRows)> out{};
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t k = 0; k < kMemberRows[i].name.size(); ++k)
      out[i][k] = static_cast<char>(kMemberRows[i].name[k]);
  return out;
}();

std::string_view journalName(Member member) {
  const auto i = static_cast<size_t>(member);
  return {kJournalNames[i].data(), kMemberRows[i].name.size()};
}

constexpr MemberInfo kExtender[] = {
    {Member::Left, dispid::kLeft},     {Member::Top, dispid::kTop},         {Member::Width, dispid::kWidth},
    {Member::Height, dispid::kHeight}, {Member::Visible, dispid::kVisible},
};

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
constexpr MemberInfo kPictureBoxMembers[] = {
    {Member::Picture, {}},
    {Member::BackColor, dispid::kBackColor},
};
constexpr MemberInfo kImageMembers[] = {
    {Member::Picture, {}},
};
constexpr MemberInfo kLabelMembers[] = {
    {Member::Caption, {}},
    {Member::BackColor, dispid::kBackColor},
    {Member::Font, {}, kGet},
};
constexpr MemberInfo kTimerMembers[] = {
    {Member::Enabled, {}},
    {Member::Interval, {}},
};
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
constexpr MemberInfo kFontMembers[] = {
    {Member::Size, {}},
    {Member::Name, {}},
    {Member::Bold, {}},
};

constexpr MemberInfo kSurfaceMembers[] = {
    {Member::Width, {}},
    {Member::Height, {}},
    {Member::Picture, {}},
    {Member::BackColor, dispid::kBackColor},
};

// A control as the journal names it: its name, then "(index)" when it has one.
std::string controlLabel(TextView name, int16_t index) {
  std::string out = toUtf8(name);
  if (index != kNoIndex) out += "(" + std::to_string(index) + ")";
  return out;
}

}  // namespace

struct KindRow {
  ControlKind kind;
  TextView typeName;
  std::span<const MemberInfo> members;
  bool placed;  // has the container's extender properties
};

namespace {

// A surface's type name is its control's name.
constexpr KindRow kSurfaceRow{{}, {}, kSurfaceMembers, false};

constexpr KindRow kKinds[] = {
    {ControlKind::VWSIndex, visiwin::kIndexType, kIndexMembers, true},
    {ControlKind::VWSLangSelect, visiwin::kLangSelectType, {}, true},
    {ControlKind::VWSPicBox, visiwin::kPicBoxType, kPicBoxMembers, true},
    {ControlKind::VWSBar, visiwin::kBarType, kBarMembers, true},
    {ControlKind::PictureBox, u"PictureBox", kPictureBoxMembers, true},
    {ControlKind::Image, u"Image", kImageMembers, true},
    {ControlKind::Label, u"Label", kLabelMembers, true},
    {ControlKind::Timer, u"Timer", kTimerMembers, false},
    {ControlKind::Header, header::kTypeName, {}, true},
    {ControlKind::Footer, footer::kTypeName, kFooterMembers, true},
    {ControlKind::Ver1, u"Ver1", kVer1Members, true},
    {ControlKind::Ver2, ver2::kTypeName, kVer2Members, true},
};

const KindRow& kindOf(ControlKind kind) {
  for (const KindRow& k : kKinds)
    if (k.kind == kind) return k;
  throw std::logic_error("a control kind without a row");
}

bool hasMember(const KindRow& row, Member member) {
  return std::any_of(row.members.begin(), row.members.end(),
                     [&](const MemberInfo& i) { return i.member == member; });
}

DesignControl surfaceDesign(int32_t backColor) {
  DesignControl design;
  design.backColor = backColor;
  return design;
}

}  // namespace

Variant pictureValue(const Variant& value) {
  ObjectRef object = value.toObject();
  if (object && !dynamic_cast<Picture*>(object.get())) throw Failure::of(err::kTypeMismatch);
  return Variant::object(std::move(object));
}

TextView memberName(Member member) { return kMemberRows[static_cast<size_t>(member)].name; }

ValueType memberType(Member member) { return kMemberRows[static_cast<size_t>(member)].type; }

Variant convertTo(ValueType type, const Variant& value) {
  switch (type) {
    case ValueType::Integer:
      return Variant::integer(value.toInteger());
    case ValueType::Long:
      return Variant::longInt(value.toLong());
    case ValueType::Byte:
      return Variant::byte(value.toByte());
    case ValueType::Single:
      return Variant::single(value.toSingle());
    case ValueType::Double:
      return Variant::dbl(value.toDouble());
    case ValueType::Text:
      return Variant::text(value.toText());
    case ValueType::Boolean:
      // Whatever its raw value, a Boolean other than 0 is stored as true.
      return Variant::booleanRaw(value.type() == VarType::Boolean ? toBool16(value.rawBoolean() != 0)
                                                                  : value.toBool16());
    case ValueType::Object:
      return pictureValue(value);
    default:
      throw Failure::of(err::kTypeMismatch);
  }
}

bool holdsObject(Member member) { return member == Member::Picture; }

// --- SimObject ---

const MemberInfo* SimObject::find(DispId id) const {
  if (lastById_ && lastById_->id == id) return lastById_;
  for (const auto table : {extenderMembers(), members()})
    for (const MemberInfo& m : table)
      if (m.id == id) return lastById_ = &m;
  return nullptr;
}

const MemberInfo* SimObject::find(TextView name) const {
  for (const auto table : {extenderMembers(), members()})
    for (const MemberInfo& m : table)
      if (equalsNoCase(memberName(m.member), name)) return &m;
  return nullptr;
}

Variant SimObject::get(DispId id, const Args& index) {
  const MemberInfo* m = find(id);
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

void check(const MemberInfo* member, Access access, const Args& index) {
  if (!member || !(member->access & access)) throwNoSuchMember();
  if (index.size() != (member->index != ValueType::None ? 1u : 0u)) throw Failure::of(err::kWrongArguments);
  if (member->index != ValueType::None) convertTo(member->index, index[0]);
}

// A member reached by dispatch identifier alone is journaled as "DispId(N)".
std::string_view unknownName(const std::optional<DispId>& id, std::array<char, 24>& buffer) {
  const int n = std::snprintf(buffer.data(), buffer.size(), "DispId(%d)", id ? int{*id} : 0);
  return {buffer.data(), static_cast<size_t>(n)};
}

}  // namespace

EntryWriter SimObject::journal(Operation op, const MemberInfo* member, TextView name,
                               const std::optional<DispId>& id, const Args& index) const {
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
  context_.host.faults().check(kind, fromUtf8(label()), typeName(), name, id);
}

Variant SimObject::getMember(const MemberInfo* member, TextView name, const std::optional<DispId>& reached,
                             const Args& index) {
  const std::optional<DispId>& id = member && !reached ? member->id : reached;
  try {
    if (member) meetFaults(FaultKind::Get, name, id);
    check(member, kGet, index);
    Variant v = read(member->member, index);
    journal(Operation::Get, member, name, id, index).value(v);
    return v;
  } catch (const Failure& f) {
    journal(Operation::Get, member, name, id, index).failed(f.number());
    throw;
  }
}

Variant SimObject::accepted(const MemberInfo* member, TextView name, const std::optional<DispId>& id,
                            const Variant& value, const Args& index, bool byReference) {
  if (member) meetFaults(FaultKind::Put, name, id);
  check(member, kPut, index);
  if (byReference && !holdsObject(member->member)) throwNoSuchMember();
  Variant converted = convertTo(memberType(member->member), value);
  validate(member->member, converted);
  return converted;
}

void SimObject::putMember(const MemberInfo* member, TextView name, const std::optional<DispId>& reached,
                          const Variant& value, const Args& index, bool byReference) {
  const std::optional<DispId>& id = member && !reached ? member->id : reached;
  const Operation op = byReference ? Operation::PutRef : Operation::Put;
  const Variant converted = [&] {
    try {
      return accepted(member, name, id, value, index, byReference);
    } catch (const Failure& f) {
      journal(op, member, name, id, index).value(value).failed(f.number());
      throw;
    }
  }();
  // Journaled before it takes effect: whatever the assignment sets off follows its line.
  journal(op, member, name, id, index).value(value);
  store(member->member, converted, index);
}

// --- SimFont ---

SimFont::SimFont(const SimContext& context, TextView ownerName, int16_t ownerIndex, const FontDesign& design)
    : SimObject(context),
      ownerName_(ownerName),
      ownerIndex_(ownerIndex),
      name_(design.name),
      size_(design.size),
      bold_(design.bold) {}

std::string SimFont::label() const { return controlLabel(ownerName_, ownerIndex_) + ".Font"; }

std::span<const MemberInfo> SimFont::members() const { return kFontMembers; }

Variant SimFont::read(Member member, const Args&) {
  switch (member) {
    case Member::Size:
      return Variant::single(size_);
    case Member::Name:
      return Variant::text(name_);
    case Member::Bold:
      return Variant::boolean(bold_);
    default:
      throwNoSuchMember();
  }
}

void SimFont::store(Member member, const Variant& v, const Args&) {
  switch (member) {
    case Member::Size:
      size_ = v.toSingle();
      break;
    case Member::Name:
      name_ = v.toText();
      break;
    case Member::Bold:
      bold_ = v.toBoolean();
      break;
    default:
      throwNoSuchMember();
  }
}

// --- SimControl ---

SimControl::SimControl(const DesignControl& design, const SimContext& context)
    : SimControl(design, Text(design.name), kindOf(design.kind), context, nullptr) {}

SimControl::SimControl(const DesignControl& design, Text name, const KindRow& row, const SimContext& context,
                       Extent* extent)
    : SimObject(context),
      row_(row),
      design_(design),
      name_(std::move(name)),
      left_(design.left),
      top_(design.top),
      ownExtent_{design.width, design.height},
      extent_(extent ? *extent : ownExtent_),
      visible_(design.visible),
      backColor_(design.backColor),
      text_(design.text),
      label_(controlLabel(name_, design.index)) {
  if (hasMember(row_, Member::Font)) {
    // Without a design font the control shows the toolkit's default one.
    font_ = std::make_shared<SimFont>(context, design.name, design.index,
                                      design.font.value_or(FontDesign{{}, false, 8.25f}));
  }
}

Text SimControl::typeName() const { return Text(row_.typeName); }

std::string SimControl::label() const { return label_; }

void SimControl::labelInto(EntryWriter& entry) const {
  // A label that the entry would cut goes the long way, which cuts each of its parts.
  if (label_.size() <= kTextBound)
    entry.object(std::string_view(label_));
  else
    entry.object(TextView(name_), index());
}

void SimControl::adopt(SimControl& child) {
  child.parent_ = this;
  children_.push_back(&child);
}

const SimPicture* SimControl::simPicture() const noexcept {
  return dynamic_cast<const SimPicture*>(picture_.get());
}

std::span<const MemberInfo> SimControl::members() const { return row_.members; }

std::span<const MemberInfo> SimControl::extenderMembers() const {
  return row_.placed ? std::span<const MemberInfo>(kExtender) : std::span<const MemberInfo>();
}

Variant SimControl::read(Member member, const Args&) {
  switch (member) {
    case Member::Left:
      return Variant::single(left_);
    case Member::Top:
      return Variant::single(top_);
    case Member::Width:
      return Variant::single(extent_.width);
    case Member::Height:
      return Variant::single(extent_.height);
    case Member::Visible:
      return Variant::boolean(visible_);
    case Member::Text:
    case Member::Caption:
      return Variant::text(text_);
    case Member::FontClass:
      return Variant::text(fontClass_);
    case Member::Alignment:
      return Variant::integer(alignment_);
    case Member::Font:
      return Variant::object(font_);
    case Member::LayoutMode:
      return Variant::integer(layoutMode_.value_or(0));
    case Member::BackColor:
      return Variant::longInt(backColor_.value_or(kButtonFace));
    case Member::Variable:
      return Variant::text(variable_.value_or(Text()));
    case Member::Picture:
      return Variant::object(picture_);
    default:
      throwNoSuchMember();
  }
}

void SimControl::store(Member member, const Variant& v, const Args&) {
  switch (member) {
    case Member::Left:
      left_ = v.toSingle();
      break;
    case Member::Top:
      top_ = v.toSingle();
      break;
    case Member::Width:
      extent_.width = v.toSingle();
      break;
    case Member::Height:
      extent_.height = v.toSingle();
      break;
    case Member::Visible:
      visible_ = v.toBoolean();
      break;
    case Member::Text:
    case Member::Caption:
      text_ = v.toText();
      break;
    case Member::FontClass:
      fontClass_ = v.toText();
      break;
    case Member::Alignment:
      alignment_ = v.toInteger();
      break;
    case Member::LayoutMode:
      layoutMode_ = v.toInteger();
      break;
    case Member::BackColor:
      backColor_ = v.toLong();
      break;
    case Member::Variable:
      variable_ = v.toText();
      break;
    case Member::Picture:
      picture_ = std::dynamic_pointer_cast<Picture>(v.toObject());
      break;
    default:
      throwNoSuchMember();
  }
}

// --- SimSurface ---

SimSurface::SimSurface(const SimContext& context, std::string_view name, int32_t backColor, Extent& extent)
    : SimControl(surfaceDesign(backColor), fromUtf8(name), kSurfaceRow, context, &extent) {}

// --- the factory ---

std::shared_ptr<SimControl> makeControl(const DesignControl& design, const SimContext& context) {
  switch (design.kind) {
    case ControlKind::Image:
      return std::make_shared<ImageControl>(design, context);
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
