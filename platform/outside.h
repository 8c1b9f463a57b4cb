#pragma once
// The outside components the page works with: their members and dispatch identifiers.
#include "platform/object.h"

namespace vestrano::footer {
inline constexpr TextView kTypeName = u"Fußzeile";
// Indexed by the key number as an unsigned 8-bit value.
inline constexpr DispId kTasteFreigabe = 0x68030004;
inline constexpr DispId kTasteFarbe = 0x68030006;
inline constexpr DispId kTasteBild = 0x68030007;
}  // namespace vestrano::footer

namespace vestrano::header {
inline constexpr TextView kTypeName = u"Header";
}

namespace vestrano::ver2 {
inline constexpr TextView kTypeName = u"Ver2";
inline constexpr DispId kLesen = 0x68030000;
inline constexpr DispId kAnzeige = 0x68030001;
inline constexpr DispId kAufbau = 0x68030002;
inline constexpr DispId kPfad = 0x68030003;
inline constexpr DispId kSchaltIst = 0x68030004;
}  // namespace vestrano::ver2

namespace vestrano::errorserver {
inline constexpr TextView kErrMessage = u"ErrMessage";
inline constexpr TextView kCloseMe = u"CloseMe";
}  // namespace vestrano::errorserver
