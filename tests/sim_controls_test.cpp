/*
 * Drives the simulated controls the way the page does, through get, put, putRef and invoke by name
 * or by dispatch id, without a running page. Most tests take a mark in the host's journal, make
 * some calls and compare the lines written since, then look at the control's typed state to see
 * what really changed. That shows both sides of a call: what is recorded, failures included, and
 * what is stored. Single controls come from the fixture's factory, while tests about indexes,
 * parents or design values build a whole form. Controls, forms and clock share one context, so a
 * change to the host's variables, faults or settings is seen by the controls under test.
 */
#include <optional>

#include "fixture.h"
#include "page/vestrano.h"
#include "panel/ver1.h"
#include "platform/outside.h"
#include "platform/visiwin.h"
#include "sim/runtime/controls.h"
#include "sim/runtime/sim_form.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano {
namespace {

using sim::SimControl;

using testing::failureOf;

// Gives each test its own clock and context, so a control can be built and driven alone.
class SimControls : public testing::SimTest {
 protected:
  // Builds one control with a fixed design rectangle. Later tests count on these numbers: left 100
  // and width 300 are what a refused assignment must leave in place.
  std::shared_ptr<SimControl> make(ControlKind kind, TextView name = u"Probe", int16_t index = kNoIndex) {
    DesignControl d{.name = name, .index = index, .kind = kind};
    d.left = 100, d.top = 200, d.width = 300, d.height = 400;
    return sim::makeControl(d, context_);
  }
  // The mark is the journal's size at an earlier moment. Taking it after the set-up keeps entries
  // made while building out of the comparison.
  std::vector<std::string> journalSince(size_t mark) const { return host_.journal().since(mark); }

  // Declared before context_, which is initialised from it. The context works on this very clock,
  // so setting clock_.now in a test moves time for the controls.
  sim::SimClock clock_;
  sim::SimContext context_{host_, library_, clock_};
};

// Each kind has a closed set of members. A member of another kind must fail like one that exists
// nowhere, by name as well as by id, and each refused access must still leave its line in the
// journal.
TEST_F(SimControls, EveryKindRefusesMembersItDoesNotHave) {
  struct Case {
    ControlKind kind;
    const char16_t* typeName;
    const char16_t* foreignName;  // a member of some other kind
    DispId foreignId;
  };
  // The foreign members are real ones of other kinds, so a control that looked them up in one
  // common table would wrongly accept them. A kind that gains one of these members needs a new
  // choice in its row.
  const Case cases[] = {
      {ControlKind::VWSIndex, u"VWSIndex", u"Caption", dispid::kBackColor},
      {ControlKind::VWSLangSelect, u"VWSLangSelect", u"Font", visiwin::kText},
      {ControlKind::VWSPicBox, u"VWSPicBox", u"Picture", visiwin::kVariable},
      {ControlKind::VWSBar, u"VWSBar", u"Font", visiwin::kText},
      {ControlKind::PictureBox, u"PictureBox", u"Caption", visiwin::kLayoutMode},
      {ControlKind::Image, u"Image", u"BackColor", dispid::kBackColor},
      {ControlKind::Label, u"Label", u"Picture", visiwin::kText},
      {ControlKind::Timer, u"Timer", u"Left", dispid::kVisible},
      {ControlKind::Header, u"Header", u"Picture", footer::kTasteFarbe},
      {ControlKind::Footer, u"Fußzeile", u"Caption", ver2::kLesen},
      {ControlKind::Ver1, u"Ver1", u"Pfad", ver2::kLesen},
      {ControlKind::Ver2, u"Ver2", u"BildShow", ver1::kBildShow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.typeName));
    const auto control = make(c.kind);
    EXPECT_EQ(control->typeName(), c.typeName);
    const size_t mark = host_.journal().size();
    EXPECT_EQ(failureOf([&] { control->get(u"NoSuchThing"); }), err::kNoSuchMember);
    EXPECT_EQ(failureOf([&] { control->put(c.foreignName, Variant::integer(1)); }), err::kNoSuchMember);
    EXPECT_EQ(failureOf([&] { control->get(c.foreignId); }), err::kNoSuchMember);
    EXPECT_EQ(failureOf([&] { control->put(c.foreignId, Variant::integer(1)); }), err::kNoSuchMember);
    // The call is given an argument so that its journal line shows how arguments are written:
    // "Refresh(1)".
    EXPECT_EQ(failureOf([&] {
                Args args{Variant::integer(1)};
                control->invoke(u"Refresh", args);
              }),
              err::kNoSuchMember);
    const auto lines = journalSince(mark);
    // Five accesses, five lines. The check is fatal because lines[4] is read below.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "get Probe.NoSuchThing failed 438");
    EXPECT_EQ(lines[1], "put Probe." + toUtf8(c.foreignName) + " = 1 failed 438");
    EXPECT_EQ(lines[4], "call Probe.Refresh(1) failed 438");
  }
}

