/*
 * Drives ControlModel as a host would, putting and getting Variants by member name, and checks
 * both the state left behind and what the ModelHost is told. Recorder is that host: it supplies
 * the pitch and keeps the marked areas in order and the number of timer changes. Model ties one
 * designed control to its own Recorder, so no control sees another's marks. The Painting tests go
 * a step further: pixelRectOf turns a model into a pixel rectangle, paint draws it into a
 * PaintRecorder, and the calls are compared as strings.
 */
#include "controls/model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/painter.h"
#include "failure_of.h"
#include "platform/failure.h"

namespace vestrano::controls {
namespace {

class TestPicture final : public Picture {
 public:
  TestPicture(int32_t w, int32_t h) : w_(w), h_(h) {}
  int32_t widthPixels() const override { return w_; }
  int32_t heightPixels() const override { return h_; }

 private:
  int32_t w_, h_;
};

// An object that is not a Picture, for showing that the Picture member checks what sort of object
// it is handed and not just that it is one.
class OtherObject final : public Object {
 public:
  Text typeName() const override { return u"Other"; }
};

// The default pitch is 15 twips per pixel each way; a test that needs another sets shown before
// the put that reads it. The areas pile up until a test clears them.
struct Recorder final : ModelHost {
  Pitch shown{15, 15};
  std::vector<Area> areas;
  int timerCalls = 0;
  Pitch pitch() const override { return shown; }
  void dirty(const ControlModel&, const Area& area) override { areas.push_back(area); }
  void timerChanged(const ControlModel&) override { ++timerCalls; }
};

// At 15 twips per pixel this area is 10,20 100x40 in pixels, the numbers the painting tests
// expect. The interval of 500 is what a timer must still have after a refused put.
DesignControl designOf(ControlKind kind) {
  DesignControl d;
  d.name = u"C";
  d.kind = kind;
  d.left = 150;
  d.top = 300;
  d.width = 1500;
  d.height = 600;
  d.interval = 500;
  return d;
}

// Members are built in the order they are declared, so design and host must stay above model,
// whose constructor is handed both.
struct Model {
  explicit Model(ControlKind kind) : design(designOf(kind)), model(*ownKindOf(kind), design, host) {}
  Model(const KindTable& table, DesignControl d) : design(d), model(table, design, host) {}

  // An unknown name makes find return null, and that null goes on to the model, which answers with
  // kNoSuchMember; the tests of missing members rely on the wrapper not stopping it first.
  void put(TextView name, const Variant& value, const Args& index = kNoArgs, bool byRef = false) {
    model.put(model.find(name), value, index, byRef);
  }
  Variant get(TextView name, const Args& index = kNoArgs) { return model.get(model.find(name), index); }

