// Any bytes as c:\Software.txt: the line reader splits them as a plain reference split does, at
// any read-buffer size, and the service-pack rule takes every line, with one report for each
// service-pack line it cannot use. Input: a byte for the buffer size, then the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "panel/ver1.h"
#include "services/guard.h"
#include "sim/runtime/sim_host.h"
#include "sim/runtime/textfile.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Lines end at CR or CR LF; a lone LF is part of its line; the last line may have no end.
std::vector<std::string> referenceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      lines.push_back(line);
      line.clear();
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool isServicePackLine(const vestrano::Text& line) {
  return line.find(u"Service Pack") != vestrano::Text::npos &&
         line.find(u"Service Pack XP") == vestrano::Text::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestrano;
  if (size < 1) return 0;
  const size_t bufferSize = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const int fd = memfd_create("Software.txt", MFD_CLOEXEC);
  check(fd >= 0);
  check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  check(lseek(fd, 0, SEEK_SET) == 0);
  const auto file = sim::ansiTextFileOver(fd, bufferSize);
  std::vector<Text> lines;
  while (auto line = file->readLine()) lines.push_back(std::move(*line));
  check(!file->readLine());

  const auto expected = referenceLines(bytes);
  check(lines.size() == expected.size());
  for (size_t i = 0; i < lines.size(); ++i) check(lines[i] == fromAnsi(expected[i]));

  sim::SimHost host{sim::SimSettings{}};
  Library library(host);
  Guard guard(library, u"BildShow");
  Text servicePack = u"0.0";
  size_t unusable = 0;
  for (const Text& line : lines) {
    const Text before = servicePack;
    ServicePackOfLine(guard, line, servicePack);
    if (!isServicePackLine(line)) {
      check(servicePack == before);
      continue;
    }
    const size_t at = line.find(u"Version: ");
    const size_t from = at == Text::npos ? 8 : at + 9;
    const Text rest = from < line.size() ? line.substr(from) : Text();
    const size_t close = rest.rfind(u')');
    if (close == Text::npos) {
      ++unusable;
      check(servicePack == before);
    } else {
      check(servicePack == rest.substr(0, close));
    }
  }
  check(host.reports().size() == unusable);
  return 0;
}
