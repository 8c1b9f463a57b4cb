// The soak: the real page and panel in the simulated runtime for many refreshes with random process
// values of every type (in and out of range, missing, failing), failing error servers, missing and
// malformed pictures, random key clicks, a page made anew now and then, and one-shot failures of
// every kind of outside operation the runtime can fail. After every refresh the panel must show
// what it read, every failed step must have been reported once, and in the end the memory held must
// not have grown. Exits 1 at the first mismatch, naming the refresh and what differed.
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "heap/heap_count.h"
#include "panel/ver1.h"
#include "platform/colour.h"
#include "platform/visiwin.h"
#include "sim/runtime/controls.h"
#include "sim/runtime/faults.h"
#include "sim/runtime/runtime.h"
#include "sim/runtime/sim_host.h"
#include "sim/runtime/sim_picture.h"

namespace vestrano {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = Ver1::kRows;
constexpr TextView kRowVariables[kRows] = {variable::kTemp, variable::kFan,    variable::kVolt,
                                           variable::kBatt, variable::kSchalt, variable::kAccuCapacity};
const std::string kOk = "Vestrano\\Vestrano_Ok_1280.gif";
const std::string kEsc = "Vestrano\\Vestrano_Esc_1280.gif";
// Memory the run may hold at its end beyond what it held after its warm-up: tables that reach
// their size late (a picture decoded again after a fault, the largest report text so far).
constexpr int64_t kSlackBytes = 256 * 1024;
constexpr int64_t kWarmUp = 2000;
constexpr int64_t kProgressFrom = 100000;
constexpr size_t kFaultKinds = static_cast<size_t>(sim::FaultKind::EnvironmentSize) + 1;
// An armed fault whose operation has not come has the page made anew every kFaultWait refreshes,
// as some operations only its creation makes; after kFaultPatience it is lifted unstruck, which
// fails the soak.
constexpr int64_t kFaultWait = 50;
constexpr int64_t kFaultPatience = 400;
// The page and panel call no method of a contained control: a call fault has nothing to strike.
constexpr sim::FaultKind kNotArmed = sim::FaultKind::Call;

bool isServerKind(sim::FaultKind kind) {
  return kind == sim::FaultKind::CreateServer || kind == sim::FaultKind::ServerMethod;
}
// Operations each refresh makes (a member, a variable read, a picture's path and load): any
// number of them may pass first. The others come with a page's creation, a few times each.
bool everyRefresh(sim::FaultKind kind) {
  using K = sim::FaultKind;
  return kind == K::Get || kind == K::Put || kind == K::Read || kind == K::Map || kind == K::Load ||
         kind == K::ServerMethod;
}
std::string kindLabel(sim::FaultKind kind) {
  if (kind == sim::FaultKind::CreateServer) return "server-create";
  if (kind == sim::FaultKind::ServerMethod) return "server-method";
  return std::string(sim::faultWord(kind));
}
// The runtime keeps the most recent terminated pages: the warm-up makes the page anew often enough
// to fill that record before the heap is measured.
constexpr int64_t kWarmUpNewPageEvery = 150;

// What a row's reading shows: its box colour and whether the Ok picture goes with it.
struct Shown {
  int32_t colour;
  bool ok;
};
Shown shownFor(int16_t reading) {
  switch (reading) {
    case 1:
      return {colour::kLightGrey, true};
    case 2:
      return {colour::kYellow, true};
    case 3:
    case 4:
      return {colour::kRed, true};
    default:
      return {colour::kLightGrey, false};
  }
}

struct Figures {
  int64_t refreshes = 0;
  int64_t valuesSet = 0;
  int64_t variablesMissing = 0;
  int64_t variablesFailing = 0;
  int64_t conversionsFailing = 0;
  int64_t serverFaultSteps = 0;
  int64_t pictureFaults = 0;
  int64_t picturesFailed = 0;
  int64_t reports = 0;
  int64_t clicks = 0;
  int64_t pagesMadeAgain = 0;
  std::array<int64_t, kFaultKinds> faultsArmed{};
  std::array<int64_t, kFaultKinds> faultsStruck{};
  std::array<int64_t, kFaultKinds> faultsReported{};
  std::array<int64_t, kFaultKinds> faultsUnstruck{};
};

class Soak {
 public:
  Soak(const fs::path& root, uint64_t seed)
      : random_(seed), root_(root), host_(settings(root)), runtime_(host_) {
    for (const std::string& name : {kOk, kEsc}) original_[name] = bytesOf(file(name));
    for (int i = 0; i < kRows; ++i) set(i, Variant::integer(i == 5 ? int16_t{85} : int16_t{1}));
    host_.variables().set(Text(variable::kAufloesung), Variant::integer(1280));
    host_.variables().set(Text(variable::kArabisch), Variant::integer(0));
    host_.variables().set(Text(variable::kPasswort), Variant::integer(3));
    page_ = runtime_.createPage();
    runtime_.show(page_);
    const Ver1& panel = ver1().panel();
    for (int i = 0; i < kRows; ++i) werte_[static_cast<size_t>(i)] = panel.WerteAlt()[static_cast<size_t>(i)];
    for (int i = 0; i < 5; ++i) picture_[static_cast<size_t>(i)] = kOk;
    caption_ = "85%";
    host_.journal().clear();
    host_.forgetRecords();
  }

