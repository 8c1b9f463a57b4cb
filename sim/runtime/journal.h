#pragma once
// Every operation of the simulated runtime in order, so a test can assert an exact sequence or
// that nothing was touched. Lines are UTF-8, one operation each, e.g.
//   read Ch1.T_diagnose2<.mb_temp_ist> = 1
//   put DiagnosePic(0).BackColor = 65535
//   load Vestrano\Vestrano_Ok_1280.gif
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vestrano::sim {

class Journal {
 public:
  void add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& lines() const noexcept { return lines_; }
  std::size_t size() const noexcept { return lines_.size(); }
  // The lines added since a mark taken with size().
  std::vector<std::string> since(std::size_t mark) const {
    return {lines_.begin() + static_cast<std::ptrdiff_t>(mark < lines_.size() ? mark : lines_.size()),
            lines_.end()};
  }
  // The lines that start with a prefix, e.g. "put " or "load ".
  std::vector<std::string> starting(std::string_view prefix, std::size_t mark = 0) const {
    std::vector<std::string> out;
    for (std::size_t i = mark; i < lines_.size(); ++i)
      if (lines_[i].starts_with(prefix)) out.push_back(lines_[i]);
    return out;
  }
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace vestrano::sim
