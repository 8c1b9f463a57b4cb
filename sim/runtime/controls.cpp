#include "sim/runtime/controls.h"

#include <algorithm>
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

// Journal names, in the order of Member.
constexpr TextView kMemberNames[] = {
    u"Left",      u"Top",      u"Width",         u"Height",     u"Visible",   u"Text",     u"FontClass",
    u"Alignment", u"Font",     u"LayoutMode",    u"BackColor",  u"Variable",  u"Picture",  u"Caption",
    u"Enabled",   u"Interval", u"TasteFreigabe", u"TasteFarbe", u"TasteBild", u"mithilfe", u"Pfad",
    u"Aufbau",    u"Anzeige",  u"Lesen",         u"SchaltIst",  u"BildInit",  u"BildShow", u"DatenLesen",
    u"Size",      u"Name",     u"Bold",
};
static_assert(std::size(kMemberNames) == static_cast<size_t>(Member::Bold) + 1);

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
    {Member::TasteFreigabe, footer::kTasteFreigabe, kPut, true},
    {Member::TasteFarbe, footer::kTasteFarbe, kPut, true},
    {Member::TasteBild, footer::kTasteBild, kPut, true},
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

struct Kind {
  ControlKind kind;
  TextView typeName;
  std::span<const MemberInfo> members;
  bool placed;  // has the container's extender properties
};

constexpr Kind kKinds[] = {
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

const Kind& kindOf(ControlKind kind) {
  for (const Kind& k : kKinds)
    if (k.kind == kind) return k;
  throw std::logic_error("a control kind without a row");
}

bool hasMember(ControlKind kind, Member member) {
  const auto& m = kindOf(kind).members;
  return std::any_of(m.begin(), m.end(), [&](const MemberInfo& i) { return i.member == member; });
}

// The value as the journal shows it; a by-reference argument shows its value.
std::string shown(const Variant& v) {
  std::string s = describe(v);
  if (v.isByRef() && s.starts_with('&')) s.erase(0, 1);
  return s;
}

std::string arguments(const Args& index) {
  if (index.empty()) return {};
  std::string out = "(";
  for (size_t i = 0; i < index.size(); ++i) out += (i ? ", " : "") + shown(index[i]);
  return out + ")";
}

}  // namespace

Variant pictureValue(const Variant& value) {
  ObjectRef object = value.toObject();
  if (object && !dynamic_cast<Picture*>(object.get())) throw Failure::of(err::kTypeMismatch);
  return Variant::object(std::move(object));
}

TextView memberName(Member member) { return kMemberNames[static_cast<size_t>(member)]; }

bool holdsObject(Member member) { return member == Member::Picture; }

// --- SimObject ---

void SimObject::journal(std::string line) const { context_.host.journal().add(std::move(line)); }

const MemberInfo* SimObject::find(DispId id) const {
  for (const auto table : {extenderMembers(), members()})
    for (const MemberInfo& m : table)
      if (m.id == id) return &m;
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
  return getMember(m, m ? toUtf8(memberName(m->member)) : "DispId(" + std::to_string(id) + ")", index);
}

void SimObject::put(DispId id, const Variant& value, const Args& index) {
  const MemberInfo* m = find(id);
  putMember(m, m ? toUtf8(memberName(m->member)) : "DispId(" + std::to_string(id) + ")", value, index, false);
}

void SimObject::putRef(DispId id, const Variant& value, const Args& index) {
  const MemberInfo* m = find(id);
  putMember(m, m ? toUtf8(memberName(m->member)) : "DispId(" + std::to_string(id) + ")", value, index, true);
}

Variant SimObject::get(TextView name, const Args& index) {
  const MemberInfo* m = find(name);
  return getMember(m, toUtf8(m ? memberName(m->member) : name), index);
}

void SimObject::put(TextView name, const Variant& value, const Args& index) {
  const MemberInfo* m = find(name);
  putMember(m, toUtf8(m ? memberName(m->member) : name), value, index, false);
}

