/*
 * Paints a simulated runtime's pages onto a canvas and answers which footer key lies under a
 * point. renderScreen clears the canvas, lets a Renderer draw the pages in the runtime's order, so
 * later ones lie on top, and adds the message box last. Renderer walks each form from its surface
 * through its root controls to their children, narrowing the clip on the way; the plain controls
 * go through controls::paint and CanvasPainter, the rest are drawn here. The hit test walks the
 * same pages and controls backwards, topmost first. Drawing and hit testing share Geometry and
 * footerKeyRect, so a change of layout belongs there and not in one of the two.
 */
#include "sim/render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/painter.h"
#include "platform/failure.h"
#include "platform/variant.h"
#include "sim/render/font.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_host.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {

namespace {

// Colours in this notation are 0xAARRGGBB. Colours taken from controls are in another order and
// pass through fromBgr before they reach the canvas.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kDarkGrey = 0xFF404040u;
constexpr uint32_t kMidGrey = 0xFF808080u;
constexpr uint32_t kLightGrey = 0xFFC0C0C0u;
constexpr uint32_t kHeaderBand = 0xFF2E3A4Cu;  // dark blue-grey
constexpr uint32_t kHeaderText = 0xFFE8EDF2u;
constexpr uint32_t kFooterBand = 0xFF3C4858u;
constexpr uint32_t kPlainKey = 0xFF8C949Eu;  // a key nothing was set on
constexpr uint32_t kGlobe = 0xFF2A6FB8u;
// The classic system button face, for a VisiWin box nothing gave a colour.
constexpr int32_t kClassicButtonFace = 0x00C0C0C0;
constexpr const char* kProductText = "Vestrano panel PC";

// Keys are numbered from 1 to this; layout, drawing and hit test all count with it.
constexpr int kFooterKeys = 12;

// Right and bottom edges are outside, so of two rectangles that touch only one claims a pixel:
// left 10 and width 5 covers x from 10 to 14.
bool contains(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right() && y >= r.top && y < r.bottom();
}

// Averages each colour channel, rounding down, and makes the result opaque whatever the alphas
// were: 0xFFC0C0C0 with 0xFF808080 gives 0xFFA0A0A0.
uint32_t mix(uint32_t a, uint32_t b) {
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) out |= (((a >> shift & 0xFFu) + (b >> shift & 0xFFu)) / 2) << shift;
  return out;
}

// Time of day, starting again at 24 hours: 90,061,000 ms is 90,061 s, less one day 3,661 s, so
// "01:01:01".
std::string hhmmss(int64_t milliseconds) {
  const int64_t seconds = milliseconds / 1000 % 86400;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buffer;
}

// Design sizes of a VisiWin text: its font class ("13LSU" is 13 points) when it has one.
float indexPoints(const SimControl& c) {
  // Leading digits are read up to the first other character. A class without them, or with the
  // value 0, falls back to the control's font and then to 10 points.
  const Text& fontClass = c.fontClass();
  float points = 0;
  for (char16_t ch : fontClass) {
    if (ch < u'0' || ch > u'9') break;
    points = points * 10 + static_cast<float>(ch - u'0');
  }
  if (points > 0) return points;
  return c.font() ? c.font()->size() : 10.0f;
}

// 0 left, 1 right, 2 centre; 3 to 5 are the right-to-left variants of these and mirror them.
Align indexAlign(int16_t alignment) {
  // 4, the mirrored right alignment, reaches the default and goes left, as does a value outside
  // the list.
  switch (alignment) {
    case 1:
    case 3:
      return Align::Right;
    case 2:
    case 5:
      return Align::Centre;
    default:
      return Align::Left;
  }
}

// Turns model positions into canvas pixels with the screen's twips per pixel. The origin passed in
// is the parent's top left corner in pixels.
struct Geometry {
  controls::Pitch pitch;

  // A surface's area starts at its own origin.
  Rect of(const SimControl& c, int32_t originX, int32_t originY) const {
    return controls::pixelRectOf(c.model(), pitch, originX, originY);
  }
};

