#!/bin/sh
# Runs the core runner and looks for lines whose values are known independently of it, so that
# the output the other builds are compared with is itself right.
set -eu
out=$("$1")
status=0
while IFS= read -r pattern; do
  [ -z "$pattern" ] && continue
  if ! printf '%s\n' "$out" | grep -Eq "$pattern"; then
    echo "no line matches: $pattern"
    status=1
  fi
done <<'PATTERNS'
^screen 800 12: Aufloesung 800 FaktorX 0.625 FaktorY 0.5859375 TwipsProPixel 12 12$
^screen 1280 9.6: Aufloesung 1280 FaktorX 1 FaktorY 1 TwipsProPixel 9.6 9.6$
^800 12 1152 [^:]*: [^ ]+ 900 
^1024 15 1001 [^:]*: [^ ]+ 795 
^1280 15 1001 [^:]*: 1001 1001 
^800 15 40000 [^:]*:.* K 0 !6 K 0 !6$
^half 2.5: 2 2.5 2.5$
^half -2.5: -2 -2.5 -2.5$
^half 32767.5: !6 32767.5 32767.5$
^half -32768.5: -32768 -32768.5 -32768.5$
^limit 3.4028234663852886e\+38: !6 3.4028235e\+38 3.4028234663852886e\+38$
^ini 0 \[project\] VERSION d0 255: 3 "3.1"$
^ini 0 \[Project\] Quoted d0 255: 10 "  spaced  "$
^ini 0 \[Project\] Missing d1 255: 8 "fallback"$
^ini 1 \[Long\] Value d0 255: 254 "v{254}"$
^cases: geometry [0-9]+ variant [0-9]+ profile [0-9]+$
PATTERNS
exit $status
