/*
 * Builds a plain-text report from a runtime that it only reads: one block per page, then the
 * reports and message boxes kept by the host. The variant number of a page's control decides
 * whether the block is a table of rows or a list of assigned members. Controls are looked up by
 * name and may be absent, which gives a dash, a placeholder or no line. Colours and picture paths
 * are shortened to a word and a bare file name on the way.
 */
#include "sim/cli/summary.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "panel/ver1.h"
#include "platform/colour.h"
#include "platform/outside.h"
#include "sim/render/texts.h"
#include "sim/runtime/controls.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_host.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {

namespace {

struct Colour {
  int32_t bgr;
  const char* word;
};
// The whole 32-bit value is compared, so a colour with anything in its top byte misses the table
// and is printed as hex.
constexpr Colour kColours[] = {
    {colour::kLightGrey, "grey"},
    {colour::kYellow, "yellow"},
    {colour::kRed, "red"},
    {colour::kOrange, "orange"},
    {colour::kYellowGreen, "yellow-green"},
    {colour::kGreen, "green"},
};

// Indexed by row number, so the order must follow the panel's rows. If kRows grew without a new
// name here, the extra entry would be a null pointer, from which padded cannot build its string.
constexpr const char* kRowNames[Ver1::kRows] = {"temperature",    "fan",        "supply voltage", "battery",
                                                "cabinet switch", "accumulator"};

std::string pictureName(const SimControl* c) {
  const SimPicture* p = c ? c->simPicture() : nullptr;
  if (!p) return "no picture";
  const std::string& name = p->name();
  // Either separator counts, whichever comes last: "a\b/c.bmp" gives "c.bmp".
  const size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Pads but does not cut: "supply voltage" has 14 characters and gets 2 blanks in a column of 16,
// while a longer text pushes the later columns to the right.
std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

void rows(std::ostream& out, const Ver1Control& host, const TextTable* texts) {
  const SimForm& f = host.form();
  const Ver1& panel = host.panel();
  for (int i = 0; i < Ver1::kRows; ++i) {
    const auto index = static_cast<int16_t>(i);
    out << "  " << padded(kRowNames[i], 16)
        << padded(std::to_string(panel.Werte()[static_cast<size_t>(i)]), 7);
    // The last row takes its colour from a bar instead of a box, so it leaves this branch and is
    // handled below.
    if (i < Ver1::kRows - 1) {
      const SimControl* box = f.find(u"DiagnosePic", index);
      out << padded(box && box->backColor() ? colourWord(*box->backColor()) : "-", 14)
          << pictureName(f.find(u"FreigabePic", index)) << '\n';
      continue;
    }
    const auto* bar = f.findAs<BarControl>(u"Batterie", index);
    const SimControl* label = f.find(u"BatterieProz");
    if (!bar || !bar->visible()) {
      out << "hidden\n";
      continue;
    }
    // The colour is worked out from the bar's present value; a bar without a value shows a dash.
    const auto value = bar->barValue();
    out << padded(value ? colourWord(bar->barColour(*value)) : "-", 14)
        << pictureName(f.find(u"FreigabePic", index)) << "  " << (label ? toUtf8(label->text()) : "") << '\n';
  }
  for (TextView name : {u"VersionInd", u"ServicePackInd"})
    if (const SimControl* c = f.find(name)) out << "  " << toUtf8(displayedText(c->text(), texts)) << '\n';
}

void ver2(std::ostream& out, const Ver2Control& panel) {
  out << "  second panel variant, given:";
  // Members that have no value are left out, so the line can go straight to the assignment count.
  for (Member m : {Member::Pfad, Member::Aufbau, Member::Anzeige, Member::SchaltIst, Member::Lesen})
    if (const auto v = panel.last(m)) out << ' ' << toUtf8(memberName(m)) << '=' << describe(*v);
  out << " (" << panel.assignments().size() << " assignments)\n";
}

}  // namespace

std::string colourWord(int32_t bgr) {
  for (const Colour& c : kColours)
    if (c.bgr == bgr) return c.word;
  // "0x", eight digits and the terminator need 11 bytes. The cast prints the bit pattern of a
  // negative number: -1 is formatted as 0xFFFFFFFF.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(bgr));
  return hex;
}

std::string summarize(const SimRuntime& runtime, const TextTable* texts) {
  const SimHost& host = runtime.context().host;
  std::ostringstream out;
  for (const PageId id : runtime.pages()) {
    const SimPage& page = *runtime.page(id);
    out << page.name << " page " << id << ", variant " << page.control->Variante() << ", t=" << runtime.now()
        << " ms\n";
    // Any number other than 2 takes the row table. A page whose form lacks the expected panel
    // control keeps just its heading line.
    if (page.control->Variante() == 2) {
      if (const auto* panel = page.form->findAs<Ver2Control>(ver2::kTypeName)) ver2(out, *panel);
    } else if (const auto* panel = page.form->findAs<Ver1Control>(ver1::kTypeName)) {
      rows(out, *panel, texts);
    }
  }
  out << "Reports: " << (host.reports().empty() ? "none" : std::to_string(host.reports().size())) << '\n';
  for (const Report& r : host.reports())
    out << "  " << r.number << " \"" << toUtf8(r.description) << "\" source \"" << toUtf8(r.source)
        << "\" in " << toUtf8(r.procedure) << ", first call " << describe(Variant::booleanRaw(r.firstCall))
        << " (server " << r.server << ")\n";
  out << "Message boxes: "
      << (host.messageBoxes().empty() ? "none" : std::to_string(host.messageBoxes().size())) << '\n';
  for (const Text& t : host.messageBoxes()) out << "  " << toUtf8(t) << '\n';
  return out.str();
}

}  // namespace vestrano::sim
