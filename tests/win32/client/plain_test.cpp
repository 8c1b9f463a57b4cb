// The library's own controls as the Windows server holds them: the model behind late binding,
// its changes reported as dirty areas, and its drawing with GDI into a device context.
#include "win32/control/plain.h"

#include <vector>

#include "tests/controls/failure_of.h"
#include "tests/win32/client/client.h"
#include "win32/control/gdi_painter.h"
#include "win32/win32_form.h"

namespace vestrano::win32::test {
namespace {

using controls::failureOf;

struct Marks {
  std::vector<controls::Area> areas;
  DirtyArea sink() {
    return [this](const controls::ControlModel&, const controls::Area& a) { areas.push_back(a); };
  }
};

DesignControl design(ControlKind kind) {
  DesignControl d;
  d.name = u"C";
  d.kind = kind;
  d.left = 150;
  d.top = 150;
  d.width = 600;
  d.height = 300;
  d.interval = 500;
  return d;
}

// A 64 × 32 white bitmap to draw into, read back pixel by pixel as 0x00RRGGBB.
class Bitmap {
 public:
  Bitmap() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    for (int i = 0; i < 64 * 32; ++i) bits_[i] = 0xFFFFFF;
  }
  ~Bitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  unsigned long at(int x, int y) const {
    GdiFlush();
    return bits_[y * 64 + x] & 0xFFFFFF;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

TEST_CASE("plain", "members answer by name and extender identifier, as the model's tables say") {
  Marks marks;
  PlainControl label(design(ControlKind::Label), {15, 15}, marks.sink());
  CHECK(label.typeName() == u"Label");
  label.put(u"caption", Variant::text(u"V1.0"));
  CHECK(label.get(u"Caption").toText() == u"V1.0");
  label.put(dispid::kLeft, Variant::text(u"300"));
  CHECK_EQ(static_cast<double>(label.get(u"Left").toSingle()), 300.0);
  CHECK(label.get(u"Font").toObject() != nullptr);
  CHECK_EQ(failureOf([&] { label.put(u"Picture", Variant::object(nullptr)); }), 438);
  CHECK_EQ(failureOf([&] { label.put(u"Font", Variant::object(nullptr)); }), 438);
  CHECK_EQ(failureOf([&] { label.put(u"Top", Variant::text(u"oben")); }), 13);
  CHECK_EQ(failureOf([&] { label.putRef(u"Caption", Variant::text(u"x")); }), 438);

  std::vector<int32_t> switched;
  PlainControl timer(design(ControlKind::Timer), {15, 15}, {}, [&](int32_t ms) { switched.push_back(ms); });
  CHECK_EQ(failureOf([&] { timer.put(u"Left", Variant::single(0)); }), 438);
  CHECK_EQ(failureOf([&] { timer.put(u"Interval", Variant::longInt(65536)); }), 380);
  CHECK_EQ(failureOf([&] { timer.put(u"Interval", Variant::longInt(-1)); }), 380);
  timer.put(u"Enabled", Variant::boolean(true));
  timer.put(u"Enabled", Variant::boolean(true));
  timer.put(u"Interval", Variant::longInt(65535));
  timer.put(u"Enabled", Variant::boolean(false));
  CHECK(switched == (std::vector<int32_t>{500, 65535, 0}));
}

TEST_CASE("plain", "each change marks what it changes, and only a change") {
  Marks marks;
  PlainControl label(design(ControlKind::Label), {15, 15}, marks.sink());
  label.put(u"Caption", Variant::text(u"85%"));
  label.put(u"Caption", Variant::text(u"85%"));
  label.put(dispid::kTop, Variant::single(450));
  label.put(dispid::kVisible, Variant::boolean(false));
  const std::vector<controls::Area> expected{
      {150, 150, 600, 300}, {150, 150, 600, 300}, {150, 450, 600, 300}, {150, 450, 600, 300}};
  CHECK(marks.areas == expected);
  CHECK_EQ(marks.areas.size(), expected.size());
}

TEST_CASE("plain", "the GDI painter fills, clips and leaves a colourless box transparent") {
  Bitmap bitmap;
  PlainControl box(design(ControlKind::PictureBox), {15, 15});
  box.draw(bitmap.dc(), POINT{0, 0});
  CHECK_EQ(bitmap.at(15, 15), 0xFFFFFFul);                  // no colour of its own: nothing drawn
  box.put(dispid::kBackColor, Variant::longInt(0x0000FF));  // red, as 0x00BBGGRR
  box.draw(bitmap.dc(), POINT{2, 1});
  // The box covers pixels 10..49 by 10..29, moved by the origin to 12..51 by 11..30.
  CHECK_EQ(bitmap.at(12, 11), 0xFF0000ul);
  CHECK_EQ(bitmap.at(51, 30), 0xFF0000ul);
  CHECK_EQ(bitmap.at(11, 11), 0xFFFFFFul);
  CHECK_EQ(bitmap.at(52, 30), 0xFFFFFFul);
  CHECK_EQ(bitmap.at(12, 31), 0xFFFFFFul);
  box.put(dispid::kVisible, Variant::boolean(false));
  box.put(dispid::kBackColor, Variant::longInt(0x00FF00));
  box.draw(bitmap.dc(), POINT{2, 1});
  CHECK_EQ(bitmap.at(20, 20), 0xFF0000ul);  // a hidden box draws nothing

  DesignTable table;
  table.width = 300;
  table.height = 150;
  table.backColor = 0xFF0000;  // blue
  Surface surface(u"Ver1", table, {15, 15});
  surface.draw(bitmap.dc(), POINT{40, 0});
  CHECK_EQ(bitmap.at(40, 0), 0x0000FFul);
  CHECK_EQ(bitmap.at(59, 9), 0x0000FFul);
  CHECK_EQ(bitmap.at(60, 9), 0xFFFFFFul);
  CHECK_EQ(bitmap.at(39, 0), 0xFFFFFFul);
  CHECK_EQ(colourOf(controls::kButtonFace), GetSysColor(COLOR_BTNFACE));
}

TEST_CASE("plain", "the GDI painter's clips nest and come off again") {
  Bitmap bitmap;
  {
    GdiPainter painter(bitmap.dc());
    painter.pushClip({10, 10, 20, 10});
    painter.pushClip({0, 0, 15, 15});
    painter.fill({0, 0, 64, 32}, 0x00FF00);
    painter.popClip();
    painter.fill({25, 0, 39, 32}, 0x0000FF);
  }  // the painter leaves the device context as it found it
  CHECK_EQ(bitmap.at(10, 10), 0x00FF00ul);
  CHECK_EQ(bitmap.at(14, 14), 0x00FF00ul);
  CHECK_EQ(bitmap.at(15, 14), 0xFFFFFFul);
  CHECK_EQ(bitmap.at(9, 10), 0xFFFFFFul);
  CHECK_EQ(bitmap.at(29, 19), 0xFF0000ul);
  CHECK_EQ(bitmap.at(30, 19), 0xFFFFFFul);
  CHECK_EQ(bitmap.at(29, 20), 0xFFFFFFul);
  CHECK_EQ(bitmap.at(24, 19), 0xFFFFFFul);
  GdiPainter(bitmap.dc()).fill({40, 20, 1, 1}, 0x000000);
  CHECK_EQ(bitmap.at(40, 20), 0x000000ul);
}

}  // namespace
}  // namespace vestrano::win32::test
