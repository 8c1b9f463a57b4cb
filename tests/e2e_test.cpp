// End to end: the built vestrano-sim runs the scenarios in tests/scenarios over copies of the
// sample project and drive; the tests read back its state dump and its PNG.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fixture.h"
#include "sim/render/canvas.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kSource = VESTRANO_SOURCE_DIR;
const fs::path kBinary = fs::path(VESTRANO_BINARY_DIR) / "vestrano-sim";

// Opens in binary mode, as it also loads picture files. A file that cannot be opened gives an
// empty string and no error, so a missing dump shows up later, when json::parse throws.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Quotes one argument for the shell. Inside single quotes nothing is special but the quote itself,
// so each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// code is -1 when there is no exit status to give; real exit codes run from 0 to 255.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Gives each test a directory of its own and runs the program in it, so relative names in the
// arguments, such as bad.ini, are looked up there.
class CommandLine : public ::testing::Test {
 protected:
  // Takes the overload that reports through an error code: an exception leaving a destructor would
  // end the whole test program.
  ~CommandLine() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // In dir_, without a display, so nothing opens a window.
  Outcome run(const std::vector<std::string>& args) const {
    // Each argument is quoted by itself, so spaces and quotes in it reach the program unchanged. A
    // failed cd stops the command before the program starts.
    std::string command = "cd " + quoted(dir_.string()) + " && env -u DISPLAY " + quoted(kBinary.string());
    for (const auto& a : args) command += " " + quoted(a);
    command += " >out.txt 2>err.txt";
    // std::system waits for the command to end, so both files are complete when they are read. The
    // next run overwrites them, which is why their text goes into the Outcome.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(dir_ / "out.txt"),
            readAll(dir_ / "err.txt")};
  }

  fs::path dir_ = testing::freshDirectory("e2e");
};

// Only the width is passed to the program; the height is what it must come up with. variant picks
// the script and the panel the page is expected to show.
struct Screen {
  int32_t width;
  int32_t height;
  int variant;
};

class EndToEnd : public CommandLine, public ::testing::WithParamInterface<Screen> {
 protected:
  // The program is given copies, so what a run changes in them does not reach the samples or
  // another test.
  EndToEnd() {
    fs::copy(kSource / "examples/project", dir_ / "project", fs::copy_options::recursive);
    fs::copy(kSource / "examples/drive", dir_ / "drive", fs::copy_options::recursive);
    // This is the file the page looks for as C:\Temp\MBDiagValues.ini; the test of variant 2 finds
    // that lookup in the journal, answered with true.
    if (GetParam().variant == 2) testing::writeFile(dir_ / "drive/c/Temp/MBDiagValues.ini", "");
  }

  // A control's rectangle on the screen in pixels: the page and the panel lie at their lefts and
  // tops, 15 twips to the pixel, each edge on the pixel it falls in.
  struct Box {
    int32_t x, y, w, h;
  };
  // Positions are added up in twips and only then turned into pixels, and the size is the distance
  // between two edges. With left 10 and width 20 in a container at 0 the edges are 0 and 2, so the
  // box is 2 pixels wide, while 20 / 15 alone would give 1.
  static Box box(const json& c, const json& container) {
    const auto px = [](double twips) { return static_cast<int32_t>(std::floor(twips / 15.0)); };
    const double left = container["left"].get<double>() + c["left"].get<double>();
    const double top = container["top"].get<double>() + c["top"].get<double>();
    const int32_t x = px(left), y = px(top);
    return {x, y, px(left + c["width"].get<double>()) - x, px(top + c["height"].get<double>()) - y};
  }

  // Every opaque pixel of the picture file's middle row is on the screen where the box puts it.
  static void expectPicture(const sim::Canvas& png, const Box& at, const fs::path& file) {
    const auto picture = sim::decodePicture(readAll(file), file.filename().string());
    const int32_t y = picture->heightPixels() / 2;
    int opaque = 0;
    for (int32_t x = 0; x < picture->widthPixels(); ++x) {
      const uint32_t p = picture->pixels()[static_cast<size_t>(y * picture->widthPixels() + x)];
      // The top byte is the opacity. Pixels that are not fully opaque are skipped, as what lies
      // under them may show through.
      if (p >> 24 != 0xFF) continue;
      ++opaque;
      ASSERT_EQ(png.pixel(at.x + x, at.y + y), p) << file.filename() << " at " << x << "," << y;
    }
    // Without this a row with no opaque pixel would pass without one comparison.
    EXPECT_GT(opaque, 0);
  }
};

