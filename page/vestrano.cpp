/*
 * Runs the page's life cycle: it scales the page to the screen, chooses one of two panels and
 * keeps that panel refreshed by a timer. UserControl_Initialize stores the choice in variante_ and
 * the password level in passwortStufe_; the timer and the footer's key handler later decide by
 * these values, so it must run before them. UserControl_Show starts the timer and
 * UserControl_Terminate stops it. The work is split into guarded steps, so one that fails does not
 * keep the next from running.
 */
#include "page/vestrano.h"

#include "panel/ver1.h"
#include "platform/colour.h"
#include "platform/outside.h"
#include "platform/visiwin.h"
#include "services/errmessage.h"
#include "services/geometry.h"
#include "services/guard.h"
#include "services/queries.h"

namespace vestrano {

namespace {

using colour::kGreen;
using colour::kLightGrey;
constexpr int16_t kExitKey = 11;
// The design's screen: 1280 pixels wide at 15 twips per pixel.
constexpr int16_t kDesignWidth = 1280;
constexpr float kDesignTwips = 15;
// A length PosObjekt is given as 0 keeps the control's present one, scaled.
constexpr float kPresent = 0;
constexpr int16_t kServiceKey = 4;

// Index argument for the footer's per-key properties, passed as a byte.
Args key(uint8_t number) { return Args{Variant::byte(number)}; }

}  // namespace

void Vestrano::UserControl_Initialize() noexcept {
  Guard guard(library_, u"UserControl_Initialize");
  const ScreenState& s = library_.screen();

  // Stays empty if the lookup fails; the write below then still runs, with empty text.
  Text name;
  guard.step([&] { name = HoleOCXNamen(library_); });
  guard.step([&] {
    // Handed over by reference: the runtime may write to it.
    Variant value = Variant::text(name);
    library_.variables().write(Text(variable::kOcxName), value);
  });
  // Comes before the reads of s below: the panel's top and the sizes of page, footer and header
  // depend on the resolution and its factors.
  guard.step([&] { HoleAufloesung(library_, kDesignWidth); });
  Text path;
  guard.step([&] { path = GetDOSEnvironmentVariable(library_, u"Temp") + u"\\MBDiagValues.ini"; });

  // The panels sit below the title at fixed tops, not scaled.
  auto panelTop = [&] { return Variant::single(s.Aufloesung == 800 ? 1305.0f : 2235.0f); };
  // A failed test takes the first branch: without a readable marker the page shows Ver1.
  if (guard.test([&] { return !library_.host().isOrdinaryFile(path); })) {
    guard.step([&] { variante_ = 1; });
    guard.step([&] { form_.control(u"Ver1")->put(dispid::kTop, panelTop()); });
    // BildInit makes the panel lay itself out and fill its version texts, BildShow loads its
    // background. The design hides the panel, so making it visible last shows it only when
    // finished.
    guard.step([&] { form_.control(u"Ver1")->put(ver1::kBildInit, Variant::boolean(true)); });
    guard.step([&] { form_.control(u"Ver1")->put(ver1::kBildShow, Variant::boolean(true)); });
    guard.step([&] { form_.control(u"Ver1")->put(dispid::kVisible, Variant::boolean(true)); });
  } else {
    guard.step([&] { variante_ = 2; });
    guard.step([&] { form_.control(u"Ver2")->put(dispid::kTop, panelTop()); });
    guard.step(
        [&] { form_.control(u"Ver2")->put(ver2::kPfad, Variant::text(library_.paths().map(Text()))); });
    guard.step([&] { form_.control(u"Ver2")->put(ver2::kAufbau, Variant::boolean(true)); });
    guard.step([&] { form_.control(u"Ver2")->put(ver2::kAnzeige, Variant::boolean(true)); });
    guard.step([&] { form_.control(u"Ver2")->put(dispid::kVisible, Variant::boolean(true)); });
  }

  guard.step([&] { taste4Ein_ = kFalse; });
  // Read once, so a level that changes later is not seen by the key handler. A failed read leaves
  // the 0 from construction.
  guard.step([&] { passwortStufe_ = library_.variables().read(Text(variable::kPasswort)).toInteger(); });
  const DesignTable& design = vestranoDesign();
  guard.step([&] { form_.surface()->put(u"Height", Variant::single(design.height * s.FaktorY)); });
  // With a factor of 0.625 the design's 19200 twips become 12000, which is 800 pixels.
  guard.step([&] { form_.surface()->put(u"Width", Variant::single(design.width * s.FaktorX)); });

  // The footer and the header take their design's height and width, scaled; the footer its top too.
  guard.step([&] {
    const DesignControl& row = vestranoRow(u"Fußzeile");
    ObjectRef footer = form_.control(row.name);
    // The design's top 13740 and height 1620 add up to the page's 15360, so scaling both by
    // FaktorY keeps the footer on the bottom edge.
    PosObjekt(library_, footer, row.height * s.FaktorY, kPresent, row.top * s.FaktorY, row.width * s.FaktorX,
              kFalse, 8, kDesignWidth, kDesignTwips, kDesignTwips, kFalse);
  });
  guard.step([&] {
    const DesignControl& row = vestranoRow(u"Header");
    ObjectRef header = form_.control(row.name);
    PosObjekt(library_, header, row.height * s.FaktorY, kPresent, kPresent, row.width * s.FaktorX, kFalse, 8,
              kDesignWidth, kDesignTwips, kDesignTwips, kFalse);
  });
  guard.step([&] {
    ObjectRef title = form_.control(u"Überschrift");
    // All four lengths are the present ones, scaled; unlike the footer and the header, the title
    // also has its font scaled.
    PosObjekt(library_, title, kPresent, kPresent, kPresent, kPresent, kTrue, 10, kDesignWidth, kDesignTwips,
              kDesignTwips, kFalse);
  });
}

void Vestrano::UserControl_Resize() noexcept {
  Guard guard(library_, u"UserControl_Resize");
  const ScreenState& s = library_.screen();
  const DesignTable& design = vestranoDesign();
  // Whatever size the host gives, the page keeps its own.
  guard.step([&] { form_.surface()->put(u"Height", Variant::single(design.height * s.FaktorY)); });
  guard.step([&] { form_.surface()->put(u"Width", Variant::single(design.width * s.FaktorX)); });
}

void Vestrano::UserControl_Show() noexcept {
  Guard guard(library_, u"UserControl_Show");
  guard.step([&] {
    const Text picture = u"Standard\\F_Exit_" + library_.screen().AufloesungText + u".gif";
    form_.control(u"Fußzeile")->put(footer::kTasteBild, Variant::text(picture), key(kExitKey));
  });
  guard.step([&] {
    form_.control(u"Fußzeile")->put(footer::kTasteFreigabe, Variant::boolean(true), key(kExitKey));
  });
  // The first reading is taken at once, so the panel does not wait 500 ms for the first tick.
  guard.step([&] { Timer_Timer(); });
  guard.step([&] { form_.control(u"Timer")->put(u"Enabled", Variant::boolean(true)); });
}

void Vestrano::UserControl_Terminate() noexcept {
  Guard guard(library_, u"UserControl_Terminate");
  // The timer stops before the error reporter is closed, so that no later tick needs the reporter.
  guard.step([&] { form_.control(u"Timer")->put(u"Enabled", Variant::boolean(false)); });
  CloseErrorReporter(guard);
}

void Vestrano::Timer_Timer() noexcept {
  Guard guard(library_, u"Timer_Timer");
  // Until UserControl_Initialize has chosen a panel, variante_ is 0 and neither branch runs.
  if (guard.test([&] { return variante_ == 1; })) {
    // Writing this property is itself the request to read; the panel ignores the value.
    guard.step([&] { form_.control(u"Ver1")->put(ver1::kDatenLesen, Variant::boolean(true)); });
  }
  if (guard.test([&] { return variante_ == 2; })) {
    guard.step([&] {
      const int16_t v = library_.variables().read(Text(variable::kSchalt)).toInteger();
      form_.control(u"Ver2")->put(ver2::kSchaltIst, Variant::integer(v));
    });
    guard.step([&] { form_.control(u"Ver2")->put(ver2::kLesen, Variant::boolean(true)); });
  }
}

void Vestrano::Fusszeile_TasteClick(int16_t& key_number) noexcept {
  Guard guard(library_, u"Fußzeile_TasteClick");
  auto colour = [&](int32_t c) {
    form_.control(u"Fußzeile")->put(footer::kTasteFarbe, Variant::longInt(c), key(kServiceKey));
  };
  if (!guard.test([&] { return key_number == kServiceKey; })) return;
  // The level must be equal, not merely high enough: with the default 3, a level of 4 leaves the
  // key alone.
  const bool serviceLevel = passwortStufe_ == settings_.ServiceStufe;
  // The state changes before the colour is sent, so a failed colour still switches.
  if (guard.test([&] { return serviceLevel && taste4Ein_ == kFalse; })) {
    guard.step([&] { taste4Ein_ = kTrue; });
    guard.step([&] { colour(kGreen); });
  } else if (guard.test([&] { return serviceLevel && taste4Ein_ == kTrue; })) {
    guard.step([&] { taste4Ein_ = kFalse; });
    guard.step([&] { colour(kLightGrey); });
  }
}

}  // namespace vestrano
