/*
 * Runs the simulated host against real files, pipes and folders and checks what its calls return,
 * the numbers they fail with and the lines they leave in the journal. A test prepares files below
 * the project or drive folders, makes its calls through host_ or an object that host_ creates,
 * then compares results and records. Where exact journal lines matter, it notes journal().size()
 * first and later asks for what was added since. The last two tests turn to limits: how many
 * records are kept, and where a long text is cut.
 */
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>

#include "fixture.h"
#include "picture_files.h"
#include "platform/outside.h"

namespace vestrano {
namespace {

namespace fs = std::filesystem;
using testing::failureOf;
using testing::SimTest;
using testing::writeFile;

// Adds helpers for journal lines, paths, text files and report arguments. reported_ is a member
// because the arguments built by reportArgs refer to it and must stay valid after that call
// returns.
class SimHostTest : public SimTest {
 protected:
  // The mark is a journal().size() taken before the calls under test. That count goes on rising
  // when the journal drops old entries, so it is a position in the whole run and not an index into
  // entries().
  std::vector<std::string> journalSince(size_t mark) const { return host_.journal().since(mark); }
  Text text(const fs::path& p) const { return fromUtf8(p.string()); }

  // Reads until readLine gives no value. An empty line is a value holding empty text, so it is
  // collected and does not end the loop.
  std::vector<Text> lines(const Text& path) {
    std::vector<Text> out;
    auto file = host_.openTextFile(path);
    while (auto line = file->readLine()) out.push_back(*line);
    return out;
  }

  // The four by reference to the fixture's values, as the reporter hands them over.
  Args reportArgs(double number = 11, Bool16 first = kTrue) {
    // Every call overwrites the same four values, so arguments from an earlier call then refer to
    // the new ones. Use up one set before building the next.
    reported_ = {Variant::dbl(number), Variant::text(u"Division by zero"), Variant::text(u"Vestrano"),
                 Variant::text(u"WerteLesen")};
    // The flag goes by value and raw, so a Boolean given as 1 stays 1 and is not turned into -1.
    return {Variant::ref(reported_[0]), Variant::ref(reported_[1]), Variant::ref(reported_[2]),
            Variant::ref(reported_[3]), Variant::booleanRaw(first)};
  }
  std::array<Variant, 4> reported_;
};

TEST_F(SimHostTest, VariablesAreReadAndWrittenThroughVariableAccess) {
  set(u"Ch1.T_diagnose2<.mb_temp_ist>", Variant::integer(2));
  auto access = host_.createVariableAccess();
  const size_t mark = host_.journal().size();
  EXPECT_EQ(access->read(u"Ch1.T_diagnose2<.mb_temp_ist>"), Variant::integer(2));
  Variant name = Variant::text(u"Vestrano");
  EXPECT_EQ(access->write(u"Ch-1.intern<.ocxname>", name), 0);
  // peek leaves no journal line; if it did, the exact list below would hold a third entry.
  EXPECT_EQ(host_.variables().peek(u"Ch-1.intern<.ocxname>"), Variant::text(u"Vestrano"));
  EXPECT_EQ(journalSince(mark), (std::vector<std::string>{"read Ch1.T_diagnose2<.mb_temp_ist> = 2",
                                                          "write Ch-1.intern<.ocxname> = \"Vestrano\""}));
}

TEST_F(SimHostTest, MissingAndFailingVariablesFailAsTheRuntimeDoes) {
  auto access = host_.createVariableAccess();
  // Caught by hand because the description and the source are checked as well as the number.
  // Should the read return normally, ADD_FAILURE reports it, since no catch block would run.
  try {
    access->read(u"Ch1.T_diagnose2<.mb_fan_ist>");
    ADD_FAILURE() << "read a missing variable";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), -2147221504);
    EXPECT_NE(f.description().find(u"Ch1.T_diagnose2<.mb_fan_ist>"), Text::npos);
    EXPECT_EQ(f.source(), u"VariableAccess");
  }
  set(u"v", Variant::integer(1));
  host_.variables().fail(u"v", 13, u"Type mismatch");
  try {
    access->read(u"v");
    ADD_FAILURE() << "read a failing variable";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), 13);
    EXPECT_EQ(f.description(), u"Type mismatch");
  }
  // A failed read is journaled too, with its number in place of a value. This looks at the last
  // line, so it has to come before the next read.
  EXPECT_EQ(host_.journal().lines().back(), "read v failed 13");
  set(u"v", Variant::integer(1));
  EXPECT_EQ(access->read(u"v"), Variant::integer(1)) << "setting the variable again clears the failure";
}

