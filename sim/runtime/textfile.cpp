/*
 * Opens ANSI text files for line-by-line reading and turns operating system errors into the
 * runtime's numbered failures. Opening checks the path first and then hands the descriptor to an
 * AnsiTextFile, which supplies raw bytes and the decoding to ByteLineReader and closes the
 * descriptor when destroyed.
 */
#include "sim/runtime/textfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/line_reader.h"

namespace vestrano::sim {

namespace {

constexpr size_t kReadBuffer = 64 * 1024;

class AnsiTextFile : public ByteLineReader {
 public:
  AnsiTextFile(int fd, size_t bufferSize) : ByteLineReader(bufferSize), fd_(fd) {}
  ~AnsiTextFile() override { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  AnsiTextFile(const AnsiTextFile&) = delete;
  AnsiTextFile& operator=(const AnsiTextFile&) = delete;

 private:
  std::ptrdiff_t readSome(char* buffer, size_t size) noexcept override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      // A signal can interrupt a read before any byte arrives; that is no error, so the read is
      // repeated. Otherwise 0 means the end of the file and -1 a failure.
      if (got < 0 && errno == EINTR) continue;
      return got < 0 ? -1 : got;
    }
  }
  Text decode(const std::string& bytes) const override { return fromAnsi(bytes); }

  int fd_;
};

}  // namespace

std::unique_ptr<TextFile> openAnsiTextFile(const std::filesystem::path& local) {
  std::error_code ec;
  const auto status = std::filesystem::status(local, ec);
  if (ec == std::errc::permission_denied) throw Failure::of(err::kPermissionDenied);
  if (!std::filesystem::exists(status)) throw Failure::of(err::kFileNotFound);
  // On Linux a directory opens for reading without error and fails only at the first read, so it
  // is refused here.
  if (std::filesystem::is_directory(status)) throw Failure::of(err::kPathAccess);
  const int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The file can vanish after the check above, and a status query needs no read permission on
    // the file itself, so both cases are told apart again.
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
