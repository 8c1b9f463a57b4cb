#pragma once
// The one exception type of the logic: what a late-bound host reports as number, description, source.
#include <cstdint>
#include <exception>

#include "platform/text.h"

namespace vestrano {

// Source of failures raised by the library's own steps.
inline constexpr TextView kLibrarySource = u"Vestrano";

// The classic numbers hosts of this kind report.
namespace err {
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscript = 9;
inline constexpr int32_t kDivisionByZero = 11;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kInternal = 51;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kPermissionDenied = 70;
inline constexpr int32_t kPathAccess = 75;
inline constexpr int32_t kPathNotFound = 76;
inline constexpr int32_t kNoSuchElement = 340;
inline constexpr int32_t kInvalidValue = 380;
inline constexpr int32_t kObjectNotSet = 91;
inline constexpr int32_t kInvalidUseOfNull = 94;
inline constexpr int32_t kCannotCreate = 429;
inline constexpr int32_t kWrongArguments = 450;
inline constexpr int32_t kNoSuchMember = 438;
inline constexpr int32_t kInvalidPicture = 481;
}  // namespace err

class Failure : public std::exception {
 public:
  Failure(int32_t number, Text description, Text source = Text(kLibrarySource))
      : number_(number), description_(std::move(description)), source_(std::move(source)) {}

  // A failure with the standard description of its number.
  static Failure of(int32_t number, TextView source = kLibrarySource);

  int32_t number() const noexcept { return number_; }
  const Text& description() const noexcept { return description_; }
  const Text& source() const noexcept { return source_; }
  const char* what() const noexcept override { return "vestrano::Failure"; }

 private:
  int32_t number_;
  Text description_;
  Text source_;
};

// The standard description hosts give for a number ("Overflow", "Type mismatch", ...).
Text standardDescription(int32_t number);

}  // namespace vestrano
