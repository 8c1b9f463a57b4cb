#include "win32/control/plain.h"

#include <cmath>

#include "win32/bridge.h"
#include "win32/com.h"

namespace vestrano::win32 {

namespace {

void noIndex(const Args& index) {
  if (!index.empty()) throw Failure::of(err::kWrongArguments);
}

struct KindName {
  ControlKind kind;
  TextView name;
};
// typeName looks the kind up here; a kind without a row is reported as "Control".
constexpr KindName kNames[] = {{ControlKind::Image, u"Image"},
                               {ControlKind::Label, u"Label"},
                               {ControlKind::PictureBox, u"PictureBox"},
                               {ControlKind::Timer, u"Timer"}};

// The extender's identifiers, answered by name too.
struct Extent {
  DispId id;
  TextView name;
};
constexpr Extent kExtender[] = {{dispid::kLeft, u"Left"},
                                {dispid::kTop, u"Top"},
                                {dispid::kWidth, u"Width"},
                                {dispid::kHeight, u"Height"},
                                {dispid::kVisible, u"Visible"}};

// Maps an identifier to a name without regard to the kind: kLeft on a timer gets a name here and
// is refused by get or put.
TextView nameOf(DispId id) {
  for (const Extent& e : kExtender)
    if (e.id == id) return e.name;
  if (id == dispid::kBackColor) return u"BackColor";
  throwNoSuchMember();
}

bool is(TextView a, TextView b) { return equalsNoCase(a, b); }

}  // namespace

Variant PlainFont::get(TextView member, const Args& index) {
  noIndex(index);
  if (is(member, u"Size")) return Variant::single(size_);
  if (is(member, u"Name")) return Variant::text(name_);
  if (is(member, u"Bold")) return Variant::boolean(bold_);
  throwNoSuchMember();
}

void PlainFont::put(TextView member, const Variant& value, const Args& index) {
  noIndex(index);
  const float size = size_;
  const Text name = name_;
  const bool bold = bold_;
  if (is(member, u"Size")) {
    size_ = value.toSingle();
  } else if (is(member, u"Name")) {
    name_ = value.toText();
  } else if (is(member, u"Bold")) {
    bold_ = value.toBoolean();
  } else {
    throwNoSuchMember();
  }
  if (changed_ && (size != size_ || name != name_ || bold != bold_)) changed_();
}

PlainControl::PlainControl(const DesignControl& design, float twipsPerPixelX, float twipsPerPixelY,
                           std::function<void(int32_t)> onTimer)
    : design_(design),
      tppX_(twipsPerPixelX),
      tppY_(twipsPerPixelY),
      onTimer_(std::move(onTimer)),
      left_(design.left),
      top_(design.top),
      width_(design.width),
      height_(design.height),
      visible_(design.visible),
      backColor_(design.backColor),
      caption_(design.text),
      interval_(design.interval) {
  if (design.kind == ControlKind::Label) {
    font_ = std::make_shared<PlainFont>(design.font.value_or(FontDesign{u"MS Sans Serif", false, 8.25f}));
    font_->onChange([this] {
      if (changed_ && visible_) changed_(look().rect, look().rect);
    });
  }
}

// The font may outlive its label in the logic's hands: it tells nobody then.
PlainControl::~PlainControl() {
  if (font_) font_->onChange({});
}

PlainControl::Look PlainControl::look() const {
  const bool shown = visible_ && design_.kind != ControlKind::Timer;
  return Look{shown, TwipRect{left_, top_, width_, height_},
              design_.kind == ControlKind::Image ? std::nullopt : backColor_,
              design_.kind == ControlKind::Label ? caption_ : Text(), picture_.get()};
}

void PlainControl::tell(const Look& before) const {
  const Look after = look();
  if (!changed_ || after == before || (!before.shown && !after.shown)) return;
  changed_(before.shown ? std::optional(before.rect) : std::nullopt,
           after.shown ? std::optional(after.rect) : std::nullopt);
}

Text PlainControl::typeName() const {
  for (const KindName& k : kNames)
    if (k.kind == design_.kind) return Text(k.name);
  return u"Control";
}

Variant PlainControl::get(DispId id, const Args& index) { return get(nameOf(id), index); }
void PlainControl::put(DispId id, const Variant& value, const Args& index) { put(nameOf(id), value, index); }
void PlainControl::putRef(DispId id, const Variant& value, const Args& index) {
  putRef(nameOf(id), value, index);
}

// Only a picture is an object member; assigning it by reference is its ordinary assignment.
void PlainControl::putRef(TextView m, const Variant& value, const Args& index) {
  const ControlKind k = design_.kind;
  if (!((k == ControlKind::Image || k == ControlKind::PictureBox) && is(m, u"Picture"))) throwNoSuchMember();
  put(m, value, index);
}

Variant PlainControl::get(TextView m, const Args& index) {
  noIndex(index);
  const ControlKind k = design_.kind;
  // A timer has no place on the form, so the five placement members count as unknown for it.
  const bool placed = k != ControlKind::Timer;
  if (placed && is(m, u"Left")) return Variant::single(left_);
  if (placed && is(m, u"Top")) return Variant::single(top_);
  if (placed && is(m, u"Width")) return Variant::single(width_);
  if (placed && is(m, u"Height")) return Variant::single(height_);
  if (placed && is(m, u"Visible")) return Variant::boolean(visible_);
  if ((k == ControlKind::Image || k == ControlKind::PictureBox) && is(m, u"Picture"))
    return Variant::object(picture_);
  // backColor_ is empty until the design or put sets it. Reading it then gives a fixed default,
  // while draw leaves the background unpainted.
  if ((k == ControlKind::Label || k == ControlKind::PictureBox) && is(m, u"BackColor"))
    return Variant::longInt(backColor_.value_or(static_cast<int32_t>(0x8000000F)));
  if (k == ControlKind::Label && is(m, u"Caption")) return Variant::text(caption_);
  if (k == ControlKind::Label && is(m, u"Font")) return Variant::object(font_);
  if (k == ControlKind::Timer && is(m, u"Enabled")) return Variant::boolean(enabled_);
  if (k == ControlKind::Timer && is(m, u"Interval")) return Variant::longInt(interval_);
  throwNoSuchMember();
}

void PlainControl::put(TextView m, const Variant& value, const Args& index) {
  noIndex(index);
  const Look before = look();
  putMember(m, value);
  tell(before);
}

void PlainControl::putMember(TextView m, const Variant& value) {
  const ControlKind k = design_.kind;
  const bool placed = k != ControlKind::Timer;
  if (placed && is(m, u"Left")) {
    left_ = value.toSingle();
  } else if (placed && is(m, u"Top")) {
    top_ = value.toSingle();
  } else if (placed && is(m, u"Width")) {
    width_ = value.toSingle();
  } else if (placed && is(m, u"Height")) {
    height_ = value.toSingle();
  } else if (placed && is(m, u"Visible")) {
    visible_ = value.toBoolean();
  } else if ((k == ControlKind::Image || k == ControlKind::PictureBox) && is(m, u"Picture")) {
    ObjectRef object = value.toObject();
    auto picture = std::dynamic_pointer_cast<Picture>(object);
    if (object && !picture) throw Failure::of(err::kTypeMismatch);
    picture_ = std::move(picture);
    // An image takes the size of its picture, as the toolkit's image control does.
    if (k == ControlKind::Image && picture_) {
      width_ = static_cast<float>(picture_->widthPixels()) * tppX_;
      height_ = static_cast<float>(picture_->heightPixels()) * tppY_;
    }
  } else if ((k == ControlKind::Label || k == ControlKind::PictureBox) && is(m, u"BackColor")) {
    backColor_ = value.toLong();
  } else if (k == ControlKind::Label && is(m, u"Caption")) {
    caption_ = value.toText();
  } else if (k == ControlKind::Timer && is(m, u"Enabled")) {
    enabled_ = value.toBoolean();
    if (onTimer_) onTimer_(enabled_ ? interval_ : 0);
  } else if (k == ControlKind::Timer && is(m, u"Interval")) {
    interval_ = value.toLong();
    if (onTimer_ && enabled_) onTimer_(interval_);
  } else {
    throwNoSuchMember();
  }
}

void renderPicture(HDC dc, const Picture& picture, const RECT& r) {
  // Only a Win32Picture carries an OLE picture to render; another kind of Picture draws nothing.
  const auto* ole = dynamic_cast<const Win32Picture*>(&picture);
  if (!ole) return;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  ole->picture()->get_Width(&w);
  ole->picture()->get_Height(&h);
  // HIMETRIC runs bottom-up: the source starts at the bottom and goes up.
  ole->picture()->Render(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, h, w, -h, nullptr);
}

void PlainControl::draw(HDC dc, POINT origin) const {
  if (!visible_ || design_.kind == ControlKind::Timer) return;
  const LONG l = pixelsOf(left_, tppX_), t = pixelsOf(top_, tppY_);
  // Right and bottom are computed as edges, not as a pixel width added to l. At 15 twips per
  // pixel, a control at 100 with width 100 runs from pixel 6 up to 13, and a neighbour at 200
  // starts at 13. A width floored on its own would be 6 and leave a gap at pixel 12.
  const RECT r{origin.x + l, origin.y + t, origin.x + pixelsOf(left_ + width_, tppX_),
               origin.y + pixelsOf(top_ + height_, tppY_)};
  if (backColor_ && design_.kind != ControlKind::Image) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(*backColor_));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  if (picture_) {
    // A picture box shows its picture at its own size from the top-left corner; an image fills.
    RECT p = r;
    if (design_.kind == ControlKind::PictureBox) {
      p.right = p.left + picture_->widthPixels();
      p.bottom = p.top + picture_->heightPixels();
    }
    const int saved = SaveDC(dc);
    // Cuts off a picture larger than its box. The clip would also limit whatever is drawn later
    // into dc, hence the save and restore.
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    renderPicture(dc, *picture_, p);
    RestoreDC(dc, saved);
  }
  if (design_.kind == ControlKind::Label && font_) {
    // Design points are at 96 dpi on the panel: a point is 4/3 of a pixel.
    const int pixels = static_cast<int>(std::lround(font_->size() * 4.0f / 3.0f));
    // A negative height asks for the character height without internal leading: 8.25 points give
    // 11 pixels, passed as -11.
    HFONT font = CreateFontW(-pixels, 0, 0, 0, font_->bold() ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, wide(font_->name()));
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    RECT box = r;
    DrawTextW(dc, wide(caption_), static_cast<int>(caption_.size()), &box,
              DT_CENTER | DT_TOP | DT_SINGLELINE);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

}  // namespace vestrano::win32
