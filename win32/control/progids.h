#pragma once
// The ProgIDs the contained controls are created by: the designs' library and class names, each
// replaceable by a line in the settings file beside the DLL, so that a panel whose libraries
// register other ProgIDs needs no rebuild.
#include <windows.h>

#include "platform/design.h"

namespace vestrano::win32 {

// The settings file's name beside the DLL, its section, and the key of each kind.
inline constexpr TextView kSettingsFile = u"Vestrano.ini";
inline constexpr TextView kProgIdSection = u"ProgID";
// The key a kind's ProgID is overridden under, e.g. "VWSIndex"; empty for the kinds we draw.
TextView classKeyOf(ControlKind kind) noexcept;
TextView defaultProgIdOf(ControlKind kind) noexcept;

// The ProgID for kind: the settings file's entry when it has one, the default otherwise.
// settings: the full path of the settings file.
Text progIdOf(ControlKind kind, const Text& settings);

// The runtime licence key of kind's class from the settings file's [Licence] section, under the
// same key as its ProgID; empty without one.
inline constexpr TextView kLicenceSection = u"Licence";
Text licenceKeyOf(ControlKind kind, const Text& settings);

// The page's ServiceStufe from the settings file's [Page] section, the installation's default
// without one.
int16_t serviceStufeOf(const Text& settings);

// The settings file beside the module.
Text settingsFileBeside(HMODULE module);

}  // namespace vestrano::win32
