#!/bin/sh
# Builds vestrano-sim and runs the diagnostics page on the sample project: a live window where
# there is a display, else a PNG snapshot and a text summary. Arguments go to vestrano-sim.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target vestrano-sim
exec build/vestrano-sim "$@"
