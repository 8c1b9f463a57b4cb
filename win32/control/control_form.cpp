#include "win32/control/control_form.h"

#include "win32/bridge.h"
#include "win32/control/progids.h"
#include "win32/hresult.h"

namespace vestrano::win32 {

namespace {

bool isPlain(ControlKind kind) {
  return kind == ControlKind::Image || kind == ControlKind::Label || kind == ControlKind::PictureBox ||
         kind == ControlKind::Timer;
}

}  // namespace

float screenTwipsPerPixel(int axis) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, axis) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return 1440.0f / static_cast<float>(dpi > 0 ? dpi : 96);
}

ControlForm::ControlForm(Text name, const DesignTable& design, Text settings,
                         std::function<void(int32_t)> onTimer)
    : design_(design),
      settings_(std::move(settings)),
      onTimer_(std::move(onTimer)),
      surface_(std::make_shared<Surface>(std::move(name))),
      tppX_(screenTwipsPerPixel(LOGPIXELSX)),
      tppY_(screenTwipsPerPixel(LOGPIXELSY)) {
  surface_->put(u"Width", Variant::single(design.width));
  surface_->put(u"Height", Variant::single(design.height));
  surface_->put(u"BackColor", Variant::longInt(design.backColor));
}

ControlForm::~ControlForm() { closeControls(); }

void ControlForm::createControls() {
  entries_.reserve(design_.controls.size());
  for (const DesignControl& d : design_.controls) {
    Entry e{&d, nullptr, ComPtr<Site>(), nullptr, std::nullopt};
    if (isPlain(d.kind)) {
      e.plain =
          std::make_shared<PlainControl>(d, tppX_, tppY_, d.kind == ControlKind::Timer ? onTimer_ : nullptr);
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
}

void ControlForm::closeControls() noexcept {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    it->object.reset();
    if (it->site) it->site->close();
  }
  entries_.clear();
}

void ControlForm::setWindow(HWND window) {
  window_ = window;
  // Without a window the contained controls are deactivated, so that their windows go with them.
  for (Entry& e : entries_) {
    if (!e.site || e.failure) continue;
    if (window) {
      e.site->activate();
    } else {
      e.site->deactivate();
    }
  }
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

IUnknown* ControlForm::comControl(TextView name, int16_t index) const {
  const Entry* e = find(name, index);
  return e && e->site && !e->failure ? e->site->control() : nullptr;
}

SIZE ControlForm::pixelSize() { return SIZE{pixelsOf(width(), tppX_), pixelsOf(height(), tppY_)}; }

POINT ControlForm::originOf(const Entry& e, POINT origin) const {
  if (e.design->parent.empty()) return origin;
  const Entry* parent = find(e.design->parent, e.design->index);
  if (!parent) return origin;
  if (parent->site) {
    const RECT r = parent->site->pixelRect();
    return POINT{origin.x + r.left, origin.y + r.top};
  }
  return POINT{origin.x + pixelsOf(parent->plain->left(), tppX_),
               origin.y + pixelsOf(parent->plain->top(), tppY_)};
}

void ControlForm::draw(HDC dc, POINT origin) {
  const SIZE size = pixelSize();
  const RECT all{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(surface_->get(u"BackColor").toLong()));
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  const ObjectRef picture = surface_->get(u"Picture").toObject();
  if (const auto* p = dynamic_cast<const Picture*>(picture.get())) {
    renderPicture(dc, *p, RECT{all.left, all.top, all.left + p->widthPixels(), all.top + p->heightPixels()});
  }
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
