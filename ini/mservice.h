#pragma once
// Single settings from INI files, optionally relative to the HMI project.
#include "platform/library.h"

namespace vestrano {

Text LoadIniString(Library& library, Text section, Text key, Text file, bool resolve, bool showMessage);
bool LoadIniBoolean(Library& library, Text section, Text key, Text file, bool resolve, bool showMessage);

}  // namespace vestrano
