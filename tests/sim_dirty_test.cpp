// What the simulated page marks as changed on the screen: nothing for a steady refresh, and for a
// change exactly the controls it changes, each at its place.
#include <set>

#include "runtime_fixture.h"

namespace vestrano {
namespace {

class DirtyAreas : public testing::RuntimeTest {
 protected:
  // The controls marked since the marks were last cleared.
  std::multiset<std::string> marked() const {
    std::multiset<std::string> out;
    for (size_t i = 0; i < host_.dirtyMarks().size(); ++i) out.insert(host_.dirtyMarks()[i].control);
    return out;
  }
  void refresh() {
    host_.clearDirtyMarks();
    ASSERT_TRUE(runtime_.tick());
  }
};

TEST_F(DirtyAreas, ASteadyRefreshMarksNothing) {
  start();
  refresh();
  refresh();
  EXPECT_TRUE(marked().empty());
}

TEST_F(DirtyAreas, AChangedRowMarksItsPictureAndBox) {
  start();
  refresh();
  set(variable::kTemp, Variant::integer(0));
  refresh();
  // Grey stays grey; the status picture changes.
  EXPECT_EQ(marked(), (std::multiset<std::string>{"FreigabePic(0)"}));
  const sim::SimControl& picture = panelControl(u"FreigabePic", 0);
  for (size_t i = 0; i < host_.dirtyMarks().size(); ++i) {
    if (host_.dirtyMarks()[i].control == "FreigabePic(0)") {
      EXPECT_EQ(host_.dirtyMarks()[i].area, picture.model().area());
    }
  }
  set(variable::kTemp, Variant::integer(3));
  refresh();
  EXPECT_EQ(marked().count("DiagnosePic(0)"), 1u);
}

TEST_F(DirtyAreas, TheAccumulatorMarksItsPercentageAndWhatItHides) {
  start();
  refresh();
  set(variable::kAccuCapacity, Variant::integer(60));
  refresh();
  EXPECT_EQ(marked(), (std::multiset<std::string>{"BatterieProz"}));
  set(variable::kAccuCapacity, Variant::integer(-1));
  refresh();
  const std::multiset<std::string> hidden = marked();
  for (const char* name : {"FreigabePic(5)", "Batterie(5)", "BatterieSym(5)", "BatterieProz"})
    EXPECT_EQ(hidden.count(name), 1u) << name;
}

}  // namespace
}  // namespace vestrano
