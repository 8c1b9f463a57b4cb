// The page as designed for a 1280 x 1024 screen at 15 twips per pixel.
#include <stdexcept>

#include "page/vestrano.h"
#include "platform/colour.h"
namespace vestrano {

namespace {

constexpr DesignControl make(TextView name, ControlKind kind, float left, float top, float width,
                             float height, bool visible = true) {
  DesignControl c{.name = name, .kind = kind};
  c.left = left, c.top = top, c.width = width, c.height = height;
  c.visible = visible;
  return c;
}

constexpr DesignControl title() {
  DesignControl c = make(u"Überschrift", ControlKind::VWSIndex, 0, 1560, 19200, 680);
  c.text = u"@Vestrano.0";
  c.font = FontDesign{u"Lucida Sans Unicode", true, 26.25f};
  return c;
}

constexpr DesignControl timer() {
  DesignControl c{.name = u"Timer", .kind = ControlKind::Timer};
  c.visible = false;
  c.interval = 500;  // not running until the page is shown
  return c;
}

// Stored false: the footer's own default is not ours to rely on.
constexpr DesignFlag kFooterFlags[] = {{u"mithilfe", false}};

constexpr DesignControl footer() {
  DesignControl c = make(u"Fußzeile", ControlKind::Footer, 0, 13740, 19200, 1620);
  c.flags = kFooterFlags;
  return c;
}

// Bottom to top: the language selector lies over the footer's band.
constexpr DesignControl kControls[] = {
    make(u"Ver2", ControlKind::Ver2, 0, 5730, 1425, 945, false),
    make(u"Ver1", ControlKind::Ver1, 0, 3030, 1350, 2355, false),
    make(u"Header", ControlKind::Header, 0, 0, 19200, 1560),
    footer(),
    title(),
    make(u"VWLanguage", ControlKind::VWSLangSelect, 825, 14415, 450, 450),
    timer(),
};

constexpr DesignTable kDesign{19200, 15360, colour::kLightGrey, kControls};

}  // namespace

const DesignTable& vestranoDesign() { return kDesign; }

const DesignControl& vestranoRow(TextView name) {
  for (const DesignControl& c : kControls)
    if (c.name == name) return c;
  throw std::logic_error("the page's design has no such control");
}

}  // namespace vestrano