// The model's controls drawn on the canvas, clipped as the renderer goes.
class CanvasPainter final : public controls::Painter {
 public:
  CanvasPainter(Canvas& canvas, Font& font, Helpers* helpers)
      : canvas_(canvas), font_(font), helpers_(helpers) {}

  // Where the renderer itself clips the next control.
  void reset(const Rect& clip) {
    // Drops whatever an earlier control left on the stack. This has to run before each
    // controls::paint, because clip() reads the top entry and the stack starts out empty.
    clips_.clear();
    clips_.push_back(clip);
  }

  void fill(const Rect& r, int32_t colour) override {
    canvas_.fillRect(r.intersect(clip()), fromBgr(colour));
  }
  void picture(const Picture& picture, int32_t x, int32_t y) override {
    // A picture that is not a SimPicture has no pixels to copy here and is passed over silently.
    if (const auto* p = dynamic_cast<const SimPicture*>(&picture)) canvas_.blit(*p, x, y, clip(), helpers_);
  }
  void text(const Text& text, const Rect& box, const controls::FontModel& font, int32_t colour,
            controls::TextAlign align) override {
    canvas_.drawText(toUtf8(text), box, font_, font.size(), fromBgr(colour), alignOf(align), clip());
  }
  // Cut to the clip already in force, so a nested clip can narrow the area but not widen it.
  void pushClip(const Rect& r) override { clips_.push_back(r.intersect(clip())); }
  // One pop for each push: the entry from reset must stay at the bottom for clip() to read.
  void popClip() override { clips_.pop_back(); }

 private:
  static Align alignOf(controls::TextAlign align) {
    switch (align) {
      case controls::TextAlign::Centre:
        return Align::Centre;
      case controls::TextAlign::Right:
        return Align::Right;
      default:
        return Align::Left;
    }
  }
  const Rect& clip() const { return clips_.back(); }

  Canvas& canvas_;
  Font& font_;
  Helpers* helpers_;
  std::vector<Rect> clips_;
};

Geometry geometryOf(const SimRuntime& runtime) {
  const SimScreen s = runtime.screen();
  return {{s.twipsPerPixelX, s.twipsPerPixelY}};
}

// A form's control list is filtered with this wherever it is walked: children are drawn by their
// parent, and would otherwise be drawn a second time at the wrong origin.
bool isRoot(const SimControl& c) { return c.parent() == nullptr; }

class Renderer {
 public:
  // Loads a font of its own only when the options bring none; that can throw, as Font's
  // constructor does.
  Renderer(const SimRuntime& runtime, Canvas& canvas, const RenderOptions& options)
      : runtime_(runtime),
        canvas_(canvas),
        options_(options),
        geometry_(geometryOf(runtime)),
        ownFont_(options.font ? nullptr : std::make_unique<Font>()),
        font_(options.font ? *options.font : *ownFont_),
        painter_(canvas, font_, options.helpers) {}

  // backdropDrawn: the canvas already holds the page's colour everywhere.
  void page(const SimForm& form, bool backdropDrawn) {
    drawForm(form, 0, 0, canvas_.bounds(), backdropDrawn);
  }

  // Covers the whole canvas with black at alpha 0x60 and puts the box over it, so this has to come
  // after the pages.
  void messageBox(const Text& text) {
    const int32_t w = canvas_.width(), h = canvas_.height();
    canvas_.fillRect(canvas_.bounds(), 0x60000000u);
    const Rect box = messageBoxRect(w, h);
    canvas_.fillRect(box, 0xFFE8E8E8u);
    canvas_.strokeRect(box, kDarkGrey, 2);
    const float points = 11;
    // The text area ends 8 pixels above the OK button: it starts 12 below the box's top, and its
    // height is the distance to the button less 20.
    const Rect area{box.left + 14, box.top + 12, box.width - 28, messageBoxOkButton(w, h).top - box.top - 20};
    // 11 points are 14.67 pixels; times 1.35 that is 19.8, cut to 19 pixels a line.
    const int32_t lineHeight = static_cast<int32_t>(points * 4 / 3 * 1.35f);
    int32_t y = area.top;
    for (const std::string& line : wrap(toUtf8(text), area.width, points)) {
      // A line that does not fit whole is left out with all that follow, so the text never runs
      // into the button.
      if (y + lineHeight > area.bottom()) break;
      drawLine(line, {area.left, y, area.width, lineHeight}, area, points, kBlack, Align::Left);
      y += lineHeight;
    }
    const Rect ok = messageBoxOkButton(w, h);
    raisedFace(ok, kLightGrey);
    drawLine("OK", ok, ok, 11, kBlack, Align::Centre);
  }

