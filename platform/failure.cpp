/*
 * Turns an error number into a complete Failure: the factory looks up the number's description and
 * stores it with the number and the source, so raising code needs to give just a number.
 */
#include "platform/failure.h"

#include <string>

namespace vestrano {

Text standardDescription(int32_t number) {
  struct Row {
    int32_t number;
    const char16_t* text;
  };
  // The search below goes row by row and takes the first match, so rows need no order, but a
  // repeated number's second text would never appear.
  static constexpr Row kRows[] = {
      {err::kInvalidCall, u"Invalid procedure call or argument"},
      {err::kOverflow, u"Overflow"},
      {err::kOutOfMemory, u"Out of memory"},
      {err::kSubscript, u"Subscript out of range"},
      {err::kDivisionByZero, u"Division by zero"},
      {err::kTypeMismatch, u"Type mismatch"},
      {err::kInternal, u"Internal error"},
      {err::kFileNotFound, u"File not found"},
      {err::kPermissionDenied, u"Permission denied"},
      {err::kPathAccess, u"Path/File access error"},
      {err::kPathNotFound, u"Path not found"},
      {err::kNoSuchElement, u"Control array element doesn't exist"},
      {err::kInvalidValue, u"Invalid property value"},
      {err::kObjectNotSet, u"Object variable or With block variable not set"},
      {err::kInvalidUseOfNull, u"Invalid use of Null"},
      {err::kCannotCreate, u"ActiveX component can't create object"},
      {err::kWrongArguments, u"Wrong number of arguments or invalid property assignment"},
      {err::kNoSuchMember, u"Object doesn't support this property or method"},
      {err::kInvalidPicture, u"Invalid picture"},
  };
  for (const auto& row : kRows) {
    if (row.number == number) return row.text;
  }
  // A number without a row, such as 1000, still gets a description, with the number at its end.
  return u"Application-defined or object-defined error " + decimal(number);
}

Failure Failure::of(int32_t number, TextView source) {
  // Failure owns its source text, so the caller's view need not outlive this call.
  return Failure(number, standardDescription(number), Text(source));
}

}  // namespace vestrano