  // One refresh with its random changes; the reason when what shows differs from what it should.
  std::optional<std::string> step() {
    Expected expected = change();
    runtime_.advance(500);
    ++figures_.refreshes;
    auto problem = checkFault();
    if (!problem) problem = resync_ ? resync() : check(expected);
    host_.journal().clear();
    host_.forgetRecords();
    return problem;
  }

  const Figures& figures() const { return figures_; }

 private:
  struct Expected {
    int reports = 0;
    std::array<bool, 2> pictureBroken{};  // Ok, Esc
    int serversHeld = 0;                  // before the refresh
  };

  static sim::SimSettings settings(const fs::path& root) {
    sim::SimSettings s;
    s.project = root / "project";
    s.drive = root / "drive";
    return s;
  }
  fs::path file(const std::string& name) const {
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    return root_ / "project" / relative;
  }
  static std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
  }
  void set(int row, Variant v) { host_.variables().set(Text(kRowVariables[row]), std::move(v)); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // A random value of a random type for the row; what the panel then reads, or nothing when the
  // read or its conversion fails.
  std::optional<int16_t> randomValue(int row) {
    const Text name(kRowVariables[row]);
    Variant v;
    switch (pick(12)) {
      case 0:
      case 1:
      case 2:
        v = Variant::integer(static_cast<int16_t>(row == 5 ? pick(101) : pick(6)));
        break;
      case 3:
        v = Variant::longInt(pick(7) - 1);
        break;
      case 4:
        v = Variant::dbl(pick(9) * 0.5);  // halves round to even
        break;
      case 5:
        v = Variant::single(static_cast<float>(pick(5)) + 0.25f);
        break;
      case 6:
        v = Variant::text(fromUtf8(std::to_string(pick(5))));
        break;
      case 7:
        v = Variant::text(u"not a number");
        break;
      case 8:
        v = Variant::longInt(pick(2) ? 40000 : -40000);  // out of range of an Integer
        break;
      case 9:
        v = chance(0.5) ? Variant::boolean(chance(0.5)) : Variant();
        break;
      case 10:
        host_.variables().remove(name);
        ++figures_.variablesMissing;
        return std::nullopt;
      default:
        host_.variables().fail(name, 94, u"Invalid use of Null");
        ++figures_.variablesFailing;
        return std::nullopt;
    }
    ++figures_.valuesSet;
    set(row, v);
    try {
      return v.toInteger();
    } catch (const Failure&) {
      ++figures_.conversionsFailing;
      return std::nullopt;
    }
  }

  // One outside operation of the next kind in turn fails once, after a random number of its kind
  // succeeded; its description names it, so that its report can be told from all others.
  void armFault() {
    auto kind = static_cast<sim::FaultKind>(nextKind_);
    if (kind == kNotArmed)
      nextKind_ = (nextKind_ + 1) % kFaultKinds, kind = static_cast<sim::FaultKind>(nextKind_);
    // A lasting fault of the error server would strike before the one armed, or hide its server.
    if (isServerKind(kind) && serverFault_ != 0) return;
    nextKind_ = (nextKind_ + 1) % kFaultKinds;
    sim::Fault fault;
    fault.kind = kind;
    fault.once = true;
    fault.after = static_cast<uint32_t>(everyRefresh(kind) ? pick(8) : pick(2));
    // The server is made once and then held: only a new page, after the reporter closed, makes it again.
    if (kind == sim::FaultKind::CreateServer) fault.after = 0, newPage_ = true;
    // A count that is no count: reported as an invalid call, which is not the fault's own text.
    if (kind == sim::FaultKind::EnvironmentSize) fault.answer = -1;
    fault.number = 5;
    fault.description = fromUtf8("soak fault " + std::to_string(++faultSerial_));
    armed_ = Armed{kind, fault.description};
    armedSince_ = figures_.refreshes;
    ++figures_.faultsArmed[static_cast<size_t>(kind)];
    host_.faults().add(std::move(fault));
  }
  bool armedIsPending() {
    for (const sim::Fault& f : host_.faults().all())
      if (f.description == armed_->description) return true;
    return false;
  }
  // Lifting the server faults lifts an armed fault of their kind with them.
  void setServerFault(int fault) {
    if (fault == serverFault_ || (armed_ && isServerKind(armed_->kind))) return;
    if (armed_ &&
        (armed_->kind == sim::FaultKind::CreateServer || armed_->kind == sim::FaultKind::ServerMethod))
      armed_.reset();
    serverFault_ = fault;
    host_.failServerCreation(serverFault_ == 1);
    host_.failServerMethods(serverFault_ == 2);
  }

  Expected change() {
    Expected e;
    if (armed_ && figures_.refreshes - armedSince_ > kFaultPatience) {
      ++figures_.faultsUnstruck[static_cast<size_t>(armed_->kind)];
      host_.faults().lift(armed_->kind);
      if (serverFault_ != 0)
        host_.failServerCreation(serverFault_ == 1), host_.failServerMethods(serverFault_ == 2);
      armed_.reset();
    }
    if (!armed_ && chance(0.03)) armFault();
    // Rows change now and then; a failing or missing variable stays so until it is set again.
    // The error server's faults need a report to meet: the first row fails while one is armed.
    const bool holdFailing = armed_ && isServerKind(armed_->kind);
    for (int row = 0; row < kRows; ++row) {
      if (row == 0 && holdFailing && !failing_[0]) {
        host_.variables().fail(Text(kRowVariables[0]), 94, u"Invalid use of Null");
        ++figures_.variablesFailing;
        pending_[0].reset();
        failing_[0] = true;
      } else if (!(row == 0 && holdFailing) && chance(0.25)) {
        pending_[static_cast<size_t>(row)] = randomValue(row);
        failing_[static_cast<size_t>(row)] = !pending_[static_cast<size_t>(row)];
      }
      if (failing_[static_cast<size_t>(row)]) {
        ++e.reports;
      } else {
        reading_[static_cast<size_t>(row)] = *pending_[static_cast<size_t>(row)];
      }
    }
    // The error server fails to come up or to take reports for a while.
    if (chance(0.02)) setServerFault(chance(0.6) ? 0 : 1 + pick(2));
    // Now and then the page is made anew, so that what only its creation does meets faults too; the
    // error server's state is set before, as the check after the refresh takes it for the whole step.
    const int64_t armedFor = armed_ ? figures_.refreshes - armedSince_ : 0;
    const bool waiting = armed_ && armedFor > 0 && armedFor % kFaultWait == 0;
    const bool warmUp = figures_.refreshes < kWarmUp && figures_.refreshes % kWarmUpNewPageEvery == 1;
    if (chance(0.002) || waiting || warmUp || std::exchange(newPage_, false)) {
      runtime_.terminate(page_);
      page_ = runtime_.createPage();
      runtime_.show(page_);
      ++figures_.pagesMadeAgain;
      resync_ = true;
    }
    if (serverFault_ != 0) ++figures_.serverFaultSteps;
    // The status pictures go missing, turn bad or come back.
    if (chance(0.01)) {
      const int which = pick(2);
      const std::string& name = which == 0 ? kOk : kEsc;
      switch (pick(3)) {
        case 0:
          fs::remove(file(name));
          broken_[static_cast<size_t>(which)] = true;
          ++figures_.pictureFaults;
          break;
        case 1:
          std::ofstream(file(name), std::ios::binary | std::ios::trunc)
              << "GIF89a" << std::string(pick(64), 'x');
          broken_[static_cast<size_t>(which)] = true;
          ++figures_.pictureFaults;
          break;
        default:
          std::ofstream(file(name), std::ios::binary | std::ios::trunc) << original_[name];
          broken_[static_cast<size_t>(which)] = false;
      }
    }
    e.pictureBroken = broken_;
    e.serversHeld = host_.serversHeld();
    if (chance(0.05)) {
      runtime_.click(page_, static_cast<int16_t>(1 + pick(12)));
      ++figures_.clicks;
    }
    return e;
  }

  const sim::Ver1Control& ver1() const {
    return *runtime_.page(page_)->form->findAs<sim::Ver1Control>(u"Ver1");
  }
  const sim::SimControl& onPanel(TextView name, int16_t index = kNoIndex) const {
    return *ver1().form().find(name, index);
  }

  std::optional<std::string> check(const Expected& e) {
    const auto& alt = ver1().panel().WerteAlt();
    int failedLoads = 0;
    for (int row = 0; row < kRows; ++row) {
      const auto i = static_cast<size_t>(row);
      const int16_t before = werte_[i];
      if (!failing_[i]) werte_[i] = reading_[i];
      if (alt[i] != werte_[i])
        return "row " + std::to_string(row) + ": WerteAlt " + std::to_string(alt[i]) + ", read " +
               std::to_string(werte_[i]);
      if (row < 5 && werte_[i] != before) {
        known_[i] = true;
        const bool ok = shownFor(werte_[i]).ok;
        const bool broken = e.pictureBroken[ok ? 0 : 1];
        picture_[i] = broken ? "" : (ok ? kOk : kEsc);
        failedLoads += broken;
      }
      if (row == 5 && werte_[i] != before) {
        known_[i] = true;
        // The bar is shown or hidden only when the reading crosses zero.
        if ((werte_[i] >= 0) != (before >= 0)) barKnown_ = true;
        if (werte_[i] >= 0 && before < 0) failedLoads += e.pictureBroken[0];
        caption_ = std::to_string(werte_[i]) + "%";
      }
    }
    for (int16_t row = 0; row < 5; ++row) {
      const auto i = static_cast<size_t>(row);
      if (!known_[i]) continue;
      const auto colour = onPanel(u"DiagnosePic", row).backColor();
      if (colour != shownFor(werte_[i]).colour)
        return "row " + std::to_string(row) + ": box colour " + std::to_string(colour.value_or(-1)) +
               " for " + std::to_string(werte_[i]);
      const sim::SimPicture* p = onPanel(u"FreigabePic", row).simPicture();
      const std::string shown = p ? p->name() : "";
      if (shown != picture_[i])
        return "row " + std::to_string(row) + ": status picture '" + shown + "', not '" + picture_[i] + "'";
    }
    if (known_[5] && toUtf8(onPanel(u"BatterieProz").text()) != caption_)
      return "accumulator caption '" + toUtf8(onPanel(u"BatterieProz").text()) + "', not '" + caption_ + "'";
    if (barKnown_ && onPanel(u"Batterie", 5).visible() != (werte_[5] >= 0))
      return "accumulator bar visibility";

    const int reports = static_cast<int>(host_.reports().size());
    figures_.reports += reports;
    // A server that fails to come up matters only when none is held yet.
    const bool lost = serverFault_ == 2 || (serverFault_ == 1 && e.serversHeld == 0);
    const int wanted = lost ? 0 : e.reports;
    if (reports != wanted)
      return std::to_string(reports) + " reports for " + std::to_string(e.reports) +
             " failed steps (server fault " + std::to_string(serverFault_) + ")";
    const int boxes = static_cast<int>(host_.messageBoxes().size());
    figures_.picturesFailed += boxes;
    if (boxes != failedLoads)
      return std::to_string(boxes) + " message boxes for " + std::to_string(failedLoads) +
             " pictures that failed";
    return std::nullopt;
  }

  // The armed fault: when it has gone from the host's list, it struck. Its failure must have been
  // reported once, unless it hit the error server itself (nothing can report it then, but for a
  // failing CloseMe, which the server may still take) or a picture's
  // loading (a message box tells of it, or nothing when the path cannot be had for the message).
  std::optional<std::string> checkFault() {
    if (!armed_ || armedIsPending()) return std::nullopt;
    const auto kind = static_cast<size_t>(armed_->kind);
    ++figures_.faultsStruck[kind];
    int reported = 0;
    for (const sim::Report& r : host_.reports())
      reported += armed_->kind == sim::FaultKind::EnvironmentSize
                      ? r.procedure == u"GetDOSEnvironmentVariable"
                      : r.description == armed_->description;
    figures_.faultsReported[kind] += reported;
    const bool server =
        armed_->kind == sim::FaultKind::CreateServer || armed_->kind == sim::FaultKind::ServerMethod;
    const bool picture = armed_->kind == sim::FaultKind::Load || armed_->kind == sim::FaultKind::Map;
    const bool lost = serverFault_ == 2 || (serverFault_ == 1 && host_.serversHeld() == 0);
    std::optional<std::string> problem;
    if (server && reported > (closeMeFailed() ? 1 : 0))
      problem = "a failing error server's own failure was reported:" + failedOperations();
    else if (reported > 1 || (!server && !lost && !picture && reported != 1))
      problem = std::to_string(reported) + " reports of one failed " +
                std::string(sim::faultWord(armed_->kind)) + " operation:" + failedOperations();
    armed_.reset();
    resync_ = true;
    return problem;
  }

  // A failing CloseMe is a failed step of the termination, which a server may still report.
  bool closeMeFailed() {
    for (const sim::JournalEntry& e : host_.journal().entries())
      if (e.failed && e.op == sim::Operation::CloseMe) return true;
    return false;
  }
  std::string failedOperations() {
    std::string out;
    for (const sim::JournalEntry& e : host_.journal().entries())
      if (e.failed || e.op == sim::Operation::Event) out += "\n  " + e.render();
    return out;
  }

  // After a struck fault or a new page, what the panel shows may lag behind what it read (a failed
  // colour stays until the reading changes): the model takes the panel's readings, and a row is
  // checked again once its reading has changed.
  std::optional<std::string> resync() {
    resync_ = false;
    const auto& alt = ver1().panel().WerteAlt();
    for (size_t i = 0; i < kRows; ++i) {
      werte_[i] = alt[i];
      known_[i] = false;
    }
    barKnown_ = false;
    caption_ = toUtf8(onPanel(u"BatterieProz").text());
    figures_.reports += static_cast<int64_t>(host_.reports().size());
    figures_.picturesFailed += static_cast<int64_t>(host_.messageBoxes().size());
    return std::nullopt;
  }

  struct Armed {
    sim::FaultKind kind = sim::FaultKind::Get;
    Text description;
  };

  std::mt19937_64 random_;
  fs::path root_;
  sim::SimHost host_;
  sim::SimRuntime runtime_;
  sim::PageId page_ = sim::kNoPage;
  std::map<std::string, std::string> original_;
  std::array<std::optional<int16_t>, kRows> pending_{int16_t{1}, int16_t{1}, int16_t{1},
                                                     int16_t{1}, int16_t{1}, int16_t{85}};
  std::array<int16_t, kRows> reading_{1, 1, 1, 1, 1, 85};
  std::array<bool, kRows> failing_{};
  std::array<int16_t, kRows> werte_{};
  std::array<std::string, 5> picture_;
  std::string caption_;
  std::array<bool, 2> broken_{};
  std::array<bool, kRows> known_{true, true, true, true, true, true};
  bool barKnown_ = true;
  bool resync_ = false;
  std::optional<Armed> armed_;
  int64_t armedSince_ = 0;
  size_t nextKind_ = 0;
  int64_t faultSerial_ = 0;
  int serverFault_ = 0;   // 0 none, 1 creation fails, 2 reports fail
  bool newPage_ = false;  // the next step makes the page anew
  Figures figures_;
};

constexpr const char* kUsage =
    "usage: vestrano_soak [--refreshes N] [--seed S]\n"
    "Runs the page and panel for N refreshes (default 20000) with random values, faults, pictures\n"
    "and key clicks drawn from seed S (default 12), checking the panel after each one and the heap\n"
    "at the end. Exit codes: 0 every check held, 1 one did not, 2 bad usage.\n";

struct Arguments {
  int64_t refreshes = 20000;
  int64_t seed = 12;
};

// Every argument is --help, or one of the two options with a whole number; anything else ends the
// run with 2.
Arguments parse(int argc, char** argv) {
  Arguments out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    int64_t* target = a == "--refreshes" ? &out.refreshes : a == "--seed" ? &out.seed : nullptr;
    if (!target) {
      std::fprintf(stderr, "vestrano_soak: unknown argument '%s'; try --help\n", argv[i]);
      std::exit(2);
    }
    if (i + 1 == argc) {
      std::fprintf(stderr, "vestrano_soak: a value is missing after '%s'; try --help\n", argv[i]);
      std::exit(2);
    }
    const std::string_view v = argv[++i];
    if (std::from_chars(v.data(), v.data() + v.size(), *target).ec != std::errc() || *target < 0) {
      std::fprintf(stderr, "vestrano_soak: %s wants a whole number\n", argv[i - 1]);
      std::exit(2);
    }
  }
  return out;
}

