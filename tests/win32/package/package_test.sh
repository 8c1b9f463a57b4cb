#!/bin/sh
# Installs the release archive as a panel's engineer would, in a Wine prefix of its own made fresh:
# unpack, register.cmd, both classes from the system's script host, unregister.cmd, and the
# registry's class keys exactly as they were before.
#   package_test.sh ARCHIVE WORKDIR BITS CSCRIPT CLASSES_VBS
set -eu
archive=$1 work=$2 bits=$3 cscript=$4 vbs=$5

fail() {
  echo "package test: $*" >&2
  exit 1
}
[ -f "$archive" ] || fail "no archive $archive"

# Only this test's wineserver is stopped, by its prefix; the prefix goes when the test passed.
WINEPREFIX=$work/prefix
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
LANG=C.UTF-8
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LANG
unset DISPLAY WAYLAND_DISPLAY
passed=no
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ "$passed" = yes ]; then rm -rf "$WINEPREFIX"; fi
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/unpacked"

echo "== unpacking $(basename "$archive")"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
root=$work/unpacked/$(basename "$archive" .zip)
for f in Vestrano.ocx register.cmd unregister.cmd README.txt Vestrano.ini CHANGELOG.md \
  HMI-Project/Parameter/Program.ini HMI-Project/Standard/F_Exit_800.gif; do
  [ -f "$root/$f" ] || fail "the archive has no $f"
done
for width in 800 1024 1280; do
  for name in Temp Fan Volt Batt Cab Accu Ok Esc; do
    [ -f "$root/HMI-Project/Vestrano/Vestrano_${name}_$width.gif" ] || fail "no Vestrano_${name}_$width.gif"
  done
  [ -f "$root/HMI-Project/Vestrano/VestranoVer1_$width.bmp" ] || fail "no VestranoVer1_$width.bmp"
  [ -f "$root/HMI-Project/Standard/F_Exit_$width.gif" ] || fail "no F_Exit_$width.gif"
done

# The version resource, as Explorer's Details and inventory tools read it.
"$VESTRANO_WINDRES" -i "$root/Vestrano.ocx" -O rc >"$work/resources.rc" || fail "no resources in Vestrano.ocx"
major=${VESTRANO_VERSION%%.*} rest=${VESTRANO_VERSION#*.}
numbers="$major, ${rest%%.*}, ${rest#*.}, 0"
for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" \
  "VALUE \"FileDescription\", \"Vestrano diagnostics controls ($bits-bit)\"" \
  "VALUE \"FileVersion\", \"$VESTRANO_VERSION\"" "VALUE \"ProductVersion\", \"$VESTRANO_VERSION\"" \
  "VALUE \"OriginalFilename\", \"Vestrano.ocx\"" "VALUE \"ProductName\", \"Vestrano\""; do
  grep -qxF "$line" "$work/resources.rc" || grep -qF " $line" "$work/resources.rc" ||
    fail "the version resource lacks: $line"
done

echo "== a fresh prefix"
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p5 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1 || true

# The script host registers its own interfaces on its first run: that is done before the snapshot.
printf 'WScript.Echo "ready"\r\n' >"$work/ready.vbs"
wine "$cscript" //nologo "Z:$work/ready.vbs" </dev/null >/dev/null 2>&1 || fail "the script host does not run"

# Both registry views of the machine's classes, where a registration writes, as UTF-8 text.
snapshot() {
  for view in 64 32; do
    wine reg export 'HKLM\Software\Classes' "Z:$work/$1-$view.reg" "/reg:$view" /y </dev/null >/dev/null 2>&1 ||
      fail "reg export of the $view-bit view failed"
    iconv -f UTF-16LE -t UTF-8 "$work/$1-$view.reg" | tr -d '\r' >"$work/$1-$view.txt"
  done
}
snapshot before

windows=$(printf '%s' "$root" | tr / '\\')
cmd64=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/cmd.exe
cmd32=/usr/lib/i386-linux-gnu/wine/i386-windows/cmd.exe

# Registered from a 64-bit prompt, as Explorer starts it, and unregistered from a 32-bit one: both
# ways to the regsvr32 of the DLL's bitness.
echo "== register.cmd"
out=$(wine "$cmd64" /c "Z:$windows\\register.cmd" </dev/null 2>&1) || fail "register.cmd failed: $out"
printf '%s\n' "$out"
printf '%s' "$out" | grep -q "registered .*($bits-bit, version " || fail "register.cmd did not say what it did"

snapshot registered
grep -qixF '[HKEY_LOCAL_MACHINE\Software\Classes\Vestrano.Ver1]' "$work/registered-$bits.txt" ||
  fail "after register.cmd the ProgID Vestrano.Ver1 is not registered"

echo "== both classes from the script host"
out=$(timeout 60 wine "$cscript" //nologo "Z:$(dirname "$vbs")/$(basename "$vbs")" "Z:$windows\\Vestrano.ocx" </dev/null 2>&1) ||
  fail "the script client failed: $out"
printf '%s\n' "$out"
printf '%s' "$out" | tr -d '\r' > "$work/client.txt"
arch=AMD64
[ "$bits" = 64 ] || arch=x86
for line in "process: $arch" "file version: $VESTRANO_VERSION.0" "BildShow: False" "done"; do
  grep -qx "$line" "$work/client.txt" || fail "the script client did not print \"$line\""
done
grep -q '^page: ' "$work/client.txt" && grep -q '^panel: ' "$work/client.txt" || fail "a class was not created"

echo "== unregister.cmd"
out=$(wine "$cmd32" /c "Z:$windows\\unregister.cmd" </dev/null 2>&1) || fail "unregister.cmd failed: $out"
printf '%s\n' "$out"
printf '%s' "$out" | grep -q "removed the registration" || fail "unregister.cmd did not say what it did"

snapshot after
for view in 64 32; do
  if ! diff "$work/before-$view.txt" "$work/after-$view.txt" >"$work/diff-$view.txt"; then
    head -40 "$work/diff-$view.txt"
    fail "the $view-bit registry view differs from before the installation"
  fi
done
echo "== the registry is as it was"
passed=yes