 private:
  // Draws a page, or the form inside a Ver1 control, with its top left corner at the given pixel.
  // Root controls come after the surface and in list order, so a later one covers an earlier one.
  void drawForm(const SimForm& form, int32_t left, int32_t top, const Rect& clip,
                bool backdropDrawn = false) {
    const SimSurface& surface = form.surfaceState();
    const Rect area = geometry_.of(surface, left, top);
    const Rect inside = area.intersect(clip);
    if (inside.empty()) return;
    const SimPicture* p = surface.simPicture();
    // An opaque picture over all of it hides the colour.
    const bool hidden =
        p && p->opaque() &&
        Rect{area.left, area.top, p->widthPixels(), p->heightPixels()}.intersect(inside) == inside;
    painter_.reset(clip);
    // Gets the whole area, not the visible part, so that the surface keeps its layout when cut
    // off; the clip set just before limits what is painted.
    controls::paint(surface.model(), painter_, area, backdropDrawn || hidden);
    for (const auto& c : form.controls())
      if (isRoot(*c)) control(*c, area.left, area.top, inside);
  }

  // Draws a control, then its children relative to its corner and clipped to its visible part. A
  // hidden or wholly clipped control therefore takes its children with it.
  void control(const SimControl& c, int32_t originX, int32_t originY, const Rect& clip) {
    if (!c.visible() || c.kind() == ControlKind::Timer) return;
    const Rect r = geometry_.of(c, originX, originY);
    const Rect inside = r.intersect(clip);
    if (inside.empty()) return;
    switch (c.kind()) {
      case ControlKind::VWSPicBox:
        canvas_.fillRect(inside, fromBgr(c.backColor().value_or(kClassicButtonFace)));
        break;
      case ControlKind::PictureBox:
      case ControlKind::Image:
      case ControlKind::Label:
        painter_.reset(clip);
        controls::paint(c.model(), painter_, r);
        break;
      case ControlKind::VWSIndex:
        // Without a colour of its own the text has no background, and what was drawn before shows
        // through.
        if (c.backColor()) canvas_.fillRect(inside, fromBgr(*c.backColor()));
        drawLine(toUtf8(displayedText(c.text(), options_.texts)), r, inside, indexPoints(c), kBlack,
                 indexAlign(c.alignment()));
        break;
      case ControlKind::VWSBar:
        // The cast is to a reference: a control whose kind and class disagree throws std::bad_cast
        // instead of being drawn wrongly.
        bar(dynamic_cast<const BarControl&>(c), r, inside);
        break;
      case ControlKind::Header:
        header(r, inside);
        break;
      case ControlKind::Footer:
        footer(dynamic_cast<const FooterControl&>(c), r, inside);
        break;
      case ControlKind::VWSLangSelect:
        languageSelector(r, inside);
        break;
      case ControlKind::Ver1:
        // The form takes its size from its own surface and is cut by the parent's clip, not by
        // this control's rectangle. Returning here skips the loop over the children.
        drawForm(dynamic_cast<const Ver1Control&>(c).form(), r.left, r.top, clip);
        return;
      case ControlKind::Ver2:
        ver2(dynamic_cast<const Ver2Control&>(c), r, inside);
        break;
      case ControlKind::Timer:
        return;
    }
    for (const SimControl* child : c.children()) control(*child, r.left, r.top, inside);
  }

