/*
 * Lays out the diagnostics panel for the screen and then shows five state rows and an accumulator
 * row from variables. Writing BildInit scales and places the controls and fills the version texts;
 * each write of DatenLesen then reads all rows into werte_ and redraws those that differ from
 * werteAlt_, the values last shown. The set-up must come first, since it fills werteAlt_ with
 * negative start values that make the first readings count as changed. Work runs in guarded steps,
 * so one missing picture or control does not stop the rest.
 */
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
// Codes 3 and 4 look the same. A code outside 1 to 4, such as 0, gives the neutral grey with the
// Esc picture.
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

using ver1::kAccuRow;
using ver1::kRowTable;
using ver1::kStateRows;
using ver1::Row;

// Where a row's reading is kept in Werte and WerteAlt: its place in the table.
constexpr size_t kAccu = kStateRows;

// Pictures exist per resolution: the base Vestrano\Vestrano_Ok_ with width 800 gives
// Vestrano\Vestrano_Ok_800.gif.
Text picture(TextView base, const Text& width, TextView extension) {
  return Text(base) + width + Text(extension);
}
Text okPicture(const Text& width) { return picture(u"Vestrano\\Vestrano_Ok_", width, u".gif"); }
Text escPicture(const Text& width) { return picture(u"Vestrano\\Vestrano_Esc_", width, u".gif"); }

// Throws when the value does not convert to a number, so it is called inside guarded steps;
// outside one, the exception would end the program at the noexcept methods.
float lengthOf(const ObjectRef& control, TextView member) { return control->get(member).toSingle(); }

}  // namespace

// The value is only stored: the background is loaded for kFalse as well as for kTrue.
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

// The write is used as a command: whatever is written, the variables are read and the changed rows
// redrawn.
void Ver1::putDatenLesen(Bool16 /*value: neither stored nor examined*/) noexcept {
  Guard guard(library_, u"V1 DatenLesen Let");
  guard.step([&] { WerteLesen(); });
}

// Both parts work under this guard and do not open their own. Placing the controls comes first,
// then the version texts.
void Ver1::putBildInit(Bool16 value) noexcept {
  Guard guard(library_, u"V1 BildInit Let");
  guard.step([&] { bildInit_ = value; });
  setUp(guard);
  showVersion(guard);
}

