#include "sim/runtime/textfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace vestrano::sim {

namespace {

constexpr size_t kReadBuffer = 64 * 1024;

class AnsiTextFile : public TextFile {
 public:
  AnsiTextFile(int fd, size_t bufferSize) : fd_(fd), buffer_(bufferSize > 0 ? bufferSize : 1) {}
  ~AnsiTextFile() override { ::close(fd_); }
  AnsiTextFile(const AnsiTextFile&) = delete;
  AnsiTextFile& operator=(const AnsiTextFile&) = delete;

  std::optional<Text> readLine() override {
    if (finished_) return std::nullopt;
    std::string line;
    bool any = false;
    for (;;) {
      const int c = next();
      if (c < 0) {
        finished_ = true;
        if (!any) return std::nullopt;
        return fromAnsi(line);
      }
      any = true;
      // A lone LF stays part of the line: only CR and CR LF end one.
      if (c == '\r') {
        if (peek() == '\n') ++pos_;
        return fromAnsi(line);
      }
      line += static_cast<char>(c);
    }
  }

 private:
  // The next byte, -1 at the end; a read error ends the file for good after throwing once.
  int next() {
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
  int peek() {
    if (pos_ == size_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }

  bool fill() {
    if (failed_ || atEnd_) return false;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
      if (got > 0) {
        pos_ = 0;
        size_ = static_cast<size_t>(got);
        return true;
      }
      if (got < 0 && errno == EINTR) continue;
      (got == 0 ? atEnd_ : failed_) = true;
      return false;
    }
  }

  int fd_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t size_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<TextFile> openAnsiTextFile(const std::filesystem::path& local) {
  std::error_code ec;
  const auto status = std::filesystem::status(local, ec);
  if (ec == std::errc::permission_denied) throw Failure::of(err::kPermissionDenied);
  if (!std::filesystem::exists(status)) throw Failure::of(err::kFileNotFound);
  if (std::filesystem::is_directory(status)) throw Failure::of(err::kPathAccess);
  const int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
        throw Failure::of(err::kFileNotFound);
      case EACCES:
      case EPERM:
        throw Failure::of(err::kPermissionDenied);
      default:
        throw Failure::of(err::kPathAccess);
    }
  }
  return std::make_unique<AnsiTextFile>(fd, kReadBuffer);
}

std::unique_ptr<TextFile> ansiTextFileOver(int fd, size_t bufferSize) {
  return std::make_unique<AnsiTextFile>(fd, bufferSize);
}

}  // namespace vestrano::sim