  // The bar keeps the lower part of its area clear: the accumulator symbol and the percentage lie
  // there, below the bar in the stacking order.
  void bar(const BarControl& c, const Rect& r, const Rect& clip) {
    const int32_t trackHeight = std::clamp(r.height / 6, 6, r.height);
    const Rect track{r.left, r.top, r.width, trackHeight};
    canvas_.fillRect(track.intersect(clip), fromBgr(c.backColor().value_or(0x00C0C0C0)));
    const Rect inner{track.left + 2, track.top + 2, track.width - 4, track.height - 4};
    // Without a value the empty track alone is shown.
    if (const auto value = c.barValue(); value && !inner.empty()) {
      // The fill is a share of the inner width, rounded to the nearest pixel: 0.5 of 196 pixels
      // fills 98.
      const auto filled =
          static_cast<int32_t>(std::lround(c.barFill(*value) * static_cast<float>(inner.width)));
      canvas_.fillRect(Rect{inner.left, inner.top, filled, inner.height}.intersect(clip),
                       fromBgr(c.barColour(*value)));
    }
    // Comes after the track's fill, which covers the same edge pixels.
    strokeClipped(track, kDarkGrey, clip);
  }

  void header(const Rect& r, const Rect& clip) {
    canvas_.fillRect(clip, kHeaderBand);
    // A header 60 pixels high gets 10.2 points; one 40 high would get 6.8 and is held at 8.
    const float points = std::max(8.0f, 0.17f * static_cast<float>(r.height));
    const int32_t margin = r.height / 4;
    const Rect line{r.left + margin, r.top, r.width - 2 * margin, r.height};
    drawLine(kProductText, line, clip, points, kHeaderText, Align::Left);
    drawLine(hhmmss(runtime_.now()), line, clip, points, kHeaderText, Align::Right);
  }

  // A key has three looks: plain when nothing was set on it, raised when enabled, flat and greyed
  // when disabled. The picture goes over the face and the number over both.
  void footer(const FooterControl& c, const Rect& r, const Rect& clip) {
    bandAroundKeys(r, clip);
    const SimHost& host = runtime_.context().host;
    for (int number = 1; number <= kFooterKeys; ++number) {
      const Rect key = footerKeyRect(r, number);
      const Rect inside = key.intersect(clip);
      if (inside.empty()) continue;
      const FooterKey* state = c.key(static_cast<uint8_t>(number));
      const bool enabled = state && state->freigabe == kTrue;
      const uint32_t face = state && state->farbe ? fromBgr(*state->farbe) : kLightGrey;
      uint32_t numberColour = kBlack;
      if (!state) {
        canvas_.fillRect(inside, kPlainKey);
        numberColour = kDarkGrey;
      } else if (enabled) {
        raisedFace(key, face, inside);
      } else {
        canvas_.fillRect(inside, mix(face, kMidGrey));
        strokeClipped(key, kDarkGrey, inside);
        numberColour = kMidGrey;
      }
      if (state && state->bild) {
        if (const auto p = host.peekPicture(*state->bild)) {
          // Centred, also when the picture is larger: 120 pixels on a key of 100 start 10 to its
          // left, and the clip cuts both sides alike.
          const int32_t x = key.left + (key.width - p->widthPixels()) / 2;
          const int32_t y = key.top + (key.height - p->heightPixels()) / 2;
          if (enabled) {
            canvas_.blit(*p, x, y, inside);
          } else {
            // The fading works on a copy, since the picture belongs to the host and may be drawn
            // again at full strength.
            std::vector<uint32_t> faded(p->pixels().begin(), p->pixels().end());
            // Only alpha changes, to three eighths: 255 becomes 95, so the greyed face shows
            // through.
            for (uint32_t& px : faded) px = (px & 0x00FFFFFFu) | ((px >> 24) * 3 / 8) << 24;
            canvas_.blit(faded, p->widthPixels(), p->heightPixels(), x, y, inside);
          }
        }
      }
      const float points = std::max(7.0f, 0.1f * static_cast<float>(key.height));
      const int32_t pad = std::max(2, key.height / 16);
      const Rect corner{key.left + pad + 1, key.top + pad, key.width / 2,
                        static_cast<int32_t>(points * 4 / 3) + 2};
      drawLine(std::to_string(number), corner, inside, points, numberColour, Align::Left);
    }
  }

