// Draws every picture of the sample HMI project: the row symbols, the status pictures, the
// accumulator symbol, the footer's exit key (GIF, transparent background) and the panel
// background (24-bit BMP), once for each screen width.
//
//   make_pictures PROJECT_DIR [--preview SHEET.png]
//
// Shapes are tested per sample, 4 × 4 samples a pixel, so every edge is anti-aliased without a
// rasteriser of edges. GIF transparency is all or nothing, so edge pixels are settled against
// the light grey the pictures stand on.
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Colours and shapes

struct Rgb {
  float r = 0, g = 0, b = 0;
};

// Takes 0xRRGGBB apart into channels from 0 to 1: 0xC0 becomes 192 / 255, about 0.753. No gamma
// step is applied, so mixing and blending work on the encoded values.
Rgb hex(uint32_t rgb) {
  return {static_cast<float>(rgb >> 16 & 0xFF) / 255.0f, static_cast<float>(rgb >> 8 & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f};
}

// t = 0 gives a and t = 1 gives b. t is not clamped here: Paint::at clamps it beforehand, and
// settle passes an alpha.
Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Point {
  float x = 0, y = 0;
};

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A region of the plane in design units: a bounding box and a test for a point inside.
struct Shape {
  // Raster::fill visits only the pixels of this box, so it must enclose every point for which
  // inside is true. A box too small cuts the shape off; one too large only costs time.
  Box box;
  std::function<bool(float, float)> inside;
};

// A colour for each point: solid or a linear gradient from p0 to p1.
struct Paint {
  Rgb c0;
  Rgb c1;
  Point p0;
  Point p1;
  // Scales the coverage in Raster::fill; at() leaves it out of the colour.
  float alpha = 1.0f;

  Rgb at(float x, float y) const {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float len2 = dx * dx + dy * dy;
    // Equal end points mark a solid paint, and returning here avoids dividing by zero below.
    if (len2 == 0.0f) return c0;
    // Projects the point on the line from p0 to p1. For a vertical gradient from y = 4 to y = 96,
    // y = 50 gives 46 * 92 / 8464 = 0.5. Beyond either end the clamp keeps that end's colour.
    const float t = std::clamp(((x - p0.x) * dx + (y - p0.y) * dy) / len2, 0.0f, 1.0f);
    return mix(c0, c1, t);
  }
};

// Leaves both gradient points at the origin, which Paint::at takes as the sign to return the first
// colour everywhere.
Paint solid(uint32_t rgb, float alpha = 1.0f) { return {hex(rgb), hex(rgb), {}, {}, alpha}; }
Paint vertical(uint32_t top, uint32_t bottom, float y0, float y1) {
  return {hex(top), hex(bottom), {0, y0}, {0, y1}, 1.0f};
}
Paint diagonal(uint32_t from, uint32_t to, Point p0, Point p1) { return {hex(from), hex(to), p0, p1, 1.0f}; }

float dist2ToSegment(float px, float py, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  // Position of the nearest point along the segment, 0 at a and 1 at b. Clamping it to the ends is
  // what gives strokes their round caps; a segment of no length counts as the point a.
  const float t = len2 == 0.0f ? 0.0f : std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f);
  const float ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
  return ex * ex + ey * ey;
}

Shape circle(float cx, float cy, float r) {
  return {{cx - r, cy - r, cx + r, cy + r},
          [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }};
}

Shape roundRect(float x, float y, float w, float h, float r) {
  return {{x, y, x + w, y + h}, [=](float px, float py) {
            if (px < x || py < y || px > x + w || py > y + h) return false;
            // Finds the nearest point of the rectangle shrunk by r. In a 10 x 10 square at the
            // origin with r = 2, the corner (0, 0) clamps to (2, 2); the squared distance 8
            // exceeds 4, so the corner is cut off. With r = 0 the point clamps to itself and the
            // whole rectangle is inside.
            const float cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
            return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
          }};
}

Shape rect(float x, float y, float w, float h) { return roundRect(x, y, w, h, 0.0f); }

// A stroke of width w from a to b with round ends.
Shape line(Point a, Point b, float w) {
  // The caps reach half the width past both ends, so the box grows by h on every side: a stroke
  // from (50, 14) to (50, 64) of width 24 has the box (38, 2) to (62, 76).
  const float h = w / 2;
  return {{std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h},
          [=](float x, float y) { return dist2ToSegment(x, y, a, b) <= h * h; }};
}

Shape polygon(std::vector<Point> pts) {
  // Reads the first point straight away, so the list must not be empty.
  Box box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const Point& p : pts)
    box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
  return {box, [pts = std::move(pts)](float x, float y) {
            bool in = false;
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
              // Even-odd rule: each edge crossed to the right of the point flips the result. Using
              // the same strict comparison for both ends counts a vertex shared by two edges once
              // and skips horizontal edges, which also keeps the divisor from being zero.
              if ((pts[i].y > y) != (pts[j].y > y) &&
                  x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                in = !in;
            }
            return in;
          }};
}

// The outline of a closed polygon, with round joins.
Shape outline(const std::vector<Point>& pts, float w) {
  const float h = w / 2;
  Box box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const Point& p : pts)
    box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
  // The stroke is centred on the edges, so half of its width lies outside the polygon.
  box = {box.x0 - h, box.y0 - h, box.x1 + h, box.y1 + h};
  return {box, [pts, h](float x, float y) {
            // j starts at the last point, so the closing edge back to the first one is tested too.
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
              if (dist2ToSegment(x, y, pts[j], pts[i]) <= h * h) return true;
            return false;
          }};
}

// The box of a is enough, because the result never reaches outside a. Both shapes are captured by
// value, so temporaries may be passed.
Shape minus(Shape a, Shape b) {
  return {a.box, [a, b](float x, float y) { return a.inside(x, y) && !b.inside(x, y); }};
}