// Label has no method Refresh and would answer 438 by itself. Getting 7 shows that an injected
// fault is consulted before the member is looked up.
TEST_F(SimControls, ACallFaultStrikesTheCallOfAMethod) {
  const auto control = make(ControlKind::Label);
  sim::Fault fault;
  fault.kind = sim::FaultKind::Call;
  fault.target = u"Probe";
  fault.member = u"Refresh";
  fault.number = 7;
  host_.faults().add(fault);
  const size_t mark = host_.journal().size();
  Args args;
  // Called in lower case while the fault says "Refresh": fault members match without letter case.
  // The journal keeps the caller's spelling, since there is no known member to take a spelling
  // from.
  EXPECT_EQ(failureOf([&] { control->invoke(u"refresh", args); }), 7);
  // The fault names one member, so another method on the same control gets the ordinary refusal.
  EXPECT_EQ(failureOf([&] { control->invoke(u"Other", args); }), err::kNoSuchMember);
  EXPECT_EQ(journalSince(mark),
            (std::vector<std::string>{"call Probe.refresh failed 7", "call Probe.Other failed 438"}));
}

// Position, size and visibility belong to the control's container and not to its kind, so seven
// quite different kinds must answer alike. Name and id have to reach the same stored value.
TEST_F(SimControls, ExtenderPropertiesByNameAndByIdAreTheSame) {
  struct Case {
    const char16_t* name;
    DispId id;
    Variant value;
  };
  const Case cases[] = {
      {u"Left", dispid::kLeft, Variant::single(1305.5f)},
      {u"Top", dispid::kTop, Variant::single(2235)},
      {u"Width", dispid::kWidth, Variant::single(12000)},
      {u"Height", dispid::kHeight, Variant::single(6720)},
      {u"Visible", dispid::kVisible, Variant::boolean(false)},
  };
  for (ControlKind kind : {ControlKind::VWSIndex, ControlKind::VWSBar, ControlKind::Image,
                           ControlKind::Header, ControlKind::Footer, ControlKind::Ver1, ControlKind::Ver2}) {
    const auto control = make(kind);
    SCOPED_TRACE(toUtf8(control->typeName()));
    for (const Case& c : cases) {
      SCOPED_TRACE(toUtf8(c.name));
      control->put(c.id, c.value);
      // Written by id and read by the name in capitals, so the two ways of access and the search
      // without letter case are checked together.
      EXPECT_EQ(control->get(toUpper(c.name)), c.value);
      EXPECT_EQ(control->get(c.id), c.value);
    }
    // Text that holds a number is converted on assignment, and the property then reads back as a
    // single, not as the text that was put.
    control->put(u"left", Variant::text(u"42"));
    EXPECT_EQ(control->left(), 42.0f);
    EXPECT_EQ(control->get(dispid::kLeft), Variant::single(42));
    // False was the last value put in the loop above; assigning Left afterwards must not bring
    // visibility back.
    EXPECT_FALSE(control->visible());
  }
}

