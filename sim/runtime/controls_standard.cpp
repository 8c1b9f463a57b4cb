// The standard controls with behaviour of their own: the image and the interval timer.
#include "sim/runtime/controls.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

namespace {

[[noreturn]] void throwInvalidValue() { throw Failure::of(err::kInvalidValue); }

}  // namespace

// --- ImageControl ---

void ImageControl::store(Member member, const Variant& v, const Args& index) {
  SimControl::store(member, v, index);
  if (member == Member::Picture && picture_) {
    extent_.width = static_cast<float>(picture_->widthPixels()) * context_.host.twipsPerPixelX();
    extent_.height = static_cast<float>(picture_->heightPixels()) * context_.host.twipsPerPixelY();
  }
}

// --- TimerControl ---

TimerControl::TimerControl(const DesignControl& design, const SimContext& context)
    : SimControl(design, context), interval_(design.interval) {}

Variant TimerControl::read(Member member, const Args& index) {
  if (member == Member::Enabled) return Variant::boolean(enabled_);
  if (member == Member::Interval) return Variant::longInt(interval_);
  return SimControl::read(member, index);
}

void TimerControl::validate(Member member, const Variant& converted) {
  if (member != Member::Interval) return;
  const int32_t ms = converted.toLong();
  if (ms < 0 || ms > 65535) throwInvalidValue();
}

void TimerControl::store(Member member, const Variant& v, const Args& index) {
  // Counting starts when the timer is switched on or its interval changes; switching on a
  // running timer leaves it running as it was.
  if (member == Member::Enabled) {
    const bool on = v.toBoolean();
    if (on && !enabled_) nextDue_ = context_.clock.now + interval_;
    enabled_ = on;
  } else if (member == Member::Interval) {
    interval_ = v.toLong();
    nextDue_ = context_.clock.now + interval_;
  } else {
    SimControl::store(member, v, index);
  }
}

}  // namespace vestrano::sim
