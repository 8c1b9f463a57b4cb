#pragma once
// The diagnostics panel: six rows of panel-PC health, the software version and the service pack.
#include <array>
#include <cstddef>

#include "platform/design.h"
#include "platform/form.h"
#include "platform/library.h"
#include "platform/visiwin.h"

namespace vestrano {

namespace ver1 {
inline constexpr TextView kTypeName = u"Ver1";
inline constexpr DispId kDatenLesen = 0x68030004;
inline constexpr DispId kBildShow = 0x68030005;
inline constexpr DispId kBildInit = 0x68030006;

// One row of the panel, top to bottom: the process variable it shows, the word its symbol's
// picture is named with, the index of its controls. The state rows come first, each with
// FreigabePic, DiagnosePic and DiagnoseSym; the accumulator row is last, with FreigabePic,
// Batterie and BatterieSym.
struct Row {
  TextView variable;
  TextView symbol;
  int16_t index;
};
inline constexpr Row kRowTable[] = {
    {variable::kTemp, u"Temp", 0}, {variable::kFan, u"Fan", 1},    {variable::kVolt, u"Volt", 2},
    {variable::kBatt, u"Batt", 3}, {variable::kSchalt, u"Cab", 4}, {variable::kAccuCapacity, u"Accu", 5},
};
inline constexpr size_t kStateRows = std::size(kRowTable) - 1;
inline constexpr const Row& kAccuRow = kRowTable[kStateRows];
}  // namespace ver1

class Guard;

// One line of c:\Software.txt: a service-pack line sets servicePack to its version, as guarded
// steps of the caller's procedure.
void ServicePackOfLine(Guard& guard, const Text& line, Text& servicePack) noexcept;

// The contained controls of the panel as designed for a 1280-pixel screen.
const DesignTable& ver1Design();

class Ver1 {
 public:
  static constexpr int kRows = static_cast<int>(std::size(ver1::kRowTable));

  Ver1(Library& library, Form& form) : library_(library), form_(form) {}

  // The three properties the page drives. No failure leaves them.
  void putBildInit(Bool16 value) noexcept;
  Bool16 getBildInit() noexcept;
  void putBildShow(Bool16 value) noexcept;
  Bool16 getBildShow() noexcept;
  void putDatenLesen(Bool16 value) noexcept;

  // The stored property values, without the guard the property reads run; for dumps.
  Bool16 BildInitValue() const noexcept { return bildInit_; }
  Bool16 BildShowValue() const noexcept { return bildShow_; }
  const std::array<int16_t, kRows>& Werte() const noexcept { return werte_; }
  const std::array<int16_t, kRows>& WerteAlt() const noexcept { return werteAlt_; }
  int16_t AufloesungsModus() const noexcept { return aufloesungsModus_; }
  bool VWStudio() const noexcept { return vwStudio_; }

 private:
  void WerteLesen() noexcept;
  // A reading that changed, apart from the steady refresh's loop, which stays small without them.
  [[gnu::noinline]] void showRow(class Guard& guard, size_t row) noexcept;
  [[gnu::noinline]] void showAccu(class Guard& guard) noexcept;
  void setUp(class Guard& guard) noexcept;
  void showVersion(class Guard& guard) noexcept;

  Library& library_;
  Form& form_;
  Bool16 bildInit_ = kFalse;
  Bool16 bildShow_ = kFalse;
  std::array<int16_t, kRows> werte_{};
  std::array<int16_t, kRows> werteAlt_{};
  bool vwStudio_ = false;
  int16_t aufloesungsModus_ = 0;
};

}  // namespace vestrano