// Conversion happens before storing, so a refused value leaves the old one untouched. The error
// tells the cause: 13 for a value of the wrong sort, 6 for a number out of range, 438 for a member
// that is not there.
TEST_F(SimControls, AssignmentsThatDoNotConvertFailAndChangeNothing) {
  const auto label = make(ControlKind::Label, u"BatterieProz");
  const size_t mark = host_.journal().size();
  EXPECT_EQ(failureOf([&] { label->put(dispid::kLeft, Variant::text(u"links")); }), err::kTypeMismatch);
  EXPECT_EQ(failureOf([&] { label->put(u"Visible", Variant::text(u"vielleicht")); }), err::kTypeMismatch);
  // 1e300 is a valid double but lies far above the largest single, about 3.4e38, so this is an
  // overflow and not a type mismatch.
  EXPECT_EQ(failureOf([&] { label->put(u"Width", Variant::dbl(1e300)); }), err::kOverflow);
  EXPECT_EQ(failureOf([&] { label->put(u"Picture", Variant::integer(1)); }), err::kNoSuchMember);
  EXPECT_EQ(failureOf([&] { label->put(u"BackColor", Variant::object(label)); }), err::kTypeMismatch);
  EXPECT_EQ(label->left(), 100.0f);
  EXPECT_EQ(label->width(), 300.0f);
  EXPECT_TRUE(label->visible());
  // Still empty: the control tells a colour that was never assigned from one that was, and the
  // refused object did not count as an assignment.
  EXPECT_EQ(label->backColor(), std::nullopt);
  // Refused puts are journaled with the value as it was given. The first one was made by id but is
  // listed as "Left", because a known id is written by its name.
  EXPECT_EQ(journalSince(mark), (std::vector<std::string>{
                                    "put BatterieProz.Left = \"links\" failed 13",
                                    "put BatterieProz.Visible = \"vielleicht\" failed 13",
                                    "put BatterieProz.Width = 1e+300 failed 6",
                                    "put BatterieProz.Picture = 1 failed 438",
                                    "put BatterieProz.BackColor = <Label> failed 13",
                                }));
}

// The surface is the form's own face. It shares conversion and journaling with the controls but
// has fewer members, since it does not sit in a container.
TEST_F(SimControls, TheSurfaceAnswersItsOwnMembersAsAControlDoes) {
  sim::SimForm form(vestranoDesign(), "Vestrano", context_);
  ObjectRef surface = form.surface();
  EXPECT_EQ(surface->typeName(), u"Vestrano");
  EXPECT_EQ(surface->get(dispid::kBackColor), Variant::longInt(vestranoDesign().backColor));
  // The pixel list has to match the size: 2 x 2 gives 4 entries.
  const auto picture = std::make_shared<sim::SimPicture>("Vestrano\\VestranoVer1_1280.bmp", 2, 2,
                                                         std::vector<uint32_t>(4, 0xFF000000u));
  const size_t mark = host_.journal().size();
  surface->put(u"width", Variant::integer(15360));
  surface->put(u"Height", Variant::text(u"11520"));
  surface->put(dispid::kBackColor, Variant::integer(255));
  surface->putRef(u"Picture", Variant::object(picture));
  // No container: none of the extender properties, and the shared conversion refuses as for a control.
  EXPECT_EQ(failureOf([&] { surface->get(u"Left"); }), err::kNoSuchMember);
  EXPECT_EQ(failureOf([&] { surface->put(dispid::kVisible, Variant::boolean(false)); }), err::kNoSuchMember);
  EXPECT_EQ(failureOf([&] { surface->put(u"Width", Variant::text(u"breit")); }), err::kTypeMismatch);
  // Height exists but is no object property, so setting it by reference is refused as if there
  // were no such member.
  EXPECT_EQ(failureOf([&] { surface->putRef(u"Height", Variant::object(nullptr)); }), err::kNoSuchMember);
  EXPECT_EQ(surface->get(u"Width"), Variant::single(15360));
  // The id for Visible appears as "DispId(-2147418105)" because the surface knows no member by
  // that id and so has no name to write. The last line shows that the width survived the refused
  // "breit".
  EXPECT_EQ(journalSince(mark), (std::vector<std::string>{
                                    "put Vestrano.Width = 15360",
                                    "put Vestrano.Height = \"11520\"",
                                    "put Vestrano.BackColor = 255",
                                    "putref Vestrano.Picture = <Picture>",
                                    "get Vestrano.Left failed 438",
                                    "put Vestrano.DispId(-2147418105) = False failed 438",
                                    "put Vestrano.Width = \"breit\" failed 13",
                                    "putref Vestrano.Height = Nothing failed 438",
                                    "get Vestrano.Width = 15360",
                                }));
  const sim::SimSurface& state = form.surfaceState();
  EXPECT_EQ(state.width(), 15360.0f);
  EXPECT_EQ(state.height(), 11520.0f);
  EXPECT_EQ(state.backColor(), 255);
  // Compares addresses: the surface holds the very picture it was given, not a copy.
  EXPECT_EQ(state.simPicture(), picture.get());
}

