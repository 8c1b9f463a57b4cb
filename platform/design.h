#pragma once
// Design tables: the contained controls of a control as the designer placed them.
// Hosts build the contained controls from them; the logic never creates a control.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/text.h"

namespace vestrano {

enum class ControlKind : uint8_t {
  VWSIndex,       // VisiWin text
  VWSLangSelect,  // VisiWin language selector
  VWSPicBox,      // VisiWin picture box
  VWSBar,         // VisiWin bar
  PictureBox,     // plain picture box
  Image,
  Label,
  Timer,
  Header,
  Footer,
  Ver1,  // the diagnostics panel of this library
  Ver2,  // the panel variant of the sibling library
};

inline constexpr int16_t kNoIndex = -1;

struct FontDesign {
  TextView name;
  bool bold = false;
  float size = 0.0f;  // points
};

// A stored property of a foreign control that only the control knows, set by name as a form host
// loads it; a control without the member keeps its own.
struct DesignFlag {
  TextView name;
  bool value = false;
};

struct BarDesign {
  int16_t minimum = 0;
  int16_t maximum = 0;
  std::array<int16_t, 4> limits{};
  std::array<int32_t, 5> colours{};  // 0x00BBGGRR, lowest band first
};

struct DesignControl {
  TextView name{};
  int16_t index = kNoIndex;  // element of a control array, or kNoIndex
  ControlKind kind{};
  // Containing control (same index), or empty for the control's own surface.
  TextView parent{};
  float left = 0, top = 0, width = 0, height = 0;  // twips, relative to the container
  bool visible = true;
  std::optional<int32_t> backColor{};
  TextView text{};  // caption, text or text key
  std::optional<FontDesign> font{};
  std::optional<BarDesign> bar{};
  int32_t interval = 0;  // timer, milliseconds
  std::span<const DesignFlag> flags{};
};

// The design of one control: its surface and its contained controls, bottom to top.
struct DesignTable {
  float width = 0, height = 0;  // twips
  int32_t backColor = 0;
  std::span<const DesignControl> controls;
};

}  // namespace vestrano
