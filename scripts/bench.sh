#!/bin/sh
# Builds the Release benchmarks and runs them: each goal's figure against its yardstick, measured
# side by side in one run (21 interleaved repetitions, medians). Extra arguments go to the
# benchmark binary, e.g. --benchmark_filter=Frame.
set -eu
case "${1:-}" in
  -h | --help)
    echo "usage: scripts/bench.sh [BENCHMARK OPTIONS...]"
    echo "Builds the Release benchmarks in build-bench/ and runs them, then prints each goal against"
    echo "its yardstick. Arguments go to build-bench/vestrano_bench (e.g. --benchmark_filter=Frame)."
    echo "JOBS sets the build's parallel jobs (default 6)."
    exit 0 ;;
esac
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVESTRANO_BENCH=ON -DVESTRANO_TESTS=OFF >/dev/null
cmake --build build-bench -j"${JOBS:-6}"
exec build-bench/vestrano_bench "$@"