// Entries must name the control as the design does, with its index when it is part of an array, so
// that a journal can be read without knowing how the caller reached the control.
TEST_F(SimControls, GetsAndPutsAreJournaledWithTheControlsName) {
  sim::SimForm form(ver1Design(), "Ver1", context_);
  const size_t mark = host_.journal().size();

  ObjectRef box = form.control(u"DiagnosePic", 0);
  Variant colour = Variant::longInt(0x0000FFFF);
  // Passed by reference, as a variable handed to a property is. The journal shows the value behind
  // the reference, 65535, and the control stores that value.
  box->put(dispid::kBackColor, Variant::ref(colour));
  EXPECT_EQ(box->get(u"backcolor"), Variant::longInt(0x0000FFFF));
  Variant mode = Variant::integer(visiwin::kSmallLayout);
  box->put(visiwin::kLayoutMode, Variant::ref(mode));
  ObjectRef version = form.control(u"VersionInd");
  version->put(visiwin::kText, Variant::text(u"Version 3.1"));
  // The font is an object of its own that remembers its owner: its entries read
  // "VersionInd.Font.Size". Fetching it is a get and leaves a line too.
  ObjectRef font = version->get(u"Font").toObject();
  font->put(u"Size", Variant::integer(12));
  EXPECT_EQ(font->get(u"SIZE"), Variant::single(12));
  form.surface()->put(u"Width", Variant::single(12000));

  // Known members are written in their proper spelling, whatever the caller used: "backcolor"
  // becomes BackColor and "SIZE" becomes Size.
  EXPECT_EQ(journalSince(mark), (std::vector<std::string>{
                                    "put DiagnosePic(0).BackColor = 65535",
                                    "get DiagnosePic(0).BackColor = 65535",
                                    "put DiagnosePic(0).LayoutMode = 1",
                                    "put VersionInd.Text = \"Version 3.1\"",
                                    "get VersionInd.Font = <Font>",
                                    "put VersionInd.Font.Size = 12",
                                    "get VersionInd.Font.Size = 12",
                                    "put Ver1.Width = 12000",
                                }));
  const auto* shownBox = form.find(u"diagnosepic", 0);
  EXPECT_EQ(shownBox->backColor(), 0x0000FFFF);
  EXPECT_EQ(shownBox->layoutMode(), visiwin::kSmallLayout);
  EXPECT_EQ(form.find(u"VersionInd")->text(), u"Version 3.1");
  EXPECT_EQ(form.find(u"VersionInd")->font()->size(), 12.0f);
  EXPECT_EQ(form.surfaceState().width(), 12000.0f);
}

// What the design sets must be there before the first assignment, since the panel may read a
// property it has never written.
TEST_F(SimControls, TheTextControlsMembersStartFromTheDesign) {
  sim::SimForm form(ver1Design(), "Ver1", context_);
  ObjectRef version = form.control(u"VersionInd");
  EXPECT_EQ(version->get(u"Alignment"), Variant::integer(0));
  version->put(u"FontClass", Variant::text(u"18LSU"));
  version->put(u"Alignment", Variant::integer(3));
  EXPECT_EQ(version->get(u"FontClass"), Variant::text(u"18LSU"));
  EXPECT_EQ(version->get(u"Alignment"), Variant::integer(3));
  ObjectRef font = version->get(u"Font").toObject();
  EXPECT_EQ(font->get(u"Name"), Variant::text(u"Lucida Sans Unicode"));
  EXPECT_EQ(font->get(u"Bold"), Variant::boolean(true));
  EXPECT_EQ(font->get(u"Size"), Variant::single(18));
  // Text can be put but not read by a caller, so the next line asks the simulated control directly
  // for the design's text.
  EXPECT_EQ(failureOf([&] { version->get(visiwin::kText); }), err::kNoSuchMember) << "the text is set only";
  EXPECT_EQ(form.find(u"VersionInd")->text(), u"Version 2.0");
  EXPECT_EQ(form.control(u"BatterieProz")->get(u"Caption"), Variant::text(u"100 %"));
}

