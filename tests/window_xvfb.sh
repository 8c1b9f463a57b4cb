#!/bin/sh
# The live window on a virtual X server: the page shows in it and the command closes by itself.
# Usage: window_xvfb.sh VESTRANO_SIM. Exit 77 (skipped) when Xvfb, xwd or convert is missing.
set -u
. "$(dirname "$0")/xvfb_start.sh"
sim=${1:?usage: window_xvfb.sh path/to/vestrano-sim}
for tool in Xvfb xwd convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"

DISPLAY=$display "$sim" --window --quit-after 2500 --width 1280 >"$work/sim.out" 2>&1 &
sim_pid=$!
sleep 1.5
xwd -root -display "$display" | convert xwd:- "png:$work/screen.png"
wait "$sim_pid"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "FAIL: vestrano-sim exited $rc"; cat "$work/sim.out"; exit 1
fi

# R,G,B of one screen pixel.
pixel() {
  convert "$work/screen.png" -format \
    "%[fx:round(255*p{$1,$2}.r)],%[fx:round(255*p{$1,$2}.g)],%[fx:round(255*p{$1,$2}.b)]" info:
}
status=0
expect() {
  got=$(pixel "$2" "$3")
  if [ "$got" = "$4" ]; then
    echo "ok: $1 at $2,$3 is $got"
  else
    echo "FAIL: $1 at $2,$3 is $got, expected $4"; status=1
  fi
}
# At 1280 x 1024: the title row lies on the page's own light grey right of its text; the header
# band starts at the top, the footer band at 13740 twips = 916 pixels.
expect "page background" 1200 120 "192,192,192"
expect "header band" 640 4 "46,58,76"
expect "footer band" 640 917 "60,72,88"
exit $status