// ---------------------------------------------------------------------------------------------
// The raster

class Raster {
 public:
  // Every pixel starts with alpha 0, which is what later makes untouched pixels transparent in the
  // GIF. size() reads w_ and h_, so these must stay declared before the two vectors.
  Raster(int width, int height) : w_(width), h_(height), rgb_(size(), Rgb{}), alpha_(size(), 0.0f) {}

  int width() const { return w_; }
  int height() const { return h_; }

  // Design units map to pixels as pixel = offset + unit × scale.
  void view(float scale, float ox, float oy) { scale_ = scale, ox_ = ox, oy_ = oy; }
  float scale() const { return scale_; }
  // A length in design units that is at least minPixels wide on this raster.
  float atLeast(float units, float minPixels) const { return std::max(units, minPixels / scale_); }

  void fill(const Shape& s, const Paint& p) {
    constexpr int kSamples = 4;
    const int x0 = std::max(0, static_cast<int>(std::floor(ox_ + s.box.x0 * scale_)));
    const int y0 = std::max(0, static_cast<int>(std::floor(oy_ + s.box.y0 * scale_)));
    // The end is exclusive and clipped to the raster, so a shape that lies wholly outside leaves
    // the loops empty.
    const int x1 = std::min(w_, static_cast<int>(std::ceil(ox_ + s.box.x1 * scale_)) + 1);
    const int y1 = std::min(h_, static_cast<int>(std::ceil(oy_ + s.box.y1 * scale_)) + 1);
    for (int py = y0; py < y1; ++py) {
      for (int px = x0; px < x1; ++px) {
        int hits = 0;
        // The samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in each direction and are turned
        // back into design units by undoing view().
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx) {
            const float ux =
                (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples - ox_) / scale_;
            const float uy =
                (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples - oy_) / scale_;
            if (s.inside(ux, uy)) ++hits;
          }
        if (hits == 0) continue;
        // Coverage times the paint's alpha: 8 of 16 samples inside with alpha 0.5 give 0.25.
        const float cover = static_cast<float>(hits) / (kSamples * kSamples) * p.alpha;
        // The colour is taken once, at the pixel's centre; only the coverage is sampled more
        // finely.
        const float cx = (static_cast<float>(px) + 0.5f - ox_) / scale_;
        const float cy = (static_cast<float>(py) + 0.5f - oy_) / scale_;
        blend(px, py, p.at(cx, cy), cover);
      }
    }
  }

  // Straight colour and alpha of a pixel.
  Rgb colour(int x, int y) const { return rgb_[at(x, y)]; }
  float alpha(int x, int y) const { return alpha_[at(x, y)]; }

 private:
  size_t size() const { return static_cast<size_t>(w_) * static_cast<size_t>(h_); }
  size_t at(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
  }

  void blend(int x, int y, Rgb c, float a) {
    Rgb& d = rgb_[at(x, y)];
    float& da = alpha_[at(x, y)];
    // Source over destination with straight alpha. For a = 0.5 over da = 0.5, out is 0.75, the new
    // colour weighs 2/3 and the old one 1/3; the two weights add up to 1.
    const float out = a + da * (1 - a);
    // Nothing visible in either layer, and the weights below would divide by zero.
    if (out <= 0.0f) return;
    const float wd = da * (1 - a) / out, ws = a / out;
    d = {c.r * ws + d.r * wd, c.g * ws + d.g * wd, c.b * ws + d.b * wd};
    da = out;
  }

  int w_, h_;
  float scale_ = 1, ox_ = 0, oy_ = 0;
  std::vector<Rgb> rgb_;
  std::vector<float> alpha_;
};

// A filled shape with a dark rim: the rim first, then the fill inset by the rim's width.
void rimmed(Raster& r, const std::function<Shape(float inset)>& shape, const Paint& fill, uint32_t rim,
            float rimUnits) {
  // The whole shape is painted in the rim colour and the inset shape then covers its middle, so
  // what stays visible is a rim of rimUnits. The callback must shrink the shape evenly for a given
  // inset.
  r.fill(shape(0.0f), solid(rim));
  r.fill(shape(rimUnits), fill);
}

// ---------------------------------------------------------------------------------------------
// Palette and files

uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

struct Colour8 {
  uint8_t r, g, b;
  // The ordering lets a colour be a std::map key. The maps are then walked in the same order on
  // each run, which keeps the palette repeatable.
  auto operator<=>(const Colour8&) const = default;
};

