/*
 * Holds the state of controls and turns changes to it into reports to the host. A member access
 * starts at find, which yields a row from the kind's tables; get checks that row and reads, while
 * put has accept check and convert the value before store changes anything. store notes the shown
 * area first, so that moved can report the place left as well as the place taken. A label's font
 * is a separate shared object that points back to its control and reports through it until the
 * control is destroyed.
 */
#include "controls/model.h"

#include <array>

#include "platform/failure.h"

namespace vestrano::controls {

namespace {

constexpr MemberInfo kImageMembers[] = {
    {Member::Picture, {}},
};
constexpr MemberInfo kLabelMembers[] = {
    {Member::Caption, {}},
    {Member::BackColor, dispid::kBackColor},
    {Member::Font, {}, kGet},
};
constexpr MemberInfo kPictureBoxMembers[] = {
    {Member::Picture, {}},
    {Member::BackColor, dispid::kBackColor},
};
constexpr MemberInfo kTimerMembers[] = {
    {Member::Enabled, {}},
    {Member::Interval, {}},
};
constexpr MemberInfo kSurfaceMembers[] = {
    {Member::Width, {}},
    {Member::Height, {}},
    {Member::Picture, {}},
    {Member::BackColor, dispid::kBackColor},
};
constexpr MemberInfo kFontMembers[] = {
    {Member::Size, {}},
    {Member::Name, {}},
    {Member::Bold, {}},
};

constexpr KindTable kSurface{Kind::Surface, {}, kSurfaceMembers, false};
constexpr KindTable kImage{Kind::Image, u"Image", kImageMembers, true};
constexpr KindTable kLabel{Kind::Label, u"Label", kLabelMembers, true};
constexpr KindTable kPictureBox{Kind::PictureBox, u"PictureBox", kPictureBoxMembers, true};
// Not placed, so find offers a timer no extender rows.
constexpr KindTable kTimer{Kind::Timer, u"Timer", kTimerMembers, false};

bool hasMember(const KindTable& table, Member member) {
  for (const MemberInfo& m : table.members)
    if (m.member == member) return true;
  return false;
}

}  // namespace

// The tables have static storage, so a ControlModel can keep a reference to one for its whole
// life.
const KindTable* ownKindOf(ControlKind kind) noexcept {
  switch (kind) {
    case ControlKind::Image:
      return &kImage;
    case ControlKind::Label:
      return &kLabel;
    case ControlKind::PictureBox:
      return &kPictureBox;
    case ControlKind::Timer:
      return &kTimer;
    default:
      return nullptr;
  }
}

const KindTable& surfaceKind() noexcept { return kSurface; }

// --- FontModel ---

std::span<const MemberInfo> FontModel::members() noexcept { return kFontMembers; }

Variant FontModel::read(Member member) const {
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

void FontModel::store(Member member, const Variant& v) {
  switch (member) {
    case Member::Size:
      // An equal value returns before the report at the end, so it causes no repaint.
      if (size_ == v.toSingle()) return;
      size_ = v.toSingle();
      break;
    case Member::Name:
      if (name_ == v.toText()) return;
      name_ = v.toText();
      break;
    case Member::Bold:
      if (bold_ == v.toBoolean()) return;
      bold_ = v.toBoolean();
      break;
    default:
      throwNoSuchMember();
  }
  // Null once the control is gone: a font still held elsewhere keeps taking values but reports to
  // no one.
  if (owner_) owner_->fontChanged();
}

// --- ControlModel ---

ControlModel::ControlModel(const KindTable& table, const DesignControl& design, ModelHost& host,
                           Extent* extent)
    : table_(table),
      host_(host),
      left_(design.left),
      top_(design.top),
      ownExtent_{design.width, design.height},
      extent_(extent ? *extent : ownExtent_),
      visible_(design.visible),
      backColor_(design.backColor),
      text_(design.text),
      interval_(design.interval) {
  // Only kinds whose table lists Font get one; for the others font_ stays null.
  if (hasMember(table_, Member::Font)) {
    font_ = std::make_shared<FontModel>(design.font.value_or(kDefaultFont));
    font_->owner_ = this;
  }
}

// The font is shared and may outlive the control, so its back pointer must be cleared here or a
// later store would call a dead object.
ControlModel::~ControlModel() {
  if (font_) font_->owner_ = nullptr;
}

const MemberInfo* ControlModel::find(DispId id) const {
  // The extender's rows are put before the kind's own. A kind that is not placed gets an empty
  // span in that slot.
  const std::array<std::span<const MemberInfo>, 2> tables{
      table_.placed ? extenderMembers() : std::span<const MemberInfo>(), table_.members};
  return findMember(tables, id);
}

const MemberInfo* ControlModel::find(TextView name) const {
  const std::array<std::span<const MemberInfo>, 2> tables{
      table_.placed ? extenderMembers() : std::span<const MemberInfo>(), table_.members};
  return findMember(tables, name);
}

Variant ControlModel::accept(const MemberInfo* member, const Variant& value, const Args& index,
                             bool byReference) const {
  return acceptPut(member, value, index, byReference);
}

Variant ControlModel::get(const MemberInfo* member, const Args& index) const {
  checkAccess(member, kGet, index);
  return read(member->member);
}

void ControlModel::put(const MemberInfo* member, const Variant& value, const Args& index, bool byReference) {
  // accept finishes before store starts, so a refused value throws with the control unchanged.
  store(member->member, accept(member, value, index, byReference));
}

Variant ControlModel::read(Member member) const {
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
    case Member::BackColor:
      // An unset colour reads as the button face, but backColor() stays empty, which lets the
      // painter leave a label or picture box see-through.
      return Variant::longInt(backColor_.value_or(kButtonFace));
    case Member::Picture:
      return Variant::object(picture_);
    case Member::Enabled:
      return Variant::boolean(enabled_);
    case Member::Interval:
      return Variant::longInt(interval_);
    default:
      throwNoSuchMember();
  }
}

Area ControlModel::shownArea() const noexcept {
  if (table_.kind == Kind::Surface) return {0, 0, extent_.width, extent_.height};
  return area();
}

void ControlModel::dirty(const Area& area) {
  // An empty area has nothing to repaint. When a width grows from 0 to 300, the old area is
  // dropped here and only the new one reaches the host.
  if (table_.kind == Kind::Timer || area.width <= 0 || area.height <= 0) return;
  host_.dirty(*this, area);
}

void ControlModel::dirtyShown() {
  if (visible_) dirty(shownArea());
}

// Reports both areas, the old one to uncover what lay beneath and the new one to draw the control
// there. For a surface a new left or top changes nothing, as its shown area starts at 0, 0.
void ControlModel::moved(const Area& before) {
  if (!visible_ || shownArea() == before) return;
  dirty(before);
  dirty(shownArea());
}

void ControlModel::fontChanged() { dirtyShown(); }

// Writes through extent_, so a shared extent changes for its other users too, but only this
// control reports it.
void ControlModel::setSize(float width, float height) {
  const Area before = shownArea();
  extent_ = {width, height};
  moved(before);
}

void ControlModel::store(Member member, const Variant& v) {
  // Must be taken before any case below writes, or the old place would be lost.
  const Area before = shownArea();
  switch (member) {
    case Member::Left:
      left_ = v.toSingle();
      moved(before);
      break;
    case Member::Top:
      top_ = v.toSingle();
      moved(before);
      break;
    case Member::Width:
      extent_.width = v.toSingle();
      moved(before);
      break;
    case Member::Height:
      extent_.height = v.toSingle();
      moved(before);
      break;
    case Member::Visible: {
      const bool visible = v.toBoolean();
      if (visible == visible_) break;
      visible_ = visible;
      // Calls dirty directly: visible_ is already false when hiding, so dirtyShown would report
      // nothing.
      dirty(before);
      break;
    }
    case Member::Text:
    case Member::Caption:
      if (text_ == v.toText()) break;
      text_ = v.toText();
      dirtyShown();
      break;
    case Member::BackColor:
      // An unset colour equals no value, so putting the button face colour explicitly is still
      // stored and makes the background opaque.
      if (backColor_ == v.toLong()) break;
      backColor_ = v.toLong();
      dirtyShown();
      break;
    case Member::Picture: {
      // Null for no object and for one that is not a Picture; either clears the picture, and an
      // image then keeps its size.
      auto picture = std::dynamic_pointer_cast<Picture>(v.toObject());
      if (picture == picture_) break;
      // An image takes the size of the picture it receives; what fails here changes nothing.
      if (table_.kind == Kind::Image && picture) {
        // Pixels become twips at the host's pitch: 32 pixels at 15 twips each make an extent of
        // 480.
        const Pitch pitch = host_.pitch();
        extent_ = {twipsOfPixels(picture->widthPixels(), pitch.x),
                   twipsOfPixels(picture->heightPixels(), pitch.y)};
      }
      picture_ = std::move(picture);
      if (!visible_) break;
      // The old area is reported even when the size stays the same, since its content changed;
      // moved would skip that case. The new area follows only if it differs.
      dirty(before);
      if (!(shownArea() == before)) dirty(shownArea());
      break;
    }
    case Member::Enabled:
      // Switching on a running timer leaves it running as it was.
      if (enabled_ == v.toBoolean()) break;
      enabled_ = v.toBoolean();
      host_.timerChanged(*this);
      break;
    case Member::Interval:
      // No comparison here, unlike Enabled: putting the same interval again still notifies the
      // host, which starts the count anew.
      interval_ = v.toLong();
      host_.timerChanged(*this);
      break;
    default:
      throwNoSuchMember();
  }
}

}  // namespace vestrano::controls
