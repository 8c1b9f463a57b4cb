#pragma once
// The process-wide module state, one object per process: no C++ globals in the logic.
// The COM DLL holds one; each test makes a fresh one; several pages in one process share one.
#include <memory>

#include "platform/host.h"

namespace vestrano {

// Shared screen state, written only by HoleAufloesung.
struct ScreenState {
  int16_t Aufloesung = 0;
  Text AufloesungText;
  float FaktorX = 0.0f;
  float FaktorY = 0.0f;
  float TwipsProPixelX = 0.0f;
  float TwipsProPixelY = 0.0f;
  bool Arabisch = false;
};

// The error reporter: the server it holds and the reports made to it.
struct ReporterState {
  ObjectRef server;
  int16_t FehlerZaehler = 0;
  // Made before it is needed: a report of exhausted memory must not need memory to begin.
  Failure outOfMemory = Failure::of(err::kOutOfMemory);
};

class Library {
 public:
  explicit Library(Host& host) : host_(host) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  Host& host() noexcept { return host_; }
  ScreenState& screen() noexcept { return screen_; }
  ReporterState& reporter() noexcept { return reporter_; }

  // Created on first use and kept until the library goes; a failed creation is tried again next time.
  VariableAccess& variables() { return variables_ ? *variables_ : createVariables(); }
  PathResolver& paths();

 private:
  VariableAccess& createVariables();

  Host& host_;
  ScreenState screen_;
  ReporterState reporter_;
  std::unique_ptr<VariableAccess> variables_;
  std::unique_ptr<PathResolver> paths_;
};

}  // namespace vestrano
