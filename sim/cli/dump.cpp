/*
 * Turns the state of a simulated run into one indented JSON text. dumpState walks the runtime from
 * the outside in: screen and reporter first, then pages with their controls and nested panel, then
 * the records kept by the host. Small converters below it each turn one kind of object into JSON,
 * and they share the rule that something absent or unset becomes null or is left out. Nothing here
 * assigns to the runtime, so a dump can be taken in the middle of a run. The ordered JSON type
 * keeps members in the order they are added, which keeps two dumps easy to compare.
 */
#include "sim/cli/dump.h"

#include <nlohmann/json.hpp>

#include "panel/ver1.h"
#include "platform/object.h"
#include "sim/runtime/controls.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_host.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano::sim {

namespace {

using Json = nlohmann::ordered_json;

Json text(TextView t) { return toUtf8(t); }

// Gives plain JSON for the types that have a counterpart and falls back to the text of describe
// for the rest. The JSON alone does not tell Integer from Long or Byte; the journal entries carry
// the type for that.
Json value(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
      return nullptr;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
      return v.toLong();
    case VarType::Single:
    case VarType::Double:
      return v.toDouble();
    case VarType::String:
      return text(v.toText());
    case VarType::Boolean:
      // Anything but -1 and 0 would be a fault worth seeing as it is.
      if (v.rawBoolean() == kTrue) return true;
      if (v.rawBoolean() == kFalse) return false;
      return v.rawBoolean();
    case VarType::Object:
      // A null object makes the cast give null, so it takes the describe path like an object that
      // is not a picture.
      if (const auto* p = dynamic_cast<const SimPicture*>(v.toObject().get())) return p->name();
      return describe(v);
    case VarType::Null:
    case VarType::Error:
    case VarType::Array:
    case VarType::Unknown:
      return describe(v);
  }
  // Reached only by a type value outside the enumerators above; the switch has no default, which
  // lets a compiler point out a newly added enumerator.
  return nullptr;
}

Json picture(const SimPicture* p) { return p ? Json(p->name()) : Json(nullptr); }

template <class T>
Json optional(const std::optional<T>& v) {
  // Null tells a member without a value apart from one that was set to 0.
  return v ? Json(*v) : Json(nullptr);
}

// Builds the name a control is listed under: element 3 of an array DiagnosePic becomes
// "DiagnosePic(3)", a control without an index keeps its bare name. Two controls of one form with
// the same key would overwrite each other in the dump.
std::string key(const SimControl& c) {
  std::string k = toUtf8(c.name());
  if (c.index() != kNoIndex) k += "(" + std::to_string(c.index()) + ")";
  return k;
}

Json font(const SimFont* f) {
  if (!f) return nullptr;
  // The JSON library reads a braced list as an object when each element is a pair starting with a
  // string; an element of another shape would turn the whole into an array.
  return Json{{"name", text(f->name())}, {"size", f->size()}, {"bold", f->bold()}};
}

// Needs the entry as well as the value, because texts are resolved through the entry's view rather
// than read from the value itself.
Json journalValue(const JournalEntry& e, const JournalValue& v) {
  Json j = Json::object();
  j["type"] = std::string(typeCode(v.type));
  if (v.byRef) j["byRef"] = true;
  switch (v.type) {
    case ValueType::Integer:
    case ValueType::Long:
    case ValueType::Byte:
      j["value"] = v.whole;
      break;
    case ValueType::Boolean:
      // The same rule as for variants: -1 and 0 become true and false, another number is shown as
      // it is.
      j["value"] = v.whole == kTrue ? Json(true) : v.whole == kFalse ? Json(false) : Json(v.whole);
      break;
    case ValueType::Single:
    case ValueType::Double:
      j["value"] = v.real;
      break;
    case ValueType::Text:
      j["value"] = std::string(e.view(v.text));
      // Marks a text that was shortened when recorded, so that the reader does not take it for the
      // full value.
      if (v.text.cut) j["cut"] = true;
      break;
    case ValueType::Object:
      // An object without a recorded text is written as null.
      j["value"] = v.text.size ? Json(std::string(e.view(v.text))) : Json(nullptr);
      break;
    default:
      break;
  }
  return j;
}

// One typed entry, with its text form for reading.
Json journalEntry(const JournalEntry& e) {
  Json j = Json::object();
  j["time"] = e.time;
  j["op"] = std::string(operationName(e.op));
  if (e.object.size) j["object"] = std::string(e.view(e.object));
  if (e.member.size) j["member"] = std::string(e.view(e.member));
  // Object, member, dispatch identifier, arguments, value and failure are written only when
  // present, so a missing key means that the operation had none.
  if (e.dispId) j["dispId"] = *e.dispId;
  if (e.argCount) {
    Json args = Json::array();
    for (size_t i = 0; i < e.argCount; ++i) args.push_back(journalValue(e, e.args[i]));
    j["args"] = std::move(args);
  }
  if (e.value.type != ValueType::None) j["value"] = journalValue(e, e.value);
  if (e.failed) j["failed"] = e.failure;
  j["text"] = e.render();
  return j;
}

