# Sourced by the tests that need an X server: start_xvfb WORK starts Xvfb on a display number it
# picks itself, sets $xvfb to its process and $display to ":N", or fails the test with Xvfb's log.
# The caller kills $xvfb when it ends.
start_xvfb() {
  # Xvfb picks a free display itself and writes its number to the descriptor.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  _tries=0
  while [ ! -s "$1/display" ]; do
    _tries=$((_tries + 1))
    if [ "$_tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
      echo "FAIL: Xvfb did not start; its log:"
      cat "$1/xvfb.log"
      exit 1
    fi
    sleep 0.1
  done
  display=":$(head -n1 "$1/display")"
}
