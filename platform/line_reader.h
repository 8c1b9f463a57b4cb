#pragma once
// The line rule every host's text files share: only CR and CR LF end a line, a lone LF stays in
// its line. A host supplies the reads and the code page.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace vestrano {

class ByteLineReader : public TextFile {
 public:
  std::optional<Text> readLine() override;

 protected:
  explicit ByteLineReader(size_t bufferSize) : buffer_(bufferSize > 0 ? bufferSize : 1) {}

  // Up to size bytes into buffer: their count, 0 at the end of the file, -1 for a read error.
  virtual std::ptrdiff_t readSome(char* buffer, size_t size) noexcept = 0;
  // A line's bytes as text, in the host's code page.
  virtual Text decode(const std::string& bytes) const = 0;

 private:
  int next();
  int peek();
  bool fill();

  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t size_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace vestrano
