/*
 * Renders characters through one FreeType face into coverage bitmaps and measures lines in 1/64
 * pixels. The face holds a single current size, which metrics, glyph and kerning switch through
 * useSize, so even the measuring calls change shared state. Rendered glyphs stay in cache_, and
 * textWidth fills that cache as it measures.
 */
#include "sim/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vestrano::sim {

namespace {

constexpr FT_UInt kDpi = 96;
constexpr char32_t kReplacement = 0xFFFD;

int32_t toSize26(float points) { return static_cast<int32_t>(std::lround(points * 64.0f)); }

// Rounds 1/64 pixels up to whole ones: 64 gives 1, 65 gives 2.
int32_t ceil26(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

}  // namespace

std::filesystem::path findFont() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_regular_file(kFontPath, ec)) return kFontPath;
  const fs::path name = fs::path(kFontPath).filename();
  std::vector<fs::path> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
  if (const char* home = std::getenv("HOME")) {
    roots.push_back(fs::path(home) / ".local/share/fonts");
    roots.push_back(fs::path(home) / ".fonts");
  }
  for (const auto& root : roots) {
    // With ec, a missing folder skips the loop instead of throwing.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() == name && it->is_regular_file(ec)) return it->path();
    }
    ec.clear();
  }
  return {};
}

struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Also runs when Font's constructor throws halfway, hence the null checks; the face must go
  // before the library that owns it.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

Font::Font(const std::filesystem::path& file) : face_(std::make_unique<Face>()) {
  if (file.empty()) throw std::runtime_error("no font found (looked for " + std::string(kFontPath) + ")");
  if (FT_Init_FreeType(&face_->library) != 0) throw std::runtime_error("FreeType cannot start");
  if (FT_New_Face(face_->library, file.c_str(), 0, &face_->face) != 0)
    throw std::runtime_error("cannot open font " + file.string());
}

Font::~Font() = default;

void Font::useSize(float points) {
  const int32_t size = toSize26(points);
  if (size == size_) return;
  // Width 0 means the same as the height; 12 pt at 96 dpi is 16 pixels.
  if (size <= 0 || FT_Set_Char_Size(face_->face, 0, size, kDpi, kDpi) != 0)
    throw std::runtime_error("font size " + std::to_string(points) + " pt not usable");
  size_ = size;
}

Font::Metrics Font::metrics(float points) {
  useSize(points);
  const FT_Size_Metrics& m = face_->face->size->metrics;
  // FreeType's descender is negative below the baseline, so it is negated before rounding up.
  return {ceil26(m.ascender), ceil26(-m.descender)};
}

const Glyph& Font::glyph(char32_t code, float points) {
  // Keyed by the rounded size, so floats within the same 1/64 point share an entry.
  const auto key = std::make_pair(toSize26(points), code);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  useSize(points);
  FT_Face face = face_->face;
  Glyph g;
  g.index = FT_Get_Char_Index(face, code);
  // Index 0 means the face lacks the character; if it lacks the replacement too, glyph 0 is drawn.
  if (g.index == 0 && code != kReplacement) g.index = FT_Get_Char_Index(face, kReplacement);
  // On failure the glyph stays blank with no advance, and is cached like that.
  if (FT_Load_Glyph(face, g.index, FT_LOAD_TARGET_NORMAL) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int32_t>(bm.width);
    g.rows = static_cast<int32_t>(bm.rows);
    g.advance = static_cast<int32_t>(slot->advance.x);
    g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
    for (int32_t y = 0; y < g.rows; ++y) {
      // Rows in FreeType's bitmap are pitch bytes apart, which can exceed the width; coverage is
      // packed.
      const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
      std::copy(row, row + g.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
    }
  }
  // Map nodes do not move, so references returned earlier survive later insertions.
  return cache_.emplace(key, std::move(g)).first->second;
}

int32_t Font::kerning(uint32_t leftIndex, uint32_t rightIndex, float points) {
  if (!FT_HAS_KERNING(face_->face) || leftIndex == 0 || rightIndex == 0) return 0;
  useSize(points);
  FT_Vector delta{};
  if (FT_Get_Kerning(face_->face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return static_cast<int32_t>(delta.x);
}

int64_t Font::textWidth(std::u32string_view text, float points) {
  // 64 bits: a line of a million characters overflows 32 bits in 1/64 pixels.
  int64_t pen = 0;
  // Index 0 makes kerning return 0 for the first character.
  uint32_t previous = 0;
  for (char32_t c : text) {
    const Glyph& g = glyph(c, points);
    // Summed unrounded: three advances of 600 make 1800, so 29 pixels, where rounding each would
    // give 30.
    pen += kerning(previous, g.index, points) + g.advance;
    previous = g.index;
  }
  return (pen + 63) / 64;
}

}  // namespace vestrano::sim