// Median cut over the colours that occur, weighted by how often; deterministic.
std::vector<Colour8> medianCut(const std::map<Colour8, int>& counts, size_t maxColours) {
  using Entry = std::pair<Colour8, int>;
  // Starts with one box holding all the colours. Each round splits the box with the highest score
  // near its weighted median, until there are enough boxes or none can be split.
  std::vector<std::vector<Entry>> boxes(1, std::vector<Entry>(counts.begin(), counts.end()));
  auto channelOf = [](const Colour8& c, int ch) { return ch == 0 ? c.r : ch == 1 ? c.g : c.b; };
  auto widest = [&](const std::vector<Entry>& b, int& ch) {
    int best = -1;
    // Returns the largest spread and leaves its channel in ch. On a tie the earlier channel stays,
    // in the order red, green, blue.
    for (int k = 0; k < 3; ++k) {
      int lo = 255, hi = 0;
      for (const auto& e : b)
        lo = std::min<int>(lo, channelOf(e.first, k)), hi = std::max<int>(hi, channelOf(e.first, k));
      if (hi - lo > best) best = hi - lo, ch = k;
    }
    return best;
  };
  while (boxes.size() < maxColours) {
    size_t pick = boxes.size();
    int pickCh = 0;
    long pickScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      // A box with a single colour cannot be divided.
      if (boxes[i].size() < 2) continue;
      int ch = 0;
      long weight = 0;
      for (const auto& e : boxes[i]) weight += e.second;
      // The square root keeps large flat areas from taking the whole palette. A spread of 100 over
      // 100 pixels scores 100 * 11 = 1100, and a spread of 20 over 10000 pixels scores 20 * 101 =
      // 2020, not a hundred times as much weight.
      const long score = static_cast<long>(widest(boxes[i], ch)) *
                         static_cast<long>(std::sqrt(static_cast<double>(weight)) + 1);
      if (score > pickScore) pickScore = score, pick = i, pickCh = ch;
    }
    // Every box is down to one colour, so the palette holds each colour exactly and may be shorter
    // than maxColours.
    if (pick == boxes.size()) break;
    auto& b = boxes[pick];
    // A stable sort keeps entries with equal channel values in their earlier order, so the cut
    // does not depend on the library's sort.
    std::stable_sort(b.begin(), b.end(), [&](const Entry& l, const Entry& r) {
      return channelOf(l.first, pickCh) < channelOf(r.first, pickCh);
    });
    long total = 0, run = 0;
    for (const auto& e : b) total += e.second;
    size_t cut = 1;
    // cut is the number of entries that stay in the lower half. Counts of 5, 1, 1, 1 stop at 1, as
    // 5 * 2 already reaches the total of 8.
    for (; cut < b.size(); ++cut) {
      run += b[cut - 1].second;
      if (run * 2 >= total) break;
    }
    // With counts of 1, 1, 1, 5 the loop runs through to 4; the clamp brings it back to 3, so the
    // upper half keeps at least one entry.
    cut = std::clamp<size_t>(cut, 1, b.size() - 1);
    std::vector<Entry> upper(b.begin() + static_cast<std::ptrdiff_t>(cut), b.end());
    b.resize(cut);
    // push_back may move all the boxes, which would leave b dangling, so it comes after the last
    // use of b.
    boxes.push_back(std::move(upper));
  }
  std::vector<Colour8> palette;
  for (const auto& b : boxes) {
    // The average is weighted by pixel count, so a palette colour leans towards the shades that
    // occur most.
    double r = 0, g = 0, bl = 0, n = 0;
    for (const auto& e : b)
      r += e.first.r * e.second, g += e.first.g * e.second, bl += e.first.b * e.second, n += e.second;
    palette.push_back({static_cast<uint8_t>(std::lround(r / n)), static_cast<uint8_t>(std::lround(g / n)),
                       static_cast<uint8_t>(std::lround(bl / n))});
  }
  return palette;
}

// What a GIF pixel becomes: transparent below half cover, else the colour settled on the matte.
constexpr uint32_t kMatte = 0xC0C0C0;  // the panel's and the boxes' design grey
constexpr float kOpaqueFrom = 0.5f;

std::vector<std::optional<Colour8>> settle(const Raster& r) {
  const Rgb matte = hex(kMatte);
  std::vector<std::optional<Colour8>> out;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) {
      const float a = r.alpha(x, y);
      // A pixel with exactly half cover, 8 of 16 samples, still counts as opaque.
      if (a < kOpaqueFrom) {
        out.emplace_back();
        continue;
      }
      // White at alpha 0.75 on the matte gives 192 + 63 * 0.75 = 239.25, stored as 239. The edge
      // therefore blends in on the grey but keeps that grey tint on other backgrounds.
      const Rgb c = mix(matte, r.colour(x, y), a);
      out.push_back(Colour8{byte(c.r), byte(c.g), byte(c.b)});
    }
  return out;
}

void writeGif(const fs::path& path, const Raster& r) {
  constexpr int kTableSize = 64;  // index 0 is transparent
  const auto pixels = settle(r);
  std::map<Colour8, int> counts;
  for (const auto& p : pixels)
    if (p) ++counts[*p];
  // One of the 64 entries is set aside for transparency, which leaves 63 for colours.
  const std::vector<Colour8> palette = medianCut(counts, kTableSize - 1);

  std::vector<GifColorType> table(kTableSize, GifColorType{0, 0, 0});
  // Entry 0 carries the matte grey, so a viewer that ignores transparency still shows a fitting
  // background.
  table[0] = {static_cast<GifByteType>(kMatte >> 16), static_cast<GifByteType>(kMatte >> 8 & 0xFF),
              static_cast<GifByteType>(kMatte & 0xFF)};
  for (size_t i = 0; i < palette.size(); ++i) table[i + 1] = {palette[i].r, palette[i].g, palette[i].b};
  std::map<Colour8, GifPixelType> nearest;
  // The nearest entry is searched once per distinct colour, and the pixel loop below only looks it
  // up.
  for (const auto& [c, n] : counts) {
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
      const long dr = c.r - palette[i].r, dg = c.g - palette[i].g, db = c.b - palette[i].b;
      // Green differences weigh most and blue ones least: 10 steps of green cost 400, 10 steps of
      // blue 200. On a tie the earlier entry wins.
      const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (bestD < 0 || d < bestD) bestD = d, best = static_cast<int>(i);
    }
    // Moves past entry 0, which stands for transparency.
    nearest[c] = static_cast<GifPixelType>(best + 1);
  }

  int err = 0;
  // false tells giflib not to refuse an existing file, so pictures from an earlier run are
  // replaced.
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!gif) throw std::runtime_error("cannot create " + path.string() + ": " + GifErrorString(err));
  // Builds the message before closing, because EGifCloseFile frees gif and its error code with it.
  // It always throws, so the code after a call to it is not reached.
  auto fail = [&](const char* what) {
    const std::string message = std::string(what) + " " + path.string() + ": " + GifErrorString(gif->Error);
    EGifCloseFile(gif, &err);
    throw std::runtime_error(message);
  };
  ColorMapObject* map = GifMakeMapObject(kTableSize, table.data());
  EGifSetGifVersion(gif, true);  // transparency needs GIF89a
  const int ok = EGifPutScreenDesc(gif, r.width(), r.height(), 8, 0, map);
  // The file structure holds its own copy of the table, so this one is freed before the result is
  // checked and no failure path has to do it.
  GifFreeMapObject(map);
  if (ok != GIF_OK) fail("cannot write the header of");

  // The last field names colour index 0 as the transparent one.
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, 0};
  GifByteType ext[4];
  const size_t extLen = EGifGCBToExtension(&gcb, ext);
  // The control block applies to the image that follows it, so it has to be written before the
  // image descriptor. The null table makes the image use the global one.
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLen), ext) != GIF_OK ||
      EGifPutImageDesc(gif, 0, 0, r.width(), r.height(), false, nullptr) != GIF_OK)
    fail("cannot write the image of");
  std::vector<GifPixelType> row(static_cast<size_t>(r.width()));
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      const auto& p = pixels[static_cast<size_t>(y) * row.size() + static_cast<size_t>(x)];
      row[static_cast<size_t>(x)] = p ? nearest[*p] : 0;
    }
    if (EGifPutLine(gif, row.data(), r.width()) != GIF_OK) fail("cannot write the pixels of");
  }
  // The handle is gone after this call even when it fails, so the error comes from err and fail()
  // cannot be used.
  if (EGifCloseFile(gif, &err) != GIF_OK)
    throw std::runtime_error("cannot finish " + path.string() + ": " + GifErrorString(err));
}

