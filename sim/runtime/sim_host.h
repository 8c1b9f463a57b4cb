#pragma once
// The simulated HMI runtime's host services: the Linux backend of platform/host.h.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "controls/units.h"
#include "platform/host.h"
#include "sim/runtime/faults.h"
#include "sim/runtime/journal.h"
#include "sim/runtime/ring.h"
#include "sim/runtime/sim_picture.h"
#include "sim/runtime/variables.h"

namespace vestrano::sim {

// One change of what a control shows: which control, and the area in twips relative to its
// container (to itself for a form's surface).
struct DirtyMark {
  std::string control;
  controls::Area area;
};

struct SimSettings {
  std::filesystem::path project;  // the HMI project folder; names relative to it are mapped here
  std::filesystem::path drive;    // the simulated drives: c:\x\y.txt is drive/c/x/y.txt
  float twipsPerPixelX = 15.0f;
  float twipsPerPixelY = 15.0f;
  Text libraryFileName = u"C:\\Program Files\\HMI\\Vestrano.ocx";
};

// One report the error-message server received, with its five arguments as they arrived.
struct Report {
  double number = 0;
  Text description;
  Text source;
  Text procedure;
  Bool16 firstCall = kFalse;
  int server = 0;  // which server instance (1, 2, ...) received it
};

class SimHost : public Host {
 public:
  // Reports and message boxes kept by default; the journal keeps Journal::kDefaultBound entries.
  static constexpr size_t kRecordsKept = 256;

  explicit SimHost(SimSettings settings);
  ~SimHost() override;

  // --- what the tests, the scenario runner and the renderer use ---
  Journal& journal() noexcept { return journal_; }
  const Journal& journal() const noexcept { return journal_; }
  // Failure on demand for every outside operation.
  Faults& faults() noexcept { return faults_; }
  VariableStore& variables() noexcept { return variables_; }
  const VariableStore& variables() const noexcept { return variables_; }
  SimSettings& settings() noexcept { return settings_; }
  const SimSettings& settings() const noexcept { return settings_; }

  void setEnvironment(const Text& name, const Text& value);  // names without letter case
  void unsetEnvironment(const Text& name);

  // Windows path (c:\..., \... on the current drive c:, or a name relative to the project) or a
  // local path to the local file it means, components matched without letter case.
  std::filesystem::path localPath(const Text& path) const;
  // A name relative to the project, whatever it starts with, as the path resolver maps it.
  std::filesystem::path projectPath(const Text& name) const;
  // The project-relative name with backslashes when path lies in the project, else path itself.
  std::string projectName(const std::filesystem::path& local) const;

  // The most recent message boxes and reports; Ring::total() counts all.
  const Ring<Text>& messageBoxes() const noexcept { return messageBoxes_; }
  // Called with each message box text while an operator is attached (the live window); without
  // one the box is recorded and returns at once.
  std::function<void(const Text&)> operatorHook;

  const Ring<Report>& reports() const noexcept { return reports_; }
  // What each record keeps once the whole record is wanted: everything up to this many entries
  // (journal entries are about 900 bytes), then the most recent, so that no run grows without end.
  static constexpr size_t kWholeRecordBound = 65536;
  // Every record the runtime keeps (journal, reports, message boxes, writes, the outside
  // controls' histories) is bounded; this keeps all of them whole from now on, up to
  // kWholeRecordBound entries each.
  void keepWholeRecord();
  // The bound of the records other than the journal; kWholeRecordBound once the whole is wanted.
  size_t recordBound() const noexcept { return recordBound_; }
  // What the controls marked as changed on the screen, the most recent kept; the renderer draws
  // whole frames, the marks are for those who ask what changed.
  void markDirty(std::string_view control, const controls::Area& area);
  const Ring<DirtyMark>& dirtyMarks() const noexcept { return dirty_; }
  void clearDirtyMarks() { dirty_ = Ring<DirtyMark>(kRecordsKept); }
  // Forgets the reports and message boxes recorded so far, for runs that check them as they go.
  void forgetRecords() noexcept {
    reports_.clear();
    messageBoxes_.clear();
  }
  int closeMeCount() const noexcept { return closeMes_; }
  int serversCreated() const noexcept { return serversCreated_; }
  // Servers created and not yet released by the library.
  int serversHeld() const;
  // Lasting failure of the error-message server's creation, or of both its methods.
  void failServerCreation(bool on);
  void failServerMethods(bool on);

  // --- Host ---
  std::unique_ptr<VariableAccess> createVariableAccess() override;
  std::unique_ptr<PathResolver> createPathResolver() override;
  ObjectRef createErrorMessageServer() override;
  bool isOrdinaryFile(const Text& path) override;
  std::unique_ptr<TextFile> openTextFile(const Text& path) override;
  // The simulated panel's ANSI code page is Windows-1252: names and values pass through it, so
  // characters it cannot hold arrive as '?', as on such a panel.
  uint32_t getEnvironmentVariable(const Text& name, char16_t* buffer, uint32_t size) override;
  uint32_t getPrivateProfileString(const Text& section, const Text& key, const Text& defaultValue,
                                   char16_t* buffer, uint32_t size, const Text& file) override;
  // Settings without a pitch fail as a screen without one does.
  float twipsPerPixelX() override { return controls::checkedPitch(settings_.twipsPerPixelX); }
  float twipsPerPixelY() override { return controls::checkedPitch(settings_.twipsPerPixelY); }
  Text libraryFileName() override;
  void messageBox(const Text& text) override;
  std::shared_ptr<Picture> loadPicture(const Text& path) override;

  // Loads a picture by project-relative name or path without journal, for the renderer
  // (the footer's key pictures); nothing when it cannot.
  std::shared_ptr<SimPicture> peekPicture(const Text& name) const;
  // Pictures decoded so far and still kept, for tests.
  size_t picturesKept() const noexcept { return pictures_.size(); }

 private:
  class ErrorServer;
  friend class ErrorServer;

  // The picture in a file, decoded once and kept while the file stays the same one (device and
  // inode), of the same size and modification time, under its project name. Throws Failure as
  // loading does.
  std::shared_ptr<SimPicture> picture(const std::filesystem::path& local, std::string name) const;
  struct KeptPicture {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0;  // nanoseconds
    std::shared_ptr<SimPicture> picture;
  };

  // A folder of the settings made absolute, worked out again only when the settings name another.
  struct AbsoluteFolder {
    std::filesystem::path given;
    std::filesystem::path absolute;
  };
  const std::filesystem::path& absolute(const std::filesystem::path& given, AbsoluteFolder& kept) const;

  SimSettings settings_;
  mutable AbsoluteFolder project_;
  mutable AbsoluteFolder drive_;
  Journal journal_;
  Faults faults_;
  VariableStore variables_{journal_, faults_};
  std::map<Text, Text> environment_;  // keyed by upper-case name
  size_t recordBound_ = kRecordsKept;
  Ring<DirtyMark> dirty_{kRecordsKept};
  Ring<Text> messageBoxes_{kRecordsKept};
  Ring<Report> reports_{kRecordsKept};
  std::vector<std::weak_ptr<Object>> servers_;
  int closeMes_ = 0;
  int serversCreated_ = 0;
  mutable std::map<std::string, KeptPicture> pictures_;  // by local path
};

}  // namespace vestrano::sim
