// Prints what the core computes over a dense set of inputs: screen geometry, the 16-bit and single
// conversions of Variant, and profile lookups. Every build prints the same bytes, or one of them
// rounds differently; the Windows builds' outputs are compared with the native one.
//
// One case per line; numbers as the core writes them (shortest text that reads back exactly), so
// a difference of one unit in the last place shows. The last line gives the count of each kind.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/library.h"
#include "platform/outside.h"
#include "platform/profile.h"
#include "platform/visiwin.h"
#include "services/geometry.h"

namespace vestrano {
namespace {

// The whole output, written at the end in one piece.
class Output {
 public:
  Output& operator<<(const std::string& s) {
    text_ += s;
    return *this;
  }
  Output& operator<<(const char* s) {
    text_ += s;
    return *this;
  }
  Output& operator<<(int64_t v) {
    text_ += std::to_string(v);
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string single(float v) { return describe(Variant::single(v)); }
std::string dbl(double v) { return describe(Variant::dbl(v)); }

// The geometry procedures reach the screen's variables, the twips per pixel and, for a failing
// step, the error server; nothing else of the host.
class SweepHost final : public Host {
 public:
  std::map<Text, Variant> variables;
  float twipsPerPixel = 15;
  std::vector<int32_t> reports;  // failure numbers reported since the last clear

  std::unique_ptr<VariableAccess> createVariableAccess() override {
    struct Access final : VariableAccess {
      explicit Access(SweepHost& h) : host(h) {}
      int16_t write(const Text& name, Variant& value) override {
        host.variables[name] = value;
        return 0;
      }
      Variant read(const Text& name) override {
        const auto it = host.variables.find(name);
        if (it == host.variables.end()) throw Failure::of(err::kInvalidValue);
        return it->second;
      }
      SweepHost& host;
    };
    return std::make_unique<Access>(*this);
  }
  std::unique_ptr<PathResolver> createPathResolver() override { throw Failure::of(err::kCannotCreate); }
  ObjectRef createErrorMessageServer() override {
    struct Server final : Object {
      explicit Server(SweepHost& h) : host(h) {}
      Text typeName() const override { return u"ErrorMessageServer"; }
      Variant invoke(TextView name, Args& args) override {
        if (equalsNoCase(name, errorserver::kErrMessage)) host.reports.push_back(args.at(0).toLong());
        return {};
      }
      SweepHost& host;
    };
    return std::make_shared<Server>(*this);
  }
  bool isOrdinaryFile(const Text&) override { return false; }
  std::unique_ptr<TextFile> openTextFile(const Text&) override { throw Failure::of(err::kFileNotFound); }
  uint32_t getEnvironmentVariable(const Text&, char16_t*, uint32_t) override { return 0; }
  uint32_t getPrivateProfileString(const Text&, const Text&, const Text&, char16_t* buffer, uint32_t size,
                                   const Text&) override {
    if (size > 0) buffer[0] = u'\0';
    return 0;
  }
  float twipsPerPixelX() override { return twipsPerPixel; }
  float twipsPerPixelY() override { return twipsPerPixel; }
  Text libraryFileName() override { return u"core_sweep"; }
  void messageBox(const Text&) override {}
  std::shared_ptr<Picture> loadPicture(const Text&) override { throw Failure::of(err::kInvalidPicture); }
};

// A placed control: its four lengths and its font, all singles as the runtime keeps them.
class Control final : public Object {
 public:
  struct Font final : Object {
    Text typeName() const override { return u"Font"; }
    Variant get(TextView name, const Args&) override {
      if (!equalsNoCase(name, u"Size")) throwNoSuchMember();
      return Variant::single(size);
    }
    void put(TextView name, const Variant& v, const Args&) override {
      if (!equalsNoCase(name, u"Size")) throwNoSuchMember();
      size = v.toSingle();
    }
    float size = 0;
  };

  Text typeName() const override { return u"Label"; }
  Variant get(TextView name, const Args&) override {
    if (equalsNoCase(name, u"Font")) return Variant::object(font);
    return Variant::single(length(name));
  }
  void put(TextView name, const Variant& v, const Args&) override { length(name) = v.toSingle(); }

  std::array<float, 4> lengths{};  // Height, Left, Top, Width
  std::shared_ptr<Font> font = std::make_shared<Font>();

 private:
  float& length(TextView name) {
    static constexpr std::array<TextView, 4> kNames{u"Height", u"Left", u"Top", u"Width"};
    for (size_t i = 0; i < kNames.size(); ++i) {
      if (equalsNoCase(name, kNames[i])) return lengths[i];
    }
    throwNoSuchMember();
  }
};

void putReports(Output& out, SweepHost& host) {
  for (const int32_t n : host.reports) out << " !" << n;
  host.reports.clear();
}

// Each screen width at each twips per pixel: the state HoleAufloesung derives, then present lengths
// from 0 to past the widest screen, scaled by PosObjekt (lengths of 0) and snapped by
// KorrekturTwipPix, horizontally and vertically; then a few at a rounding edge and out of range.
int64_t sweepGeometry(Output& out) {
  constexpr int16_t kDesignWidth = 1280;
  constexpr int16_t kDesignTwips = 15;
  int64_t cases = 0;
  std::vector<float> lengths;
  // Whole, quarter, half and three-quarter twips alike, past the design's 19200.
  for (int i = 0; i <= 11110; ++i) lengths.push_back(static_cast<float>(i) * 1.75f);
  for (const float v : {1152.0f, 1152.5f, 32767.0f, 32767.5f, 32768.0f, 40000.0f, -0.5f, -1.0f, -32768.0f,
                        -40000.0f, 1e30f, FLT_MAX})
    lengths.push_back(v);

  for (const int16_t width : {int16_t{800}, int16_t{1024}, int16_t{1280}}) {
    for (const float twips : {15.0f, 12.0f, 9.6f}) {
      SweepHost host;
      Library library(host);
      host.twipsPerPixel = twips;
      host.variables[Text(variable::kAufloesung)] = Variant::integer(width);
      host.variables[Text(variable::kArabisch)] = Variant::boolean(false);
      HoleAufloesung(library, kDesignWidth);
      const ScreenState& s = library.screen();
      out << "screen " << width << " " << single(twips) << ": Aufloesung " << s.Aufloesung << " FaktorX "
          << single(s.FaktorX) << " FaktorY " << single(s.FaktorY) << " TwipsProPixel "
          << single(s.TwipsProPixelX) << " " << single(s.TwipsProPixelY);
      putReports(out, host);
      out << "\n";

      const auto control = std::make_shared<Control>();
      for (size_t i = 0; i < lengths.size(); ++i) {
        const float v = lengths[i];
        // Height and Left count up, Top and Width down: a size and a position on each axis.
        const float other = lengths[lengths.size() - 1 - i];
        control->lengths = {v, v, other, other};
        control->font->size = 6.0f + static_cast<float>(i % 97) * 0.25f;
        ObjectRef ref = control;
        PosObjekt(library, ref, 0, 0, 0, 0, kTrue, 8, kDesignWidth, kDesignTwips, kDesignTwips, kFalse);
        out << width << " " << single(twips) << " " << single(v) << " " << single(other) << ":";
        for (const float r : control->lengths) out << " " << single(r);
        out << " font " << single(control->font->size);
        putReports(out, host);
        for (const Bool16 horizontal : {kTrue, kFalse}) {
          out << " K " << KorrekturTwipPix(library, v, horizontal, kDesignWidth, kDesignTwips, kDesignTwips);
          putReports(out, host);
        }
        out << "\n";
        cases += 3;
      }
    }
  }
  return cases;
}

void putConversion(Output& out, const char* kind, double v) {
  out << kind << " " << dbl(v) << ":";
  const Variant d = Variant::dbl(v);
  const auto attempt = [&](auto convert) {
    try {
      const std::string value = convert();
      out << " " << value;
    } catch (const Failure& f) {
      out << " !" << f.number();
    }
  };
  attempt([&] { return std::to_string(d.toInteger()); });
  attempt([&] { return single(d.toSingle()); });
  // Through the text a process variable may carry, the core's own parsing.
  attempt([&] { return dbl(Variant::text(d.toText()).toDouble()); });
  out << "\n";
}

// Halves across and past the 16-bit range, a few units in the last place around each limit, and
// doubles from spread bit patterns (NaN and infinities among them).
int64_t sweepVariant(Output& out) {
  int64_t cases = 0;
  for (int32_t k = -2 * 33000; k <= 2 * 33000; ++k) {
    putConversion(out, "half", static_cast<double>(k) * 0.5);
    ++cases;
  }
  const double limits[] = {0.0,
                           0.5,
                           32767.0,
                           32767.5,
                           -32768.0,
                           -32768.5,
                           65535.0,
                           2147483647.5,
                           static_cast<double>(FLT_MAX),
                           static_cast<double>(FLT_MAX) * (1.0 + std::ldexp(1.0, -24)),
                           static_cast<double>(FLT_MIN),
                           static_cast<double>(std::numeric_limits<float>::denorm_min()),
                           static_cast<double>(std::numeric_limits<float>::denorm_min()) / 2,
                           DBL_MAX,
                           DBL_MIN};
  for (const double limit : limits) {
    for (const double sign : {1.0, -1.0}) {
      double below = sign * limit, above = sign * limit;
      putConversion(out, "limit", below);
      for (int step = 0; step < 16; ++step) {
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
        putConversion(out, "limit", below);
        putConversion(out, "limit", above);
        cases += 2;
      }
      ++cases;
    }
  }
  uint64_t state = 0x2545F4914F6CDD1DULL;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double v = 0;
    // Every third one kept near the 16-bit range, where the integer conversion has something to say.
    const uint64_t bits =
        i % 3 == 0 ? (state & 0x800FFFFFFFFFFFFFULL) | (static_cast<uint64_t>(0x3FF + i % 17) << 52) : state;
    static_assert(sizeof v == sizeof bits);
    std::memcpy(&v, &bits, sizeof v);
    putConversion(out, "bits", v);
    ++cases;
  }
  return cases;
}

// INI texts with what the readers of this kind do differently: comments, duplicates, quotes,
// blanks and tabs, letter case, lines without "=", long values, line ends, bytes above 127.
int64_t sweepProfiles(Output& out) {
  const std::string longValue(300, 'v');
  const std::string texts[] = {
      "Loose=before any section\r\n[Project]\r\nVersion=3.1\r\nVWStudio = True \t\r\nQuoted=\"  spaced  "
      "\"\r\n"
      "Single='x'\r\nUnbalanced=\"x'\r\nEmpty=\r\nVersion=second\r\n;Comment=1\r\nNoEquals\r\n"
      "  [  other section ]  \nKey=lf only\nSpaced Key  =  v  \n[PROJECT]\nLater=hidden\n[Tail]\nLast=no "
      "line end",
      "[Long]\nValue=" + longValue + "\nQuoted=\"" + longValue +
          "\"\n[Bytes]\nUmlaut=\xC4nderung \xFC\nK\xE9y=caf\xE9\n",
      "",
      "\n\n[]\n=nameless\n[A]\nx=1\n[a]\nx=2\ny=3\n[B\nz=4\n[C]]\nw=5\n",
      "[S]\r\n\tTabbed\t=\tvalue\t\r\nEq==double\r\nHash#=h # not a comment\r\n'q'=\"\"\r\n\"=\"\r\n",
  };
  const char* sections[] = {"Project", "project", "PROJECT", "other section", "Tail", "Long", "Bytes",  "",
                            "A",       "a",       "B",       "B\nz",          "C]",   "S",    "Missing"};
  const char* keys[] = {"Version", "VERSION",  "VWStudio", "Quoted", "Single",     "Unbalanced", "Empty",
                        "Loose",   ";Comment", "NoEquals", "Key",    "Spaced Key", "Later",      "Last",
                        "Value",   "Umlaut",   "K\xE9y",   "x",      "y",          "z",          "w",
                        "",        "Tabbed",   "Eq",       "Hash#",  "'q'",        "\"",         "Missing"};
  const std::string defaults[] = {std::string(255, ' '), "fallback  ", ""};
  int64_t cases = 0;
  for (size_t t = 0; t < std::size(texts); ++t) {
    for (const char* section : sections) {
      for (const char* key : keys) {
        for (size_t d = 0; d < std::size(defaults); ++d) {
          for (const uint32_t size : {255u, 8u, 1u}) {
            std::array<char, 256> buffer;
            buffer.fill('#');
            const uint32_t count =
                lookupProfileString(texts[t], section, key, defaults[d], buffer.data(), size);
            out << "ini " << static_cast<int64_t>(t) << " [" << section << "] " << key << " d"
                << static_cast<int64_t>(d) << " " << int64_t{size} << ": " << int64_t{count} << " \""
                << std::string(buffer.data(), std::min<size_t>(count, buffer.size())) << "\"\n";
            ++cases;
          }
        }
      }
    }
  }
  return cases;
}

}  // namespace
}  // namespace vestrano

int main() {
  using namespace vestrano;
  Output out;
  const int64_t geometry = sweepGeometry(out);
  const int64_t variant = sweepVariant(out);
  const int64_t profile = sweepProfiles(out);
  out << "cases: geometry " << geometry << " variant " << variant << " profile " << profile << "\n";
#ifdef _WIN32
  // Bytes as they are: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::string& text = out.text();
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}
