/*
 * Carries out the host's services on Windows: COM objects, ANSI text, files, message boxes and
 * pictures. Two adapters turn COM calls into the platform's interfaces, converting values on the
 * way in and out, and a failed HRESULT is thrown before its result is used. Failures to open a
 * file go through fileFailure instead, which picks the logic's own number. The host's changing
 * state is its table of decoded pictures, which loadPicture consults before decodePicture does the
 * reading.
 */
#include "win32/win32_host.h"

#include <ole2.h>
#include <olectl.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/identity.h"
#include "platform/line_reader.h"
#include "vestrano_runtime.h"
#include "win32/bridge.h"
#include "win32/hresult.h"
#include "win32/modal_box.h"
#include "win32/screen.h"

namespace vestrano::win32 {

namespace {

// Interface and iid must name the same interface, because the pointer comes back untyped and
// nothing here compares them. COM must already be initialised on the calling thread, or the
// creation fails and throws.
template <class Interface>
ComPtr<Interface> createRuntimeObject(const Guid& clsid, const Guid& iid) {
  ComPtr<Interface> object;
  const HRESULT hr = CoCreateInstance(toGUID(clsid), nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      toGUID(iid), object.outVoid());
  if (FAILED(hr)) throw failureOf(hr);
  return object;
}

class ComVariableAccess final : public VariableAccess {
 public:
  explicit ComVariableAccess(ComPtr<_VariableAccess> object) : object_(std::move(object)) {}

  // The caller's variable is overwritten only after both the call and the conversion back succeed;
  // on a failure it keeps its old value. The status is separate from the HRESULT and is returned
  // without being judged here.
  int16_t write(const Text& name, Variant& value) override {
    const Bstr n(name);
    VARIANT v;
    toVariant(value, v);
    short status = 0;
    const HRESULT hr = object_->write(n.get(), &v, &status);
    // What the runtime left in the value goes back to the caller's variable.
    Variant back;
    bool converted = false;
    if (SUCCEEDED(hr)) {
      try {
        back = fromVariant(v);
        converted = true;
      } catch (...) {
        VariantClear(&v);
        throw;
      }
    }
    VariantClear(&v);
    if (FAILED(hr)) throw failureOf(hr, object_.get(), toGUID(identity::kIidVariableAccess));
    if (converted) value = back;
    return status;
  }

  Variant read(const Text& name) override {
    VARIANT v;
    VariantInit(&v);
    // The BSTR still belongs to names_ and must not be freed here; a later call of of() may
    // replace it.
    const HRESULT hr = object_->read(names_.of(name), &v);
    if (FAILED(hr)) throw failureOf(hr, object_.get(), toGUID(identity::kIidVariableAccess));
    // The diagnostic variables are 16-bit integers: nothing to convert, nothing to clear.
    if (v.vt == VT_I2) return Variant::integer(v.iVal);
    Variant out;
    try {
      out = fromVariant(v);
    } catch (...) {
      VariantClear(&v);
      throw;
    }
    VariantClear(&v);
    return out;
  }

 private:
  // The names a refresh reads, each made once as a BSTR: a steady refresh allocates nothing.
  // Reads come in the same order every time, so the entry after the last one found is tried
  // first. A full table gives up its oldest entry.
  class Names {
   public:
    Names() = default;
    Names(const Names&) = delete;
    Names& operator=(const Names&) = delete;
    ~Names() {
      for (BSTR b : names_) SysFreeString(b);
    }
    // With A, B and C read in turn, making C sets next_ to 3 % 3 = 0, so the next round finds each
    // name at the first comparison. While the table is empty the loop is skipped, so nothing is
    // divided by a zero count_.
    BSTR of(const Text& name) {
      for (size_t tried = 0, at = next_; tried < count_; ++tried, at = (at + 1) % count_) {
        if (equal(names_[at], name)) {
          next_ = (at + 1) % count_;
          return names_[at];
        }
      }
      BSTR made = Bstr(name).release();
      // Slots 0 to 15 fill first; the 17th name then replaces slot 0, the 18th slot 1, in order of
      // making and not of last use. A slot not yet used holds null, which SysFreeString ignores.
      const size_t at = count_ < kCapacity ? count_++ : oldest_++ % kCapacity;
      SysFreeString(names_[at]);
      names_[at] = made;
      next_ = (at + 1) % count_;
      return made;
    }

   private:
    static bool equal(BSTR b, const Text& name) noexcept {
      return SysStringLen(b) == name.size() &&
             std::equal(name.begin(), name.end(), reinterpret_cast<const char16_t*>(b));
    }
    static constexpr size_t kCapacity = 16;
    std::array<BSTR, kCapacity> names_{};
    size_t count_ = 0, next_ = 0, oldest_ = 0;
  };

