// The controls of the sibling libraries and this library's own panel.
#include "panel/ver1.h"
#include "sim/runtime/controls.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

namespace {

// Keys are numbered by an unsigned 8-bit value, as the footer declares its index.
// Another numeric type is converted, as a typed interface does; FooterKey records the tag it came with.
uint8_t keyOf(const Args& index) { return index.at(0).toByte(); }

// The host's choice: the whole record, or the outside controls' own bound.
template <class T>
void follow(Ring<T>& ring, size_t hostBound) {
  // The bound is the host's only when it exceeds kRecordsKept; any smaller or equal setting gives
  // kHistoryKept, 256.
  const size_t bound = hostBound > SimHost::kRecordsKept ? hostBound : kHistoryKept;
  // Checked at each recorded store, so a change of the host's bound takes effect with the next
  // one, and an unchanged bound leaves the ring alone.
  if (ring.bound() != bound) ring.setBound(bound);
}

}  // namespace

// --- FooterControl ---

const FooterKey* FooterControl::key(uint8_t number) const {
  // Uses find() because operator[] would create an entry for a key nothing was set on.
  const auto it = keys_.find(number);
  return it == keys_.end() ? nullptr : &it->second;
}

Variant FooterControl::read(Member member, const Args& index) {
  if (member == Member::Mithilfe) return Variant::boolean(mithilfe_);
  return SimControl::read(member, index);
}

void FooterControl::store(Member member, const Variant& v, const Args& index) {
  // Returns the key so that it can sit inside the subscript. The right side of an assignment is
  // evaluated first, so a value that fails to convert leaves no history entry.
  const auto remember = [&](uint8_t key) {
    follow(history_, context_.host.recordBound());
    history_.push({key, member, v});
    return key;
  };
  // With key 3 passed as a 16-bit integer, the entry is keys_[3] and indexType keeps the integer
  // tag, not the byte one.
  if (!index.empty()) keys_[keyOf(index)].indexType = index[0].type();
  switch (member) {
    case Member::TasteFreigabe:
      keys_[remember(keyOf(index))].freigabe = v.rawBoolean();
      break;
    case Member::TasteFarbe:
      keys_[remember(keyOf(index))].farbe = v.toLong();
      break;
    case Member::TasteBild:
      keys_[remember(keyOf(index))].bild = v.toText();
      break;
    case Member::Mithilfe:
      // Not tied to a key, so it leaves no trace in history_.
      mithilfe_ = v.toBoolean();
      break;
    default:
      SimControl::store(member, v, index);
  }
}

// --- Ver2Control ---

std::optional<Variant> Ver2Control::last(Member member) const {
  // Walks from the newest entry back; testing before the decrement keeps the unsigned index from
  // wrapping, and an empty ring is never indexed. A value already pushed out of the ring counts as
  // not set.
  for (size_t i = assignments_.size(); i-- > 0;)
    if (assignments_[i].member == member) return assignments_[i].value;
  return std::nullopt;
}

void Ver2Control::store(Member member, const Variant& v, const Args& index) {
  switch (member) {
    case Member::Pfad:
    case Member::Aufbau:
    case Member::Anzeige:
    case Member::Lesen:
    case Member::SchaltIst:
      follow(assignments_, context_.host.recordBound());
      assignments_.push({member, v});
      break;
    default:
      SimControl::store(member, v, index);
  }
}

// --- Ver1Control ---

Ver1Control::Ver1Control(const DesignControl& design, const SimContext& context)
    : SimControl(design, context),
      form_(std::make_unique<SimForm>(ver1Design(), label(), context, &model_.extent())),
      panel_(std::make_unique<Ver1>(context.library, *form_)) {}

// Defined here because Ver1 and SimForm are only declared in the header, and unique_ptr needs the
// complete types to delete them.
Ver1Control::~Ver1Control() = default;

Variant Ver1Control::read(Member member, const Args& index) {
  // Asked of the panel each time, with no copy kept here that could go stale.
  if (member == Member::BildInit) return Variant::booleanRaw(panel_->getBildInit());
  if (member == Member::BildShow) return Variant::booleanRaw(panel_->getBildShow());
  return SimControl::read(member, index);
}

void Ver1Control::store(Member member, const Variant& v, const Args& index) {
  switch (member) {
    case Member::BildInit:
      // Runs the panel's logic before returning. putMember() has journaled this put by then, so
      // lines the panel causes follow it.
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
