// The panel as designed for a 1280-pixel screen at 15 twips per pixel; the set-up scales it.
#include <array>
#include <stdexcept>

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

// Rows lie 1605 twips apart, in the order of the row table.
constexpr float kRowPitch = 1605;

// The accumulator row's status shows only once a capacity is read.
constexpr DesignControl freigabePic(size_t row) {
  const int16_t i = ver1::kRowTable[row].index;
  DesignControl c{.name = u"FreigabePic", .index = i, .kind = ControlKind::PictureBox};
  c.left = 3660, c.top = 420.0f + kRowPitch * static_cast<float>(row), c.width = 1050, c.height = 1050;
  c.visible = row < ver1::kStateRows;
  return c;
}

constexpr DesignControl diagnosePic(size_t row) {
  const int16_t i = ver1::kRowTable[row].index;
  DesignControl c{.name = u"DiagnosePic", .index = i, .kind = ControlKind::VWSPicBox};
  c.left = 4875, c.top = 210.0f + kRowPitch * static_cast<float>(row), c.width = 1485, c.height = 1485;
  c.backColor = kLightGrey;
  return c;
}

constexpr DesignControl diagnoseSym(size_t row) {
  const int16_t i = ver1::kRowTable[row].index;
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
  DesignControl c{.name = u"BatterieSym", .index = ver1::kAccuRow.index, .kind = ControlKind::Image};
  c.left = 5055, c.top = 8310, c.width = 1005, c.height = 720;
  c.visible = false;
  return c;
}

constexpr DesignControl batterie() {
  DesignControl c{.name = u"Batterie", .index = ver1::kAccuRow.index, .kind = ControlKind::VWSBar};
  c.left = 4875, c.top = 8235, c.width = 1485, c.height = 1485;
  c.visible = false;
  c.backColor = kLightGrey;
  c.bar = kAccuBar;  // no variable at design: the set-up binds it
  return c;
}

// Bottom to top: every row's status, the state rows' boxes, then their symbols, each DiagnoseSym(i)
// inside its DiagnosePic(i); the texts and the accumulator's controls above them.
constexpr size_t kControlCount = std::size(ver1::kRowTable) + 2 * ver1::kStateRows + 5;
constexpr std::array<DesignControl, kControlCount> kControls = [] {
  std::array<DesignControl, kControlCount> c{};
  size_t n = 0;
  for (size_t row = 0; row < std::size(ver1::kRowTable); ++row) c[n++] = freigabePic(row);
  for (size_t row = 0; row < ver1::kStateRows; ++row) c[n++] = diagnosePic(row);
  for (size_t row = 0; row < ver1::kStateRows; ++row) c[n++] = diagnoseSym(row);
  c[n++] = text(u"VersionInd", 10095, u"Version 2.0");
  c[n++] = text(u"ServicePackInd", 10695, u"");
  c[n++] = batterieProz();
  c[n++] = batterieSym();
  c[n++] = batterie();
  return n == c.size() ? c : throw std::logic_error("a panel design row left empty");
}();

constexpr DesignTable kDesign{19200, 11475, kLightGrey, kControls};

}  // namespace

const DesignTable& ver1Design() { return kDesign; }

}  // namespace vestrano
