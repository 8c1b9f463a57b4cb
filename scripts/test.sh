#!/bin/sh
# Builds everything and runs all tests: the normal build, the sanitizer build, then the Windows
# builds (64- and 32-bit, cross-built with mingw-w64, their tests run under Wine).
# VESTRANO_JOBS sets the parallel jobs (default: the processor count).
set -eu
case "${1:-}" in
  -h | --help)
    echo "usage: scripts/test.sh"
    echo "Builds the presets default, sanitize, windows-x64 and windows-x86 and runs their tests"
    echo "(the Windows ones under Wine); installs missing packages first. VESTRANO_JOBS sets the jobs."
    echo "Exit codes: 0 every build and test passed, else the failing step's."
    exit 0 ;;
esac
cd "$(dirname "$0")/.."
scripts/deps.sh --windows
jobs=${VESTRANO_JOBS:-$(nproc 2>/dev/null || echo 4)}
for preset in default sanitize windows-x64 windows-x86; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
