// Cold start of the command: a headless run (frame, PNG, summary) beside printing the version.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace vestrano::bench {
namespace {

const std::filesystem::path kCommand = std::filesystem::path(VESTRANO_BINARY_DIR) / "vestrano-sim";

// Runs the command with its output thrown away; false when it cannot start or fails.
bool run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string command = kCommand.string();
  argv.push_back(command.data());
  // posix_spawn takes pointers to non-const characters, so the arguments are copied. The copy is
  // complete before any pointer is taken, since a growing vector could move its strings.
  std::vector<std::string> copies = arguments;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, command.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, and then there is no child to wait for.
  if (started != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child ended by a signal counts as failed, as does one with a non-zero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void start(benchmark::State& state, const std::vector<std::string>& arguments) {
  for (auto _ : state)
    if (!run(arguments)) {
      // One failed run ends the benchmark with an error, so its time is not reported as a result.
      state.SkipWithError("vestrano-sim failed");
      break;
    }
}

void ColdStartVersion(benchmark::State& state) { start(state, {"--version"}); }
void ColdStartHeadless(benchmark::State& state) {
  // Each iteration writes to the same path, so a single file is left to remove after the loop.
  const auto png = std::filesystem::temp_directory_path() / "vestrano-bench-start.png";
  start(state, {"--headless", "--png", png.string()});
  std::filesystem::remove(png);
}

// The work happens in a child process, whose processor time is not this process's own, so
// wall-clock time is what counts.
BENCHMARK(ColdStartVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ColdStartHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vestrano::bench
