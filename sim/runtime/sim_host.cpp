#include "sim/runtime/sim_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/profile.h"
#include "sim/runtime/textfile.h"

namespace vestrano::sim {

namespace fs = std::filesystem;

namespace {

// Far above any picture of the panels; refuses what would only cost memory.
constexpr std::uintmax_t kMaxPictureBytes = 32u << 20;
// Settings files of a panel are a few KB.
constexpr std::uintmax_t kMaxIniBytes = 4u << 20;
constexpr size_t kMaxPicturesKept = 256;

constexpr std::uintmax_t kMaxTextFileBytes = 4u << 20;

// A file beyond what its reader takes: a report that names it, never an empty file.
Failure tooLarge(const Text& file, std::uintmax_t limit) {
  return Failure(err::kPathAccess, u"File too large: '" + file + u"' is over " +
                                       decimal(static_cast<int64_t>(limit >> 20)) + u" MB");
}

// Path bytes as Text and back without loss, for names that are not UTF-8 (a Latin-1 folder name):
// well-formed UTF-8 as its characters, every other byte b as the lone surrogate U+DC00 + b, which
// no decoded text holds.
size_t utf8Length(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF)
    n = 1;
  else if (b >= 0xE0 && b <= 0xEF)
    n = 2, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
  else if (b >= 0xF0 && b <= 0xF4)
    n = 3, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
  else
    return 0;
  if (i + n >= s.size()) return 0;
  for (size_t k = 1; k <= n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
  }
  return n + 1;
}

Text textOfBytes(std::string_view bytes) {
  Text out;
  size_t run = 0;  // where the well-formed bytes not yet converted begin
  for (size_t i = 0; i < bytes.size();) {
    if (const size_t n = utf8Length(bytes, i)) {
      i += n;
      continue;
    }
    out += fromUtf8(bytes.substr(run, i - run));
    out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i++]));
    run = i;
  }
  if (run == 0) return fromUtf8(bytes);
  out += fromUtf8(bytes.substr(run));
  return out;
}

std::string bytesOfText(TextView text) {
  std::string out;
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out += toUtf8(text.substr(run, i - run));
      out += static_cast<char>(c - 0xDC00);
      run = i + 1;
    }
  }
  return out + toUtf8(text.substr(run));
}

// A path for journal lines and names: UTF-8, with U+FFFD for the bytes that are not.
std::string shown(const fs::path& p) { return toUtf8(textOfBytes(p.string())); }

constexpr TextView kPathResolverSource = u"PathResolver";
constexpr TextView kRuntimeSource = u"SimHost";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Windows names use backslashes; a slash is taken as a separator too, as Windows does.
std::vector<std::string> components(std::string_view name) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isSeparator(name[i])) {
      if (i > start) out.emplace_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// "." and "..": parts that name no file of their own.
bool isDotPart(const std::string& part) { return part == "." || part == ".."; }

// base followed by parts, each matched without letter case against what exists, as Windows finds
// files. A part that does not exist is kept as given, and so is everything after it. ".." never
// leaves base.
fs::path resolveNoCase(const fs::path& base, const std::vector<std::string>& parts) {
  // Most names are written as their files are: one look at the whole path settles them, since
  // every folder on the way to a file that exists exists under the name given too.
  if (std::ranges::none_of(parts, isDotPart)) {
    fs::path whole = base;
    for (const auto& part : parts) whole /= part;
    std::error_code ec;
    if (fs::exists(whole, ec)) return whole;
  }
  fs::path out = base;
  size_t depth = 0;
  bool exists = true;
  for (const auto& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (depth > 0) out = out.parent_path(), --depth;
      continue;
    }
    ++depth;
    std::error_code ec;
    if (exists && !fs::exists(out / part, ec)) {
      exists = false;
      const Text wanted = textOfBytes(part);
      for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string found = it->path().filename().string();
        if (equalsNoCase(textOfBytes(found), wanted)) {
          out /= found;
          exists = true;
          break;
        }
      }
      if (exists) continue;
    }
    out /= part;
  }
  return out;
}

