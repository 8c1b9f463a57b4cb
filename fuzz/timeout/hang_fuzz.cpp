// A target that never returns for the input "hang": the replay's time-out must end it.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 4 && std::memcmp(data, "hang", 4) == 0)
    for (volatile bool forever = true; forever;) {
    }
  return 0;
}