// An image fits itself to its picture, and the size is kept in twips. The 20 x 10 pixel picture
// gives 300 x 150 at 15 twips per pixel and 240 x 120 at 12. The first width happens to equal the
// factory's 300, so there only the height shows the change; the second scale shows it in both
// directions.
TEST_F(SimControls, AnImageTakesThePixelSizeOfItsPicture) {
  for (float twipsPerPixel : {15.0f, 12.0f}) {
    SCOPED_TRACE(twipsPerPixel);
    host_.settings().twipsPerPixelX = twipsPerPixel;
    host_.settings().twipsPerPixelY = twipsPerPixel;
    const auto image = make(ControlKind::Image, u"DiagnoseSym", 0);
    auto picture = std::make_shared<sim::SimPicture>("Vestrano\\Vestrano_Temp_1280.gif", 20, 10,
                                                     std::vector<uint32_t>(200, 0xFF000000u));
    image->put(u"Picture", Variant::object(picture));
    EXPECT_EQ(image->width(), 20 * twipsPerPixel);
    EXPECT_EQ(image->height(), 10 * twipsPerPixel);
    EXPECT_EQ(image->get(u"Picture"), Variant::object(picture));
    ASSERT_NE(image->simPicture(), nullptr);
    EXPECT_EQ(image->simPicture()->name(), "Vestrano\\Vestrano_Temp_1280.gif");

    // A null object stands for Nothing. It takes the picture away, but there is no new pixel size
    // to adopt, so the former size stays.
    image->put(u"Picture", Variant::object(nullptr));
    EXPECT_EQ(image->picture(), nullptr) << "Nothing clears the picture";
    EXPECT_EQ(image->width(), 20 * twipsPerPixel) << "and leaves the size";
    EXPECT_EQ(image->left(), 100.0f);
  }
}

// Unlike an image, a picture box does not follow its picture. A picture of 70 pixels would need
// 1050 twips at 15 per pixel, but the box remains 300 wide.
TEST_F(SimControls, APictureBoxKeepsItsSize) {
  const auto box = make(ControlKind::PictureBox, u"FreigabePic", 1);
  box->put(u"Picture",
           Variant::object(std::make_shared<sim::SimPicture>("x.gif", 70, 70, std::vector<uint32_t>(4900))));
  EXPECT_EQ(box->width(), 300.0f);
  EXPECT_NE(box->simPicture(), nullptr);
  EXPECT_EQ(box->get(u"Picture").toObject()->typeName(), u"Picture");
  box->put(u"BackColor", Variant::longInt(0x00C0C0C0));
  EXPECT_EQ(box->get(dispid::kBackColor), Variant::longInt(0x00C0C0C0));
}

// The key number is an argument of the property and is converted to a byte, so 0 to 255 is the
// full range. The conversion comes before the store: a bad index must not create a key.
TEST_F(SimControls, FooterKeysAreIndexedByAnUnsignedByte) {
  const auto footer = make(ControlKind::Footer, u"Fußzeile");
  auto* keys = dynamic_cast<sim::FooterControl*>(footer.get());
  ASSERT_NE(keys, nullptr);
  const size_t mark = host_.journal().size();

  footer->put(footer::kTasteFarbe, Variant::longInt(0x0000FF00), {Variant::integer(4)});
  // 11.5 becomes key 12, the even neighbour, while the journal keeps the 11.5 that the caller
  // wrote.
  footer->put(footer::kTasteFreigabe, Variant::boolean(true), {Variant::dbl(11.5)});  // halves to even
  footer->put(footer::kTasteBild, Variant::text(u"Standard\\F_Exit_1024.gif"), {Variant::longInt(255)});
  EXPECT_EQ(
      failureOf([&] { footer->put(footer::kTasteFarbe, Variant::longInt(1), {Variant::integer(256)}); }),
      err::kOverflow);
  EXPECT_EQ(failureOf([&] { footer->put(footer::kTasteFarbe, Variant::longInt(1), {Variant::integer(-1)}); }),
            err::kOverflow);
  // Without an index the call has the wrong number of arguments, which is error 450, not an
  // overflow and not a missing member.
  EXPECT_EQ(failureOf([&] { footer->put(footer::kTasteFarbe, Variant::longInt(1)); }), 450);
  // The indexed key properties can only be set; reading one back is refused even for a key that
  // has a value.
  EXPECT_EQ(failureOf([&] { footer->get(footer::kTasteFarbe, {Variant::integer(4)}); }), err::kNoSuchMember);

  EXPECT_EQ(journalSince(mark), (std::vector<std::string>{
                                    "put Fußzeile.TasteFarbe(4) = 65280",
                                    "put Fußzeile.TasteFreigabe(11.5) = True",
                                    "put Fußzeile.TasteBild(255) = \"Standard\\F_Exit_1024.gif\"",
                                    "put Fußzeile.TasteFarbe(256) = 1 failed 6",
                                    "put Fußzeile.TasteFarbe(-1) = 1 failed 6",
                                    "put Fußzeile.TasteFarbe = 1 failed 450",
                                    "get Fußzeile.TasteFarbe(4) failed 438",
                                }));
  // Keys come into being with their first accepted assignment. Three were accepted, for 4, 12 and
  // 255, and the refused ones left nothing behind.
  ASSERT_EQ(keys->keys().size(), 3u);
  EXPECT_EQ(keys->key(4)->farbe, 0x0000FF00);
  // Each property of a key is optional by itself, so giving key 4 a colour does not make it look
  // enabled or disabled.
  EXPECT_EQ(keys->key(4)->freigabe, std::nullopt);
  EXPECT_EQ(keys->key(12)->freigabe, kTrue);
  EXPECT_EQ(keys->key(255)->bild, u"Standard\\F_Exit_1024.gif");
  EXPECT_EQ(keys->key(0), nullptr);
  EXPECT_EQ(footer->get(u"mithilfe"), Variant::boolean(false));
}

