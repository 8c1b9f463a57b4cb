#!/bin/sh
# Runs the native core runner and another build's, and compares the outputs byte for byte.
#   compare.sh OUTPUT_DIR NATIVE_RUNNER RUNNER_COMMAND...
# On a difference it prints how many cases of each kind differ and the first few of them.
set -eu
dir=$1
native=$2
shift 2
mkdir -p "$dir"
"$native" >"$dir/native.txt"
"$@" >"$dir/other.txt"
if cmp -s "$dir/native.txt" "$dir/other.txt"; then
  echo "identical: $(tail -n 1 "$dir/native.txt")"
  exit 0
fi
echo "the outputs differ ($dir/native.txt, $dir/other.txt)"
# A geometry line holds three cases: PosObjekt, then KorrekturTwipPix horizontally and vertically.
awk '
  NR == FNR { native[FNR] = $0; lines = FNR; next }
  {
    other[FNR] = $0
    if (native[FNR] == $0) next
    kind = $1 ~ /^[0-9]/ ? "geometry" : $1
    if (kind == "geometry") {
      split(native[FNR], a, " K "); split($0, b, " K ")
      if (a[1] != b[1]) n["PosObjekt"]++
      if (a[2] != b[2]) n["KorrekturTwipPix horizontal"]++
      if (a[3] != b[3]) n["KorrekturTwipPix vertical"]++
    } else n[kind]++
    if (++shown <= 5) printf "native: %s\nother:  %s\n", native[FNR], $0
  }
  END {
    if (FNR != lines) printf "line counts differ: %d native, %d other\n", lines, FNR
    for (k in n) printf "%d %s cases differ\n", n[k], k
  }' "$dir/native.txt" "$dir/other.txt"
exit 1
