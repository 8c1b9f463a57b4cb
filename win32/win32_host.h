#pragma once
// The Windows backend of platform/host.h: the runtime's objects by CLSID through their interfaces,
// the error-message server by name, the ANSI functions, OLE picture loading, the message box.
#include <windows.h>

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
  uint32_t getEnvironmentVariableA(const std::string& name, char* buffer, uint32_t size) override;
  uint32_t getPrivateProfileStringA(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, char* buffer, uint32_t size,
                                    const std::string& file) override;
  float twipsPerPixelX() override;
  float twipsPerPixelY() override;
  Text libraryFileName() override;
  void messageBox(const Text& text) override;
  std::shared_ptr<Picture> loadPicture(const Text& path) override;

 private:
  HMODULE module_;
};

// The title of the library's message boxes.
inline constexpr TextView kMessageTitle = u"Vestrano";

// Text in the system's ANSI code page and back.
std::string toSystemAnsi(const Text& text);
Text fromSystemAnsi(std::string_view ansi);

}  // namespace vestrano::win32