// The bar reads its variable when asked and derives colour and fill from the number. It has no
// stored value, so changing the variable is enough to change the bar.
TEST_F(SimControls, TheBarBandsItsBoundVariableByItsLimits) {
  sim::SimForm form(ver1Design(), "Ver1", context_);
  auto* bar = form.findAs<sim::BarControl>(u"Batterie", 5);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->barValue(), std::nullopt) << "unbound at design";

  struct Case {
    double value;
    int32_t colour;
    float fill;
  };
  // The values sit on both sides of the limits: 19 is red and 20 no longer is, 79 is not yet green
  // and 80 is. The fill is the value divided by 100 and held between 0 and 1, so 19 gives 0.19, -5
  // gives 0 and 130 gives 1.
  const Case cases[] = {
      {19, 0x000000FF, 0.19f}, {20, 0x00007FFF, 0.20f}, {79, 0x0000FF7F, 0.79f}, {80, 0x0000FF00, 0.80f},
      {100, 0x0000FF00, 1.0f}, {-5, 0x000000FF, 0.0f},  {130, 0x0000FF00, 1.0f},
  };
  // Binding stores the variable's name, not its present value, which is why the loop can change
  // the variable afterwards.
  form.control(u"Batterie", 5)->put(visiwin::kVariable, Variant::text(Text(variable::kAccuCapacity)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    set(variable::kAccuCapacity, Variant::dbl(c.value));
    const size_t mark = host_.journal().size();
    // Fatal, because the optional is dereferenced for colour and fill below.
    ASSERT_EQ(bar->barValue(), c.value);
    EXPECT_EQ(host_.journal().size(), mark) << "the bar reads without journal";
    EXPECT_EQ(bar->barColour(*bar->barValue()), c.colour);
    EXPECT_FLOAT_EQ(bar->barFill(*bar->barValue()), c.fill);
  }
  set(variable::kAccuCapacity, Variant::text(u"leer"));
  // Text that is no number gives no value instead of an error, and so does a variable whose read
  // fails, as the next check shows. In both cases the binding itself stays.
  EXPECT_EQ(bar->barValue(), std::nullopt);
  host_.variables().fail(Text(variable::kAccuCapacity), 5, u"gone");
  EXPECT_EQ(bar->barValue(), std::nullopt);
  EXPECT_EQ(bar->variable(), Text(variable::kAccuCapacity));
}

