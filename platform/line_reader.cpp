#include "platform/line_reader.h"

namespace vestrano {

std::optional<Text> ByteLineReader::readLine() {
  if (finished_) return std::nullopt;
  std::string line;
  bool any = false;
  for (;;) {
    const int c = next();
    if (c < 0) {
      finished_ = true;
      if (!any) return std::nullopt;
      return decode(line);
    }
    any = true;
    if (c == '\r') {
      if (peek() == '\n') ++pos_;
      return decode(line);
    }
    line += static_cast<char>(c);
  }
}

// The next byte, -1 at the end; a read error ends the file for good after throwing once.
int ByteLineReader::next() {
  if (pos_ == size_ && !fill()) {
    if (failed_) {
      finished_ = true;
      throw Failure::of(err::kPathAccess);
    }
    return -1;
  }
  return static_cast<unsigned char>(buffer_[pos_++]);
}

// A read error here is left for the next call of readLine to throw: the line is complete.
int ByteLineReader::peek() {
  if (pos_ == size_ && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool ByteLineReader::fill() {
  if (failed_ || atEnd_) return false;
  const std::ptrdiff_t got = readSome(buffer_.data(), buffer_.size());
  if (got <= 0) {
    (got == 0 ? atEnd_ : failed_) = true;
    return false;
  }
  pos_ = 0;
  size_ = static_cast<size_t>(got);
  return true;
}

}  // namespace vestrano