fs::path absoluteOf(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  return (ec ? p : a).lexically_normal();
}

// A regular file read whole. Holds nothing when there is no such file or it cannot be read, and
// only the mark when it is larger than limit.
struct WholeFile {
  std::string bytes;
  bool tooLarge = false;
};

WholeFile readWholeFile(const fs::path& local, std::uintmax_t limit) {
  WholeFile out;
  // Not blocking, so that a pipe under the name is refused instead of waited on.
  const int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(local, ec);
    out.tooLarge = !ec && size > limit;
    return out;
  }
  struct stat figures {};
  if (::fstat(fd, &figures) == 0 && S_ISREG(figures.st_mode)) {
    const auto size = static_cast<std::uintmax_t>(figures.st_size);
    if (size > limit) {
      out.tooLarge = true;
    } else {
      out.bytes.resize(static_cast<size_t>(size));
      size_t done = 0;
      while (done < out.bytes.size()) {
        const ssize_t got = ::read(fd, out.bytes.data() + done, out.bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
      }
      if (done < out.bytes.size()) out.bytes.clear();
    }
  }
  ::close(fd);
  return out;
}

// Reads of an open text file, each of which can be made to fail.
class CheckedTextFile : public TextFile {
 public:
  CheckedTextFile(SimHost& host, Text path, std::unique_ptr<TextFile> file)
      : host_(host), path_(std::move(path)), file_(std::move(file)) {}

  std::optional<Text> readLine() override {
    if (auto failure = host_.faults().strike(FaultKind::ReadLine, path_, kRuntimeSource)) {
      host_.journal().add(Operation::ReadLine).object(path_).failed(failure->number());
      throw *failure;
    }
    try {
      return file_->readLine();
    } catch (const Failure& f) {
      host_.journal().add(Operation::ReadLine).object(path_).failed(f.number());
      throw;
    }
  }

 private:
  SimHost& host_;
  Text path_;
  std::unique_ptr<TextFile> file_;
};

// A picture file open for reading, with the figures of the file that is read taken from the open
// file itself, so that a file replaced meanwhile is never kept under the other's figures. It ends
// early (75) when the file has shrunk since.
class PictureFile : public PictureSource {
 public:
  // Not blocking, so that a pipe under the name is refused instead of waited on.
  explicit PictureFile(const fs::path& local)
      : fd_(::open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) {
      if (errno == ENOENT || errno == ENOTDIR) throw Failure::of(err::kFileNotFound);
      if (errno == EACCES || errno == EPERM) throw Failure::of(err::kPermissionDenied);
      throw Failure::of(err::kPathAccess);
    }
    if (::fstat(fd_, &figures_) != 0 || !S_ISREG(figures_.st_mode)) {
      ::close(fd_);
      throw Failure::of(err::kPathAccess);
    }
    if (figures_.st_size < 0 || static_cast<std::uintmax_t>(figures_.st_size) > kMaxPictureBytes) {
      ::close(fd_);
      throw Failure::of(err::kInvalidPicture);
    }
  }
  ~PictureFile() override { ::close(fd_); }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  const struct stat& figures() const noexcept { return figures_; }
  uint64_t size() const noexcept override { return static_cast<uint64_t>(figures_.st_size); }
  void read(char* out, size_t n) override {
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(at_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw Failure::of(err::kPathAccess);
      out += got;
      n -= static_cast<size_t>(got);
      at_ += static_cast<uint64_t>(got);
    }
  }
  void skip(uint64_t n) override { at_ += n; }

 private:
  int fd_;
  struct stat figures_ {};
  uint64_t at_ = 0;
};