// Writes the low byte first, as BMP requires, whatever the byte order of the machine.
void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Windows BMP, BITMAPINFOHEADER, 24 bits, bottom row first, rows padded to four bytes.
void writeBmp(const fs::path& path, const Raster& r) {
  const auto w = static_cast<uint32_t>(r.width()), h = static_cast<uint32_t>(r.height());
  // Rounds a row up to a multiple of four bytes: 5 pixels take 15 bytes and get a stride of 16,
  // with one byte of padding.
  const uint32_t stride = (w * 3 + 3) / 4 * 4;
  const uint32_t dataOffset = 14 + 40;
  std::string out;
  out += "BM";
  put32(out, dataOffset + stride * h);
  put32(out, 0);
  put32(out, dataOffset);
  put32(out, 40);
  put32(out, w);
  put32(out, h);  // positive: bottom-up
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);  // BI_RGB
  put32(out, stride * h);
  put32(out, 3780);  // 96 dpi in pixels per metre
  put32(out, 3780);
  put32(out, 0);
  put32(out, 0);
  for (int y = r.height() - 1; y >= 0; --y) {
    for (int x = 0; x < r.width(); ++x) {
      // Alpha is not looked at, so the raster must be covered completely beforehand, as
      // drawBackground does with its first fill.
      const Rgb c = r.colour(x, y);
      // The channels are stored in the order blue, green, red.
      out.push_back(static_cast<char>(byte(c.b)));
      out.push_back(static_cast<char>(byte(c.g)));
      out.push_back(static_cast<char>(byte(c.r)));
    }
    out.append(stride - w * 3, '\0');
  }
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// ---------------------------------------------------------------------------------------------
// The pictures

constexpr uint32_t kInk = 0x262C33;  // outlines
constexpr uint32_t kMetalLight = 0xF2F4F6;
constexpr uint32_t kMetalDark = 0xA9B1B9;
constexpr uint32_t kBlueDark = 0x244766;

// Centres a design of designW × designH units in the raster, as large as fits.
void fit(Raster& r, float designW, float designH) {
  // The smaller ratio wins, so the whole design fits. A 100 x 100 design on 46 x 44 pixels gets
  // the scale 0.44 and is moved right by (46 - 44) / 2 = 1 pixel.
  const float s = std::min(static_cast<float>(r.width()) / designW, static_cast<float>(r.height()) / designH);
  r.view(s, (static_cast<float>(r.width()) - designW * s) / 2,
         (static_cast<float>(r.height()) - designH * s) / 2);
}

void drawTemp(Raster& r) {
  fit(r, 100, 100);
  const float t = r.atLeast(4.0f, 1.4f);
  // Glass tube and bulb as one rimmed shape.
  auto glass = [&](float in) {
    // The centre line stays in place while the width loses the inset on both sides, so the rim is
    // equally thick all round.
    const Shape tube = line({50, 14}, {50, 64}, 24 - 2 * in);
    const Shape bulb = circle(50, 76, 17 - in);
    // The tube's box is widened by hand to take in the bulb, which spans x from 33 to 67 and
    // reaches down to y = 93.
    return Shape{{tube.box.x0 - 20, tube.box.y0, tube.box.x1 + 20, 94},
                 [=](float x, float y) { return tube.inside(x, y) || bulb.inside(x, y); }};
  };
  rimmed(r, glass, diagonal(0xFFFFFF, 0xD5DCE3, {38, 0}, {62, 0}), kInk, t);
  r.fill(line({50, 40}, {50, 72}, 10), diagonal(0xF0584F, 0xB81E1A, {44, 0}, {56, 0}));
  r.fill(circle(50, 76, 12), diagonal(0xF26A60, 0xB01B17, {40, 66}, {60, 88}));
  r.fill(circle(45.5f, 71.5f, 3.5f), solid(0xFFFFFF, 0.7f));
  const float tick = r.atLeast(3.5f, 1.3f);
  for (int i = 0; i < 4; ++i) {
    // The marks stand at y = 22, 32, 42 and 52, the first and third longer than the others.
    const float y = 22 + 10 * static_cast<float>(i);
    r.fill(line({67, y}, {(i % 2 == 0) ? 79.0f : 74.0f, y}, tick), solid(kInk));
  }
}