TEST_P(EndToEnd, ThePageComesUpAsTheLayoutSaysAndTheDumpAndPngAgree) {
  const Screen s = GetParam();
  const std::string w = std::to_string(s.width);
  const fs::path script = kSource / "tests/scenarios" / (s.variant == 1 ? "variant1.txt" : "variant2.txt");
  const Outcome r =
      run({"--project", "project", "--drive", "drive", "--values",
           (kSource / "examples/values/healthy.ini").string(), "--width", w, "--script", script.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("snapshot screen.png -> " + w + " x " + std::to_string(s.height)), std::string::npos)
      << r.out;

  const json state = json::parse(readAll(dir_ / "state.json"));
  const sim::Canvas png = sim::Canvas::loadPng(dir_ / "screen.png");
  ASSERT_EQ(png.width(), s.width);
  ASSERT_EQ(png.height(), s.height);

  EXPECT_EQ(state["screen"]["Aufloesung"], s.width);
  EXPECT_EQ(state["screen"]["AufloesungText"], w);
  // The factor is the width over 1280: 0.625 at 800, 0.8 at 1024, 1 at 1280.
  EXPECT_FLOAT_EQ(state["screen"]["FaktorX"].get<float>(), static_cast<float>(s.width / 1280.0));
  EXPECT_EQ(state["screen"]["TwipsProPixelX"], 15.0);
  EXPECT_EQ(state["reports"], json::array());
  EXPECT_EQ(state["messageBoxes"], json::array());
  EXPECT_EQ(state["writes"][0], (json{{"name", "Ch-1.intern<.ocxname>"}, {"value", "Vestrano"}}));
  ASSERT_EQ(state["pages"].size(), 1u);
  const json& page = state["pages"][0];
  EXPECT_EQ(page["Variante"], s.variant);
  EXPECT_EQ(page["PasswortStufe"], 3);
  EXPECT_EQ(page["controls"]["Fußzeile"]["keys"]["11"],
            (json{{"TasteFreigabe", true}, {"TasteBild", "Standard\\F_Exit_" + w + ".gif"}}));
  const double panelTop = s.width == 800 ? 1305 : 2235;
  const json& ver1 = page["controls"]["Ver1"];
  const json& ver2 = page["controls"]["Ver2"];

  if (s.variant == 1) {
    EXPECT_TRUE(ver1["visible"]);
    EXPECT_EQ(ver1["top"], panelTop);
    EXPECT_FALSE(ver2["visible"]);
    EXPECT_EQ(ver2["members"], json::array());
    const json& panel = page["Ver1"];
    EXPECT_EQ(panel["BildInit"], true);
    // The first five values belong to the five rows checked below, the sixth is the charge in
    // percent.
    EXPECT_EQ(panel["Werte"], (json{2, 3, 4, 0, 1, 35}));
    EXPECT_EQ(panel["WerteAlt"], panel["Werte"]);
    EXPECT_EQ(panel["surface"]["picture"], "Vestrano\\VestranoVer1_" + w + ".bmp");
    const json& controls = panel["controls"];

    // One colour for each row's value, with red in the lowest byte: 2 gives yellow, 3 and 4 red, 0
    // and 1 grey.
    const int32_t colours[] = {0x0000FFFF, 0x000000FF, 0x000000FF, 0x00C0C0C0, 0x00C0C0C0};
    const char* pictures[] = {"Ok", "Ok", "Ok", "Esc", "Ok"};
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const json& pic = controls["DiagnosePic(" + std::to_string(i) + ")"];
      const json& status = controls["FreigabePic(" + std::to_string(i) + ")"];
      EXPECT_EQ(pic["backColor"], colours[i]);
      const std::string name = std::string("Vestrano_") + pictures[i] + "_" + w + ".gif";
      EXPECT_EQ(status["picture"], "Vestrano\\" + name);
      // The box's corner, clear of the centred symbol.
      const Box b = box(pic, ver1);
      EXPECT_EQ(png.pixel(b.x + 3, b.y + 3), sim::fromBgr(colours[i]));
      // Rows 0 and 3 are enough to compare one Ok and one Esc picture pixel by pixel.
      if (i == 0 || i == 3) expectPicture(png, box(status, ver1), dir_ / "project/Vestrano" / name);
    }

    EXPECT_EQ(controls["BatterieProz"]["caption"], "35%");
    EXPECT_TRUE(controls["BatterieProz"]["visible"]);
    const json& bar = controls["Batterie(5)"];
    EXPECT_TRUE(bar["visible"]);
    EXPECT_EQ(bar["variable"], "Ch1.T_diagnose<.mb_accu_capacity>");
    // 35 lies in the second band (orange); the fill reaches 35 % of the bar from its left.
    const Box b = box(bar, ver1);
    const uint32_t orange = sim::fromBgr(0x00007FFF);
    // first and last end up as the leftmost and rightmost orange columns anywhere in the bar; -1
    // means none has been found yet.
    int32_t first = -1, last = -1;
    for (int32_t y = b.y; y < b.y + b.h; ++y)
      for (int32_t x = b.x; x < b.x + b.w; ++x)
        if (png.pixel(x, y) == orange) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    ASSERT_GE(first, 0) << "no orange fill in the bar";
    EXPECT_LE(first - b.x, 4);
    // last + 1 is the edge just past the fill. For a bar 200 pixels wide it must lie 66 to 74
    // pixels from the bar's left.
    EXPECT_NEAR(last + 1 - b.x, 0.35 * b.w, 4.0);
  } else {
    EXPECT_FALSE(ver1["visible"]);
    EXPECT_TRUE(ver2["visible"]);
    EXPECT_EQ(ver2["top"], panelTop);
    const std::string project = (dir_ / "project").lexically_normal().string();
    // Equality holds the order too: Pfad, Aufbau and Anzeige come first and once, then each Lesen
    // follows its SchaltIst.
    EXPECT_EQ(ver2["members"], (json{{{"member", "Pfad"}, {"value", project}},
                                     {{"member", "Aufbau"}, {"value", true}},
                                     {{"member", "Anzeige"}, {"value", true}},
                                     {{"member", "SchaltIst"}, {"value", 1}},
                                     {{"member", "Lesen"}, {"value", true}},
                                     {{"member", "SchaltIst"}, {"value", 2}},
                                     {{"member", "Lesen"}, {"value", true}},
                                     {{"member", "SchaltIst"}, {"value", 2}},
                                     {{"member", "Lesen"}, {"value", true}}}));
    EXPECT_EQ(page["Ver1"]["BildInit"], false) << "the panel not chosen is never addressed";
    const json& journal = state["journal"];
    EXPECT_NE(std::find_if(journal.begin(), journal.end(),
                           [](const json& e) {
                             return e["op"] == "exists" && e["object"] == "C:\\Temp\\MBDiagValues.ini" &&
                                    e["value"] == json{{"type", "BOOL"}, {"value", true}};
                           }),
              journal.end());
    // The page's own grey where variant 1 shows its panel; the second panel's box at its place.
    const uint32_t pageGrey = sim::fromBgr(0x00C0C0C0);
    EXPECT_EQ(png.pixel(s.width / 2, s.height / 2), pageGrey);
    // Ver2 lies on the page itself, so its container is a rectangle at 0,0.
    const Box b = box(ver2, json{{"left", 0.0}, {"top", 0.0}});
    EXPECT_NE(png.pixel(b.x + b.w / 2, b.y + b.h - 3), pageGrey);
  }
}