TEST_F(SimHostTest, ProjectNamesMapWithoutLetterCase) {
  writeFile(project("Vestrano/Vestrano_Ok_1280.gif"), "x");
  auto resolver = host_.createPathResolver();
  const size_t mark = host_.journal().size();
  // Folder and file are both asked for in other letter case. The result takes the spelling found
  // on disk, while the journal shows the name as it was asked for.
  const Text mapped = resolver->map(u"vestrano\\VESTRANO_ok_1280.GIF");
  EXPECT_EQ(mapped, text(project("Vestrano/Vestrano_Ok_1280.gif")));
  EXPECT_EQ(journalSince(mark), std::vector<std::string>{"map vestrano\\VESTRANO_ok_1280.GIF -> " +
                                                         project("Vestrano/Vestrano_Ok_1280.gif").string()});
  // What does not exist is kept as given, from the first missing component on.
  EXPECT_EQ(resolver->map(u"VESTRANO\\Missing\\Vestrano_Ok_1280.gif"),
            text(project("Vestrano/Missing/Vestrano_Ok_1280.gif")));
  // An empty name stands for the project folder itself. For a path that ends in a separator,
  // parent_path() only drops that separator.
  EXPECT_EQ(resolver->map(u""), text(project("").parent_path()));
}

TEST_F(SimHostTest, WindowsPathsLandOnTheSimulatedDrive) {
  writeFile(drive("c/servicepacks/InstallSP.ini"), "");
  // Only InstallSP.ini is created, so it alone shows letter case being taken from disk. A path
  // without a drive letter but with a leading backslash goes to drive c, a relative one to the
  // project, and a path that is already local stays. In the last row "a" is entered and left by
  // the first "..", the second has nothing left to leave, and "b" ends up directly below c.
  const struct {
    Text windows;
    fs::path local;
  } cases[] = {
      {u"C:\\ServicePacks\\installsp.INI", drive("c/servicepacks/InstallSP.ini")},
      {u"c:/servicepacks/InstallSP.ini", drive("c/servicepacks/InstallSP.ini")},
      {u"\\Software.txt", drive("c/Software.txt")},
      {u"D:\\Temp\\MBDiagValues.ini", drive("d/Temp/MBDiagValues.ini")},
      {u"Parameter\\Program.ini", project("Parameter/Program.ini")},
      {text(project("Vestrano/x.gif")), project("Vestrano/x.gif")},
      {u"C:\\a\\..\\..\\b", drive("c/b")},
  };
  for (const auto& c : cases) EXPECT_EQ(host_.localPath(c.windows), c.local) << testing::utf8(c.windows);
  // The way back: a file in the project gets its relative name with backslashes, anything else
  // keeps its full local path.
  EXPECT_EQ(host_.projectName(project("Vestrano/Vestrano_Ok_1280.gif")), "Vestrano\\Vestrano_Ok_1280.gif");
  EXPECT_EQ(host_.projectName(drive("c/x.gif")), drive("c/x.gif").string());
}