// Lists for each key number only the members that hold a value. A key with an empty object is
// known to the footer but has none of the three.
Json footerKeys(const FooterControl& footer) {
  Json keys = Json::object();
  for (const auto& [number, k] : footer.keys()) {
    Json members = Json::object();
    // Goes through the raw Boolean so that a number other than -1 and 0 stays visible in the dump.
    if (k.freigabe) members["TasteFreigabe"] = value(Variant::booleanRaw(*k.freigabe));
    if (k.farbe) members["TasteFarbe"] = *k.farbe;
    if (k.bild) members["TasteBild"] = text(*k.bild);
    keys[std::to_string(number)] = std::move(members);
  }
  return keys;
}

// The members of each kind, as the logic can set them; geometry for every placed control.
Json control(const SimControl& c) {
  Json j = Json::object();
  if (c.parent()) j["parent"] = key(*c.parent());
  // A timer has no place on the screen, so it gets no geometry.
  if (c.kind() != ControlKind::Timer) {
    j["left"] = c.left();
    j["top"] = c.top();
    j["width"] = c.width();
    j["height"] = c.height();
    j["visible"] = c.visible();
  }
  switch (c.kind()) {
    case ControlKind::VWSIndex:
      j["text"] = text(c.text());
      j["fontClass"] = text(c.fontClass());
      j["font"] = font(c.font());
      j["alignment"] = c.alignment();
      break;
    case ControlKind::VWSPicBox:
      j["backColor"] = optional(c.backColor());
      j["layoutMode"] = optional(c.layoutMode());
      break;
    case ControlKind::VWSBar: {
      j["backColor"] = optional(c.backColor());
      j["layoutMode"] = optional(c.layoutMode());
      j["variable"] = c.variable() ? text(*c.variable()) : Json(nullptr);
      // The casts to a concrete control class in this switch are unchecked and rely on kind()
      // matching the class; a new kind needs its own case with the right type.
      const auto& bar = static_cast<const BarControl&>(c);
      j["value"] = optional(bar.barValue());
      // Fill and colour are derived from the value, so they are left out when the bar has none,
      // while "value" itself is then null.
      if (const auto v = bar.barValue()) {
        j["fill"] = bar.barFill(*v);
        j["bandColor"] = bar.barColour(*v);
      }
      break;
    }
    case ControlKind::PictureBox:
      j["backColor"] = optional(c.backColor());
      j["picture"] = picture(c.simPicture());
      break;
    case ControlKind::Image:
      j["picture"] = picture(c.simPicture());
      break;
    case ControlKind::Label:
      j["caption"] = text(c.text());
      j["backColor"] = optional(c.backColor());
      j["font"] = font(c.font());
      break;
    case ControlKind::Timer: {
      const auto& timer = static_cast<const TimerControl&>(c);
      j["enabled"] = timer.enabled();
      j["interval"] = timer.interval();
      break;
    }
    case ControlKind::Footer: {
      const auto& footer = static_cast<const FooterControl&>(c);
      j["mithilfe"] = footer.mithilfe();
      j["keys"] = footerKeys(footer);
      Json history = Json::array();
      for (const auto& h : footer.history())
        history.push_back(
            {{"key", h.key}, {"member", text(memberName(h.member))}, {"value", value(h.value)}});
      j["history"] = std::move(history);
      // Tells how many entries the history no longer holds; above 0, the list is only part of what
      // happened. The other "Dropped" counts in the dump are read the same way.
      j["historyDropped"] = footer.history().dropped();
      break;
    }
    case ControlKind::Ver2: {
      Json members = Json::array();
      for (const auto& a : static_cast<const Ver2Control&>(c).assignments())
        members.push_back({{"member", text(memberName(a.member))}, {"value", value(a.value)}});
      j["members"] = std::move(members);
      j["membersDropped"] = static_cast<const Ver2Control&>(c).assignments().dropped();
      break;
    }
    default:
      break;
  }
  return j;
}

Json form(const SimForm& f) {
  const SimSurface& s = f.surfaceState();
  Json controls = Json::object();
  // Controls are stored flat under their keys; nesting is visible only through each control's
  // "parent".
  for (const auto& c : f.controls()) controls[key(*c)] = control(*c);
  return Json{{"surface",
               {{"width", s.width()},
                {"height", s.height()},
                {"backColor", s.backColor()},
                {"picture", picture(s.simPicture())}}},
              {"controls", std::move(controls)}};
}

