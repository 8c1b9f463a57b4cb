/*
 * Gives panel tests a real Ver1 on a simulated form, with the host, library and files that SimTest
 * supplies. Tests choose a width, run the panel's set-up, and then inspect controls, pictures or
 * the journal.
 */
#pragma once
// The real panel in the simulated runtime, on a copy of the sample project's pictures.
#include "fixture.h"
#include "panel/ver1.h"
#include "platform/visiwin.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::testing {

class PanelTest : public SimTest {
 protected:
  PanelTest() {
    std::filesystem::copy(std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples/project/Vestrano",
                          project("Vestrano"), std::filesystem::copy_options::recursive);
    screen(1280);
  }

  void screen(int width) {
    set(variable::kAufloesung, Variant::integer(static_cast<int16_t>(width)));
    set(variable::kArabisch, Variant::integer(0));
  }
  // Values go to the variables in the order of kRowVariables, at most six; a shorter list leaves
  // the remaining variables as they were.
  void readings(std::initializer_list<double> values) {
    int i = 0;
    for (double v : values) set(kRowVariables[i++], Variant::dbl(v));
  }

  // Throws on an unknown name, so the test fails with that name instead of using a null pointer.
  sim::SimControl& control(TextView name, int16_t index = kNoIndex) {
    sim::SimControl* c = form_.find(name, index);
    if (!c) throw std::runtime_error("no control " + toUtf8(name));
    return *c;
  }
  std::string pictureOf(TextView name, int16_t index = kNoIndex) {
    const sim::SimPicture* p = control(name, index).simPicture();
    return p ? p->name() : std::string("(none)");
  }
  std::vector<std::string> journalSince(size_t mark) const { return host_.journal().since(mark); }

  static constexpr TextView kRowVariables[] = {variable::kTemp, variable::kFan,    variable::kVolt,
                                               variable::kBatt, variable::kSchalt, variable::kAccuCapacity};

  // Keep this order: the context takes the clock, the form the context and the panel the form.
  // Members are built downwards and destroyed upwards.
  sim::SimClock clock_;
  sim::SimContext context_{host_, library_, clock_};
  sim::SimForm form_{ver1Design(), "Ver1", context_};
  Ver1 panel_{library_, form_};
};

}  // namespace vestrano::testing