TEST_F(SimHostTest, OnlyVisibleRegularFilesAreOrdinary) {
  writeFile(drive("c/Temp/MBDiagValues.ini"), "");
  writeFile(drive("c/Temp/.hidden"), "");
  // A folder with a file's extension, so that the answer must come from what the entry is and not
  // from its name.
  fs::create_directories(drive("c/Temp/Folder.ini"));
  const struct {
    Text path;
    bool ordinary;
  } cases[] = {
      {u"C:\\TEMP\\mbdiagvalues.ini", true},
      {u"C:\\Temp\\Folder.ini", false},
      {u"C:\\Temp\\.hidden", false},
      {u"C:\\Temp\\Missing.ini", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host_.isOrdinaryFile(c.path), c.ordinary) << testing::utf8(c.path);
  EXPECT_EQ(host_.journal().starting("exists ").front(), "exists C:\\TEMP\\mbdiagvalues.ini = True");
  EXPECT_EQ(host_.journal().starting("exists ").back(), "exists C:\\Temp\\Missing.ini = False");
}

TEST_F(SimHostTest, TextLinesEndAtCarriageReturns) {
  // A CR ends a line and takes a directly following LF with it; an LF alone is ordinary text. So
  // "\r\n\r\r\n" is CR LF, CR, CR LF: three empty lines, and no fourth after the final end. The
  // last row needs Windows-1252, where byte 80 is the euro sign.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Text> lines;
  } cases[] = {
      {"CR LF", "Version 3.1\r\nBuild 7\r\n", {u"Version 3.1", u"Build 7"}},
      {"CR", "a\rb\r", {u"a", u"b"}},
      {"lone LF stays", "a\nb\r\nc", {u"a\nb", u"c"}},
      {"empty lines", "\r\n\r\r\n", {u"", u"", u""}},
      {"last line without end", "only", {u"only"}},
      {"empty file", "", {}},
      {"Windows-1252", "Gr\xFC\xDF \x80\r\n", {u"Grüß €"}},
  };
  for (const auto& c : cases) {
    writeFile(drive("c/Software.txt"), c.bytes);
    EXPECT_EQ(lines(u"c:\\Software.txt"), c.lines) << c.what;
  }
  EXPECT_EQ(host_.journal().starting("open ").back(), "open c:\\Software.txt");
}

TEST_F(SimHostTest, LongLinesCrossTheReadBuffer) {
  // The file has 200000 + 2 + 200000 + 1 = 400003 bytes. Its very last byte is a CR, so the second
  // line must end properly with no byte left to look at for an LF.
  const std::string longLine(200000, 'x');
  writeFile(drive("c/Software.txt"), longLine + "\r\n" + longLine + "\r");
  EXPECT_EQ(lines(u"c:\\Software.txt"), (std::vector<Text>{fromAnsi(longLine), fromAnsi(longLine)}));
}

TEST_F(SimHostTest, TextFilesThatCannotBeOpenedFail) {
  fs::create_directories(drive("c/Folder"));
  EXPECT_EQ(failureOf([&] { host_.openTextFile(u"c:\\Missing.txt"); }), err::kFileNotFound);
  EXPECT_EQ(failureOf([&] { host_.openTextFile(u"c:\\Folder"); }), err::kPathAccess);
  EXPECT_EQ(host_.journal().starting("open ").back(), "open c:\\Folder failed 75");
}

TEST_F(SimHostTest, ReadErrorFailsOnceAndTheFileEnds) {
  // Opens, but every read fails: its first page is not mapped.
  auto file = host_.openTextFile(u"/proc/self/mem");
  EXPECT_EQ(failureOf([&] { file->readLine(); }), err::kPathAccess);
  // After the one failure the file reports its end, and keeps doing so, so a caller that carries
  // on after the error still leaves its reading loop.
  EXPECT_EQ(file->readLine(), std::nullopt);
  EXPECT_EQ(file->readLine(), std::nullopt);
}