class SimPathResolver : public PathResolver {
 public:
  explicit SimPathResolver(SimHost& host) : host_(host) {}
  Text map(const Text& name) override {
    if (auto failure = host_.faults().strike(FaultKind::Map, name, kPathResolverSource)) {
      host_.journal().add(Operation::Map).object(name).failed(failure->number());
      throw *failure;
    }
    const fs::path local = host_.projectPath(name);
    Text path = textOfBytes(local.string());
    host_.journal().add(Operation::Map).object(name).text(TextView(path));
    return path;
  }

 private:
  SimHost& host_;
};

}  // namespace

SimHost::SimHost(SimSettings settings) : settings_(std::move(settings)) {}

SimHost::~SimHost() = default;

void SimHost::keepWholeRecord() {
  recordBound_ = kWholeRecordBound;
  journal_.setBound(kWholeRecordBound);
  messageBoxes_.setBound(recordBound_);
  reports_.setBound(recordBound_);
  variables_.writes().setBound(recordBound_);
}

void SimHost::failServerCreation(bool on) {
  faults_.lift(FaultKind::CreateServer);
  if (!on) return;
  Fault fault;
  fault.kind = FaultKind::CreateServer;
  fault.number = err::kCannotCreate;
  faults_.add(std::move(fault));
}

void SimHost::failServerMethods(bool on) {
  faults_.lift(FaultKind::ServerMethod);
  if (!on) return;
  // What a failing automation server hands back: E_FAIL.
  Fault fault;
  fault.kind = FaultKind::ServerMethod;
  fault.number = -2147467259;
  fault.description = u"Automation error";
  faults_.add(std::move(fault));
}

void SimHost::setEnvironment(const Text& name, const Text& value) { environment_[toUpper(name)] = value; }

void SimHost::unsetEnvironment(const Text& name) { environment_.erase(toUpper(name)); }

const fs::path& SimHost::absolute(const fs::path& given, AbsoluteFolder& kept) const {
  if (kept.given.native() != given.native() || kept.absolute.empty()) {
    kept.absolute = absoluteOf(given);
    kept.given = given;
  }
  return kept.absolute;
}

fs::path SimHost::projectPath(const Text& name) const {
  return resolveNoCase(absolute(settings_.project, project_), components(bytesOfText(name)));
}

fs::path SimHost::localPath(const Text& path) const {
  const std::string s = bytesOfText(path);
  if (!s.empty() && s.front() == '/') return fs::path(s);
  const bool hasDrive =
      s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
  if (hasDrive) {
    const char letter = static_cast<char>(s[0] | 0x20);
    return resolveNoCase(absolute(settings_.drive, drive_) / std::string(1, letter), components(s.substr(2)));
  }
  // A rooted name without a drive is on the current drive, c:.
  if (!s.empty() && isSeparator(s.front())) {
    return resolveNoCase(absolute(settings_.drive, drive_) / "c", components(s));
  }
  return resolveNoCase(absolute(settings_.project, project_), components(s));
}

std::string SimHost::projectName(const fs::path& local) const {
  // What localPath makes lies in the project's absolute folder as it is written: the rest is the
  // name, unless a part of it is one that normalising would take away.
  const std::string& root = absolute(settings_.project, project_).native();
  const std::string& path = local.native();
  if (path.size() > root.size() + 1 && path.starts_with(root) && path[root.size()] == '/' &&
      root.back() != '/') {
    std::string name = path.substr(root.size() + 1);
    const bool plain = std::ranges::none_of(components(name), isDotPart) &&
                       name.find("//") == std::string::npos && name.back() != '/';
    if (plain) {
      std::replace(name.begin(), name.end(), '/', '\\');
      return shown(name);
    }
  }
  const fs::path relative = absoluteOf(local).lexically_relative(absolute(settings_.project, project_));
  if (relative.empty() || relative == "." || *relative.begin() == "..") return shown(local);
  std::string name;
  for (const auto& part : relative) {
    if (!name.empty()) name += '\\';
    name += shown(part);
  }
  return name;
}