  ComPtr<_VariableAccess> object_;
  Names names_;
};

class ComPathResolver final : public PathResolver {
 public:
  explicit ComPathResolver(ComPtr<_PathResolver> object) : object_(std::move(object)) {}
  Text map(const Text& name) override {
    const Bstr n(name);
    Bstr path;
    const HRESULT hr = object_->map(n.get(), path.out());
    if (FAILED(hr)) throw failureOf(hr, object_.get(), toGUID(identity::kIidPathResolver));
    return fromBstr(path.get());
  }

 private:
  ComPtr<_PathResolver> object_;
};

// The logic's number for a failed file operation.
Failure fileFailure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return Failure::of(err::kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return Failure::of(err::kPathNotFound);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return Failure::of(err::kPermissionDenied);
    default:
      return Failure::of(err::kPathAccess);
  }
}

// Owns a file handle; copying is deleted because two owners would close it twice. The empty value
// is INVALID_HANDLE_VALUE, as CreateFileW returns it, not null.
class Handle {
 public:
  explicit Handle(HANDLE h) noexcept : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const noexcept { return h_; }

 private:
  HANDLE h_;
};

HANDLE openForReading(const Text& path) {
  HANDLE h = CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw fileFailure(GetLastError());
  return h;
}

// Lines in the system's ANSI code page.
class AnsiTextFile final : public ByteLineReader {
 public:
  explicit AnsiTextFile(HANDLE h) : ByteLineReader(4096), file_(h) {}

 private:
  // The end of the file is a successful read of 0 bytes, so 0 means the end and -1 a failure.
  std::ptrdiff_t readSome(char* buffer, size_t size) noexcept override {
    DWORD got = 0;
    if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(got);
  }
  Text decode(const std::string& bytes) const override { return fromSystemAnsi(bytes); }

  Handle file_;
};

float twipsPerPixel(int axis) { return controls::twipsPerPixelOfDpi(screenDpi(axis)); }

}  // namespace

