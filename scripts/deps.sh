#!/bin/sh
# Installs what the build, the tests and the demo need from Debian's packages. Idempotent and quiet.
set -eu
PACKAGES="build-essential cmake pkg-config libgtest-dev libbenchmark-dev libgif-dev libstb-dev
  libfreetype-dev libpng-dev libx11-dev nlohmann-json3-dev fonts-dejavu-core xvfb x11-apps imagemagick"
# --fuzz: also what the libFuzzer build needs (clang and its runtime libraries).
[ "${1:-}" = "--fuzz" ] && PACKAGES="$PACKAGES clang libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
