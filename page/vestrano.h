#pragma once
// The diagnostics page: header, title, one diagnostics panel, footer, language selector, timer.
#include "platform/design.h"
#include "platform/form.h"
#include "platform/library.h"

namespace vestrano {

// The contained controls of the page as designed for a 1280-pixel screen.
const DesignTable& vestranoDesign();
// The design row of a contained control of the page, by its name; the name must be the design's.
const DesignControl& vestranoRow(TextView name);

struct PageSettings {
  // The password level at which footer key 4 can be switched. The default is the installation's
  // service level; a host supplies another from its own configuration.
  static constexpr int16_t kDefaultServiceStufe = 3;
  int16_t ServiceStufe = kDefaultServiceStufe;
};

class Vestrano {
 public:
  // Created with the default settings, as a COM class factory creates the page before its
  // settings are known.
  Vestrano(Library& library, Form& form) : library_(library), form_(form) {}

  // The host applies the page's settings after construction, before it sites the page and runs
  // UserControl_Initialize.
  void applySettings(const PageSettings& settings) noexcept { settings_ = settings; }

  // Life-cycle handlers, in the order a host runs them. No failure leaves them.
  void UserControl_Initialize() noexcept;
  void UserControl_Resize() noexcept;
  void UserControl_Show() noexcept;
  void UserControl_Terminate() noexcept;
  // The timer's tick, every 500 ms once shown.
  void Timer_Timer() noexcept;
  // The footer's key click; the key number is handed by reference and not changed.
  void Fusszeile_TasteClick(int16_t& key) noexcept;

  int16_t Variante() const noexcept { return variante_; }
  int16_t PasswortStufe() const noexcept { return passwortStufe_; }
  Bool16 Taste4Ein() const noexcept { return taste4Ein_; }
  const PageSettings& settings() const noexcept { return settings_; }

 private:
  Library& library_;
  Form& form_;
  PageSettings settings_;
  int16_t variante_ = 0;
  int16_t passwortStufe_ = 0;
  Bool16 taste4Ein_ = kFalse;
};

}  // namespace vestrano