void drawFan(Raster& r) {
  fit(r, 100, 100);
  const float t = r.atLeast(4.0f, 1.4f);
  rimmed(
      r, [](float in) { return roundRect(6 + in, 6 + in, 88 - 2 * in, 88 - 2 * in, 14 - in); },
      diagonal(kMetalLight, kMetalDark, {6, 6}, {94, 94}), kInk, t);
  for (const Point p : {Point{17, 17}, Point{83, 17}, Point{17, 83}, Point{83, 83}})
    r.fill(circle(p.x, p.y, 4.5f), solid(kInk));
  rimmed(
      r, [](float in) { return circle(50, 50, 39 - in); }, diagonal(0x59636D, 0x343B42, {20, 20}, {80, 80}),
      kInk, t * 0.75f);
  // Five curved blades, each a band in polar coordinates that sweeps forward with the radius.
  auto blades = [](float grow) {
    return Shape{
        {10, 10, 90, 90}, [=](float x, float y) {
          const float dx = x - 50, dy = y - 50;
          const float rad = std::sqrt(dx * dx + dy * dy);
          // The blades fill the ring from radius 8 to 34 + grow, the part below 11 being hidden
          // later by the hub.
          if (rad < 8 || rad > 34 + grow) return false;
          const float k = std::clamp((rad - 10) / 24, 0.0f, 1.0f);
          const float phi = std::atan2(dy, dx);
          for (int i = 0; i < 5; ++i) {
            // The centres lie a fifth of a turn apart. k grows from 0 at radius 10 to 1 at radius
            // 34 and turns the centre by up to 0.95 radians, which bends the blade.
            const float centre = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / 5 + 0.95f * k;
            // Brings the difference into the range from -pi to pi, so a blade that lies across the
            // jump of atan2 is not torn apart.
            float d = std::remainder(phi - centre, 2 * std::numbers::pi_v<float>);
            // Half the blade's angular width in radians: 0.30 at the root, widest a little beyond
            // the middle and about 0.40 at the tip.
            const float half = 0.30f + 0.22f * std::sin(k * std::numbers::pi_v<float> * 0.85f) + grow / 40;
            if (std::fabs(d) <= half) return true;
          }
          return false;
        }};
  };
  // The slightly larger dark blades go first, so that a dark edge remains around the light ones
  // painted over them.
  r.fill(blades(2.5f), solid(kInk));
  r.fill(blades(0), diagonal(0xDDE3E9, 0x8C98A4, {25, 25}, {75, 75}));
  rimmed(
      r, [](float in) { return circle(50, 50, 11 - in); }, diagonal(0x7A8793, 0x3C4650, {42, 42}, {58, 58}),
      kInk, t * 0.75f);
}

// Given in a 100 x 100 design and shared: drawVolt uses it as it stands, drawAccu shrinks it.
const std::vector<Point> kBolt = {{60, 8}, {24, 56}, {46, 56}, {39, 92}, {77, 42}, {55, 42}, {67, 8}};

void drawVolt(Raster& r) {
  fit(r, 100, 100);
  const float t = r.atLeast(5.0f, 1.6f);
  // The stroke is centred on the edge and the fill painted next hides its inner half, so the
  // doubled width leaves a rim of t.
  r.fill(outline(kBolt, t * 2), solid(kInk));
  r.fill(polygon(kBolt), vertical(0xFFE25A, 0xE9A800, 4, 96));
  r.fill(line({58, 12}, {33, 47}, r.atLeast(3.0f, 1.0f)), solid(0xFFF6C8, 0.8f));
}

void drawBatt(Raster& r) {
  fit(r, 100, 100);
  const float t = r.atLeast(4.0f, 1.4f);
  rimmed(
      r, [](float in) { return roundRect(39 + in, 5 + in, 22 - 2 * in, 14 - 2 * in, 3); },
      vertical(0xD0D5DA, 0x8E979F, 5, 19), kInk, t);
  rimmed(
      r, [](float in) { return roundRect(25 + in, 15 + in, 50 - 2 * in, 80 - 2 * in, 8 - in / 2); },
      diagonal(kMetalLight, kMetalDark, {25, 0}, {75, 0}), kInk, t);
  // The positive half in the cell's blue, with a white plus; a dark minus on the metal.
  r.fill(roundRect(25 + t, 15 + t, 50 - 2 * t, 40 - t, 6), diagonal(0x5A8BBC, kBlueDark, {25, 0}, {75, 0}));
  // The blue half ends at 15 + t + 40 - t = 55 whatever t is, so this divider always sits on its
  // lower edge.
  r.fill(line({25 + t, 55}, {75 - t, 55}, r.atLeast(2.5f, 1.0f)), solid(kInk));
  const float bar = r.atLeast(7.0f, 1.8f);
  r.fill(line({41, 35}, {59, 35}, bar), solid(0xFFFFFF));
  r.fill(line({50, 26}, {50, 44}, bar), solid(0xFFFFFF));
  r.fill(line({41, 75}, {59, 75}, bar), solid(kInk));
}

