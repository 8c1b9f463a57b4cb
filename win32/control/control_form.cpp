#include "win32/control/control_form.h"

#include "win32/bridge.h"
#include "win32/control/gdi_painter.h"
#include "win32/control/progids.h"
#include "win32/hresult.h"
#include "win32/screen.h"

namespace vestrano::win32 {

namespace {

bool isPlain(ControlKind kind) {
  return kind == ControlKind::Image || kind == ControlKind::Label || kind == ControlKind::PictureBox ||
         kind == ControlKind::Timer;
}

}  // namespace

ControlForm::ControlForm(Text name, const DesignTable& design, Text settings,
                         std::function<void(int32_t)> onTimer)
    : design_(design),
      settings_(std::move(settings)),
      onTimer_(std::move(onTimer)),
      pitch_(screenPitch()),
      composition_(pitch_.x, pitch_.y) {
  surface_ = std::make_shared<Surface>(
      std::move(name), design, pitch_,
      [this](const controls::ControlModel& c, const controls::Area& a) { dirty(c, a); });
}

ControlForm::~ControlForm() { closeControls(); }

void ControlForm::createControls() {
  entries_.reserve(design_.controls.size());
  for (const DesignControl& d : design_.controls) {
    Entry e{&d, nullptr, ComPtr<Site>(), nullptr, std::nullopt};
    if (isPlain(d.kind)) {
      e.plain = std::make_shared<PlainControl>(
          d, pitch_, [this](const controls::ControlModel& c, const controls::Area& a) { dirty(c, a); },
          d.kind == ControlKind::Timer ? onTimer_ : nullptr);
      e.object = e.plain;
    } else {
      e.site = ComPtr<Site>::adopt(new Site(*this, d));
      try {
        e.site->create(progIdOf(d.kind, settings_), licenceKeyOf(d.kind, settings_));
        e.object =
            std::make_shared<ContainedControl>(e.site, std::make_shared<ComObject>(e.site->dispatch()));
      } catch (const Failure& f) {
        e.failure = f;
        e.site->close();
      }
    }
    entries_.push_back(std::move(e));
  }
  // The entries stay where they are from here on: the listeners and the composition keep them.
  for (const Entry& e : entries_) {
    if (e.site && !e.failure) composition_.addWindowed(*e.site.get());
    if (!e.plain || e.design->parent.empty()) continue;
    const Entry* parent = find(e.design->parent, e.design->index);
    if (parent && parent->site && !parent->failure) composition_.addContained(*e.plain, *parent->site.get());
  }
  for (Entry& e : entries_) {
    if (!e.site || e.failure || !composition_.containsOverlays(*e.site.get())) continue;
    Site& site = *e.site.get();
    e.object = std::make_shared<OverlaidControl>(std::move(e.object),
                                                 [this, &site] { composition_.containerChanged(site); });
  }
}

void ControlForm::closeControls() noexcept {
  composition_.clear();
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    it->object.reset();
    if (it->site) it->site->close();
  }
  entries_.clear();
}

void ControlForm::setWindow(HWND window) {
  // The contained controls' windows are children of ours and go with it: they are deactivated
  // before it goes, and come back in the next one.
  if (window != window_)
    for (Entry& e : entries_)
      if (e.site && !e.failure) e.site->deactivate();
  window_ = window;
  if (!window) return;
  activatingAll_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{activatingAll_};
  // Top first: each new child window lands below its siblings, so that the windows come out in
  // the design's order and the arrangement has nothing to move.
  for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
    if (e->site && !e->failure) e->site->activate();
  activatingAll_ = false;
  composition_.arrange();
}

void ControlForm::setAmbients(ComPtr<IFontDisp> font, bool rightToLeft, bool userMode, bool notify) {
  const bool fontChanged = notify && font.get() != font_.get(), modeChanged = notify && userMode != userMode_;
  font_ = std::move(font);
  rightToLeft_ = rightToLeft;
  userMode_ = userMode;
  if (modeChanged) ambientChanged(DISPID_AMBIENT_USERMODE);
  if (fontChanged) ambientChanged(DISPID_AMBIENT_FONT);
}

