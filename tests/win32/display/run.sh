#!/bin/sh
# The display test: the page under Wine's X11 driver on an X server of its own, compared with the
# simulated runtime's frames of the same world, which vestrano-sim draws here first.
#   run.sh DISPLAY_EXE OCX DOUBLES CONTROL_DOUBLES VESTRANO_SIM EXAMPLES WORK
# The Wine prefix is build-wine/display-prefix in the source tree (VESTRANO_DISPLAY_WINEPREFIX
# names another): made with the X11 driver, never the null driver of the other tests' prefix.
# WORK receives the frames, the screen captures and, where they differ, a picture of the
# differences (diff-WIDTH-STEP.ppm).
set -eu
if [ $# -ne 7 ]; then
  echo "usage: $0 DISPLAY_EXE OCX DOUBLES CONTROL_DOUBLES VESTRANO_SIM EXAMPLES WORK" >&2
  exit 2
fi
exe=$1 ocx=$2 doubles=$3 controls=$4 sim=$5 examples=$6 work=$7
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/tests/xvfb_start.sh"

for tool in wine wineserver Xvfb import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$0: $tool is not installed (scripts/deps.sh --windows installs it)" >&2
    exit 1
  fi
done
if [ ! -x "$sim" ]; then
  echo "$0: $sim is missing: the reference frames need the default preset built first" \
       "(cmake --preset default && cmake --build --preset default)" >&2
  exit 1
fi

WINEPREFIX=${VESTRANO_DISPLAY_WINEPREFIX:-$root/build-wine/display-prefix}
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
LANG=C.UTF-8
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LANG
unset WAYLAND_DISPLAY

rm -rf "$work"
mkdir -p "$work" "$(dirname "$WINEPREFIX")"
start=$(date +%s)

# An X server on a free display number; it goes when the test ends.
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM
start_xvfb "$work"
DISPLAY=$display
export DISPLAY
echo "X server on $DISPLAY"

windows() { echo "Z:$1" | tr / '\\'; }

# One run at a time in the prefix: made on first use, the server started detached from our output.
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.vestrano-display-ready" ]; then
  echo "making the display prefix $WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 9>&-
  wineserver -w 9>&-
  touch "$WINEPREFIX/.vestrano-display-ready"
fi
if wineserver -p5 </dev/null >/dev/null 2>&1 9>&-; then
  wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
fi
for dll in "$doubles" "$controls" "$ocx"; do
  wine regsvr32 /s "$dll" </dev/null 9>&-
done

VESTRANO_DISPLAY_WORK=$(windows "$work")
VESTRANO_DISPLAY_UNIX_WORK=$work
VESTRANO_IMPORT=$(windows "$(command -v import)")
export VESTRANO_DISPLAY_WORK VESTRANO_DISPLAY_UNIX_WORK VESTRANO_IMPORT
project=$examples/project

# The simulated runtime's frames and dumps of the scenario the test program writes.
wine "$exe" scenario "$ocx" "$doubles" "$controls" "$project" </dev/null 9>&-
for width in 800 1024 1280; do
  (cd "$work" && "$sim" --width "$width" --project "$project" --drive "$examples/drive" \
    --values "$work/values.ini" --script "sim-$width.txt" >"sim-$width.log")
done
for png in "$work"/sim-*.png; do
  convert "$png" "ppm:${png%.png}.ppm"
done
echo "reference frames drawn in $(($(date +%s) - start)) s"

status=0
wine "$exe" view "$ocx" "$doubles" "$controls" "$project" </dev/null 9>&- || status=1
wine "$exe" screen "$ocx" "$doubles" "$controls" "$project" </dev/null 9>&- || status=1
echo "display test took $(($(date +%s) - start)) s"
exit $status