void drawCab(Raster& r) {
  fit(r, 100, 100);
  const float t = r.atLeast(4.0f, 1.4f);
  // Drawn first, because the cabinet reaches down to 90 and covers the plinth's top four units.
  r.fill(rect(20, 86, 60, 10), solid(kInk));  // plinth
  rimmed(
      r, [](float in) { return roundRect(16 + in, 4 + in, 68 - 2 * in, 86 - 2 * in, 5); },
      diagonal(kMetalLight, kMetalDark, {16, 4}, {84, 90}), kInk, t);
  // Taking the smaller rectangle from the larger leaves a ring 0.6 * t wide, 2.4 units for t = 4,
  // with the door's surface untouched.
  r.fill(minus(roundRect(23, 11, 54, 72, 3),
               roundRect(23 + t * 0.6f, 11 + t * 0.6f, 54 - t * 1.2f, 72 - t * 1.2f, 2)),
         solid(0x6C7781));  // door seam
  // The main switch: yellow plate, red rotary handle.
  rimmed(
      r, [](float in) { return roundRect(32 + in, 20 + in, 36 - 2 * in, 36 - 2 * in, 4); },
      vertical(0xFFD94A, 0xE8B400, 20, 56), kInk, t * 0.75f);
  rimmed(
      r, [](float in) { return circle(50, 38, 12 - in); }, diagonal(0xEE5048, 0xA91A16, {40, 28}, {60, 48}),
      kInk, t * 0.75f);
  const float handle = r.atLeast(11.0f, 3.0f);
  r.fill(line({50, 24}, {50, 52}, handle), solid(kInk));
  // The same stroke, narrower by one border on each side: 11 - 2 * 2.5 = 6 units of red inside the
  // dark handle.
  r.fill(line({50, 24}, {50, 52}, handle - 2 * r.atLeast(2.5f, 0.9f)),
         diagonal(0xE8453D, 0x9A1612, {45, 0}, {55, 0}));
  r.fill(line({70, 62}, {70, 75}, r.atLeast(5.0f, 1.5f)), solid(kInk));  // door handle
  const float vent = r.atLeast(3.0f, 1.1f);
  for (float y : {66.0f, 72.0f}) r.fill(line({31, y}, {60, y}, vent), solid(0x6C7781));
}

void drawAccu(Raster& r) {
  fit(r, 64, 96);
  const float t = r.atLeast(4.0f, 1.3f);
  rimmed(
      r, [](float in) { return roundRect(21 + in, 3 + in, 22 - 2 * in, 13 - 2 * in, 3); },
      vertical(0xD0D5DA, 0x8E979F, 3, 16), kInk, t);
  rimmed(
      r, [](float in) { return roundRect(5 + in, 12 + in, 54 - 2 * in, 81 - 2 * in, 7 - in / 2); },
      diagonal(0x59636D, 0x2E353C, {5, 0}, {59, 0}), kInk, t);
  std::vector<Point> bolt;
  // Shrinks the bolt around (50, 50) and moves that centre to (32, 53): the point (60, 8) lands at
  // (37.2, 26.96).
  for (const Point& p : kBolt) bolt.push_back({32 + (p.x - 50) * 0.52f, 53 + (p.y - 50) * 0.62f});
  // On the 20 x 28 picture the scale is 28 / 96, about 0.29, so one pixel is 3.43 units and
  // atLeast widens the 3-unit outline to that.
  r.fill(outline(bolt, r.atLeast(3.0f, 1.0f)), solid(0x1C2126));
  r.fill(polygon(bolt), vertical(0xFFE25A, 0xE9A800, 23, 83));
}

void drawOk(Raster& r) {
  fit(r, 100, 100);
  rimmed(
      r, [](float in) { return circle(50, 50, 47 - in); }, diagonal(0x5CCB6E, 0x1F7F35, {20, 10}, {80, 90}),
      0x17522A, r.atLeast(4.0f, 1.3f));
  r.fill(circle(50, 50, 40), solid(0xFFFFFF, 0.10f));
  const float w = r.atLeast(12.0f, 3.0f);
  // The two strokes share the end (44, 68), where their round caps form a smooth joint.
  r.fill(line({28, 52}, {44, 68}, w), solid(0xFFFFFF));
  r.fill(line({44, 68}, {73, 34}, w), solid(0xFFFFFF));
}

void drawEsc(Raster& r) {
  fit(r, 100, 100);
  rimmed(
      r, [](float in) { return circle(50, 50, 47 - in); }, diagonal(0xF2625A, 0xA6180F, {20, 10}, {80, 90}),
      0x5E0F0B, r.atLeast(4.0f, 1.3f));
  r.fill(circle(50, 50, 40), solid(0xFFFFFF, 0.10f));
  const float w = r.atLeast(12.0f, 3.0f);
  r.fill(line({33, 33}, {67, 67}, w), solid(0xFFFFFF));
  r.fill(line({67, 33}, {33, 67}, w), solid(0xFFFFFF));
}

void drawExit(Raster& r) {
  fit(r, 100, 100);
  const float t = r.atLeast(4.5f, 1.5f);
  // Frame, then the door swung open on its left hinge, then the way out.
  r.fill(minus(rect(12, 6, 50, 88), rect(12 + t * 1.6f, 6 + t * 1.6f, 50 - t * 3.2f, 88 - t * 1.6f)),
         solid(kInk));
  // The opening has the frame's inner size and ends at the same y = 94, so there is no sill. Its
  // alpha of 0.55 is just above kOpaqueFrom: the GIF keeps it as a dark tone mixed with the matte,
  // while a value below 0.5 would make it transparent.
  r.fill(rect(12 + t * 1.6f, 6 + t * 1.6f, 50 - t * 3.2f, 88 - t * 1.6f), solid(0x1B2025, 0.55f));
  const std::vector<Point> leaf = {{13, 8}, {40, 17}, {40, 98}, {13, 93}};
  // The leaf is painted after the frame and the opening, so it covers their left part as an open
  // door would.
  r.fill(outline(leaf, t), solid(kInk));
  r.fill(polygon(leaf), diagonal(0x6E9ACB, kBlueDark, {13, 0}, {40, 0}));
  r.fill(circle(34, 56, r.atLeast(3.5f, 1.2f)), solid(0xF2F4F6));
  const std::vector<Point> arrow = {{48, 43}, {70, 43}, {70, 29}, {93, 50}, {70, 71}, {70, 57}, {48, 57}};
  r.fill(outline(arrow, t), solid(kInk));
  r.fill(polygon(arrow), vertical(0x5CCB6E, 0x1F7F35, 29, 71));
}