  // Every key paints all of itself opaquely, so the band's colour goes only around the keys.
  void bandAroundKeys(const Rect& r, const Rect& clip) {
    // The keys share their top and height, so the first one gives the strips above and below for
    // all.
    const Rect first = footerKeyRect(r, 1);
    // A band too small to hold keys is painted whole.
    if (first.empty()) {
      canvas_.fillRect(clip, kFooterBand);
      return;
    }
    canvas_.fillRect(Rect{r.left, r.top, r.width, first.top - r.top}.intersect(clip), kFooterBand);
    canvas_.fillRect(Rect{r.left, first.bottom(), r.width, r.bottom() - first.bottom()}.intersect(clip),
                     kFooterBand);
    int32_t left = r.left;
    // One pass more than there are keys: each pass fills the gap left of a key, the last one the
    // rest up to the band's right end.
    for (int number = 1; number <= kFooterKeys + 1; ++number) {
      const int32_t right = number <= kFooterKeys ? footerKeyRect(r, number).left : r.right();
      canvas_.fillRect(Rect{left, first.top, right - left, first.height}.intersect(clip), kFooterBand);
      if (number <= kFooterKeys) left = footerKeyRect(r, number).right();
    }
  }

  void languageSelector(const Rect& r, const Rect& clip) {
    canvas_.fillRect(clip, 0xFFF4F4F4u);
    // Leaves 3 pixels on either side along the shorter dimension; a control too small for that
    // gets no globe.
    const int32_t n = std::min(r.width, r.height) - 6;
    if (n > 0) {
      // A globe: a disc with its equator and one meridian.
      std::vector<uint32_t> globe(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
      // The centre lies between two pixels when n is even: for n = 10 it is 4.5, and the equator
      // is then two rows thick.
      const float c = static_cast<float>(n - 1) / 2, radius = static_cast<float>(n) / 2;
      for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
          const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
          const float d = std::sqrt(dx * dx + dy * dy);
          // Pixels outside the disc stay 0, fully transparent, and leave the background alone.
          if (d > radius) continue;
          // dx counts double, so this equals the radius on an ellipse half as wide as the disc,
          // which crosses the equator at half the radius.
          const float ellipse = std::sqrt(dx * dx * 4 + dy * dy);
          const bool line = std::abs(dy) < 0.75f || std::abs(dx) < 0.75f ||
                            std::abs(ellipse - radius) < 1.0f || d > radius - 1.2f;
          globe[static_cast<size_t>(y * n + x)] = line ? kWhite : kGlobe;
        }
      }
      canvas_.blit(globe, n, n, r.left + (r.width - n) / 2, r.top + (r.height - n) / 2, clip);
    }
    strokeClipped(r, kDarkGrey, clip);
  }

  void ver2(const Ver2Control& c, const Rect& r, const Rect& clip) {
    canvas_.fillRect(clip, 0xFFF0F0F0u);
    strokeClipped(r, kDarkGrey, clip);
    // A member without a last value shows "-"; a value that cannot be turned into text is
    // described instead, so that a failed conversion does not stop the rendering.
    auto shown = [&](Member m) {
      const auto v = c.last(m);
      if (!v) return std::string("-");
      try {
        return toUtf8(v->toText());
      } catch (const Failure&) {
        return describe(*v);
      }
    };
    const int32_t half = r.height / 2;
    const Rect first{r.left + 4, r.top, r.width - 8, half},
        second{r.left + 4, r.top + half, r.width - 8, half};
    drawLine("Ver2 " + shown(Member::Pfad), first, clip, 8, kBlack, Align::Left);
    drawLine("SchaltIst " + shown(Member::SchaltIst), second, clip, 8, kBlack, Align::Left);
  }

  void raisedFace(const Rect& r, uint32_t face, std::optional<Rect> clip = std::nullopt) {
    const Rect area = clip ? r.intersect(*clip) : r;
    canvas_.fillRect(area, face);
    // A twenty-fourth of the shorter side, at least one pixel: 96 gives 4. Measured on the full
    // rectangle, so a partly clipped key keeps its edges in place.
    const int32_t t = std::max(1, std::min(r.width, r.height) / 24);
    canvas_.fillRect(Rect{r.left, r.top, r.width, t}.intersect(area), kWhite);
    canvas_.fillRect(Rect{r.left, r.top, t, r.height}.intersect(area), kWhite);
    // The dark edges come after the white ones and so take the two corners they share, top right
    // and bottom left.
    canvas_.fillRect(Rect{r.left, r.bottom() - t, r.width, t}.intersect(area), kDarkGrey);
    canvas_.fillRect(Rect{r.right() - t, r.top, t, r.height}.intersect(area), kDarkGrey);
  }

  // Four one-pixel strips, each clipped on its own: an edge outside the clip is missing instead of
  // being redrawn along the clip's border.
  void strokeClipped(const Rect& r, uint32_t colour, const Rect& clip) {
    canvas_.fillRect(Rect{r.left, r.top, r.width, 1}.intersect(clip), colour);
    canvas_.fillRect(Rect{r.left, r.bottom() - 1, r.width, 1}.intersect(clip), colour);
    canvas_.fillRect(Rect{r.left, r.top, 1, r.height}.intersect(clip), colour);
    canvas_.fillRect(Rect{r.right() - 1, r.top, 1, r.height}.intersect(clip), colour);
  }

  void drawLine(const std::string& utf8, const Rect& box, const Rect& clip, float points, uint32_t colour,
                Align align) {
    canvas_.drawText(utf8, box, font_, points, colour, align, clip);
  }

  // Breaks at newlines, then at spaces as soon as the next word would make the line too wide.
  // Widths are measured with the font and size the lines are drawn in.
  std::vector<std::string> wrap(const std::string& utf8, int32_t width, float points) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Runs once more when start equals the size, so an empty text gives one empty line and a final
    // newline gives an empty last line.
    while (start <= utf8.size()) {
      const size_t end = std::min(utf8.find('\n', start), utf8.size());
      std::string line;
      size_t at = start;
      while (at < end) {
        size_t next = utf8.find(' ', at);
        // A space beyond the newline belongs to a later line; without this the word would run
        // across the break.
        if (next == std::string::npos || next > end) next = end;
        const std::string word = utf8.substr(at, next - at);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // A word too wide on its own still gets a line and is not split; the clip cuts it when it
        // is drawn.
        if (!line.empty() && font_.textWidth(decodeUtf8(candidate), points) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        at = next + 1;
      }
      lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  const SimRuntime& runtime_;
  Canvas& canvas_;
  // Held by reference, like the runtime and the canvas, so all three must outlive the renderer.
  const RenderOptions& options_;
  Geometry geometry_;
  // Must stay declared before font_, which may refer to it, and font_ before painter_, which is
  // built with it: members are initialised in this order.
  std::unique_ptr<Font> ownFont_;
  Font& font_;
  CanvasPainter painter_;
};

}  // namespace

