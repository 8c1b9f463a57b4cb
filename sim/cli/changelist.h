#pragma once
// The replay's change list, as CSV or JSON by the file's extension.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "sim/cli/replay.h"

namespace vestrano::sim {

// The change list's two forms, written as the changes come.
class ChangeList {
 public:
  // InputError when the file cannot be written or its extension is neither .csv nor .json.
  explicit ChangeList(const std::filesystem::path& file);
  ~ChangeList();
  void add(const PageChange& change);
  // Closes the list; InputError when the file could not be written.
  void finish();
  uint64_t count() const noexcept { return count_; }

 private:
  std::filesystem::path file_;
  std::unique_ptr<std::ofstream> out_;
  bool json_ = false;
  uint64_t count_ = 0;
};

}  // namespace vestrano::sim