Json panel(const Ver1Control& host) {
  const Ver1& p = host.panel();
  Json j = Json::object();
  j["BildInit"] = value(Variant::booleanRaw(p.BildInitValue()));
  j["BildShow"] = value(Variant::booleanRaw(p.BildShowValue()));
  j["Werte"] = p.Werte();
  j["WerteAlt"] = p.WerteAlt();
  j["AufloesungsModus"] = p.AufloesungsModus();
  j["VWStudio"] = p.VWStudio();
  // Merges "surface" and "controls" into the panel's own object instead of nesting them. A panel
  // member given one of these two names would be replaced.
  j.update(form(host.form()));
  return j;
}

// Expects both control and form to be there, for ended pages as much as for live ones.
Json page(const SimPage& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["name"] = p.name;
  j["Variante"] = p.control->Variante();
  j["PasswortStufe"] = p.control->PasswortStufe();
  j["Taste4Ein"] = value(Variant::booleanRaw(p.control->Taste4Ein()));
  j["ServiceStufe"] = p.control->settings().ServiceStufe;
  j.update(form(*p.form));
  // Only a form that holds the panel control gets a "Ver1" key, and the panel's own surface and
  // controls go below it.
  if (const auto* ver1 = p.form->findAs<Ver1Control>(ver1::kTypeName)) j["Ver1"] = panel(*ver1);
  return j;
}

}  // namespace

std::string dumpState(const SimRuntime& runtime) {
  const SimHost& host = runtime.context().host;
  Library& library = runtime.context().library;
  const ScreenState& screen = library.screen();

  Json j = Json::object();
  j["time"] = runtime.now();
  j["screen"] = {{"Aufloesung", screen.Aufloesung},
                 {"AufloesungText", text(screen.AufloesungText)},
                 {"FaktorX", screen.FaktorX},
                 {"FaktorY", screen.FaktorY},
                 {"TwipsProPixelX", screen.TwipsProPixelX},
                 {"TwipsProPixelY", screen.TwipsProPixelY},
                 {"Arabisch", screen.Arabisch}};
  // The simulated screen itself, next to the values the library worked out in "screen"; comparing
  // the two shows whether the library read the screen as expected.
  const SimScreen shown = runtime.screen();
  j["runtimeScreen"] = {{"width", shown.width},
                        {"height", shown.height},
                        {"twipsPerPixelX", shown.twipsPerPixelX},
                        {"twipsPerPixelY", shown.twipsPerPixelY}};
  // The counter stops at 32767 and goes back to 0 when the reporter is closed, so it is no total
  // of the run's reports.
  j["reporter"] = {{"FehlerZaehler", library.reporter().FehlerZaehler},
                   {"serverHeld", library.reporter().server != nullptr}};

  Json pages = Json::array();
  // The identifiers come from the runtime's own list of pages, so the lookup is dereferenced
  // without a check.
  for (const PageId id : runtime.pages()) pages.push_back(page(*runtime.page(id)));
  j["pages"] = std::move(pages);
  // Ended pages are kept apart from live ones but have the same form, so one reader can handle
  // both lists.
  Json ended = Json::array();
  for (const auto& p : runtime.terminatedPages()) ended.push_back(page(*p));
  j["terminatedPages"] = std::move(ended);

  Json reports = Json::array();
  for (const Report& r : host.reports())
    reports.push_back({{"number", r.number},
                       {"description", text(r.description)},
                       {"source", text(r.source)},
                       {"procedure", text(r.procedure)},
                       {"firstCall", value(Variant::booleanRaw(r.firstCall))},
                       {"server", r.server}});
  j["reports"] = std::move(reports);
  j["reportsDropped"] = host.reports().dropped();
  j["closeMe"] = host.closeMeCount();
  j["serversCreated"] = host.serversCreated();

  Json boxes = Json::array();
  for (const Text& t : host.messageBoxes()) boxes.push_back(text(t));
  j["messageBoxes"] = std::move(boxes);
  j["messageBoxesDropped"] = host.messageBoxes().dropped();

  Json writes = Json::array();
  // Writes are kept as a list because order and repeats matter; the object of variables further
  // down holds one value per name, the present one.
  for (const auto& [name, v] : host.variables().writes())
    writes.push_back({{"name", text(name)}, {"value", value(v)}});
  j["writes"] = std::move(writes);
  j["writesDropped"] = host.variables().writes().dropped();

  Json variables = Json::object();
  for (const auto& [name, v] : host.variables().values()) variables[toUtf8(name)] = value(v);
  j["variables"] = std::move(variables);

  Json journal = Json::array();
  for (const JournalEntry& e : host.journal().entries()) journal.push_back(journalEntry(e));
  j["journal"] = std::move(journal);
  j["journalDropped"] = host.journal().dropped();
  // Invalid UTF-8 from a file name would stop the dump; show it replaced instead.
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace vestrano::sim
