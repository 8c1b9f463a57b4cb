// The controls of the sibling libraries and this library's own panel.
#include "panel/ver1.h"
#include "sim/runtime/controls.h"
#include "sim/runtime/sim_form.h"

namespace vestrano::sim {

namespace {

// Keys are numbered by an unsigned 8-bit value, as the footer declares its index.
// Another numeric type is converted, as a typed interface does; FooterKey records the tag it came with.
uint8_t keyOf(const Args& index) { return index.at(0).toByte(); }

// Keeps the value as a Bool16 instead of narrowing it to a C++ bool; the stores of the footer and
// of the panel take it out again with rawBoolean().
Variant boolean(const Variant& v) { return Variant::booleanRaw(v.toBool16()); }

}  // namespace

// --- FooterControl ---

const FooterKey* FooterControl::key(uint8_t number) const {
  // Looks the key up with find() because operator[] would create an entry, and keys_ is meant to
  // hold only keys something was set on. A key never set gives nullptr.
  const auto it = keys_.find(number);
  return it == keys_.end() ? nullptr : &it->second;
}

Variant FooterControl::read(Member member, const Args& index) {
  if (member == Member::Mithilfe) return Variant::boolean(mithilfe_);
  return SimControl::read(member, index);
}

// The result of keyOf() is dropped on purpose: the call is there so that an index toByte() refuses
// fails during conversion, before store() has touched keys_.
Variant FooterControl::convert(Member member, const Variant& value, const Args& index) {
  switch (member) {
    case Member::TasteFreigabe:
      keyOf(index);
      return boolean(value);
    case Member::TasteFarbe:
      keyOf(index);
      return Variant::longInt(value.toLong());
    case Member::TasteBild:
      keyOf(index);
      return Variant::text(value.toText());
    case Member::Mithilfe:
      return Variant::boolean(value.toBoolean());
    default:
      return SimControl::convert(member, value, index);
  }
}

void FooterControl::store(Member member, const Variant& v, const Args& index) {
  // Runs for every indexed member ahead of the switch and creates the key's entry on first use.
  // The tag comes from the argument as passed, not from the converted key: 3 passed as an Integer
  // and later as a Long reaches the same entry, whose indexType then says Long.
  if (!index.empty()) keys_[keyOf(index)].indexType = index[0].type();
  // Each key member sets one field and leaves the others as they were, so a key given only a farbe
  // still has an empty freigabe and bild.
  switch (member) {
    case Member::TasteFreigabe:
      keys_[keyOf(index)].freigabe = v.rawBoolean();
      break;
    case Member::TasteFarbe:
      keys_[keyOf(index)].farbe = v.toLong();
      break;
    case Member::TasteBild:
      keys_[keyOf(index)].bild = v.toText();
      break;
    case Member::Mithilfe:
      mithilfe_ = v.toBoolean();
      break;
    default:
      SimControl::store(member, v, index);
  }
}

// --- Ver2Control ---

std::optional<Variant> Ver2Control::last(Member member) const {
  // Searches from the newest entry back, so the first match is the current value: after Pfad "a",
  // Lesen, Pfad "b", last(Pfad) gives "b". A member never assigned, or whose assignments the ring
  // has since dropped, gives nothing.
  for (auto it = assignments_.rbegin(); it != assignments_.rend(); ++it)
    if (it->member == member) return it->value;
  return std::nullopt;
}

Variant Ver2Control::convert(Member member, const Variant& value, const Args& index) {
  switch (member) {
    case Member::Pfad:
      return Variant::text(value.toText());
    case Member::Aufbau:
    case Member::Anzeige:
    case Member::Lesen:
      return boolean(value);
    case Member::SchaltIst:
      return Variant::integer(value.toInteger());
    default:
      return SimControl::convert(member, value, index);
  }
}

// The five members share one case because the value is only recorded, with its member, as it was
// converted. Setting the same value twice leaves two entries.
void Ver2Control::store(Member member, const Variant& v, const Args& index) {
  switch (member) {
    case Member::Pfad:
    case Member::Aufbau:
    case Member::Anzeige:
    case Member::Lesen:
    case Member::SchaltIst:
      assignments_.push_back({member, v});
      break;
    default:
      SimControl::store(member, v, index);
  }
}

// --- Ver1Control ---

Ver1Control::Ver1Control(const DesignControl& design, const SimContext& context)
    : SimControl(design, context),
      form_(std::make_unique<SimForm>(ver1Design(), label(), context, &extent_)),
      panel_(std::make_unique<Ver1>(context.library, *form_)) {}

// Defined here, where SimForm and Ver1 are complete types; the header only declares them, and
// unique_ptr cannot delete an incomplete type.
Ver1Control::~Ver1Control() = default;

// Both states are asked of the panel on every read; this control keeps no copy that could drift
// from what the panel's logic changed.
Variant Ver1Control::read(Member member, const Args& index) {
  if (member == Member::BildInit) return Variant::booleanRaw(panel_->getBildInit());
  if (member == Member::BildShow) return Variant::booleanRaw(panel_->getBildShow());
  return SimControl::read(member, index);
}

Variant Ver1Control::convert(Member member, const Variant& value, const Args& index) {
  switch (member) {
    case Member::BildInit:
    case Member::BildShow:
    case Member::DatenLesen:
      return boolean(value);
    default:
      return SimControl::convert(member, value, index);
  }
}

// The panel's own code runs inside these calls, so its effects are in place when the assignment
// returns and a failure it lets out reaches the caller.
void Ver1Control::store(Member member, const Variant& v, const Args& index) {
  switch (member) {
    case Member::BildInit:
      panel_->putBildInit(v.rawBoolean());
      break;
    case Member::BildShow:
      panel_->putBildShow(v.rawBoolean());
      break;
    case Member::DatenLesen:
      panel_->putDatenLesen(v.rawBoolean());
      break;
    default:
      SimControl::store(member, v, index);
  }
}

}  // namespace vestrano::sim