// Where a row's controls lie on the panel at one width, in pixels.
struct Layout {
  int width = 0;
  int height = 0;
  float fx = 1;  // horizontal and vertical scale from the 1280 design
  float fy = 1;
  // A design length in twips scaled and snapped down to whole pixels, as the placement does.
  int x(float twips) const { return static_cast<int>(std::floor(twips * fx / 15.0f)); }
  // Fifteen twips make one pixel at 96 dpi. At the 800 width, 1485 * 0.5859375 / 15 = 58.008
  // becomes 58.
  int y(float twips) const { return static_cast<int>(std::floor(twips * fy / 15.0f)); }
  // Rounded once and then multiplied by the row number, so all rows are equally far apart: 107
  // pixels at 1280 and 80 at 1024.
  int pitch() const { return static_cast<int>(std::floor(1605.0f * fy / 15.0f)); }
};

void drawBackground(Raster& r, const Layout& l) {
  // No view is set on this raster, so the scale stays 1 and all the lengths below are pixels.
  const float w = static_cast<float>(r.width()), h = static_cast<float>(r.height());
  r.fill(rect(0, 0, w, h), vertical(0xCDCFD1, 0xB7B9BC, 0, h));
  // A fine grey pinstripe, barely there, that keeps the large surface from looking flat.
  for (float y = 3; y < h; y += 4) r.fill(rect(0, y, w, 1), solid(0xFFFFFF, 0.06f));

  // One recessed band per row behind the status picture and the box.
  const float left = static_cast<float>(l.x(3660)) - 10;
  // At 1280 the band runs from 244 - 10 = 234 to 325 + 99 + 10 = 434.
  const float right = static_cast<float>(l.x(4875) + l.x(1485)) + 10;
  const float rowTop = static_cast<float>(l.y(210));
  const float rowH = static_cast<float>(l.y(1485));
  // Half the gap between two rows stays free, so the bands never touch.
  const float margin = (static_cast<float>(l.pitch()) - rowH) / 4;
  for (int i = 0; i < 6; ++i) {
    const float top = rowTop + static_cast<float>(l.pitch() * i) - margin;
    // At 1280 the pitch is 107 and a row 99 pixels, so the margin is 2, the band 103 tall and 4
    // pixels stay free between bands.
    const float bandH = rowH + 2 * margin;
    // Three nested fills give the recessed look: the second leaves one dark pixel at the top and
    // left, the third one light pixel at the bottom and right. Their order matters, as each covers
    // most of the one before.
    r.fill(roundRect(left, top, right - left, bandH, 6), solid(0x8E9296));
    r.fill(roundRect(left + 1, top + 1, right - left - 1, bandH - 1, 5), solid(0xF4F5F6));
    r.fill(roundRect(left + 1, top + 1, right - left - 2, bandH - 2, 5),
           vertical(0xC6C8CB, 0xD2D4D6, top, top + bandH));
  }

  // The field under the version and service-pack texts.
  const float tx = static_cast<float>(l.x(11895)) - 8;
  const float ty = static_cast<float>(l.y(10095)) - 4;
  const float tw = static_cast<float>(l.x(7185)) + 8;
  // The height is capped so that the field ends at least 4 pixels above the lower edge. At 1280
  // the texts ask for 713 + 45 - 673 + 8 = 93 pixels and the cap allows 765 - 4 - 669 = 92.
  const float th = std::min(static_cast<float>(l.y(10695) + l.y(675) - l.y(10095)) + 8, h - 4 - ty);
  r.fill(roundRect(tx, ty, tw, th, 6), solid(0x8E9296));
  r.fill(roundRect(tx + 1, ty + 1, tw - 1, th - 1, 5), solid(0xF4F5F6));
  r.fill(roundRect(tx + 1, ty + 1, tw - 2, th - 2, 5), vertical(0xCBCDD0, 0xD6D8DA, ty, ty + th));

  // Frame: light on the top and left, dark on the bottom and right, as a raised panel.
  r.fill(rect(0, 0, w, 2), solid(0xEEEFF0));
  r.fill(rect(0, 0, 2, h), solid(0xEEEFF0));
  // The dark strips come after the light ones and so take the corners where both meet.
  r.fill(rect(0, h - 2, w, 2), solid(0x7E8286));
  r.fill(rect(w - 2, 0, 2, h), solid(0x7E8286));
  // A thin rule between the rows and the texts' column.
  const float rule = static_cast<float>(l.x(9000));
  // A dark line with a light one beside it looks like a groove; both are half transparent, so the
  // gradient shows through.
  r.fill(rect(rule, 12, 1, h - 24), solid(0x8E9296, 0.5f));
  r.fill(rect(rule + 1, 12, 1, h - 24), solid(0xFFFFFF, 0.5f));
}

struct Size {
  int w, h;
};

struct Width {
  Layout layout;
  Size symbol;
  Size status;
  Size accu;
  Size exitKey;
};

// The scales are relative to the 1280 row, and a height is 765 times the vertical scale, rounded
// down: 765 * 0.75 = 573.75 gives 573.
const Width kWidths[] = {
    {{800, 448, 0.625f, 0.5859375f}, {46, 44}, {34, 34}, {20, 28}, {40, 40}},
    {{1024, 573, 0.8f, 0.75f}, {60, 56}, {44, 44}, {26, 36}, {48, 48}},
    {{1280, 765, 1.0f, 1.0f}, {80, 80}, {56, 56}, {32, 48}, {64, 64}},
};

struct Picture {
  const char* folder;
  const char* base;  // the name up to the width
  // A pointer to the member of Width that holds this picture's size, so one table entry serves all
  // the widths through w.*p.size.
  Size Width::*size;
  void (*draw)(Raster&);
};