TEST_F(SimHostTest, EnvironmentFollowsGetEnvironmentVariable) {
  host_.setEnvironment(u"TEMP", u"C:\\Temp");
  host_.setEnvironment(u"Empty", u"");
  host_.setEnvironment(u"Long", Text(4096, u'x'));
  std::array<char16_t, 4096> buffer;
  buffer.fill(u' ');
  // The count leaves out the terminator: "C:\Temp" is 7 characters and needs a buffer of 8. With
  // room for only 7 the result is the size needed, 7 + 1 = 8, so a result not below the buffer
  // size means that nothing was delivered.
  EXPECT_EQ(host_.getEnvironmentVariable(u"temp", buffer.data(), 4096), 7u);
  EXPECT_EQ(Text(buffer.data()), u"C:\\Temp");
  EXPECT_EQ(host_.getEnvironmentVariable(u"Temp", buffer.data(), 8), 7u) << "fits with its terminator";
  // Blanks again, so that the check after the next two calls shows that neither wrote into the
  // buffer.
  buffer.fill(u' ');
  EXPECT_EQ(host_.getEnvironmentVariable(u"Temp", buffer.data(), 7), 8u) << "one short: the size needed";
  // 4096 characters fill the buffer without room for the terminator, hence 4096 + 1.
  EXPECT_EQ(host_.getEnvironmentVariable(u"LONG", buffer.data(), 4096), 4097u);
  EXPECT_EQ(Text(buffer.data(), 4096), Text(4096, u' ')) << "buffer left alone";
  // An empty variable and one that is not set both give 0; the empty one also writes the
  // terminator, which replaces the blank at the start.
  EXPECT_EQ(host_.getEnvironmentVariable(u"Empty", buffer.data(), 4096), 0u);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(host_.getEnvironmentVariable(u"SERVICEPACKDIR", buffer.data(), 4096), 0u);
  host_.unsetEnvironment(u"temp");
  EXPECT_EQ(host_.getEnvironmentVariable(u"TEMP", buffer.data(), 4096), 0u);
}

TEST_F(SimHostTest, ProfileStringsComeFromMappedAndDrivePaths) {
  writeFile(drive("c/ServicePacks/InstallSP.ini"), "[ServicePack]\r\nSPIndex=SP3\r\n");
  writeFile(project("Parameter/Program.ini"), "[Project]\r\nVersion=3.1\r\n");
  // The default used by the lookups. Its trailing blanks are dropped when it is returned, so a key
  // that is not found gives empty text and a count of 0, not 255 blanks.
  const Text blanks(255, u' ');
  std::array<char16_t, 255> buffer{};
  const auto lookUp = [&](const Text& section, const Text& key, const Text& file) {
    // The filler makes an absent terminator visible: buffer[count] would still be '#', and the
    // result would carry the extra mark. The count has to stay below 255 for that index to be
    // valid.
    buffer.fill(u'#');
    const uint32_t count = host_.getPrivateProfileString(section, key, blanks, buffer.data(), 255, file);
    return Text(buffer.data(), count) + (buffer[count] == u'\0' ? u"" : u"<unterminated>");
  };
  EXPECT_EQ(lookUp(u"ServicePack", u"SPIndex", u"C:\\ServicePacks\\InstallSP.ini"), u"SP3");
  EXPECT_EQ(lookUp(u"Project", u"Version", host_.createPathResolver()->map(u"parameter\\program.ini")),
            u"3.1");
  EXPECT_EQ(lookUp(u"Project", u"Version", u"C:\\Missing.ini"), u"");
  EXPECT_EQ(lookUp(u"Project", u"Version", u"C:\\ServicePacks"), u"") << "a folder holds nothing";
  // The journal records the length returned and not the text: "SP3" has 3 characters, a lookup
  // that finds nothing has 0.
  EXPECT_EQ(host_.journal().starting("ini ").front(),
            "ini C:\\ServicePacks\\InstallSP.ini [ServicePack] SPIndex = 3");
  EXPECT_EQ(host_.journal().starting("ini ").back(), "ini C:\\ServicePacks [Project] Version = 0");
}

