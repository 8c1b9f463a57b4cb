#pragma once
// The renderer's font: one TrueType face through FreeType, its glyphs cached per size.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestrano::sim {

// The design font is not on Linux; this bold sans stands in for it.
inline constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// kFontPath when it exists, else the first file of its name under the usual font folders;
// empty when there is none.
std::filesystem::path findFont();

// One rendered glyph: 8-bit coverage, placed relative to the pen on the baseline.
struct Glyph {
  int32_t left = 0;  // from the pen to the first column
  int32_t top = 0;   // from the baseline up to the first row
  int32_t width = 0;
  int32_t rows = 0;
  int32_t advance = 0;  // 1/64 pixel
  uint32_t index = 0;   // the face's glyph index, for kerning
  std::vector<uint8_t> coverage;
};

class Font {
 public:
  // Throws std::runtime_error naming the file when FreeType cannot open it.
  explicit Font(const std::filesystem::path& file = findFont());
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Sizes are design points at 96 dpi: 1 pt = 4/3 px.
  struct Metrics {
    int32_t ascender = 0;   // pixels above the baseline
    int32_t descender = 0;  // pixels below it, positive
  };
  Metrics metrics(float points);
  const Glyph& glyph(char32_t code, float points);
  // Pen adjustment between two glyphs, 1/64 pixel; 0 where the face has no kerning.
  int32_t kerning(uint32_t leftIndex, uint32_t rightIndex, float points);
  // Advance of the whole line in whole pixels, kerning included.
  int64_t textWidth(std::u32string_view text, float points);
  // Scratch coverage the canvas composes a line in; all zero between uses.
  std::vector<uint8_t>& mask() noexcept { return mask_; }

 private:
  struct Face;
  void useSize(float points);

  std::unique_ptr<Face> face_;
  int32_t size_ = -1;  // the face's current size, 1/64 point
  std::map<std::pair<int32_t, char32_t>, Glyph> cache_;
  std::vector<uint8_t> mask_;
};

}  // namespace vestrano::sim
