#pragma once
// The plain kinds of the designs, which this library provides and draws itself: image, label,
// picture box and interval timer. Their members, conversions and changes are the controls' model;
// this is the late-bound face the logic reaches them by, and their drawing with GDI.
#include <windows.h>

#include <functional>
#include <memory>

#include "controls/model.h"
#include "platform/design.h"
#include "platform/host.h"

namespace vestrano::win32 {

// Where a model's changes and the screen's pitch come from: the form that holds the control.
using DirtyArea = std::function<void(const controls::ControlModel&, const controls::Area&)>;

// A label's font: its size is all the logic changes.
class PlainFont final : public Object {
 public:
  explicit PlainFont(std::shared_ptr<controls::FontModel> model) : model_(std::move(model)) {}
  Text typeName() const override { return u"Font"; }
  Variant get(TextView member, const Args& index = kNoArgs) override;
  void put(TextView member, const Variant& value, const Args& index = kNoArgs) override;

  const controls::FontModel& model() const noexcept { return *model_; }

 private:
  std::shared_ptr<controls::FontModel> model_;
};

// A model behind a late-bound object: the library's own controls and a control's surface.
class ModelObject : public Object, protected controls::ModelHost {
 public:
  Variant get(DispId id, const Args& index = kNoArgs) override;
  void put(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  Variant get(TextView member, const Args& index = kNoArgs) override;
  void put(TextView member, const Variant& value, const Args& index = kNoArgs) override;
  void putRef(DispId id, const Variant& value, const Args& index = kNoArgs) override;
  void putRef(TextView member, const Variant& value, const Args& index = kNoArgs) override;

  const controls::ControlModel& model() const noexcept { return model_; }
  controls::ControlModel& model() noexcept { return model_; }

 protected:
  ModelObject(const controls::KindTable& table, const DesignControl& design, controls::Pitch pitch,
              DirtyArea dirty);

  controls::Pitch pitch() const override { return pitch_; }
  void dirty(const controls::ControlModel& control, const controls::Area& area) override;
  virtual Variant read(const controls::MemberInfo* member, const Args& index);

  controls::Pitch pitch_;
  DirtyArea dirty_;
  controls::ControlModel model_;
};

class PlainControl final : public ModelObject {
 public:
  // onTimer: switches the window timer of a timer on (interval in ms) or off (0).
  PlainControl(const DesignControl& design, controls::Pitch pitch, DirtyArea dirty = {},
               std::function<void(int32_t)> onTimer = {});

  Text typeName() const override;
  const DesignControl& design() const noexcept { return design_; }

  // Draws the control into dc with its container's top-left corner at origin (pixels).
  void draw(HDC dc, POINT origin) const;

 protected:
  Variant read(const controls::MemberInfo* member, const Args& index) override;
  void timerChanged(const controls::ControlModel& timer) override;

 private:
  DesignControl design_;
  std::function<void(int32_t)> onTimer_;
  std::shared_ptr<PlainFont> font_;
};

}  // namespace vestrano::win32
