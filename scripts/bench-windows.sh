#!/bin/sh
# The Windows benchmark under Wine, for both bitnesses or the one named:
#   scripts/bench-windows.sh [x64|x86] [--rounds N]
# Builds the benchmark in the Windows presets (their RelWithDebInfo build), then in a
# Wine prefix of its own (build-wine/bench-prefix) registers Vestrano.ocx and the contained
# controls' doubles of each bitness and runs vestrano_bench_windows on the sample project.
# Each goal is printed beside its yardstick, measured in the same run; the first start in a
# process beside the contained controls' first creation, each in fresh processes.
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
      sed -n "2,8p" "$0" | sed 's/^# \{0,1\}//'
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
  project="Z:$(printf '%s' "$root/examples/project" | tr / '\\')"
  bench="$build/vestrano_bench_windows.exe"
  scripts/wine-run.sh "$bench" "$project" --rounds "$rounds" || status=1
  # The first start in a process against the contained controls' first creation in a process,
  # each in fresh processes, alternating; medians of five.
  for i in 1 2 3 4 5; do
    scripts/wine-run.sh "$bench" "$project" --first page || status=1
    scripts/wine-run.sh "$bench" "$project" --first controls || status=1
  done | awk '
    / page: / { page[++p] = $3 }
    / controls: / { controls[++c] = $3 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return a[int((n + 1) / 2)]
    }
    END {
      if (p == 0 || c == 0) { print "first start: not measured"; exit 1 }
      mp = median(page, p); mc = median(controls, c)
      printf "first start in a fresh process: %.2f ms, the contained controls alone in a fresh process %.2f ms: %.2fx (goal <= 2x: %s)\n", mp, mc, mp / mc, mp / mc <= 2 ? "met" : "not met"
    }' || status=1
done
exit $status