void Ver1::setUp(Guard& guard) noexcept {
  const ScreenState& s = library_.screen();
  const Row& first = kRowTable[0];
  auto box = [&](const Row& r) { return form_.control(u"DiagnosePic", r.index); };
  auto status = [&](const Row& r) { return form_.control(u"FreigabePic", r.index); };
  auto symbol = [&](const Row& r) { return form_.control(u"DiagnoseSym", r.index); };
  auto bar = [&] { return form_.control(u"Batterie", kAccuRow.index); };
  auto accu = [&] { return form_.control(u"BatterieSym", kAccuRow.index); };
  auto label = [&] { return form_.control(u"BatterieProz"); };
  // Every row is placed like row 0, the design width being 1280 at 15 twips per pixel.
  auto place = [&](ObjectRef control, float top, Bool16 scaleFont = kFalse) {
    // The zeros keep the control's present height, left and width, scaled. A top of 0 does the
    // same, while another top is taken as the new place.
    PosObjekt(library_, control, 0, 0, top, 0, scaleFont, 8, 1280, 15, 15, kFalse);
  };

  guard.step([&] { HoleAufloesung(library_, 1280); });
  if (guard.test([&] { return s.Aufloesung == 800; })) {
    // 12000 by 6720 twips are 800 by 448 pixels; the larger layout below has 1280 by 765.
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
    // Measured while the boxes still have their design places. With a factor of 1 the tops 210 and
    // 1815 give 1605 twips, or 107 pixels.
    const float pitch =
        arith::checked((lengthOf(box(kRowTable[1]), u"Top") - lengthOf(box(first), u"Top")) * s.FaktorY);
    zeilenabstand = KorrekturTwipPix(library_, pitch, kFalse, 1280, 15, 15);
  });

  // Row 0 is placed before the others because below() reads the Top it has after scaling.
  guard.step([&] { place(box(first), 0); });
  guard.step([&] { place(status(first), 0); });
  // The row's place below the first row's control, rows counted by the table.
  auto below = [&](const ObjectRef& top, size_t row) {
    // Counting from row 0 rather than from the row before keeps errors from adding up: row 3 at a
    // pitch of 1605 lies 4815 twips below row 0.
    return arith::checked(lengthOf(top, u"Top") +
                          static_cast<float>(arith::multiply(zeilenabstand, static_cast<int16_t>(row))));
  };
  for (size_t row = 1; row < kStateRows; ++row) {
    guard.step([&] { place(box(kRowTable[row]), below(box(first), row)); });
    guard.step([&] { place(status(kRowTable[row]), below(status(first), row)); });
  }
  // The accumulator row has a bar where the others have a box, so it is measured from row 0's box:
  // 210 + 5 * 1605 = 8235, the bar's top in the design.
  guard.step([&] { place(bar(), below(box(first), kAccu)); });
  guard.step([&] { place(status(kAccuRow), below(status(first), kAccu)); });
  guard.step([&] { place(label(), 0, kTrue); });

  for (const Row& r : kRowTable) {
    guard.step([&] {
      const Text name = picture(u"Vestrano\\Vestrano_", Text(r.symbol) + u"_" + s.AufloesungText, u".gif");
      // The row is recognised by its address, so r must stay a reference into the table; a copy
      // would not match. The pictures are set before the steps below measure the symbols.
      const ObjectRef target = &r == &kAccuRow ? accu() : symbol(r);
      target->putRef(u"Picture", Variant::object(HoleBild(library_, name)));
    });
  }

  for (size_t row = 0; row < kStateRows; ++row) {
    const Row& r = kRowTable[row];
    guard.step([&] {
      // The symbol lies inside its box, so Left counts from the box's edge: widths 1485 and 300
      // give 592.5.
      const float left = (lengthOf(box(r), u"Width") - lengthOf(symbol(r), u"Width")) / 2;
      symbol(r)->put(u"Left", Variant::single(left));
    });
    guard.step([&] {
      const float top = (lengthOf(box(r), u"Height") - lengthOf(symbol(r), u"Height")) / 2;
      symbol(r)->put(u"Top", Variant::single(top));
    });
    guard.step([&] {
      // The control gets a reference to this local copy, so anything it writes back does not reach
      // aufloesungsModus_.
      Variant mode = Variant::integer(aufloesungsModus_);
      box(r)->put(visiwin::kLayoutMode, Variant::ref(mode));
    });
    // No state code from 0 up equals -1, so the first such reading draws the row.
    guard.step([&] { werteAlt_[row] = -1; });
  }

  guard.step([&] {
    // Unlike the other symbols, this one lies beside the bar on the panel, so the bar's own Left
    // is added: (1485 - 1005) / 2 + 4875 = 5115.
    const float left =
        (lengthOf(bar(), u"Width") - lengthOf(accu(), u"Width")) / 2 + lengthOf(bar(), u"Left");
    accu()->put(u"Left", Variant::single(left));
  });
  guard.step([&] {
    const float top =
        (lengthOf(bar(), u"Height") - lengthOf(accu(), u"Height")) / 2 + lengthOf(bar(), u"Top");
    accu()->put(u"Top", Variant::single(top));
  });

  // Being negative, it lets the first capacity of 0 or more show the controls; being other than
  // -1, it makes even a first reading of -1 count as changed.
  guard.step([&] { werteAlt_[kAccu] = -2; });
  guard.step([&] {
    Variant mode = Variant::integer(aufloesungsModus_);
    bar()->put(visiwin::kLayoutMode, Variant::ref(mode));
  });
  // The bar is bound to the variable by name; showAccu switches its visibility but hands it no
  // value.
  guard.step([&] { bar()->put(visiwin::kVariable, Variant::text(Text(variable::kAccuCapacity))); });
  guard.step([&] {
    // A missing entry gives false without a message, so the arrangement for outside the designer
    // is the default.
    vwStudio_ = LoadIniBoolean(library_, u"Project", u"VWStudio", u"Parameter\\Program.ini", true, false);
  });

  // Outside the designer the symbol moves to the bar's right end and the bar gives way to it.
  if (guard.test([&] { return !vwStudio_; })) {
    int16_t x = 0;
    int16_t shift = 0;
    guard.step([&] {
      // At design size 4875 + 1485 - 1005 = 5355, the Left at which the symbol ends flush with the
      // bar.
      x = roundToInteger(lengthOf(bar(), u"Left") + lengthOf(bar(), u"Width") - lengthOf(accu(), u"Width"));
    });
    // Taken before the symbol moves, since its old Left is needed: 5355 - 5115 = 240. The label is
    // then moved by the same distance.
    guard.step([&] { shift = roundToInteger(float(x) - lengthOf(accu(), u"Left")); });
    guard.step([&] { accu()->put(u"Left", Variant::single(x)); });
    guard.step([&] { label()->put(u"Left", Variant::single(lengthOf(label(), u"Left") + float(shift))); });
    // Comes last because x was computed from the bar's full width. The bar now ends where the
    // symbol begins, 5355 - 4875 = 480 wide.
    guard.step(
        [&] { bar()->put(u"Width", Variant::single(lengthOf(accu(), u"Left") - lengthOf(bar(), u"Left"))); });
  }
}

