#!/bin/sh
# Installs what the build, the tests and the demo need from Debian's packages. Idempotent and quiet.
# With --windows also the mingw-w64 cross compilers and Wine (64- and 32-bit) for the Windows presets.
set -eu
PACKAGES="build-essential cmake pkg-config libgtest-dev libbenchmark-dev libgif-dev libstb-dev
  libfreetype-dev libpng-dev libx11-dev nlohmann-json3-dev libcsv-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core xvfb x11-apps x11-utils imagemagick"
WINDOWS=""
for arg in "$@"; do
  case "$arg" in
    --windows) WINDOWS=1 ;;
    # What the libFuzzer build needs: clang and its runtime libraries.
    --fuzz) PACKAGES="$PACKAGES clang libclang-rt-14-dev" ;;
    -h | --help)
      echo "usage: $0 [--windows] [--fuzz]"
      echo "Installs the Debian packages the build, the tests and the demo need (sudo when not root)."
      echo "  --windows  also the mingw-w64 cross compilers and Wine, 64- and 32-bit"
      echo "  --fuzz     also clang and its runtime libraries, for the libFuzzer build"
      exit 0 ;;
    *) echo "usage: $0 [--windows] [--fuzz]" >&2; exit 2 ;;
  esac
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ -n "$WINDOWS" ]; then
  PACKAGES="$PACKAGES g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools wine wine64
    wine32:i386 libwine-dev"
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