TEST_F(SimHostTest, PicturesLoadByMappedPathAndFailWithTheirNumbers) {
  using testing::makeGif;
  // Width, height, colours, then one colour index per pixel.
  writeFile(project("Vestrano/Vestrano_Ok_1280.gif"), makeGif({2, 1, {0xFF0000, 0x00FF00}, {1, 0}}));
  writeFile(project("Vestrano/Broken_1280.gif"), "GIF89a broken");
  const Text path = host_.createPathResolver()->map(u"Vestrano\\vestrano_ok_1280.gif");
  const size_t mark = host_.journal().size();
  const auto picture = host_.loadPicture(path);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->widthPixels(), 2);
  EXPECT_EQ(failureOf([&] { host_.loadPicture(text(project("Vestrano/Missing.gif"))); }), err::kFileNotFound);
  EXPECT_EQ(failureOf([&] { host_.loadPicture(text(project("Vestrano/Broken_1280.gif"))); }),
            err::kInvalidPicture);
  EXPECT_EQ(failureOf([&] { host_.loadPicture(text(project("Vestrano"))); }), err::kPathAccess);
  EXPECT_EQ(
      journalSince(mark),
      (std::vector<std::string>{"load Vestrano\\Vestrano_Ok_1280.gif", "load Vestrano\\Missing.gif failed 53",
                                "load Vestrano\\Broken_1280.gif failed 481", "load Vestrano failed 75"}));
  // Taken after the loads, so the two peeks below must leave the count as it is. The first also
  // shows that a project name in other letter case finds the picture.
  const size_t quiet = host_.journal().size();
  ASSERT_TRUE(host_.peekPicture(u"Vestrano\\VESTRANO_OK_1280.GIF"));
  EXPECT_FALSE(host_.peekPicture(u"Vestrano\\Missing.gif"));
  EXPECT_EQ(host_.journal().size(), quiet) << "peeking is not journaled";
}

// A pipe under a file's name has no writer to wait for: it is refused at once, as any file that
// is not a regular one.
TEST_F(SimHostTest, APipeUnderAFilesNameIsRefusedWithoutWaiting) {
  fs::create_directories(project("Vestrano"));
  fs::create_directories(drive("c"));
  ASSERT_EQ(::mkfifo(project("Vestrano/Pipe.gif").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(drive("c/Pipe.ini").c_str(), 0600), 0);
  EXPECT_EQ(failureOf([&] { host_.loadPicture(text(project("Vestrano/Pipe.gif"))); }), err::kPathAccess);
  std::array<char16_t, 16> buffer{};
  // Unlike a picture, a profile lookup does not fail on such a file: it returns the default, here
  // one character.
  EXPECT_EQ(host_.getPrivateProfileString(u"A", u"B", u"x", buffer.data(), 16, u"C:\\Pipe.ini"), 1u);
  EXPECT_EQ(Text(buffer.data()), u"x");
}

// Large files are read in pieces: the same pictures as their bytes decoded whole.
TEST_F(SimHostTest, LargePicturesLoadAsTheirBytesDecode) {
  for (const auto& [what, bytes] : testing::largePictures()) {
    SCOPED_TRACE(what);
    const fs::path file = project("Vestrano/Large.pic");
    writeFile(file, bytes);
    // All pictures go through the same file name. Moving the time on keeps a new one from being
    // taken for the one before, should both have the same size and be written within one tick of
    // the file clock.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
    const auto loaded = std::dynamic_pointer_cast<sim::SimPicture>(host_.loadPicture(text(file)));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name(), "Vestrano\\Large.pic");
    EXPECT_TRUE(loaded->pixels() == sim::decodePicture(bytes, "x")->pixels());
  }
}

