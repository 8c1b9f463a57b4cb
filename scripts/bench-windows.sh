#!/bin/sh
# The Windows benchmark under Wine, for both bitnesses or the one named:
#   scripts/bench-windows.sh [x64|x86] [--rounds N]
# Builds the Windows presets (Release figures need no other build type: the presets' own), then in a
# Wine prefix of its own (build-wine/bench-prefix) registers Vestrano.ocx and the contained
# controls' doubles of each bitness and runs vestrano_bench_windows on the sample project.
# Each goal is printed beside its yardstick, measured in the same run.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
targets="x64 x86"
rounds=15
while [ $# -gt 0 ]; do
  case $1 in
    x64 | x86) targets=$1 ;;
    --rounds)
      [ $# -ge 2 ] || { echo "$0: --rounds needs a number" >&2; exit 2; }
      rounds=$2
      shift
      ;;
    -h | --help)
      sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "$0: unknown argument $1 (try --help)" >&2
      exit 2
      ;;
  esac
  shift
done
jobs=${VESTRANO_JOBS:-6}
VESTRANO_WINEPREFIX=$root/build-wine/bench-prefix
export VESTRANO_WINEPREFIX
status=0
for target in $targets; do
  preset=windows-$target
  build=$root/build-$preset
  echo "== $preset: building"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" --target vestrano_bench_windows >/dev/null
  echo "== $preset: registering in $VESTRANO_WINEPREFIX"
  for dll in "$build/Vestrano.ocx" "$build/VestranoControlDoubles.dll"; do
    scripts/wine-run.sh regsvr32 /s "$dll" || { echo "$0: regsvr32 $dll failed" >&2; exit 1; }
  done
  echo "== $preset: running"
  scripts/wine-run.sh "$build/vestrano_bench_windows.exe" "Z:$root/examples/project" --rounds "$rounds" || status=1
done
exit $status