void SimObject::putRef(TextView name, const Variant& value, const Args& index) {
  const MemberInfo* m = find(name);
  putMember(m, toUtf8(m ? memberName(m->member) : name), value, index, true);
}

namespace {
void check(const MemberInfo* member, Access access, const Args& index) {
  if (!member || !(member->access & access)) throwNoSuchMember();
  if (index.size() != (member->indexed ? 1u : 0u)) throw Failure::of(err::kWrongArguments);
}
}  // namespace

Variant SimObject::getMember(const MemberInfo* member, const std::string& shownName, const Args& index) {
  const std::string line = "get " + label() + "." + shownName + arguments(index);
  try {
    check(member, kGet, index);
    Variant v = read(member->member, index);
    journal(line + " = " + shown(v));
    return v;
  } catch (const Failure& f) {
    journal(line + " failed " + std::to_string(f.number()));
    throw;
  }
}

void SimObject::putMember(const MemberInfo* member, const std::string& shownName, const Variant& value,
                          const Args& index, bool byReference) {
  const std::string line = (byReference ? "putref " : "put ") + label() + "." + shownName + arguments(index) +
                           " = " + shown(value);
  Variant converted;
  try {
    check(member, kPut, index);
    if (byReference && !holdsObject(member->member)) throwNoSuchMember();
    converted = convert(member->member, value, index);
  } catch (const Failure& f) {
    journal(line + " failed " + std::to_string(f.number()));
    throw;
  }
  // Journaled before it takes effect: whatever the assignment sets off follows its line.
  journal(line);
  store(member->member, converted, index);
}

// --- SimFont ---

SimFont::SimFont(const SimContext& context, std::string owner, const FontDesign& design)
    : SimObject(context),
      owner_(std::move(owner)),
      name_(design.name),
      size_(design.size),
      bold_(design.bold) {}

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

Variant SimFont::convert(Member member, const Variant& value, const Args&) {
  switch (member) {
    case Member::Size:
      return Variant::single(value.toSingle());
    case Member::Name:
      return Variant::text(value.toText());
    case Member::Bold:
      return Variant::boolean(value.toBoolean());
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
    : SimObject(context),
      design_(design),
      name_(design.name),
      left_(design.left),
      top_(design.top),
      extent_{design.width, design.height},
      visible_(design.visible),
      backColor_(design.backColor),
      text_(design.text) {
  if (hasMember(design.kind, Member::Font)) {
    // Without a design font the control shows the toolkit's default one.
    font_ = std::make_shared<SimFont>(context, label(), design.font.value_or(FontDesign{{}, false, 8.25f}));
  }
}

Text SimControl::typeName() const { return Text(kindOf(kind()).typeName); }

std::string SimControl::label() const {
  std::string out = toUtf8(name_);
  if (index() != kNoIndex) out += "(" + std::to_string(index()) + ")";
  return out;
}

void SimControl::adopt(SimControl& child) {
  child.parent_ = this;
  children_.push_back(&child);
}

const SimPicture* SimControl::simPicture() const noexcept {
  return dynamic_cast<const SimPicture*>(picture_.get());
}

std::span<const MemberInfo> SimControl::members() const { return kindOf(kind()).members; }

std::span<const MemberInfo> SimControl::extenderMembers() const {
  return kindOf(kind()).placed ? std::span<const MemberInfo>(kExtender) : std::span<const MemberInfo>();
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

Variant SimControl::convert(Member member, const Variant& value, const Args&) {
  switch (member) {
    case Member::Left:
    case Member::Top:
    case Member::Width:
    case Member::Height:
      return Variant::single(value.toSingle());
    case Member::Visible:
      return Variant::boolean(value.toBoolean());
    case Member::Text:
    case Member::Caption:
    case Member::FontClass:
    case Member::Variable:
      return Variant::text(value.toText());
    case Member::Alignment:
    case Member::LayoutMode:
      return Variant::integer(value.toInteger());
    case Member::BackColor:
      return Variant::longInt(value.toLong());
    case Member::Picture:
      return pictureValue(value);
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
