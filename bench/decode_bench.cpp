// Decoding the panel's kind of picture: a small symbol GIF and a small BMP.
#include <benchmark/benchmark.h>

#include "picture_files.h"
#include "sim/runtime/sim_picture.h"

namespace {

constexpr int kSide = 64;

std::string symbolGif() {
  vestrano::testing::GifPicture gif{kSide, kSide, {}, {}, 0};
  // Multiplying by 0x111111 puts the same byte in all three channels, so the palette is sixteen
  // greys from black to white in steps of 0x11.
  for (uint32_t i = 0; i < 16; ++i) gif.palette.push_back(i * 0x111111u);
  // The index changes from nearly every pixel to the next, so the encoder does not get long runs.
  for (int i = 0; i < kSide * kSide; ++i) gif.indices.push_back(static_cast<uint8_t>((i / 7 + i % 5) % 16));
  return vestrano::testing::makeGif(gif);
}

std::string symbolBmp() {
  std::vector<std::vector<uint32_t>> rows(kSide, std::vector<uint32_t>(kSide));
  // With 64 pixels a side, x * 4 reaches 252 at most and stays inside its channel's byte.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) rows[y][x] = static_cast<uint32_t>(x * 4 << 16 | y * 4 << 8 | (x ^ y));
  return vestrano::testing::makeBmp(kSide, kSide, 24, vestrano::testing::bmpRows24(kSide, rows));
}

void decode(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) benchmark::DoNotOptimize(vestrano::sim::decodePicture(bytes, "bench"));
  // Throughput is counted in bytes of the encoded file, not of decoded pixels.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void DecodeGif64(benchmark::State& state) { decode(state, symbolGif()); }
void DecodeBmp64(benchmark::State& state) { decode(state, symbolBmp()); }

}  // namespace

BENCHMARK(DecodeGif64);
BENCHMARK(DecodeBmp64);
