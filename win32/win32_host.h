#pragma once
// The Windows backend of platform/host.h: the runtime's objects by CLSID through their interfaces,
// the error-message server by name, the ANSI functions, OLE picture loading, the message box.
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/host.h"

namespace vestrano::win32 {

class Win32Host final : public Host {
 public:
  // module: the running library, for its file name.
  explicit Win32Host(HMODULE module) noexcept : module_(module) {}

  std::unique_ptr<VariableAccess> createVariableAccess() override;
  std::unique_ptr<PathResolver> createPathResolver() override;
  ObjectRef createErrorMessageServer() override;
  bool isOrdinaryFile(const Text& path) override;
  std::unique_ptr<TextFile> openTextFile(const Text& path) override;
  // GetEnvironmentVariableA and GetPrivateProfileStringA in the system's ANSI code page.
  uint32_t getEnvironmentVariable(const Text& name, char16_t* buffer, uint32_t size) override;
  uint32_t getPrivateProfileString(const Text& section, const Text& key, const Text& defaultValue,
                                   char16_t* buffer, uint32_t size, const Text& file) override;
  float twipsPerPixelX() override;
  float twipsPerPixelY() override;
  Text libraryFileName() override;
  void messageBox(const Text& text) override;
  std::shared_ptr<Picture> loadPicture(const Text& path) override;

 private:
  std::shared_ptr<Picture> decodePicture(const Text& path);
  // Decoded pictures, kept while their file is unchanged: a status picture set again, or a page
  // made again when the screen changes, is not read and decoded again. Released with the host.
  struct KnownPicture {
    Text path;
    ULONGLONG size = 0;
    FILETIME written{};
    std::shared_ptr<Picture> picture;
  };
  static constexpr size_t kKnownPictures = 64;

  HMODULE module_;
  std::vector<KnownPicture> pictures_;
  size_t oldestPicture_ = 0;
};

// The title of the library's message boxes.
inline constexpr TextView kMessageTitle = u"Vestrano";

// Text in the system's ANSI code page and back.
std::string toSystemAnsi(const Text& text);
Text fromSystemAnsi(std::string_view ansi);

}  // namespace vestrano::win32