int run(int argc, char** argv) {
  const Arguments arguments = parse(argc, argv);
  const int64_t refreshes = arguments.refreshes;
  const auto seed = static_cast<uint64_t>(arguments.seed);
  const fs::path root = fs::temp_directory_path() / ("vestrano-soak-" + std::to_string(::getpid()));
  const fs::path examples = fs::path(VESTRANO_SOURCE_DIR) / "examples";
  fs::create_directories(root);
  fs::copy(examples / "project", root / "project", fs::copy_options::recursive);
  fs::copy(examples / "drive", root / "drive", fs::copy_options::recursive);
  int status = 0;
  {
    Soak soak(root, seed);
    int64_t live = 0, peakEarly = 0, peakLate = 0;
    for (int64_t n = 1; n <= refreshes; ++n) {
      if (auto problem = soak.step()) {
        std::fprintf(stderr, "vestrano_soak: refresh %lld: %s\n", static_cast<long long>(n),
                     problem->c_str());
        status = 1;
        break;
      }
      // A long run says how far it is, at each tenth.
      if (refreshes >= kProgressFrom && n % (refreshes / 10) == 0)
        std::fprintf(stderr, "vestrano_soak: %lld of %lld refreshes\n", static_cast<long long>(n),
                     static_cast<long long>(refreshes));
      const int64_t now = heap::counts().live;
      if (n == std::min(kWarmUp, refreshes)) live = now;
      if (n <= std::min(kWarmUp, refreshes)) peakEarly = std::max(peakEarly, now);
      if (n > refreshes - std::min(kWarmUp, refreshes)) peakLate = std::max(peakLate, now);
    }
    const int64_t end = heap::counts().live;
    const Figures& f = soak.figures();
    std::printf(
        "refreshes %lld, values set %lld, variables missing %lld, failing %lld, conversions failing %lld,\n"
        "refreshes with a failing error server %lld, picture faults %lld, pictures that failed to load "
        "%lld,\n"
        "reports %lld, key clicks %lld\n"
        "live heap after the warm-up %lld bytes, at the end %lld; peak over the first %lld refreshes %lld, "
        "over "
        "the last %lld\n",
        static_cast<long long>(f.refreshes), static_cast<long long>(f.valuesSet),
        static_cast<long long>(f.variablesMissing), static_cast<long long>(f.variablesFailing),
        static_cast<long long>(f.conversionsFailing), static_cast<long long>(f.serverFaultSteps),
        static_cast<long long>(f.pictureFaults), static_cast<long long>(f.picturesFailed),
        static_cast<long long>(f.reports), static_cast<long long>(f.clicks), static_cast<long long>(live),
        static_cast<long long>(end), static_cast<long long>(std::min(kWarmUp, refreshes)),
        static_cast<long long>(peakEarly), static_cast<long long>(peakLate));
    std::printf("pages made anew %lld\noutside faults by kind: armed, struck, reported\n",
                static_cast<long long>(f.pagesMadeAgain));
    int64_t armed = 0, struck = 0, reported = 0;
    for (size_t k = 0; k < kFaultKinds; ++k) {
      const auto kind = static_cast<sim::FaultKind>(k);
      if (kind == kNotArmed) {
        std::printf("  %-14s not armed: the page and panel call no method of a contained control\n",
                    kindLabel(kind).c_str());
        continue;
      }
      std::printf("  %-14s %6lld %6lld %6lld\n", kindLabel(kind).c_str(),
                  static_cast<long long>(f.faultsArmed[k]), static_cast<long long>(f.faultsStruck[k]),
                  static_cast<long long>(f.faultsReported[k]));
      armed += f.faultsArmed[k], struck += f.faultsStruck[k], reported += f.faultsReported[k];
      if (status == 0 && f.faultsUnstruck[k] > 0) {
        std::fprintf(stderr, "vestrano_soak: %lld %s faults were armed and never struck\n",
                     static_cast<long long>(f.faultsUnstruck[k]), kindLabel(kind).c_str());
        status = 1;
      }
    }
    std::printf("in all %lld armed, %lld struck, %lld reported\n", static_cast<long long>(armed),
                static_cast<long long>(struck), static_cast<long long>(reported));
    if (status == 0 && peakLate > peakEarly + kSlackBytes) {
      std::fprintf(stderr, "vestrano_soak: the heap grew from a peak of %lld to %lld bytes\n",
                   static_cast<long long>(peakEarly), static_cast<long long>(peakLate));
      status = 1;
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status;
}

}  // namespace
}  // namespace vestrano

int main(int argc, char** argv) {
  try {
    return vestrano::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vestrano_soak: %s\n", e.what());
    return 1;
  }
}
