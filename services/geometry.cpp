/*
 * Turns the screen's width into scale factors and uses them to place controls designed for a
 * larger screen. HoleAufloesung fills the library's ScreenState; PosObjekt and KorrekturTwipPix
 * only read it, so it has to run before them. The work is cut into guarded steps: a failing step
 * is reported and the next one goes on with whatever values are there by then.
 */
#include "services/geometry.h"

#include <cmath>
#include <string>

#include "platform/screen.h"
#include "platform/visiwin.h"
#include "services/arith.h"
#include "services/guard.h"

namespace vestrano {

namespace {

float lengthOf(Object& control, TextView member) { return control.get(member).toSingle(); }

}  // namespace

void HoleAufloesung(Library& library, int16_t designWidth) {
  Guard guard(library, u"HoleAufloesung");
  ScreenState& s = library.screen();
  int16_t designHeight = 0;
  guard.step([&] { designHeight = screenHeightOf(designWidth); });
  guard.step([&] { s.Aufloesung = library.variables().read(Text(variable::kAufloesung)).toInteger(); });
  // A failed read leaves the earlier width in place, and this check then judges that one. With a
  // design of 1280, a value of 640 or 1600 becomes 1280, while 1024 is kept.
  if (guard.test([&] { return s.Aufloesung > designWidth || s.Aufloesung < 800; })) {
    guard.step([&] { s.Aufloesung = designWidth; });
  }
  guard.step([&] { s.AufloesungText = decimal(s.Aufloesung); });
  guard.step([&] { s.TwipsProPixelX = library.host().twipsPerPixelX(); });
  guard.step([&] { s.TwipsProPixelY = library.host().twipsPerPixelY(); });
  guard.step([&] {
    // A width of 800 on a 1280 design gives 0.625. The quotient is stored before the zero check,
    // so a design width of 0 leaves a non-finite factor and is reported as well.
    s.FaktorX = static_cast<float>(static_cast<double>(s.Aufloesung) / static_cast<double>(designWidth));
    if (designWidth == 0) throw Failure::of(s.Aufloesung == 0 ? err::kOverflow : err::kDivisionByZero);
  });
  guard.step([&] {
    const int16_t screenHeight = screenHeightOf(s.Aufloesung);
    if (screenHeight == 0) return;  // a width without a known height keeps the factor it had
    // The quotient is stored before the fault is seen: a design height of 0 leaves it infinite.
    s.FaktorY = static_cast<float>(static_cast<double>(screenHeight) / static_cast<double>(designHeight));
    if (designHeight == 0) throw Failure::of(err::kDivisionByZero);
  });
  guard.step([&] { s.Arabisch = library.variables().read(Text(variable::kArabisch)).toBoolean(); });
}

void PosObjekt(Library& library, ObjectRef& control, float height, float left, float top, float width,
               Bool16 scaleFont, int16_t minimumFontSize, int16_t designWidth, int16_t designTwipsPerPixelX,
               int16_t designTwipsPerPixelY, Bool16 keepAlignment) {
  Guard guard(library, u"PosObjekt");
  const ScreenState& s = library.screen();
  const bool scaled = s.Aufloesung != designWidth;
  float kx = 0, ky = 0;
  guard.step([&] {
    // With 15 twips per pixel on both screens this is 15 * 15 / 15 = 15. If the step fails, kx
    // stays 0 and the scaling of Left and Width fails in turn, leaving those members as they were.
    kx = arith::divide(s.TwipsProPixelX * s.TwipsProPixelX, static_cast<float>(designTwipsPerPixelX));
  });
  guard.step([&] {
    ky = arith::divide(s.TwipsProPixelY * s.TwipsProPixelY, static_cast<float>(designTwipsPerPixelY));
  });
  auto object = [&]() -> Object& {
    // Thrown inside the step that asks for the control, so a missing one is reported step by step
    // and does not end the procedure.
    if (!control) throw Failure::of(err::kObjectNotSet);
    return *control;
  };

  if (guard.test([&] { return scaleFont == kTrue; })) {
    int16_t size = 0;
    guard.step([&] { size = object().get(u"Font").toObject()->get(u"Size").toInteger(); });
    if (guard.test([&] { return scaled; })) {
      guard.step([&] {
        // Read again as Single to keep the fraction until after scaling: 12 * 0.625 = 7.5 is
        // floored to 7, then raised to minimumFontSize if that is larger.
        const float fontSize = object().get(u"Font").toObject()->get(u"Size").toSingle();
        size = roundToInteger(std::floor(arith::checked(s.FaktorY * fontSize)));
      });
      if (guard.test([&] { return size < minimumFontSize; })) guard.step([&] { size = minimumFontSize; });
    }
    // If the type name cannot be read, the test counts as true and the FontClass branch runs.
    if (guard.test([&] { return toUpper(object().typeName()) == u"VWSINDEX"; })) {
      guard.step([&] { object().put(u"FontClass", Variant::text(decimal(size) + u"LSU")); });
      if (guard.test([&] { return keepAlignment == kFalse && s.Arabisch; })) {
        // Left, centre and right become their right-to-left counterparts 3, 4 and 5.
        if (guard.test([&] {
              // Values from 3 up are left alone, so placing a control twice does not shift its
              // alignment twice.
              const int16_t a = object().get(u"Alignment").toInteger();
              return a >= 0 && a <= 2;
            })) {
          guard.step([&] {
            const int16_t a = object().get(u"Alignment").toInteger();
            object().put(u"Alignment", Variant::integer(static_cast<int16_t>(a + 3)));
          });
        }
      }
    } else {
      guard.step([&] { object().get(u"Font").toObject()->put(u"Size", Variant::integer(size)); });
    }
  }

  // A length of 0 scales the present one and snaps it down to whole screen pixels.
  auto place = [&](TextView member, float value, float factor, float k, float twipsPerPixel) {
    if (guard.test([&] { return value == 0; })) {
      if (guard.test([&] { return scaled; })) {
        guard.step([&] {
          const float present = lengthOf(object(), member);
          // A width of 3010 at factor 0.625 is 1881.25 twips; divided by k = 15 that is 125.4, so
          // 125 pixels, stored as 1875 twips.
          const float pixels = std::floor(arith::divide(arith::checked(factor * present), k));
          object().put(member, Variant::single(arith::checked(pixels * twipsPerPixel)));
        });
      }
    } else {
      guard.step([&] { object().put(member, Variant::single(value)); });
    }
  };
  place(u"Height", height, s.FaktorY, ky, s.TwipsProPixelY);
  place(u"Left", left, s.FaktorX, kx, s.TwipsProPixelX);
  place(u"Top", top, s.FaktorY, ky, s.TwipsProPixelY);
  place(u"Width", width, s.FaktorX, kx, s.TwipsProPixelX);

  guard.step([&] { control.reset(); });
}

int16_t KorrekturTwipPix(Library& library, float length, Bool16 horizontal, int16_t /*designWidth*/,
                         int16_t designTwipsPerPixelX, int16_t designTwipsPerPixelY) {
  Guard guard(library, u"KorrekturTwipPix");
  const ScreenState& s = library.screen();
  int16_t result = 0;
  guard.step([&] {
    const float k = horizontal == kTrue
                        ? arith::divide(s.TwipsProPixelX * s.TwipsProPixelX, float(designTwipsPerPixelX))
                        : arith::divide(s.TwipsProPixelY * s.TwipsProPixelY, float(designTwipsPerPixelY));
    // Length 100 with k = 15: 6.67 floors to 6, and 6 * 15 gives 90.
    const float snapped = std::floor(arith::divide(length, k)) * std::floor(k);
    result = roundToInteger(arith::checked(snapped));
  });
  return result;
}

}  // namespace vestrano
