// The panel as designed for a 1280-pixel screen at 15 twips per pixel; the set-up scales it.
#include "panel/ver1.h"
#include "platform/colour.h"
namespace vestrano {

namespace {

using colour::kLightGrey;
constexpr FontDesign kTextFont{u"Lucida Sans Unicode", true, 18.0f};
constexpr FontDesign kLabelFont{u"Lucida Sans Unicode", true, 14.25f};
constexpr BarDesign kAccuBar{
    0,
    100,
    {20, 40, 60, 80},
    {colour::kRed, colour::kOrange, colour::kYellow, colour::kYellowGreen, colour::kGreen}};

constexpr DesignControl freigabePic(int16_t i) {
  DesignControl c{.name = u"FreigabePic", .index = i, .kind = ControlKind::PictureBox};
  c.left = 3660, c.top = 420.0f + 1605.0f * i, c.width = 1050, c.height = 1050;
  c.visible = i < 5;
  return c;
}

constexpr DesignControl diagnosePic(int16_t i) {
  DesignControl c{.name = u"DiagnosePic", .index = i, .kind = ControlKind::VWSPicBox};
  c.left = 4875, c.top = 210.0f + 1605.0f * i, c.width = 1485, c.height = 1485;
  c.backColor = kLightGrey;
  return c;
}

constexpr DesignControl diagnoseSym(int16_t i) {
  DesignControl c{.name = u"DiagnoseSym", .index = i, .kind = ControlKind::Image, .parent = u"DiagnosePic"};
  c.left = 30, c.top = 30, c.width = 300, c.height = 300;
  return c;
}

constexpr DesignControl text(TextView name, float top, TextView caption) {
  DesignControl c{.name = name, .kind = ControlKind::VWSIndex};
  c.left = 11895, c.top = top, c.width = 7185, c.height = 675;
  c.text = caption;
  c.font = kTextFont;
  return c;
}

constexpr DesignControl batterieProz() {
  DesignControl c{.name = u"BatterieProz", .kind = ControlKind::Label};
  c.left = 4770, c.top = 8865, c.width = 1485, c.height = 435;
  c.visible = false;
  c.backColor = kLightGrey;
  c.text = u"100 %";
  c.font = kLabelFont;
  return c;
}

constexpr DesignControl batterieSym() {
  DesignControl c{.name = u"BatterieSym", .index = 5, .kind = ControlKind::Image};
  c.left = 5055, c.top = 8310, c.width = 1005, c.height = 720;
  c.visible = false;
  return c;
}

constexpr DesignControl batterie() {
  DesignControl c{.name = u"Batterie", .index = 5, .kind = ControlKind::VWSBar};
  c.left = 4875, c.top = 8235, c.width = 1485, c.height = 1485;
  c.visible = false;
  c.backColor = kLightGrey;
  c.bar = kAccuBar;  // no variable at design: the set-up binds it
  return c;
}

// Bottom to top; each DiagnoseSym(i) lies inside its DiagnosePic(i).
constexpr DesignControl kControls[] = {
    freigabePic(0),
    freigabePic(1),
    freigabePic(2),
    freigabePic(3),
    freigabePic(4),
    freigabePic(5),
    diagnosePic(0),
    diagnosePic(1),
    diagnosePic(2),
    diagnosePic(3),
    diagnosePic(4),
    diagnoseSym(0),
    diagnoseSym(1),
    diagnoseSym(2),
    diagnoseSym(3),
    diagnoseSym(4),
    text(u"VersionInd", 10095, u"Version 2.0"),
    text(u"ServicePackInd", 10695, u""),
    batterieProz(),
    batterieSym(),
    batterie(),
};

constexpr DesignTable kDesign{19200, 11475, kLightGrey, kControls};

}  // namespace

const DesignTable& ver1Design() { return kDesign; }

}  // namespace vestrano