std::unique_ptr<VariableAccess> SimHost::createVariableAccess() { return variables_.access(); }

std::unique_ptr<PathResolver> SimHost::createPathResolver() {
  return std::make_unique<SimPathResolver>(*this);
}

bool SimHost::isOrdinaryFile(const Text& path) {
  if (auto failure = faults_.strike(FaultKind::FileTest, path, kRuntimeSource)) {
    journal_.add(Operation::Exists).object(path).failed(failure->number());
    throw *failure;
  }
  const fs::path local = localPath(path);
  std::error_code ec;
  // Hidden on Linux means a leading dot.
  const bool ordinary =
      fs::is_regular_file(fs::status(local, ec)) && !local.filename().string().starts_with('.');
  journal_.add(Operation::Exists).object(path).whole(ValueType::Boolean, toBool16(ordinary));
  return ordinary;
}

std::unique_ptr<TextFile> SimHost::openTextFile(const Text& path) {
  try {
    faults_.check(FaultKind::Open, path, kRuntimeSource);
    const fs::path local = localPath(path);
    std::error_code ec;
    if (const auto size = fs::file_size(local, ec); !ec && size > kMaxTextFileBytes)
      throw tooLarge(path, kMaxTextFileBytes);
    auto file = std::make_unique<CheckedTextFile>(*this, path, openAnsiTextFile(local));
    journal_.add(Operation::Open).object(path);
    return file;
  } catch (const Failure& failure) {
    journal_.add(Operation::Open).object(path).failed(failure.number());
    throw;
  }
}

namespace {

// What survives the simulated panel's code page, Windows-1252.
Text throughAnsi(TextView text) { return fromAnsi(toAnsi(text)); }

// A file name through the ANSI code page, except the bytes of a name that is not UTF-8: they
// stand for what the ANSI call passes on unchanged.
Text fileThroughAnsi(TextView name) {
  Text out;
  size_t run = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() &&
        !(name[i] >= 0xDC80 && name[i] <= 0xDCFF && (i == 0 || name[i - 1] < 0xD800 || name[i - 1] > 0xDBFF)))
      continue;
    out += throughAnsi(name.substr(run, i - run));
    if (i < name.size()) out += name[i];
    run = i + 1;
  }
  return out;
}

// Copies count units of value and a terminator; the caller has checked that they fit.
void copyText(TextView value, char16_t* buffer) {
  std::copy(value.begin(), value.end(), buffer);
  buffer[value.size()] = u'\0';
}

}  // namespace

uint32_t SimHost::getEnvironmentVariable(const Text& name, char16_t* buffer, uint32_t size) {
  const Text wanted = throughAnsi(name);
  if (auto failure = faults_.strike(FaultKind::Environment, wanted, kRuntimeSource)) {
    journal_.add(Operation::Environment).object(wanted).failed(failure->number());
    throw *failure;
  }
  if (auto answer = faults_.take(FaultKind::EnvironmentSize, wanted)) {
    const uint32_t count = answer->answer ? static_cast<uint32_t>(*answer->answer) : size + 1;
    journal_.add(Operation::Environment).object(wanted).whole(ValueType::Long, static_cast<int32_t>(count));
    return count;
  }
  const auto it = environment_.find(toUpper(wanted));
  uint32_t result = 0;
  if (it != environment_.end()) {
    const Text value = throughAnsi(it->second);
    const auto length = static_cast<uint32_t>(value.size());
    if (length >= size || buffer == nullptr) {
      result = length + 1;
    } else {
      copyText(value, buffer);
      result = length;
    }
  }
  journal_.add(Operation::Environment).object(wanted).whole(ValueType::Long, result);
  return result;
}