// A picture is decoded once and kept while its file stays the same; every load is still asked for
// and journaled. Any change of the file's identity, size or modification time decodes it again.
TEST_F(SimHostTest, PicturesAreKeptWhileTheirFileIsUnchanged) {
  using testing::makeGif;
  const std::string oneWide = makeGif({1, 1, {0xFF0000, 0x00FF00}, {1}});
  const std::string otherColour = makeGif({1, 1, {0x0000FF, 0x00FF00}, {0}});  // same size as oneWide
  const std::string wide = makeGif({64, 1, {0xFF0000, 0x00FF00}, std::vector<uint8_t>(64, 1)});
  const std::string wideOther = makeGif({64, 1, {0x0000FF, 0x00FF00}, std::vector<uint8_t>(64, 0)});
  // The cases below rest on these sizes: equal ones leave only time or identity to tell two files
  // apart, different ones let the size alone do it.
  ASSERT_EQ(oneWide.size(), otherColour.size());
  ASSERT_EQ(wide.size(), wideOther.size());
  ASSERT_NE(wide.size(), oneWide.size());
  const fs::path file = project("Vestrano/Pic.gif");
  const Text path = text(file);
  struct Change {
    const char* what;
    std::function<void()> apply;
    int32_t width;
    uint32_t firstPixel;
  };
  // Puts the old modification time back after writing, so that the time cannot be what gives the
  // change away.
  const auto sameTime = [&](const std::function<void()>& write) {
    const auto before = fs::last_write_time(file);
    write();
    fs::last_write_time(file, before);
  };
  // The cases run in order, each starting from the file the one before left. The expected pixel is
  // opaque alpha followed by the chosen colour: index 1 of the first palette, 00FF00, gives
  // FF00FF00, and index 0 of the other, 0000FF, gives FF0000FF.
  const Change changes[] = {
      {"same bytes, only newer",
       [&] { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1)); }, 1,
       0xFF00FF00u},
      {"other bytes of the same size, newer",
       [&] {
         writeFile(file, otherColour);
         // Two seconds, because the case before set the time one second ahead; writing sets it
         // back to the present, and one second more could come close to that earlier time.
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
       },
       1, 0xFF0000FFu},
      {"larger, same time", [&] { sameTime([&] { writeFile(file, wide); }); }, 64, 0xFF00FF00u},
      {"replaced by another file of the same size and time",
       [&] {
         // The file is written beside the old one, given its time and renamed over it. Size and
         // time then match, and only the file's identity differs.
         const fs::path other = project("Vestrano/Other.gif");
         writeFile(other, wideOther);
         fs::last_write_time(other, fs::last_write_time(file));
         fs::rename(other, file);
       },
       64, 0xFF0000FFu},
  };
  writeFile(file, oneWide);
  auto first = std::dynamic_pointer_cast<sim::SimPicture>(host_.loadPicture(path));
  ASSERT_TRUE(first);
  const size_t mark = host_.journal().size();
  // Compares pointers, so an equal picture decoded a second time would not pass.
  EXPECT_EQ(host_.loadPicture(path), first) << "unchanged: the same decoded picture";
  EXPECT_EQ(journalSince(mark), std::vector<std::string>{"load Vestrano\\Pic.gif"});
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    const auto again = std::dynamic_pointer_cast<sim::SimPicture>(host_.loadPicture(path));
    ASSERT_TRUE(again);
    // first still holds the previous picture here, so a newly decoded one cannot have been given
    // the same address.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->widthPixels(), c.width);
    EXPECT_EQ(again->pixels().front(), c.firstPixel);
    first = again;
  }
  // A file that goes away fails again, and its picture is not handed out any more.
  fs::remove(file);
  EXPECT_EQ(failureOf([&] { host_.loadPicture(path); }), err::kFileNotFound);
  EXPECT_FALSE(host_.peekPicture(path));
}

TEST_F(SimHostTest, MessageBoxesAreRecordedAndHandedToTheOperator) {
  std::vector<Text> seen;
  // No operator is set yet: the message is recorded all the same, but seen receives only the
  // second one.
  host_.messageBox(u"first");
  host_.operatorHook = [&](const Text& t) { seen.push_back(t); };
  host_.messageBox(u"Picture 'x' can not be loaded !");
  EXPECT_EQ(host_.messageBoxes(), (std::vector<Text>{u"first", u"Picture 'x' can not be loaded !"}));
  EXPECT_EQ(seen, std::vector<Text>{u"Picture 'x' can not be loaded !"});
  EXPECT_EQ(host_.journal().starting("messagebox ").back(), "messagebox Picture 'x' can not be loaded !");
}

