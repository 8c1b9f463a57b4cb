#include "panel/ver1.h"

#include <array>
#include <string>

#include "ini/mservice.h"
#include "platform/colour.h"
#include "platform/visiwin.h"
#include "services/arith.h"
#include "services/geometry.h"
#include "services/guard.h"
#include "services/picture.h"
#include "services/queries.h"

namespace vestrano {

namespace {

using colour::kLightGrey;
using colour::kRed;
using colour::kYellow;

// Rows 0 to 4: the state code read picks the box colour and whether the Ok picture shows.
struct State {
  int32_t colour;
  bool ok;
};
State stateOf(int16_t reading) {
  switch (reading) {
    case 1:
      return {kLightGrey, true};
    case 2:
      return {kYellow, true};
    case 3:
    case 4:
      return {kRed, true};
    default:
      return {kLightGrey, false};
  }
}

constexpr TextView kRowVariables[Ver1::kRows] = {variable::kTemp, variable::kFan,    variable::kVolt,
                                                 variable::kBatt, variable::kSchalt, variable::kAccuCapacity};
constexpr TextView kSymbolWords[Ver1::kRows] = {u"Temp", u"Fan", u"Volt", u"Batt", u"Cab", u"Accu"};

Text picture(TextView base, const Text& width, TextView extension) {
  return Text(base) + width + Text(extension);
}
Text okPicture(const Text& width) { return picture(u"Vestrano\\Vestrano_Ok_", width, u".gif"); }
Text escPicture(const Text& width) { return picture(u"Vestrano\\Vestrano_Esc_", width, u".gif"); }

float lengthOf(const ObjectRef& control, TextView member) { return control->get(member).toSingle(); }

}  // namespace

void Ver1::putBildShow(Bool16 value) noexcept {
  Guard guard(library_, u"V1 BildShow Let");
  guard.step([&] { bildShow_ = value; });
  guard.step([&] {
    const Text name = picture(u"Vestrano\\VestranoVer1_", library_.screen().AufloesungText, u".bmp");
    form_.surface()->putRef(u"Picture", Variant::object(HoleBild(library_, name)));
  });
}

Bool16 Ver1::getBildShow() noexcept {
  Guard guard(library_, u"V1 BildShow Get");
  return bildShow_;
}

Bool16 Ver1::getBildInit() noexcept {
  Guard guard(library_, u"V1 BildInit Get");
  return bildInit_;
}

void Ver1::putDatenLesen(Bool16 /*value: neither stored nor examined*/) noexcept {
  Guard guard(library_, u"V1 DatenLesen Let");
  guard.step([&] { WerteLesen(); });
}

void Ver1::putBildInit(Bool16 value) noexcept {
  Guard guard(library_, u"V1 BildInit Let");
  guard.step([&] { bildInit_ = value; });
  setUp(guard);
  showVersion(guard);
}

void Ver1::setUp(Guard& guard) noexcept {
  const ScreenState& s = library_.screen();
  auto box = [&](int16_t i) { return form_.control(u"DiagnosePic", i); };
  auto status = [&](int16_t i) { return form_.control(u"FreigabePic", i); };
  auto symbol = [&](int16_t i) { return form_.control(u"DiagnoseSym", i); };
  auto bar = [&] { return form_.control(u"Batterie", 5); };
  auto accu = [&] { return form_.control(u"BatterieSym", 5); };
  auto label = [&] { return form_.control(u"BatterieProz"); };
  // Every row is placed like row 0, the design width being 1280 at 15 twips per pixel.
  auto place = [&](ObjectRef control, float top, Bool16 scaleFont = kFalse) {
    PosObjekt(library_, control, 0, 0, top, 0, scaleFont, 8, 1280, 15, 15, kFalse);
  };

  guard.step([&] { HoleAufloesung(library_, 1280); });
  if (guard.test([&] { return s.Aufloesung == 800; })) {
    guard.step([&] { form_.surface()->put(u"Width", Variant::single(12000)); });
    guard.step([&] { form_.surface()->put(u"Height", Variant::single(6720)); });
    guard.step([&] { aufloesungsModus_ = visiwin::kSmallLayout; });
  } else {
    guard.step([&] { form_.surface()->put(u"Width", Variant::single(19200)); });
    guard.step([&] { form_.surface()->put(u"Height", Variant::single(11475)); });
    guard.step([&] { aufloesungsModus_ = visiwin::kLargeLayout; });
  }

  // The pitch is snapped to whole pixels before the rows move, so that every row lies the same
  // number of pixels below the one before it.
  int16_t zeilenabstand = 0;
  guard.step([&] {
    const float pitch = arith::checked((lengthOf(box(1), u"Top") - lengthOf(box(0), u"Top")) * s.FaktorY);
    zeilenabstand = KorrekturTwipPix(library_, pitch, kFalse, 1280, 15, 15);
  });

  guard.step([&] { place(box(0), 0); });
  guard.step([&] { place(status(0), 0); });
  auto below = [&](const ObjectRef& first, int16_t rows) {
    return arith::checked(lengthOf(first, u"Top") + static_cast<float>(arith::multiply(zeilenabstand, rows)));
  };
  for (int16_t i = 1; i <= 4; ++i) {
    guard.step([&] { place(box(i), below(box(0), i)); });
    guard.step([&] { place(status(i), below(status(0), i)); });
  }
  guard.step([&] { place(bar(), below(box(0), 5)); });
  guard.step([&] { place(status(5), below(status(0), 5)); });
  guard.step([&] { place(label(), 0, kTrue); });

  for (int16_t i = 0; i < kRows; ++i) {
    guard.step([&] {
      const Text name =
          picture(u"Vestrano\\Vestrano_", Text(kSymbolWords[i]) + u"_" + s.AufloesungText, u".gif");
      const ObjectRef target = i < 5 ? symbol(i) : accu();
      target->putRef(u"Picture", Variant::object(HoleBild(library_, name)));
    });
  }

  for (int16_t i = 0; i < 5; ++i) {
    guard.step([&] {
      const float left = (lengthOf(box(i), u"Width") - lengthOf(symbol(i), u"Width")) / 2;
      symbol(i)->put(u"Left", Variant::single(left));
    });
    guard.step([&] {
      const float top = (lengthOf(box(i), u"Height") - lengthOf(symbol(i), u"Height")) / 2;
      symbol(i)->put(u"Top", Variant::single(top));
    });
    guard.step([&] {
      Variant mode = Variant::integer(aufloesungsModus_);
      box(i)->put(visiwin::kLayoutMode, Variant::ref(mode));
    });
    guard.step([&] { werteAlt_[i] = -1; });
  }

  guard.step([&] {
    const float left =
        (lengthOf(bar(), u"Width") - lengthOf(accu(), u"Width")) / 2 + lengthOf(bar(), u"Left");
    accu()->put(u"Left", Variant::single(left));
  });
  guard.step([&] {
    const float top =
        (lengthOf(bar(), u"Height") - lengthOf(accu(), u"Height")) / 2 + lengthOf(bar(), u"Top");
    accu()->put(u"Top", Variant::single(top));
  });

  guard.step([&] { werteAlt_[5] = -2; });
  guard.step([&] {
    Variant mode = Variant::integer(aufloesungsModus_);
    bar()->put(visiwin::kLayoutMode, Variant::ref(mode));
  });
  guard.step([&] { bar()->put(visiwin::kVariable, Variant::text(Text(variable::kAccuCapacity))); });
  guard.step([&] {
    vwStudio_ = LoadIniBoolean(library_, u"Project", u"VWStudio", u"Parameter\\Program.ini", true, false);
  });

  // Outside the designer the symbol moves to the bar's right end and the bar gives way to it.
  if (guard.test([&] { return !vwStudio_; })) {
    int16_t x = 0;
    int16_t shift = 0;
    guard.step([&] {
      x = roundToInteger(lengthOf(bar(), u"Left") + lengthOf(bar(), u"Width") - lengthOf(accu(), u"Width"));
    });
    guard.step([&] { shift = roundToInteger(float(x) - lengthOf(accu(), u"Left")); });
    guard.step([&] { accu()->put(u"Left", Variant::single(x)); });
    guard.step([&] { label()->put(u"Left", Variant::single(lengthOf(label(), u"Left") + float(shift))); });
    guard.step(
        [&] { bar()->put(u"Width", Variant::single(lengthOf(accu(), u"Left") - lengthOf(bar(), u"Left"))); });
  }
}

void ServicePackOfLine(Guard& guard, const Text& line, Text& servicePack) noexcept {
  if (guard.test([&] {
        return line.find(u"Service Pack") != Text::npos && line.find(u"Service Pack XP") == Text::npos;
      })) {
    Text rest;
    guard.step([&] {
      const size_t at = line.find(u"Version: ");
      // Without "Version: " the search gives 0, so the rest starts at the ninth character.
      const size_t from = at == Text::npos ? 8 : at + 9;
      rest = from < line.size() ? line.substr(from) : Text();
    });
    guard.step([&] {
      const size_t close = rest.rfind(u')');
      if (close == Text::npos) throw Failure::of(err::kInvalidCall);
      servicePack = rest.substr(0, close);
    });
  }
}

void Ver1::showVersion(Guard& guard) noexcept {
  Host& host = library_.host();
  auto text = [&](TextView name) { return form_.control(name); };
  auto place = [&](TextView name) {
    ObjectRef control = text(name);
    PosObjekt(library_, control, 0, 0, 0, 0, kTrue, 8, 1280, 15, 15, kFalse);
  };
  guard.step([&] { place(u"VersionInd"); });
  guard.step([&] { place(u"ServicePackInd"); });

  Text version;
  guard.step([&] {
    version = LoadIniString(library_, u"Project", u"Version", u"Parameter\\Program.ini", true, false);
  });
  if (guard.test([&] { return !version.empty(); })) {
    guard.step([&] { text(u"VersionInd")->put(visiwin::kText, Variant::text(u"Version " + version)); });
  }

  Text servicePack;
  guard.step([&] { servicePack = u"0.0"; });
  constexpr TextView kSoftware = u"c:\\Software.txt";
  if (guard.test([&] { return host.isOrdinaryFile(Text(kSoftware)); })) {
    std::unique_ptr<TextFile> file;
    guard.step([&] { file = host.openTextFile(Text(kSoftware)); });
    while (file) {
      std::optional<Text> line;
      // A file that cannot be read ends the reading: one report, not one per attempt.
      if (!guard.step([&] { line = file->readLine(); }) || !line) break;
      ServicePackOfLine(guard, *line, servicePack);
    }
    guard.step([&] { file.reset(); });
  }

  if (guard.test([&] { return servicePack.find(u'(') == Text::npos; })) {
    Text directory;
    guard.step([&] { directory = GetDOSEnvironmentVariable(library_, u"SERVICEPACKDIR"); });
    if (guard.test([&] { return directory.empty(); })) guard.step([&] { directory = u"C:\\ServicePacks"; });
    Text index;
    guard.step([&] {
      index =
          LoadIniString(library_, u"ServicePack", u"SPIndex", directory + u"\\InstallSP.ini", false, false);
    });
    if (guard.test([&] { return !index.empty(); })) {
      guard.step([&] { servicePack = servicePack + u" (" + index + u")"; });
    }
  }
  guard.step(
      [&] { text(u"ServicePackInd")->put(visiwin::kText, Variant::text(u"Service Pack " + servicePack)); });
}

void Ver1::WerteLesen() noexcept {
  Guard guard(library_, u"WerteLesen");
  const ScreenState& s = library_.screen();
  // The names are made once: a refresh builds no text it does not show.
  static const std::array<Text, kRows> names = [] {
    std::array<Text, kRows> out;
    for (int i = 0; i < kRows; ++i) out[static_cast<size_t>(i)] = Text(kRowVariables[i]);
    return out;
  }();
  auto read = [&](int i) {
    werte_[i] = library_.variables().read(names[static_cast<size_t>(i)]).toInteger();
  };

  for (int i = 0; i < 5; ++i) guard.step([&] { read(i); });
  for (int16_t i = 0; i < 5; ++i) {
    if (!guard.test([&] { return werte_[i] != werteAlt_[i]; })) continue;
    const State state = stateOf(werte_[i]);
    guard.step([&] {
      const Text name = state.ok ? okPicture(s.AufloesungText) : escPicture(s.AufloesungText);
      form_.control(u"FreigabePic", i)->putRef(u"Picture", Variant::object(HoleBild(library_, name)));
    });
    guard.step([&] {
      Variant colour = Variant::longInt(state.colour);
      form_.control(u"DiagnosePic", i)->put(dispid::kBackColor, Variant::ref(colour));
    });
    guard.step([&] { werteAlt_[i] = werte_[i]; });
  }

  guard.step([&] { read(5); });
  if (guard.test([&] { return werte_[5] != werteAlt_[5]; })) {
    auto show = [&](bool visible) {
      guard.step([&] { form_.control(u"FreigabePic", 5)->put(u"Visible", Variant::boolean(visible)); });
      guard.step([&] { form_.control(u"Batterie", 5)->put(dispid::kVisible, Variant::boolean(visible)); });
      guard.step([&] { form_.control(u"BatterieSym", 5)->put(u"Visible", Variant::boolean(visible)); });
      guard.step([&] { form_.control(u"BatterieProz")->put(u"Visible", Variant::boolean(visible)); });
    };
    if (guard.test([&] { return werte_[5] >= 0 && werteAlt_[5] < 0; })) {
      guard.step([&] {
        form_.control(u"FreigabePic", 5)
            ->putRef(u"Picture", Variant::object(HoleBild(library_, okPicture(s.AufloesungText))));
      });
      show(true);
    }
    if (guard.test([&] { return werteAlt_[5] >= 0 && werte_[5] < 0; })) show(false);
    guard.step(
        [&] { form_.control(u"BatterieProz")->put(u"Caption", Variant::text(decimal(werte_[5]) + u"%")); });
  }
  guard.step([&] { werteAlt_[5] = werte_[5]; });
}

}  // namespace vestrano
