#!/bin/sh
# The replay in the live window on a virtual X server: it plays at --speed times real time with the
# logged time in the window's title, and once the window closes the rest of the log is played.
# Usage: replay_xvfb.sh VESTRANO_SIM LOG. Exit 77 (skipped) when Xvfb or xwininfo is missing.
set -u
. "$(dirname "$0")/xvfb_start.sh"
sim=${1:?usage: replay_xvfb.sh path/to/vestrano-sim log.csv}
log=${2:?usage: replay_xvfb.sh path/to/vestrano-sim log.csv}
for tool in Xvfb xwininfo; do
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

# The power-cut log starts at 23:30:00; at 600 times real time 2 s are 20 minutes of log.
DISPLAY=$display "$sim" --replay "$log" --speed 600 --quit-after 3000 --changes "$work/c.csv" \
  >"$work/sim.out" 2>&1 &
sim_pid=$!
sleep 2
title=$(DISPLAY=$display xwininfo -root -tree | grep -o '"Vestrano replay [^"]*"')
wait "$sim_pid"
rc=$?
status=0
if [ "$rc" -ne 0 ]; then
  echo "FAIL: vestrano-sim exited $rc"; cat "$work/sim.out"; exit 1
fi
case "$title" in
  # Real time passes also while the window opens: a margin each side, none near 1x.
  *"2027-01-01T23:3"[3-9]*" x600"*|*"2027-01-01T23:"[45]*" x600"*|*"2027-01-02T00:0"*" x600"*)
    echo "ok: title $title" ;;
  *) echo "FAIL: title '$title', expected a logged time from 23:33 to 00:09 and x600"; status=1 ;;
esac
if grep -q "to 2027-01-02T01:10:00.000, 12001 refreshes" "$work/sim.out" &&
   grep -q "^2027-01-02T00:30:00.000,accumulator,5,accumulator,0,,,true,0%" "$work/c.csv"; then
  echo "ok: the rest of the log was played after the window closed"
else
  echo "FAIL: the replay did not reach the log's end"; cat "$work/sim.out"; status=1
fi
exit $status