  DesignControl design;
  Recorder host;
  ControlModel model;
};

// Which members each kind answers to, by name and by dispatch identifier: the same table for both
// hosts, so a member missing here is one the logic cannot reach anywhere.
TEST(ControlModel, EachKindAnswersExactlyItsMembers) {
  // Mixed spellings such as top and WIDTH hold the lookup by name to ignoring case.
  struct Case {
    ControlKind kind;
    std::vector<std::u16string> has;
    std::vector<std::u16string> lacks;
  } cases[] = {
      {ControlKind::Image,
       {u"Left", u"top", u"WIDTH", u"Height", u"Visible", u"Picture"},
       {u"BackColor", u"Caption", u"Font", u"Enabled", u"Interval", u"Text"}},
      {ControlKind::Label,
       {u"Left", u"Visible", u"Caption", u"BackColor", u"Font"},
       {u"Picture", u"Text", u"Enabled"}},
      {ControlKind::PictureBox, {u"Left", u"Height", u"Picture", u"BackColor"}, {u"Caption", u"Font"}},
      {ControlKind::Timer, {u"Enabled", u"Interval"}, {u"Left", u"Top", u"Width", u"Visible", u"Picture"}},
  };
  for (const Case& c : cases) {
    Model m(c.kind);
    for (const auto& name : c.has) EXPECT_NE(m.model.find(name), nullptr) << toUtf8(name);
    // A missing member must show in three ways: find gives null, and a get and a put with that
    // null both fail with kNoSuchMember.
    for (const auto& name : c.lacks) {
      EXPECT_EQ(m.model.find(name), nullptr) << toUtf8(name);
      EXPECT_EQ(failureOf([&] { m.get(name); }), err::kNoSuchMember) << toUtf8(name);
      EXPECT_EQ(failureOf([&] { m.put(name, Variant::integer(1)); }), err::kNoSuchMember) << toUtf8(name);
    }
  }
  Recorder host;
  DesignControl surface;
  surface.width = 100;
  ControlModel s(surfaceKind(), surface, host);
  EXPECT_NE(s.find(u"Width"), nullptr);
  EXPECT_NE(s.find(dispid::kBackColor), nullptr);
  EXPECT_EQ(s.find(u"Left"), nullptr);  // a surface has no container
  EXPECT_EQ(s.find(dispid::kLeft), nullptr);
}

TEST(ControlModel, ExtenderAndBackColorAnswerToTheirDispatchIdentifiers) {
  Model label(ControlKind::Label);
  const struct {
    DispId id;
    Member member;
  } ids[] = {{dispid::kLeft, Member::Left},       {dispid::kTop, Member::Top},
             {dispid::kWidth, Member::Width},     {dispid::kHeight, Member::Height},
             {dispid::kVisible, Member::Visible}, {dispid::kBackColor, Member::BackColor}};
  for (const auto& i : ids) {
    const MemberInfo* m = label.model.find(i.id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->member, i.member);
  }
  EXPECT_EQ(label.model.find(DispId{12345}), nullptr);
  EXPECT_EQ(extenderIdOf(u"visible"), dispid::kVisible);
  EXPECT_EQ(extenderIdOf(u"Caption"), std::nullopt);
  // Having a dispatch identifier does not make a member an extender one: BackColor is found by its
  // identifier above, yet isExtender refuses it.
  EXPECT_TRUE(isExtender(dispid::kHeight));
  EXPECT_FALSE(isExtender(dispid::kBackColor));
}

TEST(ControlModel, PutsConvertToTheMembersTypes) {
  Model label(ControlKind::Label);
  // The member's type decides, not the type put: text becomes a Single, 5 becomes kTrue, the Long
  // 42 becomes text and the Double 255.0 becomes a Long.
  label.put(u"Left", Variant::text(u"1234.5"));
  EXPECT_EQ(label.get(u"Left").type(), VarType::Single);
  EXPECT_FLOAT_EQ(label.model.left(), 1234.5f);
  label.put(u"Visible", Variant::integer(5));
  EXPECT_EQ(label.get(u"Visible").rawBoolean(), kTrue);
  label.put(u"Caption", Variant::longInt(42));
  EXPECT_EQ(label.get(u"Caption").toText(), u"42");
  label.put(u"BackColor", Variant::dbl(255.0));
  EXPECT_EQ(label.get(u"BackColor").type(), VarType::Long);
  EXPECT_EQ(label.model.backColor(), 255);
  label.model.font()->store(Member::Size, Variant::single(12));
  EXPECT_FLOAT_EQ(label.model.font()->size(), 12.0f);
}

TEST(ControlModel, RefusedPutsFailAndChangeNothing) {
  Model label(ControlKind::Label);
  EXPECT_EQ(failureOf([&] { label.put(u"Left", Variant::text(u"links")); }), err::kTypeMismatch);
  // 1e40 fits a Double but not a Single, whose largest value is about 3.4e38, so the conversion
  // overflows.
  EXPECT_EQ(failureOf([&] { label.put(u"Width", Variant::dbl(1e40)); }), err::kOverflow);
  EXPECT_EQ(failureOf([&] { label.put(u"Font", Variant::null()); }), err::kNoSuchMember);  // get only
  // The last argument asks for a put by reference, which Caption does not offer; the answer is the
  // same as for a member that does not exist.
  EXPECT_EQ(failureOf([&] { label.put(u"Caption", Variant::text(u"x"), kNoArgs, true); }),
            err::kNoSuchMember);
  const Args one{Variant::integer(1)};
  // Left takes no index, so even one argument is refused, on put and get alike.
  EXPECT_EQ(failureOf([&] { label.put(u"Left", Variant::integer(1), one); }), err::kWrongArguments);
  EXPECT_EQ(failureOf([&] { label.get(u"Left", one); }), err::kWrongArguments);
  // The refusals above share one label, so one that stored a value or marked an area before
  // failing would show here.
  EXPECT_FLOAT_EQ(label.model.left(), 150.0f);
  EXPECT_FLOAT_EQ(label.model.width(), 1500.0f);
  EXPECT_EQ(label.model.text(), u"");
  EXPECT_TRUE(label.host.areas.empty());

  Model box(ControlKind::PictureBox);
  EXPECT_EQ(failureOf([&] { box.put(u"Picture", Variant::object(std::make_shared<OtherObject>())); }),
            err::kTypeMismatch);
  EXPECT_EQ(failureOf([&] { box.put(u"Picture", Variant::integer(3)); }), err::kTypeMismatch);
  box.put(u"Picture", Variant::object(nullptr), kNoArgs, true);  // Nothing, by reference
  EXPECT_EQ(box.model.picture(), nullptr);
}

TEST(ControlModel, TheTimerTakesIntervalsFrom0To65535) {
  struct Case {
    Variant value;
    int32_t failure;
  } cases[] = {
      {Variant::longInt(0), 0},
      {Variant::longInt(65535), 0},
      {Variant::integer(1), 0},
      {Variant::longInt(65536), err::kInvalidValue},
      {Variant::longInt(-1), err::kInvalidValue},
      {Variant::text(u"x"), err::kTypeMismatch},
  };
  for (const Case& c : cases) {
    // A fresh timer for each case, so that the interval starts at 500 and the call count at 0
    // whatever the case before did.
    Model timer(ControlKind::Timer);
    EXPECT_EQ(failureOf([&] { timer.put(u"Interval", c.value); }), c.failure) << describe(c.value);
    EXPECT_EQ(timer.model.interval(), c.failure ? 500 : c.value.toLong());
    EXPECT_EQ(timer.host.timerCalls, c.failure ? 0 : 1);
  }
  Model timer(ControlKind::Timer);
  timer.put(u"Enabled", Variant::boolean(true));
  EXPECT_TRUE(timer.model.enabled());
  EXPECT_EQ(timer.host.timerCalls, 1);
  timer.put(u"Enabled", Variant::boolean(true));  // a running timer runs on as it was
  EXPECT_EQ(timer.host.timerCalls, 1);
  timer.put(u"Interval", Variant::longInt(500));  // the same interval counts anew
  EXPECT_EQ(timer.host.timerCalls, 2);
  EXPECT_TRUE(timer.host.areas.empty());  // a timer shows nothing
}

TEST(ControlModel, AnImageTakesItsPicturesSize) {
  Model image(ControlKind::Image);
  // Different pitches across and down show which goes with which side: 40 pixels by 12 is 480
  // twips wide, 30 by 15 is 450 high.
  image.host.shown = {12, 15};
  image.put(u"Picture", Variant::object(std::make_shared<TestPicture>(40, 30)));
  EXPECT_FLOAT_EQ(image.model.width(), 480.0f);
  EXPECT_FLOAT_EQ(image.model.height(), 450.0f);
  image.put(u"Picture", Variant::object(nullptr));
  EXPECT_FLOAT_EQ(image.model.width(), 480.0f);  // Nothing leaves the size

  Model box(ControlKind::PictureBox);
  box.put(u"Picture", Variant::object(std::make_shared<TestPicture>(40, 30)));
  EXPECT_FLOAT_EQ(box.model.width(), 1500.0f);  // a box keeps its own
}

TEST(ControlModel, AnImageOnAScreenWithoutPitchRefusesItsPictureAndKeepsItsState) {
  struct NoPitch final : ModelHost {
    // The image needs the pitch to work out its new size. It has to ask before it stores the
    // picture or marks anything, or this failure would leave a picture without its size.
    Pitch pitch() const override { throw Failure::of(err::kInternal); }
    void dirty(const ControlModel&, const Area&) override { ++marks; }
    int marks = 0;
  } host;
  const DesignControl d = designOf(ControlKind::Image);
  ControlModel image(*ownKindOf(ControlKind::Image), d, host);
  EXPECT_EQ(failureOf([&] {
              image.put(image.find(u"Picture"), Variant::object(std::make_shared<TestPicture>(4, 4)), kNoArgs,
                        false);
            }),
            err::kInternal);
  EXPECT_EQ(image.picture(), nullptr);
  EXPECT_FLOAT_EQ(image.width(), 1500.0f);
  EXPECT_EQ(host.marks, 0);
}

TEST(ControlModel, EachChangeMarksWhatItChanges) {
  const Area at{150, 300, 1500, 600};
  Model label(ControlKind::Label);
  // Clears the record, makes one change and returns only the areas that change marked, so the
  // steps below can build on each other's state.
  auto marks = [&](auto&& change) {
    label.host.areas.clear();
    change();
    return label.host.areas;
  };
  using Areas = std::vector<Area>;
  EXPECT_EQ(marks([&] { label.put(u"Caption", Variant::text(u"V1.0")); }), Areas{at});
  EXPECT_EQ(marks([&] { label.put(u"Caption", Variant::text(u"V1.0")); }), Areas{});  // the same again
  EXPECT_EQ(marks([&] { label.put(u"BackColor", Variant::longInt(0xFF)); }), Areas{at});
  EXPECT_EQ(marks([&] { label.put(u"BackColor", Variant::longInt(0xFF)); }), Areas{});
  EXPECT_EQ(marks([&] { label.model.font()->store(Member::Size, Variant::single(14)); }), Areas{at});
  // A move marks two areas, the old one to be uncovered and the new one to be drawn, in that
  // order; a new size does the same.
  EXPECT_EQ(marks([&] { label.put(u"Left", Variant::single(450)); }), (Areas{at, {450, 300, 1500, 600}}));
  EXPECT_EQ(marks([&] { label.put(u"Width", Variant::single(1000)); }),
            (Areas{{450, 300, 1500, 600}, {450, 300, 1000, 600}}));
  EXPECT_EQ(marks([&] { label.put(u"Top", Variant::single(300)); }), Areas{});
  EXPECT_EQ(marks([&] { label.put(u"Visible", Variant::boolean(false)); }), (Areas{{450, 300, 1000, 600}}));
  // What a hidden control changes is not seen, until it is shown where it is then.
  EXPECT_EQ(marks([&] {
              label.put(u"Caption", Variant::text(u"V2"));
              label.put(u"Height", Variant::single(300));
            }),
            Areas{});
  // The height put while hidden counts now: the area is 300 high, not 600, and is marked once.
  EXPECT_EQ(marks([&] { label.put(u"Visible", Variant::boolean(true)); }), (Areas{{450, 300, 1000, 300}}));
}

TEST(ControlModel, ANewPictureMarksTheOldAndTheNewArea) {
  Model image(ControlKind::Image);
  const auto small = std::make_shared<TestPicture>(10, 10);
  image.put(u"Picture", Variant::object(small));
  // 10 pixels at 15 twips are 150, so the image shrinks from 1500x600 to 150x150. Without the old
  // area, what the larger image covered would not be drawn again.
  EXPECT_EQ(image.host.areas, (std::vector<Area>{{150, 300, 1500, 600}, {150, 300, 150, 150}}));
  image.host.areas.clear();
  image.put(u"Picture", Variant::object(small));  // the same picture
  EXPECT_TRUE(image.host.areas.empty());
  image.put(u"Picture", Variant::object(std::make_shared<TestPicture>(10, 10)));  // another, same size
  EXPECT_EQ(image.host.areas, (std::vector<Area>{{150, 300, 150, 150}}));
}

TEST(ControlModel, ASurfaceMarksFromItsOwnOrigin) {
  Recorder host;
  DesignControl d;
  d.left = 900;  // a surface's position is its container's business
  d.width = 3000;
  d.height = 1500;
  d.backColor = 0;
  Extent shared{3000, 1500};
  ControlModel surface(surfaceKind(), d, host, &shared);
  surface.put(surface.find(u"BackColor"), Variant::longInt(5), kNoArgs, false);
  surface.setSize(6000, 1500);
  // The first area comes from the colour, the other two from setSize, old size and then new. All
  // start at 0,0, although left is 900.
  EXPECT_EQ(host.areas, (std::vector<Area>{{0, 0, 3000, 1500}, {0, 0, 3000, 1500}, {0, 0, 6000, 1500}}));
  EXPECT_FLOAT_EQ(shared.width, 6000.0f);
}

// Writes each call down as one string, so that a single comparison covers the calls, their order
// and their arguments. The alignment of a text is left out.
struct PaintRecorder final : Painter {
  std::vector<std::string> calls;
  static std::string of(const PixelRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  }
  void fill(const PixelRect& r, int32_t colour) override {
    calls.push_back("fill " + of(r) + " " + std::to_string(colour));
  }
  void picture(const Picture& p, int32_t x, int32_t y) override {
    calls.push_back("picture " + std::to_string(p.widthPixels()) + "x" + std::to_string(p.heightPixels()) +
                    " at " + std::to_string(x) + "," + std::to_string(y));
  }
  // std::to_string gives six decimals, so 8.25 comes out as 8.250000 and the first four characters
  // are 8.25.
  void text(const Text& t, const PixelRect& box, const FontModel& font, int32_t colour, TextAlign) override {
    calls.push_back("text " + toUtf8(t) + " in " + of(box) + " " + std::to_string(font.size()).substr(0, 4) +
                    "pt " + std::to_string(colour));
  }
  void pushClip(const PixelRect& r) override { calls.push_back("clip " + of(r)); }
  void popClip() override { calls.push_back("unclip"); }
};

using Calls = std::vector<std::string>;

TEST(Painting, EachKindDrawsItsPartsClippedToItself) {
  const Pitch pitch{15, 15};
  const auto picture = std::make_shared<TestPicture>(20, 8);
  PaintRecorder p;

  Model label(ControlKind::Label);
  label.put(u"Caption", Variant::text(u"SP 2"));
  // The last two arguments shift the result in pixels: 10,20 becomes 110,70 and the size stays
  // 100x40. No colour has been put yet, so there is no fill.
  paint(label.model, p, pixelRectOf(label.model, pitch, 100, 50));
  EXPECT_EQ(p.calls, (Calls{"clip 110,70 100x40", "text SP 2 in 110,70 100x40 8.25pt 0", "unclip"}));

  p.calls.clear();
  label.put(u"BackColor", Variant::longInt(0x00FF00));
  paint(label.model, p, pixelRectOf(label.model, pitch));
  EXPECT_EQ(p.calls, (Calls{"clip 10,20 100x40", "fill 10,20 100x40 65280",
                            "text SP 2 in 10,20 100x40 8.25pt 0", "unclip"}));

  // Without a colour of its own a box lets what lies under it show through.
  p.calls.clear();
  Model box(ControlKind::PictureBox);
  box.put(u"Picture", Variant::object(picture));
  paint(box.model, p, pixelRectOf(box.model, pitch));
  EXPECT_EQ(p.calls, (Calls{"clip 10,20 100x40", "picture 20x8 at 10,20", "unclip"}));

  p.calls.clear();
  Model image(ControlKind::Image);
  image.put(u"Picture", Variant::object(picture));
  paint(image.model, p, pixelRectOf(image.model, pitch));
  EXPECT_EQ(p.calls, (Calls{"clip 10,20 20x8", "picture 20x8 at 10,20", "unclip"}));

  p.calls.clear();
  // A hidden image and a timer draw nothing at all, not even the clip and its unclip.
  image.put(u"Visible", Variant::boolean(false));
  paint(image.model, p, pixelRectOf(image.model, pitch));
  Model timer(ControlKind::Timer);
  paint(timer.model, p, {0, 0, 10, 10});
  EXPECT_EQ(p.calls, Calls{});
}

TEST(Painting, ASurfaceFillsUnlessItsBackgroundIsThere) {
  Recorder host;
  DesignControl d;
  d.width = 1500;
  d.height = 750;
  d.backColor = 0x123456;
  ControlModel surface(surfaceKind(), d, host);
  PaintRecorder p;
  const PixelRect r = pixelRectOf(surface, {15, 15}, 5, 5);
  paint(surface, p, r);
  // The last argument says the background is there already: the fill drops out, while the clip is
  // still set and taken back. 0x123456 is 1193046 in the expected string.
  paint(surface, p, r, true);
  EXPECT_EQ(p.calls,
            (Calls{"clip 5,5 100x50", "fill 5,5 100x50 1193046", "unclip", "clip 5,5 100x50", "unclip"}));
}

}  // namespace
}  // namespace vestrano::controls
