#pragma once
// The real page in the simulated runtime on a copy of the sample project, with helpers to make
// outside operations fail and to read the typed journal.
#include <set>

#include "fixture.h"
#include "page/vestrano.h"
#include "panel/ver1.h"
#include "platform/visiwin.h"
#include "sim/runtime/runtime.h"

namespace vestrano::testing {

// A copy of the sample project with healthy readings at 1280, in the simulated runtime.
class SampleProjectTest : public SimTest {
 public:
  SampleProjectTest() {
    const auto examples = std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples";
    std::filesystem::copy(examples / "project", project(""), std::filesystem::copy_options::recursive);
    screen(1280);
    set(variable::kPasswort, Variant::integer(3));
    for (TextView v : {variable::kTemp, variable::kFan, variable::kVolt, variable::kBatt, variable::kSchalt})
      set(v, Variant::integer(1));
    set(variable::kAccuCapacity, Variant::integer(85));
  }
  void screen(int width) {
    set(variable::kAufloesung, Variant::integer(static_cast<int16_t>(width)));
    set(variable::kArabisch, Variant::integer(0));
  }
  // A marker file in Temp selects the second panel variant.
  void marker() {
    host_.setEnvironment(u"Temp", u"C:\\Temp");
    writeFile(drive("c/Temp/MBDiagValues.ini"), "");
  }

  sim::SimRuntime runtime_{host_};
};

class RuntimeTest : public SampleProjectTest {
 public:
  sim::Fault& fault(sim::FaultKind kind, TextView target, TextView member = u"*", int32_t number = 5) {
    sim::Fault f;
    f.kind = kind;
    f.target = Text(target);
    f.member = Text(member);
    f.number = number;
    host_.faults().add(std::move(f));
    return const_cast<sim::Fault&>(host_.faults().all().back());
  }

  sim::PageId create() {
    id_ = runtime_.createPage();
    EXPECT_NE(id_, sim::kNoPage);
    return id_;
  }
  // Created, sized to the screen and shown, as the command line does it.
  sim::PageId start() {
    create();
    runtime_.show(id_);
    return id_;
  }
  Vestrano& page() { return *runtime_.page(id_)->control; }
  sim::SimForm& form() { return *runtime_.page(id_)->form; }
  sim::SimControl& control(TextView name, int16_t index = kNoIndex) { return *form().find(name, index); }
  sim::Ver1Control& ver1() { return *form().findAs<sim::Ver1Control>(u"Ver1"); }
  Ver1& panel() { return ver1().panel(); }
  sim::SimControl& panelControl(TextView name, int16_t index = kNoIndex) {
    return *ver1().form().find(name, index);
  }

  size_t mark() const { return host_.journal().size(); }
  // The text form of the entries since a mark whose operation is op and whose object is one of
  // objects (all objects when none are given).
  std::vector<std::string> lines(size_t from, sim::Operation op, std::set<std::string> objects = {}) const {
    std::vector<std::string> out;
    for (const sim::JournalEntry* e : host_.journal().entriesSince(from))
      if (e->op == op && (objects.empty() || objects.contains(std::string(e->view(e->object)))))
        out.push_back(e->render());
    return out;
  }
  // The first entry since a mark of that operation on that object and member.
  const sim::JournalEntry* entry(size_t from, sim::Operation op, std::string_view object,
                                 std::string_view member = {}) const {
    for (const sim::JournalEntry* e : host_.journal().entriesSince(from))
      if (e->op == op && e->view(e->object) == object && (member.empty() || e->view(e->member) == member))
        return e;
    return nullptr;
  }
  // The procedure names of the reports made since a count of reports.
  std::vector<std::string> procedures(uint64_t since = 0) const {
    std::vector<std::string> out;
    const uint64_t first = reports().total() - reports().size();
    for (size_t i = since > first ? static_cast<size_t>(since - first) : 0; i < reports().size(); ++i)
      out.push_back(toUtf8(reports()[i].procedure));
    return out;
  }

  sim::PageId id_ = sim::kNoPage;
};

}  // namespace vestrano::testing
