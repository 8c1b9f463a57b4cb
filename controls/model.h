#pragma once
// The controls this library draws itself, as one model for both hosts: a control's own surface,
// the image, the label, the plain picture box and the interval timer, and the extender properties
// of every placed control. Each kind has one member table; every put is checked, converted and
// validated here, and every change of what is seen is reported to the host as a dirty area.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "controls/members.h"
#include "controls/units.h"
#include "platform/design.h"
#include "platform/host.h"

namespace vestrano::controls {

class ControlModel;

// What a host gives the model: the screen's pitch, and where changes go.
class ModelHost {
 public:
  virtual Pitch pitch() const = 0;
  // Part of what control shows has changed: area is in twips relative to the control's container
  // (for a surface, to the surface itself).
  virtual void dirty(const ControlModel& control, const Area& area) = 0;
  // A timer was switched on or off, or given an interval: its count starts anew.
  virtual void timerChanged(const ControlModel& /*timer*/) {}

 protected:
  ~ModelHost() = default;
};

enum class Kind : uint8_t { Surface, Image, Label, PictureBox, Timer, Foreign };

// A kind's row: its type name, its members, whether it is placed in a container (and so has the
// extender properties).
struct KindTable {
  Kind kind;
  TextView typeName;
  std::span<const MemberInfo> members;
  bool placed;
};

// The table of one of this library's kinds, or null for a kind another library provides.
const KindTable* ownKindOf(ControlKind kind) noexcept;
// A surface's type name is its control's name: the table leaves it empty.
const KindTable& surfaceKind() noexcept;

// Width and height in twips; one can be shared by a hosted control and its form's surface.
struct Extent {
  float width = 0;
  float height = 0;
};

// A label's font. Its changes mark its control's area dirty.
class FontModel {
 public:
  explicit FontModel(const FontDesign& design) : name_(design.name), size_(design.size), bold_(design.bold) {}

  static std::span<const MemberInfo> members() noexcept;
  Variant read(Member member) const;
  void store(Member member, const Variant& converted);

  const Text& name() const noexcept { return name_; }
  float size() const noexcept { return size_; }
  bool bold() const noexcept { return bold_; }

 private:
  friend class ControlModel;
  ControlModel* owner_ = nullptr;
  Text name_;
  float size_;
  bool bold_;
};

// Without a design font a label shows the toolkit's default one.
inline constexpr FontDesign kDefaultFont{u"MS Sans Serif", false, 8.25f};

class ControlModel {
 public:
  // extent: shared with another, when given; else the control's own, from its design.
  ControlModel(const KindTable& table, const DesignControl& design, ModelHost& host,
               Extent* extent = nullptr);
  ~ControlModel();
  ControlModel(const ControlModel&) = delete;
  ControlModel& operator=(const ControlModel&) = delete;

  const KindTable& table() const noexcept { return table_; }
  Kind kind() const noexcept { return table_.kind; }

  // The row answering to an identifier or a name, extender first; null for none.
  const MemberInfo* find(DispId id) const;
  const MemberInfo* find(TextView name) const;

  // The value a put would store: access and index checked, converted, validated. Throws Failure:
  // 438 for no such member or access, 450 for index arguments, 6/13 for conversions, 380 for a
  // value the member refuses.
  Variant accept(const MemberInfo* member, const Variant& value, const Args& index, bool byReference) const;
  // Access checked and read; throws as accept does.
  Variant get(const MemberInfo* member, const Args& index) const;
  // accept, then store.
  void put(const MemberInfo* member, const Variant& value, const Args& index, bool byReference);

  // The value of a member this model holds; 438 for one it does not.
  Variant read(Member member) const;
  // Stores an accepted value and marks what it changes dirty; 438 for a member it does not hold.
  void store(Member member, const Variant& converted);

  float left() const noexcept { return left_; }
  float top() const noexcept { return top_; }
  float width() const noexcept { return extent_.width; }
  float height() const noexcept { return extent_.height; }
  bool visible() const noexcept { return visible_; }
  Area area() const noexcept { return {left_, top_, extent_.width, extent_.height}; }
  // A surface's area starts at its own origin.
  Area shownArea() const noexcept;
  // The extent this control is sized by, to share with the surface of a form it hosts.
  Extent& extent() noexcept { return extent_; }
  // Sizes the control without a member call, as a host does.
  void setSize(float width, float height);

  // Design or set; nothing when neither gave one.
  std::optional<int32_t> backColor() const noexcept { return backColor_; }
  const std::shared_ptr<Picture>& picture() const noexcept { return picture_; }
  const Text& text() const noexcept { return text_; }
  const std::shared_ptr<FontModel>& font() const noexcept { return font_; }
  bool enabled() const noexcept { return enabled_; }
  int32_t interval() const noexcept { return interval_; }

  // The font changed what the control shows.
  void fontChanged();

 private:
  void dirty(const Area& area);
  void dirtyShown();
  void moved(const Area& before);

  const KindTable& table_;
  ModelHost& host_;
  float left_;
  float top_;
  Extent ownExtent_;
  Extent& extent_;
  bool visible_;
  std::optional<int32_t> backColor_;
  std::shared_ptr<Picture> picture_;
  Text text_;
  std::shared_ptr<FontModel> font_;
  bool enabled_ = false;  // timers of the designs start off; the logic switches them on
  int32_t interval_;
};

}  // namespace vestrano::controls