// This control records what is assigned to it, converted to the type of the member. The order
// matters, as the same member may be set more than once and a reader may need the earlier values.
TEST_F(SimControls, TheSecondPanelKeepsEveryAssignmentInOrder) {
  const auto panel = make(ControlKind::Ver2, u"Ver2");
  auto* ver2 = dynamic_cast<sim::Ver2Control*>(panel.get());
  panel->put(ver2::kPfad, Variant::text(u"C:\\Projekt"));
  panel->put(ver2::kAufbau, Variant::integer(1));
  panel->put(ver2::kSchaltIst, Variant::dbl(2.5));
  panel->put(ver2::kLesen, Variant::boolean(true));
  panel->put(ver2::kSchaltIst, Variant::integer(7));
  // 40000 is beyond the 16-bit integer this member takes. The refused value is not recorded, which
  // is why the count below is 5 although six were tried.
  EXPECT_EQ(failureOf([&] { panel->put(ver2::kSchaltIst, Variant::longInt(40000)); }), err::kOverflow);
  EXPECT_EQ(failureOf([&] { panel->get(ver2::kPfad); }), err::kNoSuchMember);

  ASSERT_EQ(ver2->assignments().size(), 5u);
  EXPECT_EQ(ver2->assignments()[1].member, sim::Member::Aufbau);
  EXPECT_EQ(ver2->assignments()[1].value, Variant::boolean(true));
  // 2.5 was put and 2 recorded: halves go to the even number. The Integer 1 given to Aufbau became
  // True in the same way, by the type of the member.
  EXPECT_EQ(ver2->assignments()[2].value, Variant::integer(2));
  // The latest assignment wins, so 7 hides the earlier 2. A member that was never assigned gives
  // an empty optional, not a zero.
  EXPECT_EQ(ver2->last(sim::Member::SchaltIst), Variant::integer(7));
  EXPECT_EQ(ver2->last(sim::Member::Anzeige), std::nullopt);
}

// The due time exists only while the timer runs. It is worked out from the clock at the moment of
// switching on, so the interval and clock_.now are set first.
TEST_F(SimControls, TheTimerAnswersEnabledAndInterval) {
  const auto timer = make(ControlKind::Timer, u"Timer");
  auto* t = dynamic_cast<sim::TimerControl*>(timer.get());
  EXPECT_EQ(timer->get(u"Enabled"), Variant::boolean(false));
  EXPECT_EQ(t->due(), std::nullopt);
  timer->put(u"Interval", Variant::integer(500));
  clock_.now = 100;
  timer->put(u"Enabled", Variant::boolean(true));
  // Switched on at 100 with an interval of 500, so it is due at 600.
  EXPECT_EQ(t->due(), 600);
  timer->put(u"Enabled", Variant::boolean(true));
  EXPECT_EQ(t->due(), 600) << "switching on a running timer leaves it as it was";
  EXPECT_EQ(timer->get(u"Interval"), Variant::longInt(500));
  // A negative interval is refused with 380, invalid property value. This is a check of the range
  // and not of the type, since -1 converts well enough.
  EXPECT_EQ(failureOf([&] { timer->put(u"Interval", Variant::longInt(-1)); }), 380);
  timer->put(u"Enabled", Variant::boolean(false));
  EXPECT_EQ(t->due(), std::nullopt);
}

TEST_F(SimControls, TheFormFindsControlsWithoutLetterCase) {
  sim::SimForm form(ver1Design(), "Ver1", context_);
  EXPECT_EQ(form.control(u"versionind"), form.control(u"VersionInd"));
  EXPECT_EQ(failureOf([&] { form.control(u"Nirgends"); }), err::kNoSuchMember);
  // 340 covers the three ways an index can be wrong: a number the array does not have, an array
  // named without an index, and an index on a control that is not in an array. A name that is not
  // on the form at all gives 438 instead.
  EXPECT_EQ(failureOf([&] { form.control(u"DiagnosePic", 5); }), 340);
  EXPECT_EQ(failureOf([&] { form.control(u"DiagnosePic"); }), 340);
  EXPECT_EQ(failureOf([&] { form.control(u"VersionInd", 0); }), 340);

  // Bottom to top as designed, each symbol inside its box.
  ASSERT_EQ(form.controls().size(), ver1Design().controls.size());
  // The list runs from bottom to top, so the front entry lies beneath the others. Anything that
  // draws the form in list order depends on this.
  EXPECT_EQ(form.controls().front()->label(), "FreigabePic(0)");
  EXPECT_EQ(form.controls().back()->label(), "Batterie(5)");
  for (int16_t i = 0; i < 5; ++i) {
    SimControl* box = form.find(u"DiagnosePic", i);
    SimControl* symbol = form.find(u"DiagnoseSym", i);
    ASSERT_NE(symbol, nullptr);
    // A symbol is the child of the box with the same index, and its position counts from the
    // corner of that box. Moving a box therefore carries its symbol along without a change to the
    // symbol's own left.
    EXPECT_EQ(symbol->parent(), box);
    EXPECT_EQ(box->children(), std::vector<SimControl*>{symbol});
    EXPECT_EQ(symbol->left(), 30.0f) << "relative to the box";
  }
  EXPECT_EQ(form.find(u"VersionInd")->parent(), nullptr);
  EXPECT_FALSE(form.find(u"FreigabePic", 5)->visible());
  EXPECT_EQ(form.surfaceState().width(), 19200.0f);
  EXPECT_EQ(form.surface()->get(u"BackColor"), Variant::longInt(0x00C0C0C0));
}

