// The values the core hands its callees: by reference where a callee may write, pictures by
// reference assignment, Null as a value.
#include <algorithm>

#include "panel_fixture.h"
#include "platform/outside.h"
#include "services/errmessage.h"

namespace vestrano {
namespace {

using testing::failureOf;

// A callee that writes through every by-reference argument it is handed.
class WritingServer : public Object {
 public:
  Text typeName() const override { return u"WritingServer"; }
  Variant invoke(TextView, Args& args) override {
    // In the order ErrMessage passes its arguments: number, description, source, procedure.
    const Variant answers[] = {Variant::dbl(7), Variant::text(u"rewritten"), Variant::text(u"Server"),
                               Variant::text(u"Elsewhere")};
    for (size_t i = 0; i < args.size() && i < std::size(answers); ++i) {
      // referent() is null for an argument passed by value, so such arguments are skipped and stay
      // as they were.
      if (Variant* target = args[i].referent()) *target = answers[i];
    }
    return {};
  }
  using Object::put;
  void put(DispId, const Variant& value, const Args& = {}) override {
    if (Variant* target = value.referent()) *target = Variant::integer(-1);
  }
};

// Replaces just the error server; the rest of the simulated host behaves as usual, so a library on
// this host reports its errors to an object that rewrites them.
class WritingHost : public sim::SimHost {
 public:
  using SimHost::SimHost;
  ObjectRef createErrorMessageServer() override { return std::make_shared<WritingServer>(); }
};

// Puts a second host and library on the fixture's folders, because the fixture's own library is
// already bound to the ordinary host.
class ByReference : public testing::SimTest {
 protected:
  WritingHost writing_{settings(root_)};
  Library writingLibrary_{writing_};
};

// A by-reference Variant acts as its target: type, conversions and equality look through it, and a
// write through referent() may even change the target's type, here from Integer to text. Only
// isByRef(), referent() and the "&" in describe() reveal the reference.
TEST(Variant, AReferenceReadsAndWritesTheCallersValue) {
  Variant caller = Variant::integer(3);
  const Variant arg = Variant::ref(caller);
  EXPECT_TRUE(arg.isByRef());
  EXPECT_EQ(arg.type(), VarType::Integer);
  EXPECT_EQ(arg.toInteger(), 3);
  EXPECT_EQ(arg, Variant::integer(3)) << "equality looks at the value";
  EXPECT_EQ(describe(arg), "&3");

  *arg.referent() = Variant::text(u"new");
  EXPECT_EQ(caller, Variant::text(u"new"));
  EXPECT_EQ(arg.toText(), u"new");
  // Copying a by-reference Variant copies the reference, not the value, so the copy still leads to
  // caller. Use deref() to keep a value beyond the caller's lifetime.
  const Variant copy = arg;
  const Variant again = Variant::ref(const_cast<Variant&>(copy));
  EXPECT_EQ(again.referent(), &caller) << "a reference to a reference refers to the first value";

  // Taken before caller changes again; that order is what shows the kept value to be independent.
  const Variant kept = arg.deref();
  caller = Variant::longInt(9);
  EXPECT_FALSE(kept.isByRef());
  EXPECT_EQ(kept, Variant::text(u"new")) << "a value kept by value does not follow the caller";
  EXPECT_EQ(Variant::integer(1).referent(), nullptr);
}

TEST_F(ByReference, ACalleeWritingThroughAnArgumentChangesTheCallersValue) {
  Variant caller = Variant::integer(2);
  WritingServer callee;
  callee.put(dispid::kBackColor, Variant::ref(caller));
  EXPECT_EQ(caller, Variant::integer(-1));
  callee.put(dispid::kBackColor, caller);
  EXPECT_EQ(caller, Variant::integer(-1)) << "by value: the caller's value stays";
}

// The server writes into Variants while the reporter holds a double and three Texts, so ErrMessage
// has to carry the four results back into its parameters once the call returns. Code that uses
// these variables after reporting sees the server's versions.
TEST_F(ByReference, TheErrorServersFourArgumentsComeBackToTheReporter) {
  double number = 11;
  Text description = u"Division by zero", source = u"Vestrano", procedure = u"WerteLesen";
  ErrMessage(writingLibrary_, number, description, source, procedure);
  EXPECT_EQ(number, 7.0);
  EXPECT_EQ(description, u"rewritten");
  EXPECT_EQ(source, u"Server");
  EXPECT_EQ(procedure, u"Elsewhere");
}

class Assignments : public testing::PanelTest {};

TEST_F(Assignments, SimulatedControlsKeepTheValueNotTheReference) {
  sim::SimForm& form = form_;
  Variant colour = Variant::longInt(0x0000FFFF);
  form.control(u"DiagnosePic", 0)->put(dispid::kBackColor, Variant::ref(colour));
  Variant name = Variant::text(u"Vestrano");
  host_.variables().write(u"Ch-1.intern<.ocxname>", Variant::ref(name));
  // Both sources change after the assignments. A control or variable store that had kept the
  // reference would now show 1 and "changed", and would be left pointing at a dead local once the
  // test returned.
  colour = Variant::longInt(1);
  name = Variant::text(u"changed");
  EXPECT_EQ(form.find(u"DiagnosePic", 0)->backColor(), 0x0000FFFF);
  EXPECT_EQ(host_.variables().peek(u"Ch-1.intern<.ocxname>"), Variant::text(u"Vestrano"));
  EXPECT_FALSE(host_.variables().peek(u"Ch-1.intern<.ocxname>")->isByRef());
}

TEST_F(Assignments, PicturesGoByReferenceAndEverythingElseByValue) {
  // Setting up the panel may already have written to the journal; the mark limits the checks to
  // what follows.
  const size_t mark = host_.journal().size();
  panel_.putBildInit(kTrue);
  panel_.putBildShow(kTrue);
  readings({1, 2, 3, 1, 1, 50});
  panel_.putDatenLesen(kTrue);
  const auto lines = journalSince(mark);
  const auto isPicture = [](const std::string& l) { return l.find(".Picture = ") != std::string::npos; };
  const size_t pictures = static_cast<size_t>(std::count_if(lines.begin(), lines.end(), isPicture));
  // Guards the loop below, which would also pass if no picture had been assigned at all.
  EXPECT_GE(pictures, 13u) << "symbols, accumulator, surface and status pictures";
  // Checked in both directions: a picture must be written with putref, and nothing else may be.
  for (const std::string& line : lines) {
    if (isPicture(line)) {
      EXPECT_TRUE(line.starts_with("putref ")) << line;
    } else {
      EXPECT_FALSE(line.starts_with("putref ")) << line;
    }
  }
  EXPECT_EQ(host_.journal().starting("put DiagnosePic(0).BackColor", mark).size(), 1u);
}

// A plain put of a picture is accepted as well. putRef fails in two ways: with 438 when the
// property does not take objects, and with 13 when Picture is given something that is not an
// object. Nothing is an object value and clears the picture.
TEST_F(Assignments, SimulatedControlsTakeReferenceAssignmentOnlyForObjects) {
  const ObjectRef box = form_.control(u"FreigabePic", 0);
  const auto picture = host_.loadPicture(u"Vestrano\\Vestrano_Ok_1280.gif");
  box->put(u"Picture", Variant::object(picture));
  box->putRef(u"Picture", Variant::object(nullptr));
  EXPECT_EQ(failureOf([&] { box->putRef(u"Visible", Variant::boolean(false)); }), err::kNoSuchMember);
  EXPECT_EQ(failureOf([&] { box->putRef(u"Picture", Variant::integer(1)); }), err::kTypeMismatch);
  // Failed assignments are journalled too, with their error number, so the last four entries match
  // the four calls in order.
  EXPECT_EQ(host_.journal().since(host_.journal().size() - 4),
            (std::vector<std::string>{"put FreigabePic(0).Picture = <Picture>",
                                      "putref FreigabePic(0).Picture = Nothing",
                                      "putref FreigabePic(0).Visible = False failed 438",
                                      "putref FreigabePic(0).Picture = 1 failed 13"}));
  EXPECT_EQ(control(u"FreigabePic", 0).picture(), nullptr);
}

class NullReadings : public testing::PanelTest {};

TEST_F(NullReadings, ANullReadingIsReportedAsInvalidUseOfNullAndTheRowKeepsItsDisplay) {
  panel_.putBildInit(kTrue);
  readings({2, 1, 1, 1, 1, 50});
  // The first pass shows valid readings, so that the second has an earlier display to keep.
  panel_.putDatenLesen(kTrue);
  set(variable::kFan, Variant::null());
  // Marked after the good pass, so the last check sees just the writes of the pass with the Null.
  const size_t mark = host_.journal().size();
  panel_.putDatenLesen(kTrue);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 94.0);
  EXPECT_EQ(reports()[0].description, u"Invalid use of Null");
  EXPECT_EQ(reports()[0].procedure, u"WerteLesen");
  EXPECT_EQ(panel_.Werte()[1], 1);
  // The error stops the reading before its row is stored or drawn: the old value stays and no
  // property is put.
  EXPECT_TRUE(host_.journal().starting("put ", mark).empty());
}

}  // namespace
}  // namespace vestrano
