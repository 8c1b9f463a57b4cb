#!/bin/sh
# Runs a Windows program under Wine, headless, in the project's private prefix:
#   scripts/wine-run.sh PROGRAM ARGS...
# The prefix is build-wine/prefix in the source tree unless VESTRANO_WINEPREFIX names another.
# On its first start it gets the null graphics driver, so no X server is needed. The wineserver
# and Wine's own services are started detached from our output, so a caller that waits for the
# end of the output (ctest) does not wait for them too.
set -eu
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  echo "usage: $0 PROGRAM [ARGS...]"
  echo "Runs a Windows program under Wine, headless, in the prefix build-wine/prefix"
  echo "(VESTRANO_WINEPREFIX names another), made on first use with the null graphics driver."
  exit 0
fi
if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
WINEPREFIX=${VESTRANO_WINEPREFIX:-$root/build-wine/prefix}
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
LANG=C.UTF-8
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LANG
unset DISPLAY WAYLAND_DISPLAY

for tool in wine wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$0: $tool is not installed (scripts/deps.sh --windows installs it)" >&2
    exit 127
  fi
done

mkdir -p "$(dirname "$WINEPREFIX")"
# One caller creates the prefix; tests started in parallel wait for it.
(
  flock 9
  if [ ! -f "$WINEPREFIX/.vestrano-ready" ]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 9>&-
    wineserver -w 9>&-
    touch "$WINEPREFIX/.vestrano-ready"
  fi
  # A server already running for this prefix makes this exit with 2. A new one gets Wine's own
  # services started here, with our output closed, rather than by the program below.
  if wineserver -p5 </dev/null >/dev/null 2>&1 9>&-; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"

exec wine "$@"
