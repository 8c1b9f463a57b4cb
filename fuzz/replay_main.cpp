// Feeds every file of the directories (or files) named on the command line to a fuzz target, so
// that its corpus replays without libFuzzer. Fails when nothing was found to replay, and, with
// --timeout SECONDS, as soon as one input takes longer, naming it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// What the alarm's handler writes: prepared before each input, as a handler may not allocate.
std::string gTimedOut;

extern "C" void onAlarm(int) {
  const ssize_t ignored = ::write(STDERR_FILENO, gTimedOut.data(), gTimedOut.size());
  (void)ignored;
  ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  unsigned seconds = 0;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--timeout") {
      const std::string_view v = i + 1 < argc ? argv[++i] : "";
      if (std::from_chars(v.data(), v.data() + v.size(), seconds).ec != std::errc() || seconds == 0) {
        std::fprintf(stderr, "--timeout wants a whole number of seconds above 0\n");
        return 2;
      }
      continue;
    }
    const fs::path named(argv[i]);
    if (fs::is_directory(named)) {
      for (const auto& entry : fs::recursive_directory_iterator(named))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else if (fs::is_regular_file(named)) {
      inputs.push_back(named);
    } else {
      std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
      return 1;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (seconds > 0) ::signal(SIGALRM, onAlarm);
  for (const auto& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Named before the run, so that a crash says which input it was.
    std::fprintf(stderr, "%s\n", input.string().c_str());
    gTimedOut = "input took longer than " + std::to_string(seconds) + " s: " + input.string() + "\n";
    ::alarm(seconds);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ::alarm(0);
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return inputs.empty() ? 1 : 0;
}
