#!/bin/sh
# Installs the Debian 12 packages that building, testing and running need,
# skipping those already present. Extra package names may be given as
# arguments (the CI adds the fuzzer's compiler).
set -eu

packages="cmake ninja-build g++ pkg-config libboost-dev qt6-base-dev qt6-svg-dev \
libgl-dev libx11-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core \
dpkg-dev file python3-ezdxf libxml2-utils $*"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi
echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