uint32_t SimHost::getPrivateProfileString(const Text& section, const Text& key, const Text& defaultValue,
                                          char16_t* buffer, uint32_t size, const Text& file) {
  const Text fileName = fileThroughAnsi(file);
  const auto journal = [&] {
    return journal_.add(Operation::Ini)
        .object(fileName)
        .member("[" + toUtf8(throughAnsi(section)) + "] " + toUtf8(throughAnsi(key)));
  };
  if (auto failure = faults_.strike(FaultKind::Ini, fileName, kRuntimeSource)) {
    journal().failed(failure->number());
    throw *failure;
  }
  // A file that cannot be read holds nothing, as for the Windows function.
  const WholeFile whole = readWholeFile(localPath(fileName), kMaxIniBytes);
  if (whole.tooLarge) {
    journal().failed(err::kPathAccess);
    throw tooLarge(fileName, kMaxIniBytes);
  }
  const std::string& text = whole.bytes;
  // Windows-1252 is one byte per unit, so the byte count is the unit count.
  std::string ansi(size, '\0');
  const uint32_t count = lookupProfileString(text, toAnsi(section), toAnsi(key), toAnsi(defaultValue),
                                             buffer ? ansi.data() : nullptr, size);
  if (buffer != nullptr && size > 0) copyText(fromAnsi(std::string_view(ansi.data(), count)), buffer);
  journal().whole(ValueType::Long, count);
  return count;
}

Text SimHost::libraryFileName() {
  faults_.check(FaultKind::Library, u"*", kRuntimeSource);
  return settings_.libraryFileName;
}

void SimHost::messageBox(const Text& text) {
  if (messageBoxes_.bound() != recordBound_) messageBoxes_.setBound(recordBound_);
  messageBoxes_.push(text);
  journal_.add(Operation::MessageBox).text(TextView(text));
  if (operatorHook) operatorHook(text);
}

std::shared_ptr<SimPicture> SimHost::picture(const fs::path& local, std::string name) const {
  const std::string key = local.string();
  struct stat now {};
  const auto same = [&](const KeptPicture& k) {
    return k.device == now.st_dev && k.inode == now.st_ino && k.size == now.st_size &&
           k.modified == int64_t{now.st_mtim.tv_sec} * 1000000000 + now.st_mtim.tv_nsec;
  };
  if (const auto it = pictures_.find(key); it != pictures_.end()) {
    if (::stat(key.c_str(), &now) == 0 && same(it->second)) return it->second.picture;
    pictures_.erase(it);
  }
  // The identity is taken from the file that was read, not from a second look at its name.
  PictureFile file(local);
  now = file.figures();
  auto decoded = decodePicture(file, std::move(name));
  // A project has a few dozen pictures; anything beyond that is not worth keeping.
  if (pictures_.size() >= kMaxPicturesKept) pictures_.clear();
  pictures_[key] = {static_cast<uint64_t>(now.st_dev), static_cast<uint64_t>(now.st_ino),
                    static_cast<int64_t>(now.st_size),
                    int64_t{now.st_mtim.tv_sec} * 1000000000 + now.st_mtim.tv_nsec, decoded};
  return decoded;
}

std::shared_ptr<Picture> SimHost::loadPicture(const Text& path) {
  const fs::path local = localPath(path);
  const std::string name = projectName(local);
  try {
    faults_.check(FaultKind::Load, fromUtf8(name), kRuntimeSource);
    auto picture = this->picture(local, name);
    journal_.add(Operation::Load).object(name);
    return picture;
  } catch (const Failure& failure) {
    journal_.add(Operation::Load).object(name).failed(failure.number());
    throw;
  }
}

std::shared_ptr<SimPicture> SimHost::peekPicture(const Text& name) const {
  try {
    const fs::path local = localPath(name);
    return picture(local, projectName(local));
  } catch (...) {
    return nullptr;
  }
}

void SimHost::markDirty(std::string_view control, const controls::Area& area) {
  DirtyMark& mark = dirty_.next();
  mark.control.assign(control);
  mark.area = area;
}

}  // namespace vestrano::sim