// Takes the service pack from one line of the software list; a line without one leaves servicePack
// alone, and of several matching lines the last wins. From "Service Pack 3 (Version: 2.1)" it
// takes 2.1.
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
      // The last parenthesis is the one cut off, so inner ones survive: "2.1 (4))" gives "2.1
      // (4)". Without any, the step fails and servicePack keeps its earlier value.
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
  // With no version in the file the text from the design stays.
  if (guard.test([&] { return !version.empty(); })) {
    guard.step([&] { text(u"VersionInd")->put(visiwin::kText, Variant::text(u"Version " + version)); });
  }

  Text servicePack;
  // Shown when the software list is absent or names no service pack.
  guard.step([&] { servicePack = u"0.0"; });
  constexpr TextView kSoftware = u"c:\\Software.txt";
  if (guard.test([&] { return host.isOrdinaryFile(Text(kSoftware)); })) {
    std::unique_ptr<TextFile> file;
    guard.step([&] { file = host.openTextFile(Text(kSoftware)); });
    // If opening failed, file is null and the loop is skipped; otherwise it ends at the first
    // missing line or failed read.
    while (file) {
      std::optional<Text> line;
      // A file that cannot be read ends the reading: one report, not one per attempt.
      if (!guard.step([&] { line = file->readLine(); }) || !line) break;
      ServicePackOfLine(guard, *line, servicePack);
    }
    guard.step([&] { file.reset(); });
  }

  // A parenthesis means the list already gave an index. Otherwise one is looked up and added, so
  // 0.0 with index 3 becomes 0.0 (3).
  if (guard.test([&] { return servicePack.find(u'(') == Text::npos; })) {
    Text directory;
    guard.step([&] { directory = GetDOSEnvironmentVariable(library_, u"SERVICEPACKDIR"); });
    if (guard.test([&] { return directory.empty(); })) guard.step([&] { directory = u"C:\\ServicePacks"; });
    Text index;
    guard.step([&] {
      // The directory is used as it stands, so the path is not resolved against the project.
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
  // The names are made once: a refresh builds no text it does not show.
  static const std::array<Text, kRows> names = [] {
    std::array<Text, kRows> out;
    for (size_t row = 0; row < out.size(); ++row) out[row] = Text(kRowTable[row].variable);
    return out;
  }();
  // A failed read leaves the previous value in werte_, so the row is compared with that and the
  // other rows are still read.
  auto read = [&](size_t row) { werte_[row] = library_.variables().read(names[row]).toInteger(); };

  for (size_t row = 0; row < kStateRows; ++row) guard.step([&] { read(row); });
  for (size_t row = 0; row < kStateRows; ++row)
    if (guard.test([&] { return werte_[row] != werteAlt_[row]; })) showRow(guard, row);

  guard.step([&] { read(kAccu); });
  if (guard.test([&] { return werte_[kAccu] != werteAlt_[kAccu]; })) showAccu(guard);
  // Stored only after showAccu, which needs the old value to see whether the capacity crossed
  // zero.
  guard.step([&] { werteAlt_[kAccu] = werte_[kAccu]; });
}

void Ver1::showRow(Guard& guard, size_t row) noexcept {
  const ScreenState& s = library_.screen();
  const int16_t index = kRowTable[row].index;
  const State state = stateOf(werte_[row]);
  guard.step([&] {
    const Text name = state.ok ? okPicture(s.AufloesungText) : escPicture(s.AufloesungText);
    form_.control(u"FreigabePic", index)->putRef(u"Picture", Variant::object(HoleBild(library_, name)));
  });
  guard.step([&] {
    Variant colour = Variant::longInt(state.colour);
    form_.control(u"DiagnosePic", index)->put(dispid::kBackColor, Variant::ref(colour));
  });
  // Stored even if a step above failed, so a missing picture is not tried again at each refresh
  // but only when the reading changes.
  guard.step([&] { werteAlt_[row] = werte_[row]; });
}

// Visibility changes only when the reading crosses zero: from -2 to 80 the controls appear, from
// 80 to 75 only the caption changes, and from 75 to -1 they are hidden.
void Ver1::showAccu(Guard& guard) noexcept {
  const ScreenState& s = library_.screen();
  const int16_t accu = kAccuRow.index;
  auto show = [&](bool visible) {
    guard.step([&] { form_.control(u"FreigabePic", accu)->put(u"Visible", Variant::boolean(visible)); });
    guard.step([&] { form_.control(u"Batterie", accu)->put(dispid::kVisible, Variant::boolean(visible)); });
    guard.step([&] { form_.control(u"BatterieSym", accu)->put(u"Visible", Variant::boolean(visible)); });
    guard.step([&] { form_.control(u"BatterieProz")->put(u"Visible", Variant::boolean(visible)); });
  };
  // The status picture is set before the controls appear. It does not depend on the capacity, so
  // it is loaded only on this change.
  if (guard.test([&] { return werte_[kAccu] >= 0 && werteAlt_[kAccu] < 0; })) {
    guard.step([&] {
      form_.control(u"FreigabePic", accu)
          ->putRef(u"Picture", Variant::object(HoleBild(library_, okPicture(s.AufloesungText))));
    });
    show(true);
  }
  if (guard.test([&] { return werteAlt_[kAccu] >= 0 && werte_[kAccu] < 0; })) show(false);
  // Runs for every changed reading, also a negative one, whose caption is then set on a hidden
  // label.
  guard.step([&] {
    form_.control(u"BatterieProz")->put(u"Caption", Variant::text(decimal(werte_[kAccu]) + u"%"));
  });
}

}  // namespace vestrano
