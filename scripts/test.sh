#!/bin/sh
# Builds everything and runs all tests: the normal build, the sanitizer build, then the Windows
# builds (64- and 32-bit, cross-built with mingw-w64, their tests run under Wine).
# VESTRANO_JOBS sets the parallel jobs (default: the processor count).
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh --windows
jobs=${VESTRANO_JOBS:-$(nproc 2>/dev/null || echo 4)}
for preset in default sanitize windows-x64 windows-x86; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
