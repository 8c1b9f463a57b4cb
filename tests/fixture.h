/*
 * Gives a test its own temporary folder, with a simulated host over two subfolders and a library
 * built on that host. A test seeds files and host variables, calls the library, then reads what
 * the host reported. The folder is deleted when the fixture is destroyed.
 */
#pragma once
// A fresh simulated runtime per test: an empty project folder, an empty simulated drive, one Library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/library.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::testing {

inline std::filesystem::path freshDirectory(const std::string& what) {
  // Seeded once per process; the random suffix keeps test processes running side by side out of
  // one another's folders.
  static std::mt19937_64 random{std::random_device{}()};
  auto dir = std::filesystem::temp_directory_path() / ("vestrano-" + what + "-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  return dir;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string utf8(const Text& t) { return toUtf8(t); }

// The number of the Failure f throws, or 0 when it throws none.
inline int32_t failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

class SimTest : public ::testing::Test {
 protected:
  SimTest() : root_(freshDirectory("test")), host_(settings(root_)), library_(host_) {}
  ~SimTest() override {
    // The error_code overload does not throw on a failed delete; an exception leaving a destructor
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  static sim::SimSettings settings(const std::filesystem::path& root) {
    sim::SimSettings s;
    s.project = root / "project";
    s.drive = root / "drive";
    std::filesystem::create_directories(s.project);
    std::filesystem::create_directories(s.drive / "c");
    return s;
  }

  std::filesystem::path project(const std::string& relative) const { return root_ / "project" / relative; }
  std::filesystem::path drive(const std::string& relative) const { return root_ / "drive" / relative; }
  void set(TextView name, Variant v) { host_.variables().set(Text(name), std::move(v)); }
  const sim::Ring<sim::Report>& reports() const { return host_.reports(); }

  // Declaration order matters: host_ is built from root_, and library_ from host_.
  std::filesystem::path root_;
  sim::SimHost host_;
  Library library_;
};

}  // namespace vestrano::testing