TEST_F(SimHostTest, ErrorServerRecordsReportsAndCloseMe) {
  ObjectRef server = host_.createErrorMessageServer();
  EXPECT_EQ(server->typeName(), u"ErrorMessageServer");
  Args args = reportArgs(11, kTrue);
  server->invoke(u"errmessage", args);
  // Built only after the first report was sent, since it overwrites the values that args refers
  // to.
  Args odd = reportArgs(-2147221504, 1);
  server->invoke(errorserver::kErrMessage, odd);
  Args none;
  server->invoke(u"CLOSEME", none);
  ASSERT_EQ(host_.reports().size(), 2u);
  const sim::Report& r = host_.reports()[0];
  EXPECT_EQ(r.number, 11.0);
  EXPECT_EQ(r.description, u"Division by zero");
  EXPECT_EQ(r.source, u"Vestrano");
  EXPECT_EQ(r.procedure, u"WerteLesen");
  EXPECT_EQ(r.firstCall, kTrue);
  EXPECT_EQ(r.server, 1);
  EXPECT_EQ(host_.reports()[1].firstCall, 1) << "the raw Boolean is kept";
  EXPECT_EQ(host_.closeMeCount(), 1);
  EXPECT_EQ(host_.journal().lines(),
            (std::vector<std::string>{
                "create ErrorMessageServer #1",
                "report 11 \"Division by zero\" \"Vestrano\" \"WerteLesen\" first=-1",
                "report -2147221504 \"Division by zero\" \"Vestrano\" \"WerteLesen\" first=1", "CloseMe"}));
}

TEST_F(SimHostTest, ErrorServerRefusesWhatItDoesNotKnow) {
  ObjectRef server = host_.createErrorMessageServer();
  Args none;
  EXPECT_EQ(failureOf([&] { server->invoke(u"Show", none); }), err::kNoSuchMember);
  // The number of arguments is checked both ways: none where five are needed, and below one where
  // none is allowed.
  EXPECT_EQ(failureOf([&] { server->invoke(u"ErrMessage", none); }), 450);
  Args one{Variant::integer(1)};
  EXPECT_EQ(failureOf([&] { server->invoke(u"CloseMe", one); }), 450);
  // The right value, but not by reference, is refused; in the next case the reference is there but
  // leads to an integer where text is needed.
  Args byValue = reportArgs();
  byValue[0] = Variant::dbl(11);
  EXPECT_EQ(failureOf([&] { server->invoke(u"ErrMessage", byValue); }), err::kTypeMismatch);
  Args wrongType = reportArgs();
  Variant five = Variant::integer(5);
  wrongType[1] = Variant::ref(five);
  EXPECT_EQ(failureOf([&] { server->invoke(u"ErrMessage", wrongType); }), err::kTypeMismatch);
  EXPECT_TRUE(host_.reports().empty());
  EXPECT_EQ(host_.closeMeCount(), 0);
}

TEST_F(SimHostTest, ErrorServerFailuresCanBeInjected) {
  host_.failServerCreation(true);
  EXPECT_EQ(failureOf([&] { host_.createErrorMessageServer(); }), err::kCannotCreate);
  // A refused creation is not counted, so the two servers made below are the only ones in the
  // total at the end.
  EXPECT_EQ(host_.serversCreated(), 0);
  host_.failServerCreation(false);
  ObjectRef first = host_.createErrorMessageServer();
  ObjectRef second = host_.createErrorMessageServer();
  EXPECT_EQ(host_.serversHeld(), 2);
  host_.failServerMethods(true);
  Args args = reportArgs();
  EXPECT_NE(failureOf([&] { first->invoke(u"ErrMessage", args); }), 0);
  Args none;
  EXPECT_NE(failureOf([&] { first->invoke(u"CloseMe", none); }), 0);
  EXPECT_TRUE(host_.reports().empty());
  EXPECT_EQ(host_.closeMeCount(), 0);
  // Releasing a server lowers the number held; the number created stays at 2.
  first.reset();
  EXPECT_EQ(host_.serversHeld(), 1);
  EXPECT_EQ(host_.serversCreated(), 2);
}

}  // namespace
}  // namespace vestrano