Canvas renderScreen(const SimRuntime& runtime, const RenderOptions& options) {
  Canvas canvas(0, 0);
  renderScreen(runtime, canvas, options);
  return canvas;
}

// Draws into a canvas the caller can use again; reset gives it the screen's size and discards what
// it held.
void renderScreen(const SimRuntime& runtime, Canvas& canvas, const RenderOptions& options) {
  const SimScreen shown = runtime.screen();
  // The screen starts in the first page's colour when that page covers it, else black.
  const std::vector<PageId> ids = runtime.pages();
  const SimPage* first = ids.empty() ? nullptr : runtime.page(ids.front());
  const Rect screen{0, 0, shown.width, shown.height};
  const bool covered =
      first && geometryOf(runtime).of(first->form->surfaceState(), 0, 0).intersect(screen) == screen;
  canvas.reset(shown.width, shown.height,
               covered ? fromBgr(first->form->surfaceState().backColor()) : kBlack);
  Renderer renderer(runtime, canvas, options);
  // Only the first page may skip its own colour, because the reset already laid it down. A later
  // page has to paint its colour over the pages below. An id without a page is skipped.
  for (const PageId id : ids)
    if (const SimPage* p = runtime.page(id)) renderer.page(*p->form, covered && p == first);
  if (options.messageBox) renderer.messageBox(*options.messageBox);
  canvas.settle();
}