// Here the control wraps a live panel: an accepted assignment by id converts the value and then
// runs the panel's code, which works on the form inside the control. The project's pictures and
// the screen variables must be in place before that.
TEST_F(SimControls, Ver1ReachedByItsIdsRunsThePanel) {
  std::filesystem::copy(std::filesystem::path(VESTRANO_SOURCE_DIR) / "examples/project/Vestrano",
                        project("Vestrano"), std::filesystem::copy_options::recursive);
  set(variable::kAufloesung, Variant::integer(1280));
  set(variable::kArabisch, Variant::integer(0));
  DesignControl d{.name = u"Ver1", .kind = ControlKind::Ver1};
  d.width = 1350, d.height = 2355;
  auto control = std::dynamic_pointer_cast<sim::Ver1Control>(sim::makeControl(d, context_));
  ASSERT_NE(control, nullptr);

  // The panel's set-up sets its own size, which is the control's.
  EXPECT_EQ(control->get(ver1::kBildInit), Variant::boolean(false));
  control->put(ver1::kBildInit, Variant::boolean(true));
  EXPECT_EQ(control->get(ver1::kBildInit), Variant::boolean(true));
  // The design said 1350 x 2355. The set-up replaced that with 19200, which is 1280 pixels of 15
  // twips, so inner surface and outer control have to agree on one size.
  EXPECT_EQ(control->width(), 19200.0f);
  EXPECT_EQ(control->height(), 11475.0f);
  EXPECT_EQ(control->get(dispid::kWidth), Variant::single(19200));

  EXPECT_EQ(control->get(ver1::kBildShow), Variant::boolean(false));
  const size_t mark = host_.journal().size();
  control->put(ver1::kBildShow, Variant::integer(1));
  const auto lines = journalSince(mark);
  ASSERT_GE(lines.size(), 2u);
  // The assignment is journaled before the panel acts on it, so its line comes first and the work
  // it set off follows. The Integer 1 is written as given, though the property reads back as True.
  EXPECT_EQ(lines.front(), "put Ver1.BildShow = 1");
  EXPECT_EQ(lines.back(), "putref Ver1.Picture = <Picture>");
  EXPECT_EQ(control->get(ver1::kBildShow), Variant::boolean(true));
  ASSERT_NE(control->form().surfaceState().simPicture(), nullptr);
  EXPECT_EQ(control->form().surfaceState().simPicture()->name(), "Vestrano\\VestranoVer1_1280.bmp");

  set(variable::kTemp, Variant::integer(3));
  // The assignment itself triggers the reading; the value False does not hold it back. Row 0 then
  // holds 3 and its box turns red.
  control->put(ver1::kDatenLesen, Variant::boolean(false));
  EXPECT_EQ(control->panel().Werte()[0], 3);
  EXPECT_EQ(control->form().find(u"DiagnosePic", 0)->backColor(), 0x000000FF);

  const size_t before = host_.journal().size();
  // "ja" does not convert to a boolean, so the put stops before the panel runs. A single journal
  // line proves it: a panel that had started to read would have left more.
  EXPECT_EQ(failureOf([&] { control->put(ver1::kDatenLesen, Variant::text(u"ja")); }), err::kTypeMismatch);
  EXPECT_EQ(journalSince(before), std::vector<std::string>{"put Ver1.DatenLesen = \"ja\" failed 13"})
      << "the panel is not reached";
  EXPECT_EQ(failureOf([&] { control->get(ver1::kDatenLesen); }), err::kNoSuchMember);
}

}  // namespace
}  // namespace vestrano
