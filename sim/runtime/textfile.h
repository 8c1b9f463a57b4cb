#pragma once
// Text files of the simulated runtime as the panels read them: ANSI bytes, lines ended by CR or CR LF.
#include <filesystem>
#include <memory>

#include "platform/host.h"

namespace vestrano::sim {

// Throws Failure when the file cannot be opened: 53 missing, 75 a directory or otherwise unusable,
// 70 no permission.
std::unique_ptr<TextFile> openAnsiTextFile(const std::filesystem::path& local);

}  // namespace vestrano::sim