namespace vestrano {
namespace {

TEST_F(SimTest, EveryRecordIsBoundedUnlessTheWholeRecordIsWanted) {
  set(u"big", Variant::text(Text(1 << 20, u'x')));
  auto access = host_.createVariableAccess();
  const size_t mark = host_.journal().size();
  access->read(u"big");
  // Looked at before the messages below are added, as they can push this entry out of the bounded
  // journal.
  const sim::JournalEntry* e = host_.journal().entriesSince(mark).front();
  EXPECT_EQ(e->value.type, sim::ValueType::Text);
  EXPECT_EQ(e->view(e->value.text), std::string(sim::kTextBound, 'x'));
  EXPECT_TRUE(e->value.text.cut);

  for (int i = 0; i < 10000; ++i) host_.messageBox(u"m" + decimal(i));
  EXPECT_EQ(host_.journal().entries().size(), sim::Journal::kDefaultBound);
  // size() counts everything ever added, here one read and 10000 messages, while entries() holds
  // only what is kept.
  EXPECT_EQ(host_.journal().size(), mark + 10001);
  EXPECT_EQ(host_.journal().lines().back(), "messagebox m9999");
  EXPECT_EQ(host_.messageBoxes().size(), sim::SimHost::kRecordsKept);
  EXPECT_EQ(host_.messageBoxes().total(), 10000u);
  // The oldest go first: keeping k of m0 to m9999 leaves m(10000 - k) in front, so k = 1 would
  // leave m9999.
  EXPECT_EQ(host_.messageBoxes().front(), u"m" + decimal(10000 - sim::SimHost::kRecordsKept));

  // Lifts the bound from here on and brings nothing back: what was kept so far stays, and the next
  // 5000 are added to it.
  host_.keepWholeRecord();
  for (int i = 0; i < 5000; ++i) host_.messageBox(u"n");
  EXPECT_EQ(host_.messageBoxes().size(), sim::SimHost::kRecordsKept + 5000);
  EXPECT_EQ(host_.journal().entries().size(), sim::Journal::kDefaultBound + 5000);
  // The whole record has its bound too, so that no run grows without end.
  for (size_t i = 0; i < sim::SimHost::kWholeRecordBound; ++i) host_.messageBox(u"o");
  EXPECT_EQ(host_.messageBoxes().size(), sim::SimHost::kWholeRecordBound);
  EXPECT_EQ(host_.journal().entries().size(), sim::SimHost::kWholeRecordBound);
  EXPECT_EQ(host_.journal().lines().back(), "messagebox o");
}

// Handler names, page names and labels arrive in UTF-8: what fits is kept whole, what does not is
// cut at the bound, and never within a character.
TEST(JournalTexts, UtfEightTextsAreCutAtTheBoundBetweenCharacters) {
  const std::string full(sim::kTextBound, 'a');
  const std::string almost(sim::kTextBound - 1, 'a');
  // With bound n, the fourth text has n - 1 + 2 = n + 1 bytes. A cut at n would leave the first
  // half of the letter, so both its bytes go and n - 1 remain. The fifth has n - 2 + 2 = n bytes
  // and fits whole.
  const struct {
    std::string text;
    std::string kept;
    bool cut;
  } cases[] = {
      {"", "", false},
      {full, full, false},
      {full + "b", full, true},
      {almost + "\xC3\x9F", almost, true},  // a two-byte letter one byte past the bound
      {almost.substr(1) + "\xC3\x9F", almost.substr(1) + "\xC3\x9F", false},
  };
  for (const auto& c : cases) {
    sim::Journal journal(1);
    // The same text goes into two fields of one entry, and a full one is kept whole in both: the
    // bound holds for each text, not for the entry together.
    journal.add(sim::Operation::Event).object(std::string_view(c.text)).member(std::string_view(c.text));
    const sim::JournalEntry& e = journal.entries().back();
    EXPECT_EQ(e.view(e.object), c.kept) << c.text.size();
    EXPECT_EQ(e.object.cut, c.cut) << c.text.size();
    EXPECT_EQ(e.view(e.member), c.kept) << c.text.size();
    EXPECT_EQ(e.member.cut, c.cut) << c.text.size();
  }
}

}  // namespace
}  // namespace vestrano
