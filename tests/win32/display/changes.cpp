// What a put on one of our own controls reports as changed on the screen: the rectangle before
// and after, only when what is seen changes. The display test sees the sum of it in the panel's
// repaints; these cases name each member.
#include <olectl.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/win32/client/client.h"
#include "win32/bridge.h"
#include "win32/control/plain.h"

namespace vestrano::win32::test {

namespace {

struct Told {
  std::optional<TwipRect> before, after;
};

std::string showArea(const std::optional<TwipRect>& r) {
  if (!r) return "none";
  return std::to_string(static_cast<int>(r->left)) + "," + std::to_string(static_cast<int>(r->top)) + " " +
         std::to_string(static_cast<int>(r->width)) + "x" + std::to_string(static_cast<int>(r->height));
}

// A picture of w x h pixels, as the host's loader gives one.
std::shared_ptr<Win32Picture> picture(int w, int h) {
  HDC screen = GetDC(nullptr);
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.picType = PICTYPE_BITMAP;
  desc.bmp.hbitmap = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  ComPtr<IPicture> p;
  OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, p.outVoid());
  return std::make_shared<Win32Picture>(p);
}

DesignControl design(ControlKind kind) {
  DesignControl d{.name = u"X", .kind = kind};
  d.left = 30, d.top = 45, d.width = 300, d.height = 150;
  if (kind == ControlKind::Label) d.text = u"100 %";
  return d;
}

}  // namespace

TEST_CASE("changes", "a put tells the area it changed, and only a put that changes what is seen") {
  const auto pic = picture(10, 20);
  struct Put {
    const char* what;
    ControlKind kind;
    const char16_t* member;
    Variant value;
    const char* before;  // what is told, "-" for nothing
    const char* after;
  };
  // Each case starts from the design above: visible, at 30,45, 300 x 150 twips.
  const Put cases[] = {
      {"a move", ControlKind::Image, u"Left", Variant::single(60), "30,45 300x150", "60,45 300x150"},
      {"the same place", ControlKind::Image, u"Left", Variant::single(30), "-", "-"},
      {"a new size", ControlKind::PictureBox, u"Height", Variant::single(90), "30,45 300x150",
       "30,45 300x90"},
      {"hidden", ControlKind::Label, u"Visible", Variant::boolean(false), "30,45 300x150", "none"},
      {"still shown", ControlKind::Label, u"Visible", Variant::boolean(true), "-", "-"},
      {"a new caption", ControlKind::Label, u"Caption", Variant::text(u"85%"), "30,45 300x150",
       "30,45 300x150"},
      {"the same caption", ControlKind::Label, u"Caption", Variant::text(u"100 %"), "-", "-"},
      {"a colour", ControlKind::PictureBox, u"BackColor", Variant::longInt(255), "30,45 300x150",
       "30,45 300x150"},
      {"an image's picture, which sizes it", ControlKind::Image, u"Picture", Variant::object(pic),
       "30,45 300x150", "30,45 150x300"},
      {"a timer's interval", ControlKind::Timer, u"Interval", Variant::longInt(250), "-", "-"},
  };
  for (const Put& c : cases) {
    PlainControl control(design(c.kind), 15, 15);
    std::vector<Told> told;
    control.setChangeListener([&](const auto& before, const auto& after) {
      told.push_back({before, after});
    });
    control.put(c.member, c.value);
    const std::string expected =
        std::string(c.before) == "-" ? "nothing" : std::string(c.before) + " -> " + c.after;
    const std::string got =
        told.empty() ? "nothing" : showArea(told[0].before) + " -> " + showArea(told[0].after);
    if (got != expected || told.size() > 1)
      fail(__FILE__, __LINE__,
           std::string(c.what) + ": told " + got + " (" + std::to_string(told.size()) + " times), expected " +
               expected);
  }

  // Hidden, nothing it does is seen; shown again, its new place is.
  PlainControl label(design(ControlKind::Label), 15, 15);
  std::vector<Told> told;
  label.setChangeListener([&](const auto& before, const auto& after) { told.push_back({before, after}); });
  label.put(u"Visible", Variant::boolean(false));
  label.put(u"Left", Variant::single(90));
  label.put(u"Caption", Variant::text(u"-1%"));
  label.get(u"Font").toObject()->put(u"Size", Variant::single(20));
  CHECK_EQ(told.size(), size_t{1});
  label.put(u"Visible", Variant::boolean(true));
  CHECK_EQ(told.size(), size_t{2});
  if (told.size() == 2)
    CHECK_EQ(showArea(told[1].before) + " -> " + showArea(told[1].after),
             std::string("none -> 90,45 300x150"));
  // A font change of a shown label repaints it in place.
  label.get(u"Font").toObject()->put(u"Size", Variant::single(10));
  CHECK_EQ(told.size(), size_t{3});
  label.get(u"Font").toObject()->put(u"Size", Variant::single(10));
  CHECK_EQ(told.size(), size_t{3});
}

}  // namespace vestrano::win32::test