// GoogleTest needs a distinct name for each parameter, made of letters, digits and underscores;
// this gives names such as 800_variant1.
std::string screenName(const ::testing::TestParamInfo<Screen>& param) {
  return std::to_string(param.param.width) + "_variant" + std::to_string(param.param.variant);
}

INSTANTIATE_TEST_SUITE_P(WidthsAndVariants, EndToEnd,
                         ::testing::Values(Screen{800, 600, 1}, Screen{1024, 768, 1}, Screen{1280, 1024, 1},
                                           Screen{800, 600, 2}, Screen{1024, 768, 2}, Screen{1280, 1024, 2}),
                         screenName);

TEST_F(CommandLine, BadInputEndsWithItsExitCodeAndAMessageThatSaysWhere) {
  testing::writeFile(dir_ / "bad.ini", "[Values]\n; fine\nCh1.T_diagnose2<.mb_temp_ist>=oops\n");
  // The third line is the bad one. The dump before it must not happen, as checked at the end: the
  // script is read as a whole before any step is played.
  testing::writeFile(dir_ / "bad.txt", "dump early.json\ncreate\ntick soon\n");
  // The largest signed 64-bit number, as milliseconds, lies past the end of the simulated clock.
  testing::writeFile(dir_ / "clock.txt", "create\nshow\nadvance 9223372036854775807\n");
  // 5u << 20 is 5242880 bytes of comment after the 9 bytes of the heading, which gives the 5242889
  // in the expected message.
  testing::writeFile(dir_ / "huge.ini", "[Values]\n" + std::string(5u << 20, ';'));
  fs::copy(kSource / "examples/project", dir_ / "project", fs::copy_options::recursive);
  testing::writeFile(dir_ / "project/Texts.ini", "[Texts]\n" + std::string(5u << 20, ';'));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;  // a part of the message on stderr
    std::string out;  // a part of what stdout shows
  };
  const Case cases[] = {
      {{"--bogus"}, 2, "vestrano-sim: unknown option --bogus; try --help", ""},
      {{"--width", "900"}, 2, "--width expects 800, 1024 or 1280, got '900'; try --help", ""},
      {{"--ticks"}, 2, "--ticks needs a value; try --help", ""},
      {{"--project", "nowhere"}, 1, "project folder not found: nowhere", ""},
      {{"--values", "bad.ini", "--headless"}, 1, "bad.ini:3: expected a number, a \"text\"", ""},
      {{"--script", "bad.txt"}, 1, "bad.txt:3: expected tick [N]", ""},
      {{"--script", "clock.txt"}, 1, "clock.txt:3: the simulated clock runs to", ""},
      {{"--values", "huge.ini"}, 1, "values file too large: huge.ini has 5242889 bytes", ""},
      {{"--script", "huge.ini"}, 1, "script too large: huge.ini", ""},
      {{"--headless", "--project", "project"}, 1, "text table too large:", ""},
      {{"--window"}, 1, "no display", ""},
      {{"--headless", "--png", "no/such/dir/x.png"}, 1, "x.png", ""},
      {{"--help"}, 0, "", "Exit codes: 0 success; 2 bad usage"},
      {{"-h"}, 0, "", "snapshot FILE.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    if (c.code != 0) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "early.json")) << "a bad script line stops the run before its first step";
}

// Every input is a regular file of bounded size, every step plays in bounded time, and every
// value quoted back is cut: what would hang, read forever or echo a megabyte is a one-line error.
TEST_F(CommandLine, EveryInputIsBoundedInBytesTimeAndMemory) {
  // Copies the sample project without its Texts.ini, so that each case can put something else in
  // that place or leave it out.
  const auto project = [&](const std::string& name) {
    const fs::path p = dir_ / name;
    fs::copy(kSource / "examples/project", p, fs::copy_options::recursive);
    fs::remove(p / "Texts.ini");
    return p;
  };
  // Opening a pipe for reading normally waits until somebody opens it for writing, so a program
  // that just opened this file would hang, and the test with it.
  ASSERT_EQ(::mkfifo((project("pipe") / "Texts.ini").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", project("endless") / "Texts.ini");
  fs::create_directory(project("folder") / "Texts.ini");
  project("none");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.ini").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero.txt");
  fs::create_directory(dir_ / "folder.txt");
  testing::writeFile(dir_ / "empty.ini", "");
  testing::writeFile(dir_ / "empty.txt", "");
  // The timer of the one page shown ticks every 500 ms, so 10^15 ms would be the 2 * 10^12 ticks
  // the message names.
  testing::writeFile(dir_ / "advance.txt", "create\nshow\nadvance 1000000000000000\n");
  // With no page there is no timer to tick, so an advance of nearly the same length is allowed.
  testing::writeFile(dir_ / "nopage.txt", "advance 999999999999999\n");
  testing::writeFile(dir_ / "tick.txt", "create\nshow\ntick 2147483647\n");
  // The first two lines reach exactly 1000000, which is still allowed; the third goes over by one.
  testing::writeFile(dir_ / "ticks.txt", "tick 600000\ntick 400000\ntick 1\n");
  // Ticks count for each running timer: 600000 for one would pass, but two pages make it 1200000.
  testing::writeFile(dir_ / "two.txt", "create\nshow\ncreate\nshow\ntick 600000\n");
  std::string creates;
  // 65, 1025 and 100001 each lie one past their limit, so the last line of each script is the one
  // refused.
  for (int i = 0; i < 65; ++i) creates += "create\n";
  testing::writeFile(dir_ / "creates.txt", creates);
  std::string faults;
  for (int i = 0; i < 1025; ++i) faults += "fail get Ver1 * 5 \"x\"\n";
  testing::writeFile(dir_ / "faults.txt", faults);
  std::string steps;
  for (int i = 0; i < 100001; ++i) steps += "echo\n";
  testing::writeFile(dir_ / "steps.txt", steps);
  // A quoted value is cut to 60 characters, its prefix included, so x is followed by 59 nines and
  // -- by 58.
  const std::string long60 = std::string(60, '9');
  // std::system hands the whole command to the shell as one argument, and Linux commonly caps a
  // single argument at 128 KiB; 120000 characters leave room for the rest of the command.
  const std::string huge(120000, '9');
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
    std::string out;
  };
  const Case cases[] = {
      {{"--headless", "--project", "pipe"},
       1,
       "text table is not a regular file (a pipe, a device or a socket): ",
       ""},
      {{"--headless", "--project", "endless"}, 1, "text table is not a regular file", ""},
      {{"--headless", "--project", "folder"}, 1, "text table is a directory, not a file: ", ""},
      {{"--headless", "--project", "none"}, 0, "", "PNG written to"},
      {{"--headless", "--values", "pipe.ini"}, 1, "values file is not a regular file", ""},
      {{"--script", "zero.txt"}, 1, "script is not a regular file", ""},
      {{"--script", "folder.txt"}, 1, "script is a directory, not a file: folder.txt", ""},
      {{"--headless", "--values", "empty.ini"}, 0, "", "PNG written to"},
      {{"--script", "empty.txt"}, 0, "", ""},
      {{"--script", "advance.txt"},
       1,
       "advance.txt:3: advancing 1000000000000000 ms would deliver 2000000000000 timer ticks; a run "
       "delivers at most 1000000 (0 so far)",
       "2: show"},
      {{"--script", "nopage.txt"}, 0, "", "1: advance 999999999999999 -> t=999999999999999 ms"},
      {{"--script", "tick.txt"}, 1, "tick.txt:3: a run delivers at most 1000000 ticks", ""},
      {{"--script", "ticks.txt"},
       1,
       "ticks.txt:3: the script's ticks add up to 1000001; a run delivers at most 1000000",
       ""},
      {{"--script", "two.txt"},
       1,
       "two.txt:5: 600000 ticks of 2 running timers would deliver 1200000 timer ticks",
       "4: show"},
      {{"--script", "creates.txt"}, 1, "creates.txt:65: at most 64 pages are live at once", "64: create"},
      {{"--script", "faults.txt"}, 1, "faults.txt:1025: at most 1024 faults are armed at once", ""},
      {{"--script", "steps.txt"}, 1, "steps.txt:100001: a script has at most 100000 steps", ""},
      {{"--ticks", "1000001"}, 2, "--ticks expects a whole number from 0 to 1000000", ""},
      {{"--width", huge}, 2, "--width expects a whole number from 0 to 32767, got '" + long60 + "...'", ""},
      {{"--env", "x" + huge}, 2, "--env expects NAME=VALUE, got 'x" + long60.substr(1) + "...'", ""},
      {{"--" + huge}, 2, "unknown option --" + long60.substr(2) + "...", ""},
      {{huge}, 2, "unexpected argument '" + long60 + "...'", ""},
      {{"--help"}, 0, "", "a run delivers at most 1000000 timer ticks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0].substr(0, 20) + " " + (c.args.size() > 1 ? c.args[1].substr(0, 20) : ""));
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out.substr(0, 400);
    // An error that echoed the 120000 characters would fail here.
    EXPECT_LT(r.err.size(), 400u) << "a bounded message";
  }
}

TEST_F(CommandLine, TheDefaultRunWritesThePngAndPrintsTheRows) {
  const Outcome r = run({"--headless", "--values", (kSource / "examples/values/warning.ini").string(),
                         "--width", "1024", "--dump", "end.json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("fan             3      red"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("accumulator     35     orange"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Version 3.1"), std::string::npos) << r.out;
  // No --png is given, so the file's name is made from the width.
  EXPECT_NE(r.out.find("PNG written to vestrano-1024.png"), std::string::npos) << r.out;
  EXPECT_EQ(sim::Canvas::loadPng(dir_ / "vestrano-1024.png").width(), 1024);
  const json state = json::parse(readAll(dir_ / "end.json"));
  EXPECT_EQ(state["time"], 1000) << "two ticks by default";
  EXPECT_EQ(state["variables"]["parameter<.aufloesung>"], 1024) << "--width over the values file";
}

}  // namespace
}  // namespace vestrano