// Key is counted from 1. For a band 1280 wide at left 0 the gap is 5 and a key (1280 - 65) / 12 =
// 101 wide, which leaves 3 over: key 1 starts at 6, key 2 at 112, and key 12 ends at 1273.
Rect footerKeyRect(const Rect& band, int key) noexcept {
  const int32_t gap = std::max(2, band.width / 256);
  const int32_t width = (band.width - gap * (kFooterKeys + 1)) / kFooterKeys;
  // What the equal widths leave over is split between both ends.
  const int32_t spare = band.width - gap * (kFooterKeys + 1) - width * kFooterKeys;
  return {band.left + spare / 2 + gap + (key - 1) * (width + gap), band.top + gap, width,
          band.height - 2 * gap};
}

std::optional<int16_t> footerKeyAt(const SimRuntime& runtime, int32_t x, int32_t y) {
  const auto hit = footerHitAt(runtime, x, y);
  if (!hit) return std::nullopt;
  return hit->key;
}

// The topmost page and control at the point decide, and what lies below is not asked. The message
// box is not considered, and a disabled key is reported like an enabled one, so a caller that
// cares must check both.
std::optional<FooterHit> footerHitAt(const SimRuntime& runtime, int32_t x, int32_t y) {
  const Geometry geometry = geometryOf(runtime);
  const std::vector<PageId> ids = runtime.pages();
  // Backwards, because the page drawn last lies on top; the controls below are walked backwards
  // for the same reason.
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    const SimPage* p = runtime.page(*id);
    if (!p) continue;
    const Rect page = geometry.of(p->form->surfaceState(), 0, 0);
    if (!contains(page, x, y)) continue;
    const auto& controls = p->form->controls();
    for (auto c = controls.rbegin(); c != controls.rend(); ++c) {
      const SimControl& control = **c;
      if (!isRoot(control) || !control.visible() || control.kind() == ControlKind::Timer) continue;
      const Rect r = geometry.of(control, 0, 0);
      // Parts of a control that stick out of its page are not drawn, so they do not count as hit
      // either.
      if (!contains(r.intersect(page), x, y)) continue;
      // Another control over the footer hides its keys. Children need no test of their own, since
      // they are clipped to their root control.
      if (control.kind() != ControlKind::Footer) return std::nullopt;
      for (int key = 1; key <= kFooterKeys; ++key)
        if (contains(footerKeyRect(r, key), x, y)) return FooterHit{p->id, static_cast<int16_t>(key)};
      // Between the keys: the footer's band was hit, but no key.
      return std::nullopt;
    }
    return std::nullopt;  // the page's own surface
  }
  return std::nullopt;
}

// A share of the screen with a least size, but never larger than the screen: 1280 x 800 gives 576
// x 200 at (352, 300).
Rect messageBoxRect(int32_t screenWidth, int32_t screenHeight) noexcept {
  const int32_t w = std::min(screenWidth, std::max(320, screenWidth * 9 / 20));
  const int32_t h = std::min(screenHeight, std::max(170, screenHeight / 4));
  return {(screenWidth - w) / 2, (screenHeight - h) / 2, w, h};
}

// Centred, 14 pixels above the box's lower edge: on 1280 x 800 its corner is (596, 456).
// messageBox draws the button from here, so a click tested against this rectangle matches the
// picture.
Rect messageBoxOkButton(int32_t screenWidth, int32_t screenHeight) noexcept {
  const Rect box = messageBoxRect(screenWidth, screenHeight);
  const int32_t w = 88, h = 30;
  return {box.left + (box.width - w) / 2, box.bottom() - h - 14, w, h};
}

}  // namespace vestrano::sim
