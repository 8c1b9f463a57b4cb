#!/bin/sh
# Builds vestrano-sim and runs the diagnostics page on the sample project: a live window where
# there is a display, else a PNG snapshot and a text summary. Arguments go to vestrano-sim.
set -eu
case "${1:-}" in
  -h | --help)
    echo "usage: scripts/demo.sh [VESTRANO-SIM OPTIONS...]"
    echo "Installs missing packages, builds build/vestrano-sim and runs it on the sample project:"
    echo "a live window where there is a display, else vestrano-<width>.png and a summary."
    echo "Every argument goes to vestrano-sim (build/vestrano-sim --help lists them)."
    exit 0 ;;
esac
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target vestrano-sim
exec build/vestrano-sim "$@"
