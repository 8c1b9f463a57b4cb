#pragma once
// The text summary of a headless vestrano-sim run.
#include <string>

namespace vestrano::sim {

class SimRuntime;
class TextTable;

// For each live page: the six rows (name, reading, box colour as a word, status picture), the
// version and service-pack texts, or what the second panel variant was given; then every report
// with its five arguments and every message box text.
std::string summarize(const SimRuntime& runtime, const TextTable* texts);

// A colour of the logic (0x00BBGGRR) as a word where it is one of the panel's, else hex.
std::string colourWord(int32_t bgr);

}  // namespace vestrano::sim
