#pragma once
// The simulated controls: every kind the designs use, built from its design row, answering
// exactly the members the logic reaches and failing with 438 for anything else, as late binding
// does. Every get and put goes to the journal; all state stays readable for dumps and the renderer.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "controls/model.h"
#include "platform/design.h"
#include "platform/host.h"
#include "platform/library.h"
#include "platform/object.h"
#include "sim/runtime/faults.h"
#include "sim/runtime/journal.h"
#include "sim/runtime/ring.h"

namespace vestrano {
class Ver1;
}

namespace vestrano::sim {

class SimHost;
class SimPicture;
class SimForm;

// Milliseconds since the runtime started; tests advance it instead of sleeping.
struct SimClock {
  int64_t now = 0;
};

// What a simulated control reaches of its runtime.
struct SimContext {
  SimHost& host;
  Library& library;
  const SimClock& clock;
};

// The member tables' vocabulary and the model of this library's own controls.
using controls::Access;
using controls::convertTo;
using controls::Extent;
using controls::holdsObject;
using controls::kButtonFace;
using controls::kGet;
using controls::kGetPut;
using controls::kPut;
using controls::Member;
using controls::MemberInfo;
using controls::memberName;
using controls::memberType;
using controls::pictureValue;

// What the outside controls keep of what was set on them, unless the host keeps everything.
inline constexpr size_t kHistoryKept = 256;

// A late-bound object whose members come from a table; resolves names and dispatch identifiers,
// checks access and index arguments, converts, journals, stores.
class SimObject : public Object {
 public:
  Variant get(DispId id, const Args& index = kNoArgs) override;
  void put(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  Variant get(TextView name, const Args& index = kNoArgs) override;
  void put(TextView name, const Variant& value, const Args& index = kNoArgs) override;
  // Reference assignment, journaled as "putref"; only members that hold an object take it.
  void putRef(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  void putRef(TextView name, const Variant& value, const Args& index = kNoArgs) override;
  // The simulated controls have no methods: a call meets its faults, is journaled and fails (438).
  Variant invoke(TextView name, Args& args) override;

  // How the journal names the object, e.g. "DiagnosePic(0)" or "VersionInd.Font".
  virtual std::string label() const = 0;
  // The same into a journal entry, without building a string.
  virtual void labelInto(EntryWriter& entry) const { entry.object(std::string_view(label())); }

 protected:
  explicit SimObject(const SimContext& context) : context_(context) {}

  virtual std::span<const MemberInfo> members() const = 0;
  virtual std::span<const MemberInfo> extenderMembers() const { return {}; }
  virtual Variant read(Member member, const Args& index) = 0;
  virtual void store(Member member, const Variant& converted, const Args& index) = 0;

  SimContext context_;

 private:
  const MemberInfo* find(DispId id) const;
  // A caller reaches the same member by identifier tick after tick; the tables never change.
  mutable const MemberInfo* lastById_ = nullptr;
  const MemberInfo* find(TextView name) const;
  // The identifier optionals go by reference: one copied whole right after it was made piecewise
  // costs a stall on every call.
  Variant getMember(const MemberInfo* member, TextView name, const std::optional<DispId>& reached,
                    const Args& index);
  // The value as the member takes it; throws Failure when it does not.
  Variant accepted(const MemberInfo* member, TextView name, const std::optional<DispId>& id,
                   const Variant& value, const Args& index, bool byReference);
  void putMember(const MemberInfo* member, TextView name, const std::optional<DispId>& reached,
                 const Variant& value, const Args& index, bool byReference);
  // Journaled with the member's own name when it has one, else with the name or dispatch
  // identifier it was reached by.
  EntryWriter journal(Operation op, const MemberInfo* member, TextView name, const std::optional<DispId>& id,
                      const Args& index) const;
  void meetFaults(FaultKind kind, TextView name, const std::optional<DispId>& id) const;
  [[gnu::noinline]] void checkFaults(FaultKind kind, TextView name, const std::optional<DispId>& id) const;
};

class SimFont : public SimObject {
 public:
  SimFont(const SimContext& context, TextView ownerName, int16_t ownerIndex,
          std::shared_ptr<controls::FontModel> model);

  Text typeName() const override { return u"Font"; }
  std::string label() const override;
  void labelInto(EntryWriter& entry) const override { entry.object(ownerName_, ownerIndex_, "Font"); }

  const Text& name() const noexcept { return model_->name(); }
  float size() const noexcept { return model_->size(); }
  bool bold() const noexcept { return model_->bold(); }

 protected:
  std::span<const MemberInfo> members() const override;
  Variant read(Member member, const Args& index) override;
  void store(Member member, const Variant& converted, const Args& index) override;

 private:
  Text ownerName_;
  int16_t ownerIndex_;
  std::shared_ptr<controls::FontModel> model_;
};

// One placed control of a design. Its state and the members this library's own kinds have live in
// the controls' model; this class wraps them with the journal and fault injection and holds the
// members of the other libraries' kinds. The kinds with behaviour of their own derive from it.
class SimControl : public SimObject, private controls::ModelHost {
 public:
  SimControl(const DesignControl& design, const SimContext& context);

  Text typeName() const override;
  std::string label() const override;
  void labelInto(EntryWriter& entry) const override;

  const DesignControl& design() const noexcept { return design_; }
  const Text& name() const noexcept { return name_; }
  int16_t index() const noexcept { return design_.index; }
  ControlKind kind() const noexcept { return design_.kind; }
  // The containing control, or nothing for one placed on the form's surface.
  SimControl* parent() const noexcept { return parent_; }
  // Contained controls, bottom to top.
  const std::vector<SimControl*>& children() const noexcept { return children_; }
  void adopt(SimControl& child);

  const controls::ControlModel& model() const noexcept { return model_; }

  // Twips, relative to the container.
  float left() const noexcept { return model_.left(); }
  float top() const noexcept { return model_.top(); }
  float width() const noexcept { return model_.width(); }
  float height() const noexcept { return model_.height(); }
  bool visible() const noexcept { return model_.visible(); }

  // Design or set; nothing when neither gave one.
  std::optional<int32_t> backColor() const noexcept { return model_.backColor(); }
  const std::shared_ptr<Picture>& picture() const noexcept { return model_.picture(); }
  // The picture as the simulated runtime decoded it, with its project-relative name.
  const SimPicture* simPicture() const noexcept;
  // Displayed text of a VisiWin text, caption of a label.
  const Text& text() const noexcept { return model_.text(); }
  const Text& fontClass() const noexcept { return fontClass_; }
  int16_t alignment() const noexcept { return alignment_; }
  const SimFont* font() const noexcept { return font_.get(); }
  std::optional<int16_t> layoutMode() const noexcept { return layoutMode_; }
  // The process variable bound to a bar.
  const std::optional<Text>& variable() const noexcept { return variable_; }

 protected:
  // A control with the members of table, sized by extent when it is given (the shared one of a
  // surface), else by its design.
  SimControl(const DesignControl& design, Text name, const controls::KindTable& table,
             const SimContext& context, Extent* extent);

  std::span<const MemberInfo> members() const override;
  std::span<const MemberInfo> extenderMembers() const override;
  Variant read(Member member, const Args& index) override;
  void store(Member member, const Variant& converted, const Args& index) override;

  // ModelHost
  controls::Pitch pitch() const override;
  void dirty(const controls::ControlModel& control, const controls::Area& area) override;

  DesignControl design_;
  Text name_;
  SimControl* parent_ = nullptr;
  std::vector<SimControl*> children_;
  controls::ControlModel model_;
  Text fontClass_;
  int16_t alignment_ = 0;
  std::shared_ptr<SimFont> font_;
  std::optional<int16_t> layoutMode_;
  std::optional<Text> variable_;

 private:
  std::string label_;  // made once: most journal lines name a control
};

// A control's own surface, journaled under the control's name, e.g. `put Ver1.Width = 12000`. Its
// members are a row of the same tables, handled as every control's; it has no container, so no
// extender properties. It is no design row: its kind() and design() say nothing.
class SimSurface : public SimControl {
 public:
  SimSurface(const SimContext& context, std::string_view name, int32_t backColor, Extent& extent);

  Text typeName() const override { return name_; }
  // The design's colour until the logic sets another.
  int32_t backColor() const noexcept { return SimControl::backColor().value_or(kButtonFace); }
  // What the host does when it sizes the control: no member call, so no journal line here.
  void setSize(float width, float height) { model_.setSize(width, height); }
};

// The VisiWin bar: draws its bound variable by itself, banded by its design limits.
class BarControl : public SimControl {
 public:
  using SimControl::SimControl;

  const BarDesign& bar() const noexcept { return bar_; }
  // The bound variable's value as the bar reads it: no journal, no failure; nothing when the bar
  // is unbound or the variable unreadable.
  std::optional<double> barValue() const;
  // The band colour of a value: below the first limit the first band, and so on.
  int32_t barColour(double value) const noexcept;
  // The filled part, 0 to 1, of the value clamped to the range.
  float barFill(double value) const noexcept;

 private:
  BarDesign bar_ = design_.bar.value_or(BarDesign{});
};

// The interval timer; the runtime delivers its ticks from the simulated clock.
class TimerControl : public SimControl {
 public:
  TimerControl(const DesignControl& design, const SimContext& context);

  bool enabled() const noexcept { return model_.enabled(); }
  int32_t interval() const noexcept { return model_.interval(); }
  // When the next tick is due, or nothing while the timer is off or its interval is 0.
  std::optional<int64_t> due() const noexcept {
    if (!enabled() || interval() <= 0) return std::nullopt;
    return nextDue_;
  }
  // The tick due has been delivered; the next one follows one interval later.
  void fired() noexcept { nextDue_ += interval(); }

 protected:
  void timerChanged(const controls::ControlModel& timer) override;

 private:
  int64_t nextDue_ = 0;
};

// What was set on one footer key.
struct FooterKey {
  std::optional<Bool16> freigabe;
  std::optional<int32_t> farbe;
  std::optional<Text> bild;          // project-relative picture name; the footer loads it itself
  std::optional<VarType> indexType;  // the tag the key number last arrived with
};

class FooterControl : public SimControl {
 public:
  using SimControl::SimControl;

  // Keys something was set on, by key number: what each holds now.
  const std::map<uint8_t, FooterKey>& keys() const noexcept { return keys_; }
  const FooterKey* key(uint8_t number) const;
  bool mithilfe() const noexcept { return mithilfe_; }
  // Everything set on the keys, in order, the most recent kept.
  struct KeySetting {
    uint8_t key = 0;
    Member member = Member::TasteFreigabe;
    Variant value;
  };
  const Ring<KeySetting>& history() const noexcept { return history_; }

 protected:
  Variant read(Member member, const Args& index) override;
  void store(Member member, const Variant& converted, const Args& index) override;

 private:
  std::map<uint8_t, FooterKey> keys_;
  Ring<KeySetting> history_{kHistoryKept};
  bool mithilfe_ = false;
};

// The sibling library's panel: set only; every assignment is kept in order.
class Ver2Control : public SimControl {
 public:
  using SimControl::SimControl;

  struct Assignment {
    Member member;
    Variant value;
  };
  // The most recent assignments in order.
  const Ring<Assignment>& assignments() const noexcept { return assignments_; }
  std::optional<Variant> last(Member member) const;

 protected:
  void store(Member member, const Variant& converted, const Args& index) override;

 private:
  Ring<Assignment> assignments_{kHistoryKept};
};

// Hosts the real panel: its own form built from the panel's design and the panel's logic over it.
// The panel's surface and this control share one extent, as a hosted control's size is its own.
class Ver1Control : public SimControl {
 public:
  Ver1Control(const DesignControl& design, const SimContext& context);
  ~Ver1Control() override;

  Ver1& panel() noexcept { return *panel_; }
  const Ver1& panel() const noexcept { return *panel_; }
  SimForm& form() noexcept { return *form_; }
  const SimForm& form() const noexcept { return *form_; }

 protected:
  Variant read(Member member, const Args& index) override;
  void store(Member member, const Variant& converted, const Args& index) override;

 private:
  std::unique_ptr<SimForm> form_;
  std::unique_ptr<Ver1> panel_;  // after form_: it goes first
};

// The control a design row describes.
std::shared_ptr<SimControl> makeControl(const DesignControl& design, const SimContext& context);

}  // namespace vestrano::sim