// The first call measures, the second fills. The explicit length keeps a terminating null out of
// the count, but a length of 0 is an error to the API, hence the early return. A character the
// code page lacks is replaced without a failure.
std::string toSystemAnsi(const Text& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_ACP, 0, wide(text), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide(text), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

Text fromSystemAnsi(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::vector<wchar_t> out(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return fromWide(out.data(), out.size());
}

std::unique_ptr<VariableAccess> Win32Host::createVariableAccess() {
  return std::make_unique<ComVariableAccess>(
      createRuntimeObject<_VariableAccess>(identity::kClsidVariableAccess, identity::kIidVariableAccess));
}

std::unique_ptr<PathResolver> Win32Host::createPathResolver() {
  return std::make_unique<ComPathResolver>(
      createRuntimeObject<_PathResolver>(identity::kClsidPathResolver, identity::kIidPathResolver));
}

ObjectRef Win32Host::createErrorMessageServer() {
  // Reached by name only: its dispatch interface is all the library relies on.
  return std::make_shared<ComObject>(createRuntimeObject<IDispatch>(
      identity::kClsidErrorMessageServer, parseGuid("00020400-0000-0000-C000-000000000046")));
}

// A path that cannot be queried gives false, not a failure. Read-only files still count as
// ordinary.
bool Win32Host::isOrdinaryFile(const Text& path) {
  const DWORD attributes = GetFileAttributesW(wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

std::unique_ptr<TextFile> Win32Host::openTextFile(const Text& path) {
  return std::make_unique<AnsiTextFile>(openForReading(path));
}

// On success returns the length without the null; when the buffer is too small, the size needed
// with the null, leaving the buffer untouched. ABCD gives 5 for a size of 4, and 4 for a size of
// 5. A missing variable and an empty value both give 0.
uint32_t Win32Host::getEnvironmentVariable(const Text& name, char16_t* buffer, uint32_t size) {
  const std::string ansiName = toSystemAnsi(name);
  std::vector<char> ansi(4096);
  DWORD n = 0;
  // The value's ANSI length is not its length in UTF-16: ask with room enough for all of it.
  for (int tries = 0; tries < 4; ++tries) {
    n = ::GetEnvironmentVariableA(ansiName.c_str(), ansi.data(), static_cast<DWORD>(ansi.size()));
    if (n < ansi.size()) break;
    // Here n is the size needed, null included, so the next try fits unless the value has grown
    // meanwhile. If the last try falls short too, n equals the new size and the check below
    // returns 0.
    ansi.resize(n);
  }
  if (n == 0 || n >= ansi.size()) return 0;
  const Text value = fromSystemAnsi(std::string_view(ansi.data(), n));
  if (value.size() >= size) return static_cast<uint32_t>(value.size() + 1);
  value.copy(buffer, value.size());
  buffer[value.size()] = u'\0';
  return static_cast<uint32_t>(value.size());
}

// Unlike the environment call, this one cuts a long value to size - 1 characters: a size of 4
// turns ABCDEF into ABC and returns 3.
uint32_t Win32Host::getPrivateProfileString(const Text& section, const Text& key, const Text& defaultValue,
                                            char16_t* buffer, uint32_t size, const Text& file) {
  if (size == 0) return 0;
  // The default without its trailing blanks, as Windows takes it (Wine would keep one blank).
  Text trimmed = defaultValue;
  while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
  std::vector<char> ansi(size);
  const DWORD n = ::GetPrivateProfileStringA(toSystemAnsi(section).c_str(), toSystemAnsi(key).c_str(),
                                             toSystemAnsi(trimmed).c_str(), ansi.data(), size,
                                             toSystemAnsi(file).c_str());
  Text value = fromSystemAnsi(std::string_view(ansi.data(), std::min<size_t>(n, size - 1)));
  if (value.size() > size - 1) value.resize(size - 1);
  value.copy(buffer, value.size());
  buffer[value.size()] = u'\0';
  return static_cast<uint32_t>(value.size());
}

float Win32Host::twipsPerPixelX() { return twipsPerPixel(LOGPIXELSX); }
float Win32Host::twipsPerPixelY() { return twipsPerPixel(LOGPIXELSY); }

Text Win32Host::libraryFileName() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module_, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) throw failureOf(HRESULT_FROM_WIN32(GetLastError()));
    // A result equal to the buffer's size means the name was cut, so only a smaller one is
    // accepted; otherwise the buffer doubles, from 260 to 520 and on.
    if (n < name.size()) return fromWide(name.data(), n);
    name.resize(name.size() * 2);
  }
}

void Win32Host::messageBox(const Text& text) {
  const Text title(kMessageTitle);
  // Modal for the running control's top-level window, its frame told: the operator must confirm
  // before the page goes on.
  const ModalBox box;
  if (MessageBoxW(box.owner(), wide(text), wide(title), MB_OK) == 0)
    throw failureOf(HRESULT_FROM_WIN32(GetLastError()));
}

// An entry is reused when path, size and last write time all match. Callers then share one Picture
// object, and replacing an entry leaves the pictures they still hold alive.
std::shared_ptr<Picture> Win32Host::loadPicture(const Text& path) {
  // A file that cannot be looked at is loaded as before, so that its failure is reported as before.
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  const bool known = GetFileAttributesExW(wide(path), GetFileExInfoStandard, &attributes);
  const ULONGLONG fileSize = (ULONGLONG{attributes.nFileSizeHigh} << 32) | attributes.nFileSizeLow;
  KnownPicture* slot = nullptr;
  if (known) {
    for (KnownPicture& k : pictures_) {
      if (k.path != path) continue;
      if (k.size == fileSize && CompareFileTime(&k.written, &attributes.ftLastWriteTime) == 0)
        return k.picture;
      // The path is known but its file has changed: its entry is overwritten, so that no path
      // takes two.
      slot = &k;
      break;
    }
  }
  // Decoding precedes any change to the table, so a failure leaves it as it was. The write time
  // was taken before the read: if the file is rewritten in between, the entry carries the older
  // time and the next call decodes again.
  std::shared_ptr<Picture> picture = decodePicture(path);
  if (known) {
    if (!slot && pictures_.size() < kKnownPictures) slot = &pictures_.emplace_back();
    // In a full table the 65th path replaces entry 0, the 66th entry 1, however recently they were
    // used.
    if (!slot) slot = &pictures_[oldestPicture_++ % kKnownPictures];
    *slot = KnownPicture{path, fileSize, attributes.ftLastWriteTime, picture};
  }
  return picture;
}

std::shared_ptr<Picture> Win32Host::decodePicture(const Text& path) {
  Handle file(openForReading(path));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) throw fileFailure(GetLastError());
  // A picture file is small; anything the size of a DWORD's range is no picture of ours.
  if (size.QuadPart <= 0 || size.QuadPart > 64 * 1024 * 1024) throw Failure::of(err::kInvalidPicture);
  const auto bytes = static_cast<DWORD>(size.QuadPart);
  // The stream needs a movable block. Until the stream exists, each failure path must free the
  // block itself; afterwards the stream owns it and a GlobalFree here would free it twice.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) throw Failure::of(err::kOutOfMemory);
  void* data = GlobalLock(memory);
  DWORD got = 0;
  const BOOL read = data && ReadFile(file.get(), data, bytes, &got, nullptr);
  if (data) GlobalUnlock(memory);
  // A short read is a failure too: the file is open to other writers and may have shrunk since its
  // size was taken.
  if (!read || got != bytes) {
    GlobalFree(memory);
    throw Failure::of(err::kPathAccess);
  }
  ComPtr<IStream> stream;
  // The stream frees the memory when it goes.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.out()))) {
    GlobalFree(memory);
    throw Failure::of(err::kOutOfMemory);
  }
  ComPtr<IPicture> picture;
  const HRESULT hr =
      OleLoadPicture(stream.get(), static_cast<LONG>(bytes), FALSE, IID_IPicture, picture.outVoid());
  if (FAILED(hr) || !picture) throw Failure::of(err::kInvalidPicture);
  return std::make_shared<Win32Picture>(picture);
}

}  // namespace vestrano::win32