// main adds the width and ".gif" to the base, as in Vestrano_Temp_800.gif, and the preview shows
// one column for each entry in this order.
const Picture kPictures[] = {
    {"Vestrano", "Vestrano_Temp_", &Width::symbol, drawTemp},
    {"Vestrano", "Vestrano_Fan_", &Width::symbol, drawFan},
    {"Vestrano", "Vestrano_Volt_", &Width::symbol, drawVolt},
    {"Vestrano", "Vestrano_Batt_", &Width::symbol, drawBatt},
    {"Vestrano", "Vestrano_Cab_", &Width::symbol, drawCab},
    {"Vestrano", "Vestrano_Accu_", &Width::accu, drawAccu},
    {"Vestrano", "Vestrano_Ok_", &Width::status, drawOk},
    {"Vestrano", "Vestrano_Esc_", &Width::status, drawEsc},
    {"Standard", "F_Exit_", &Width::exitKey, drawExit},
};

// ---------------------------------------------------------------------------------------------
// Preview: every picture as the panel shows it, on grey, yellow and red boxes, three times enlarged.

class Sheet {
 public:
  Sheet(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0xE8) {}

  void put(int x, int y, Rgb c) {
    // Pixels off the sheet are dropped, so box() and picture() need no clipping of their own.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 3;
    px_[i] = byte(c.r), px_[i + 1] = byte(c.g), px_[i + 2] = byte(c.b);
  }
  void box(int x, int y, int w, int h, uint32_t rgb) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) put(x + i, y + j, hex(rgb));
  }
  // The picture as the GIF holds it: transparent where the GIF is, settled colours elsewhere.
  void picture(int x, int y, const Raster& r, int zoom) {
    // Uses the same settling step as writeGif but not its palette, so the preview shows the
    // colours before they are reduced to 63.
    const auto settled = settle(r);
    for (int j = 0; j < r.height(); ++j)
      for (int i = 0; i < r.width(); ++i) {
        const auto& p =
            settled[static_cast<size_t>(j) * static_cast<size_t>(r.width()) + static_cast<size_t>(i)];
        if (!p) continue;
        const Rgb c{static_cast<float>(p->r) / 255, static_cast<float>(p->g) / 255,
                    static_cast<float>(p->b) / 255};
        for (int zy = 0; zy < zoom; ++zy)
          for (int zx = 0; zx < zoom; ++zx) put(x + i * zoom + zx, y + j * zoom + zy, c);
      }
  }
  void save(const fs::path& path) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w_);
    image.height = static_cast<png_uint_32>(h_);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng work it out for tightly packed rows, which is how px_ is laid
    // out.
    if (!png_image_write_to_file(&image, path.c_str(), 0, px_.data(), 0, nullptr))
      throw std::runtime_error("cannot write " + path.string() + ": " + image.message);
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

void preview(const fs::path& path) {
  constexpr int kZoom = 3;
  constexpr uint32_t kBoxes[] = {0xC0C0C0, 0x00FFFF /* yellow, 0x00BBGGRR */, 0x0000FF};
  // 99 is the widest box, 1485 / 15 at the 1280 width. Enlarged three times and with a gap of 12,
  // a cell measures 309 pixels.
  constexpr int kCell = 99 * kZoom + 12;
  const int columns = static_cast<int>(std::size(kPictures));
  Sheet sheet(columns * kCell + 12, static_cast<int>(std::size(kWidths) * std::size(kBoxes)) * kCell + 12);
  int row = 0;
  for (const Width& w : kWidths)
    for (uint32_t bgr : kBoxes) {
      // Swaps the red and blue bytes: 0x00FFFF becomes 0xFFFF00, yellow, and 0x0000FF becomes
      // 0xFF0000, red.
      const uint32_t rgb = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | bgr >> 16;
      for (int c = 0; c < columns; ++c) {
        const Picture& p = kPictures[static_cast<size_t>(c)];
        const Size s = w.*p.size;
        const int boxW = w.layout.x(1485), boxH = w.layout.y(1485);
        const int x = 12 + c * kCell, y = 12 + row * kCell;
        sheet.box(x, y, boxW * kZoom, boxH * kZoom, rgb);
        Raster r(s.w, s.h);
        p.draw(r);
        // Halves the free space before enlarging it, so the picture starts on a whole panel pixel:
        // (99 - 80) / 2 = 9, times 3 is 27.
        sheet.picture(x + (boxW - s.w) / 2 * kZoom, y + (boxH - s.h) / 2 * kZoom, r, kZoom);
      }
      ++row;
    }
  sheet.save(path);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Accepts the directory alone or followed by --preview and a file name. Wrong usage returns 2,
    // so it can be told from a failure while drawing or writing, which returns 1.
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
      std::cerr << "usage: make_pictures PROJECT_DIR [--preview SHEET.png]\n"
                   "Draws the sample project's pictures for the widths 800, 1024 and 1280 into\n"
                   "PROJECT_DIR/Vestrano and PROJECT_DIR/Standard, replacing what is there.\n"
                   "--preview also writes every picture on grey, yellow and red boxes, enlarged.\n";
      return 2;
    }
    const fs::path project = argv[1];
    for (const Width& w : kWidths) {
      const std::string suffix = std::to_string(w.layout.width);
      for (const Picture& p : kPictures) {
        const Size s = w.*p.size;
        Raster r(s.w, s.h);
        p.draw(r);
        // Does nothing when the folder is already there. The loop also creates the Vestrano folder
        // that the background is written to afterwards.
        fs::create_directories(project / p.folder);
        writeGif(project / p.folder / (std::string(p.base) + suffix + ".gif"), r);
      }
      Raster background(w.layout.width, w.layout.height);
      drawBackground(background, w.layout);
      writeBmp(project / "Vestrano" / ("VestranoVer1_" + suffix + ".bmp"), background);
    }
    // The preview draws the pictures anew and does not read back the files just written.
    if (argc == 4) preview(argv[3]);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_pictures: " << e.what() << "\n";
    return 1;
  }
}
