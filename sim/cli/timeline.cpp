/*
 * Collects page changes into one history per lane and paints them as a PNG with cairo. add()
 * appends a change to a row, the accumulator or the reports; save() turns these lists into lanes
 * over a common time scale, from the start to the end that finish() set. A row or accumulator mark
 * holds only the moment a state began, so its length comes from the mark after it or from the end.
 * Changes must therefore arrive in time order, and finish() must come before save().
 */
#include "sim/cli/timeline.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/colour.h"
#include "sim/cli/values.h"

namespace vestrano::sim {

namespace {

// Indexed by row number, in the same order as rows_.
constexpr const char* kLaneNames[] = {"temperature", "fan", "supply voltage", "battery", "cabinet switch"};
// Margins in pixels: the left one holds the right-aligned lane names, the top one the title and
// legend, the bottom one the time labels.
constexpr double kLeft = 140, kRight = 24, kTop = 56, kBottom = 58;

struct Rgb {
  double r, g, b;
};
// Red sits in the low byte: 0x0000FFFF gives r = 1, g = 1, b = 0, which is yellow.
Rgb rgb(int32_t bgr) {
  return {static_cast<double>(bgr & 0xFF) / 255.0, static_cast<double>((bgr >> 8) & 0xFF) / 255.0,
          static_cast<double>((bgr >> 16) & 0xFF) / 255.0};
}

// A step of the time axis and how its labels read.
struct AxisStep {
  LogTime ms;
  // True puts seconds in the label; steps of a minute or more fall on whole minutes and do
  // without.
  bool seconds;
};
// Must stay in ascending order: save() takes the first step that is wide enough and falls back on
// the last.
constexpr AxisStep kSteps[] = {{1000, true},      {2000, true},      {5000, true},       {10000, true},
                               {15000, true},     {30000, true},     {60000, false},     {120000, false},
                               {300000, false},   {600000, false},   {900000, false},    {1800000, false},
                               {3600000, false},  {7200000, false},  {10800000, false},  {21600000, false},
                               {43200000, false}, {86400000, false}, {172800000, false}, {604800000, false}};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// y is the baseline. alignX is the share of the text's width that lies left of x: 0 starts at x,
// 0.5 centres, 1 ends there. A text 40 wide at x = 132 with alignX 1 starts at 92.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, double alignX = 0) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - e.x_advance * alignX, y);
  cairo_show_text(cr, s.c_str());
}

// Diagonal lines over a rectangle: the stretches with the Esc picture, the hidden accumulator.
void hatch(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb c, double gap) {
  // Without the save and restore, everything drawn later would be clipped to this rectangle.
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_set_line_width(cr, 1.5);
  const double h = y1 - y0;
  // The lines rise at 45 degrees, so the first starts h left of the rectangle for the top left
  // corner to be hatched too; the clip cuts off what sticks out.
  for (double x = x0 - h; x < x1; x += gap) {
    cairo_move_to(cr, x, y1);
    cairo_line_to(cr, x + h, y0);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

void Timeline::add(const PageChange& c) {
  switch (c.kind) {
    case PageChange::Kind::Row:
      // c.row must be 0 to 4, as the index is not checked. A change without a colour is stored as
      // -1, which save() leaves unfilled.
      rows_[static_cast<size_t>(c.row)].push_back({c.time, c.colour.value_or(-1), c.esc()});
      return;
    case PageChange::Kind::Accumulator:
      accu_.push_back({c.time, c.shown, c.reading});
      return;
    case PageChange::Kind::Report:
      // Reports at the same or the next refresh extend the run.
      if (!reports_.empty() && c.time - reports_.back().last <= 500) {
        // The pause is measured from the latest report, not the first, so a run can grow to any
        // length: reports at 0, 500 and 1000 ms make one run with count 3, and one at 1600 opens
        // the next.
        reports_.back().last = c.time;
        ++reports_.back().count;
      } else {
        reports_.push_back({c.time, c.time, 1});
      }
      return;
  }
}

void Timeline::save(const std::filesystem::path& file, int width, int height,
                    const std::string& title) const {
  // Sizes out of range are adjusted silently; the lower limits leave a plot of at least 236 by 126
  // pixels inside the margins.
  width = std::clamp(width, 400, 16000);
  height = std::clamp(height, 240, 8000);
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  Context context(cairo_create(surface.get()), cairo_destroy);
  cairo_t* cr = context.get();
  // A failed surface passes its error on to the context, so this one check covers both creations.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw InputError("cannot draw the timeline: out of memory");
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  const double plotW = width - kLeft - kRight;
  const double plotH = height - kTop - kBottom;
  // At least a second, so that equal start and end times do not make x() divide by zero.
  const LogTime span = std::max<LogTime>(end_ - start_, 1000);
  const auto x = [&](LogTime t) {
    return kLeft + plotW * static_cast<double>(t - start_) / static_cast<double>(span);
  };
  // Five row lanes, the accumulator lane twice as high, a thin lane of reports.
  const double unit = plotH / 8.0;
  const double gap = std::min(6.0, unit * 0.15);

  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, kLeft, 24, title + "   " + formatLogTime(start_) + " to " + formatLogTime(end_), 15);

  // Legend.
  double lx = kLeft;
  const auto swatch = [&](int32_t bgr, const std::string& label, bool esc) {
    const Rgb c = rgb(bgr);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, lx, 34, 16, 12);
    cairo_fill(cr);
    if (esc) hatch(cr, lx, 34, lx + 16, 46, {0.15, 0.15, 0.15}, 5);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, lx + 0.5, 34.5, 15, 11);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, lx + 21, 45, label, 12);
    // The label's width is estimated at 7 pixels a byte, not measured: "grey" moves the next entry
    // 68 to the right.
    lx += 40 + 7.0 * static_cast<double>(label.size());
  };
  swatch(colour::kLightGrey, "grey", false);
  swatch(colour::kYellow, "yellow", false);
  swatch(colour::kRed, "red", false);
  swatch(colour::kLightGrey, "Esc picture", true);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, lx, 40);
  cairo_line_to(cr, lx + 16, 40);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, lx + 21, 45, "accumulator %", 12);
  lx += 130;
  cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
  cairo_rectangle(cr, lx, 34, 16, 12);
  cairo_fill(cr);
  hatch(cr, lx, 34, lx + 16, 46, {0.6, 0.6, 0.6}, 5);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, lx + 21, 45, "accumulator hidden", 12);
  lx += 160;
  cairo_set_source_rgb(cr, 0.8, 0, 0);
  cairo_rectangle(cr, lx + 7, 34, 2, 12);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, lx + 21, 45, "report", 12);

  // Row lanes.
  for (size_t i = 0; i < 5; ++i) {
    const double y0 = kTop + unit * static_cast<double>(i) + gap / 2;
    const double y1 = y0 + unit - gap;
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, kLeft - 8, (y0 + y1) / 2 + 5, kLaneNames[i], 13, 1);
    const auto& marks = rows_[i];
    for (size_t k = 0; k < marks.size(); ++k) {
      const double a = x(marks[k].time);
      const double b = x(k + 1 < marks.size() ? marks[k + 1].time : end_);
      // At least one pixel, so that a very short state still leaves a trace.
      const double w = std::max(b - a, 1.0);
      if (marks[k].colour >= 0) {
        const Rgb c = rgb(marks[k].colour);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_rectangle(cr, a, y0, w, y1 - y0);
        cairo_fill(cr);
      }
      if (marks[k].esc) hatch(cr, a, y0, a + w, y1, {0.15, 0.15, 0.15}, 8);
    }
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, kLeft + 0.5, std::round(y0) + 0.5, plotW - 1, std::round(y1 - y0) - 1);
    cairo_stroke(cr);
  }

  // The accumulator: its percentage while shown, its hidden stretches shaded.
  const double a0 = kTop + unit * 5 + gap / 2;
  const double a1 = a0 + 2 * unit - gap;
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, kLeft - 8, (a0 + a1) / 2 + 5, "accumulator", 13, 1);
  const auto y = [&](double percent) { return a1 - (a1 - a0) * std::clamp(percent, 0.0, 100.0) / 100.0; };
  cairo_set_line_width(cr, 0.8);
  for (const double p : {0.0, 50.0, 100.0}) {
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_move_to(cr, kLeft, std::round(y(p)) + 0.5);
    cairo_line_to(cr, kLeft + plotW, std::round(y(p)) + 0.5);
    cairo_stroke(cr);
  }
  LogTime hiddenFrom = start_;
  // Counts as hidden until a mark says otherwise, so with no marks the whole lane is shaded.
  bool hidden = true;
  const auto shade = [&](LogTime from, LogTime to) {
    const double a = x(from), b = std::max(x(to), a + 1);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_rectangle(cr, a, a0, b - a, a1 - a0);
    cairo_fill(cr);
    hatch(cr, a, a0, b, a1, {0.6, 0.6, 0.6}, 10);
  };
  for (const AccuMark& m : accu_) {
    // Only a change of state acts; a repeated hidden mark keeps the earlier hiddenFrom. Shown at
    // 2000, hidden at 5000 and 6000, shown at 9000 shades start to 2000 and 5000 to 9000.
    if (hidden && m.shown) shade(hiddenFrom, m.time);
    if (!hidden && !m.shown) hiddenFrom = m.time;
    hidden = !m.shown;
  }
  if (hidden) shade(hiddenFrom, end_);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  bool drawing = false;
  double lastY = 0;
  for (size_t k = 0; k < accu_.size(); ++k) {
    const AccuMark& m = accu_[k];
    if (!m.shown) {
      if (drawing) {
        // Holds the last reading up to the moment of hiding; the next shown mark starts a separate
        // line.
        cairo_line_to(cr, x(m.time), lastY);
        cairo_stroke(cr);
      }
      drawing = false;
      continue;
    }
    const double py = y(m.reading);
    if (drawing) {
      // Level to the new time, then straight up or down: a reading holds until the next one and is
      // not interpolated.
      cairo_line_to(cr, x(m.time), lastY);
      cairo_line_to(cr, x(m.time), py);
    } else {
      cairo_move_to(cr, x(m.time), py);
    }
    drawing = true;
    lastY = py;
  }
  if (drawing) {
    cairo_line_to(cr, x(end_), lastY);
    cairo_stroke(cr);
  }
  // The scale's labels last, on white, so that the line never hides them.
  for (const double p : {0.0, 50.0, 100.0}) {
    // Keeps the labels of 0% and 100% inside the lane, where y(p) + 4 would cross its edges.
    const double ly = std::clamp(y(p) + 4, a0 + 11, a1 - 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, kLeft + 2, ly - 10, 30, 12);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    text(cr, kLeft + 4, ly, std::to_string(static_cast<int>(p)) + "%", 10);
  }
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, kLeft + 0.5, std::round(a0) + 0.5, plotW - 1, std::round(a1 - a0) - 1);
  cairo_stroke(cr);

  // Reports.
  const double r0 = kTop + unit * 7 + gap / 2, r1 = r0 + unit - gap;
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, kLeft - 8, (r0 + r1) / 2 + 5, "reports", 13, 1);
  cairo_set_source_rgb(cr, 0.8, 0, 0);
  for (const ReportRun& run : reports_) {
    // A single report gets a bar 2 pixels wide, centred on its time.
    const double a = x(run.first), b = std::max(x(run.last), a + 2);
    cairo_rectangle(cr, a - 1, r0, b - a, r1 - r0);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  cairo_rectangle(cr, kLeft + 0.5, std::round(r0) + 0.5, plotW - 1, std::round(r1 - r0) - 1);
  cairo_stroke(cr);

  // Time axis: the smallest step that leaves room for its labels.
  const double axisY = kTop + plotH + 4;
  const bool days = span > 86400000;
  // Labels that carry the date as well need more pixels between ticks. With 1036 pixels for one
  // hour, 2 minutes give 35 and 5 minutes 86, so 5 minutes is chosen.
  const double room = days ? 110 : 70;
  AxisStep step = kSteps[std::size(kSteps) - 1];
  for (const AxisStep& s : kSteps)
    if (plotW * static_cast<double>(s.ms) / static_cast<double>(span) >= room) {
      step = s;
      break;
    }
  // Rounds the start up to a multiple of the step: 7300 with a step of 2000 gives 8000.
  const LogTime first = (start_ + step.ms - 1) / step.ms * step.ms;
  for (LogTime t = first; t <= end_; t += step.ms) {
    const double px = std::round(x(t)) + 0.5;
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 0.6);
    cairo_move_to(cr, px, kTop);
    cairo_line_to(cr, px, axisY);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, px, axisY);
    cairo_line_to(cr, px, axisY + 6);
    cairo_stroke(cr);
    const std::string iso = formatLogTime(t);  // 2027-01-01T03:12:00.000
    std::string label = step.seconds ? iso.substr(11, 8) : iso.substr(11, 5);
    if (days) label = iso.substr(8, 2) + "." + iso.substr(5, 2) + ". " + label;
    text(cr, px, axisY + 22, label, 12, 0.5);
  }
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  text(cr, kLeft + plotW, axisY + 44, "log time", 11, 1);

  cairo_surface_flush(surface.get());
  // The result is kept and thrown on only at the end, so that the cleanup below also runs after a
  // failed write.
  const bool written =
      cairo_surface_write_to_png(surface.get(), file.string().c_str()) == CAIRO_STATUS_SUCCESS;
  // Context and surface must be gone before cairo's static data is reset, which is allowed only
  // with no cairo objects alive.
  context.reset();
  surface.reset();
  // The toy font API keeps cairo's and fontconfig's caches for the process; the picture is drawn
  // once a run, so they go with it and leave nothing for the leak checker.
  cairo_debug_reset_static_data();
  FcFini();
  if (!written) throw InputError("cannot write " + file.string());
}

}  // namespace vestrano::sim
