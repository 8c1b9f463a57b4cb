// Writes the sample logs into a folder: make_logs DIR
#include <fstream>
#include <iostream>
#include <string>

#include "loggen.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::cerr << "usage: make_logs DIR   writes the sample data logs into DIR\n";
    // Asking for help succeeds; a wrong argument count exits with 2.
    return argc == 2 ? 0 : 2;
  }
  for (const auto& log : vestrano::loggen::kSampleLogs) {
    const std::string file = std::string(argv[1]) + "/" + std::string(log.file);
    // Binary mode keeps the line endings exactly as the generators write them.
    std::ofstream out(file, std::ios::binary);
    log.write(out);
    // Closing flushes, so a late write error shows in the check below.
    out.close();
    if (!out) {
      std::cerr << "make_logs: cannot write " << file << '\n';
      return 1;
    }
  }
  return 0;
}