// Without one from the host, the container's standard font, as a form has one.
ComPtr<IFontDisp> ControlForm::ambientFont() {
  if (font_) return font_;
  if (!ownFont_) {
    FONTDESC desc{sizeof(FONTDESC),
                  const_cast<LPOLESTR>(L"MS Sans Serif"),
                  {},
                  FW_NORMAL,
                  ANSI_CHARSET,
                  FALSE,
                  FALSE,
                  FALSE};
    desc.cySize.int64 = 82500;  // 8.25 points
    OleCreateFontIndirect(&desc, IID_IFontDisp, ownFont_.outVoid());
  }
  return ownFont_;
}

std::vector<ComPtr<IUnknown>> ControlForm::containedObjects() {
  std::vector<ComPtr<IUnknown>> out;
  for (const Entry& e : entries_)
    if (e.site && !e.failure && e.site->control()) out.emplace_back(e.site->control());
  return out;
}

void ControlForm::ambientChanged(DISPID id) noexcept {
  for (Entry& e : entries_)
    if (e.site && !e.failure) e.site->ambientChanged(id);
}

const ControlForm::Entry* ControlForm::find(TextView name, int16_t index) const {
  // Name and index must both match, the name without regard to case; the first match wins.
  for (const Entry& e : entries_)
    if (e.design->index == index && equalsNoCase(e.design->name, name)) return &e;
  return nullptr;
}

ObjectRef ControlForm::control(TextView name, int16_t index) {
  const Entry* e = find(name, index);
  if (!e) throwNoSuchMember();
  if (e->failure) throw *e->failure;
  return e->object;
}

// Unlike control(), this answers null for an unknown, plain or failed control instead of throwing.
IUnknown* ControlForm::comControl(TextView name, int16_t index) const {
  const Entry* e = find(name, index);
  return e && e->site && !e->failure ? e->site->control() : nullptr;
}

SIZE ControlForm::pixelSize() {
  return SIZE{controls::pixelEdge(width(), pitch_.x), controls::pixelEdge(height(), pitch_.y)};
}

POINT ControlForm::originOf(const Entry& e, POINT origin) const {
  if (e.design->parent.empty()) return origin;
  const Entry* parent = find(e.design->parent, e.design->index);
  if (!parent) return origin;
  if (parent->site) {
    const RECT r = parent->site->pixelRect();
    return POINT{origin.x + r.left, origin.y + r.top};
  }
  return POINT{origin.x + controls::pixelEdge(parent->plain->model().left(), pitch_.x),
               origin.y + controls::pixelEdge(parent->plain->model().top(), pitch_.y)};
}

// Exactly the area that changed, in the window that shows it: a steady refresh repaints nothing.
// A control shown inside a windowed one is drawn by its overlay, which repaints itself.
void ControlForm::dirty(const controls::ControlModel& control, const controls::Area& area) {
  POINT origin{0, 0};
  for (const Entry& e : entries_) {
    if (e.plain && &e.plain->model() == &control) {
      if (composition_.contains(*e.plain)) {
        composition_.changed(*e.plain);
        if (viewChanged_) viewChanged_();
        return;
      }
      origin = originOf(e, origin);
      break;
    }
  }
  const controls::PixelRect r = controls::pixelRectOf(area, pitch_, origin.x, origin.y);
  if (!r.empty()) invalidate(rectOf(r));
  if (viewChanged_) viewChanged_();
}

void ControlForm::invalidate(const RECT& r) {
  if (window_) InvalidateRect(window_, &r, FALSE);
}

void ControlForm::draw(HDC dc, POINT origin) {
  surface_->draw(dc, origin);
  for (const Entry& e : entries_) {
    if (e.failure) continue;
    const POINT at = originOf(e, origin);
    if (e.plain) {
      e.plain->draw(dc, at);
    } else if (e.site) {
      e.site->draw(dc, at);
    }
  }
}

}  // namespace vestrano::win32
