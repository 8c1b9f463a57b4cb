#pragma once
// Text files of the simulated runtime as the panels read them: ANSI bytes, lines ended by CR or CR LF.
#include <cstddef>
#include <filesystem>
#include <memory>

#include "platform/host.h"

namespace vestrano::sim {

// Throws Failure when the file cannot be opened: 53 missing, 75 a directory or otherwise unusable,
// 70 no permission.
std::unique_ptr<TextFile> openAnsiTextFile(const std::filesystem::path& local);

// The same reader over an open descriptor, which it closes, with a read buffer of bufferSize bytes:
// a small buffer puts line ends on buffer edges.
std::unique_ptr<TextFile> ansiTextFileOver(int fd, size_t bufferSize);

}  // namespace vestrano::sim
