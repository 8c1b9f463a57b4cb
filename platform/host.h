#pragma once
// Everything the logic touches outside itself. Each host (the simulated runtime, Win32) implements it.
// Every operation reports trouble by throwing Failure.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/object.h"

namespace vestrano {

// The runtime's process-variable object.
class VariableAccess {
 public:
  virtual ~VariableAccess() = default;
  // The runtime's status is returned and ignored by the logic.
  virtual int16_t write(const Text& name, Variant& value) = 0;
  virtual Variant read(const Text& name) = 0;
};

// Maps names relative to the HMI project to paths; the empty name gives the project's own directory.
class PathResolver {
 public:
  virtual ~PathResolver() = default;
  virtual Text map(const Text& name) = 0;
};

// A text file open for sequential reading in the ANSI code page.
class TextFile {
 public:
  virtual ~TextFile() = default;
  // The next line without its end (CR or CR LF), or nothing at the end of the file.
  // A read error throws once; every later call gives nothing, so a reading loop always ends.
  virtual std::optional<Text> readLine() = 0;
};

// A loaded picture; what a control's Picture property accepts.
class Picture : public Object {
 public:
  Text typeName() const override { return u"Picture"; }
  virtual int32_t widthPixels() const = 0;
  virtual int32_t heightPixels() const = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // The runtime's process-wide objects, created by the Library on first use.
  virtual std::unique_ptr<VariableAccess> createVariableAccess() = 0;
  virtual std::unique_ptr<PathResolver> createPathResolver() = 0;
  // A new instance of the outside error-message server; reached by name ("ErrMessage", "CloseMe").
  virtual ObjectRef createErrorMessageServer() = 0;

  // True for an existing ordinary file: not a directory, not hidden, not system.
  virtual bool isOrdinaryFile(const Text& path) = 0;
  virtual std::unique_ptr<TextFile> openTextFile(const Text& path) = 0;

  // The host's environment and profile functions, in UTF-16 text. The core never converts to a code
  // page: each host converts with its system's ANSI code page around its ANSI functions, so a
  // panel on another code page sees the names, paths and values it can hold. Counts are UTF-16
  // code units; buffer holds size of them, the terminator included.

  // The contract of GetEnvironmentVariable: the value's length when it fits (terminator excluded),
  // otherwise the size needed including the terminator, buffer left alone; 0 when not set (an
  // empty value too). Names are compared without letter case.
  virtual uint32_t getEnvironmentVariable(const Text& name, char16_t* buffer, uint32_t size) = 0;
  // The contract of GetPrivateProfileString (see platform/profile.h): the count copied into buffer,
  // terminated, at most size - 1 (254 for the 255-unit buffer, the rest cut off); when nothing is
  // found, the default with its trailing blanks dropped, so an all-blank default gives 0.
  virtual uint32_t getPrivateProfileString(const Text& section, const Text& key, const Text& defaultValue,
                                           char16_t* buffer, uint32_t size, const Text& file) = 0;

  virtual float twipsPerPixelX() = 0;
  virtual float twipsPerPixelY() = 0;

  // The full file name of the running library, e.g. C:\Program Files\HMI\Vestrano.ocx.
  virtual Text libraryFileName() = 0;

  // Modal, OK button only, the library's default title; returns when the operator confirms.
  virtual void messageBox(const Text& text) = 0;

  // Loads a GIF or BMP file; throws Failure when it cannot.
  virtual std::shared_ptr<Picture> loadPicture(const Text& path) = 0;
};

}  // namespace vestrano
