#!/bin/sh
# `cpack -G DEB` in a build folder: the package must hold both programs,
# the desktop entry and the icon, and name the Qt runtime packages it needs.
set -eu
cpack=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$scratch/cpack.log")"
deb=$(ls "$scratch"/*.deb)

contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/halvemorrin ./usr/bin/halvemorrin-fit \
    ./usr/share/applications/halvemorrin.desktop \
    ./usr/share/icons/hicolor/scalable/apps/halvemorrin.svg; do
    echo "$contents" | grep -q " $file\$" || fail "$file is not in the package: $contents"
done

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libqt6printsupport6; do
    echo "$depends" | grep -q "$package" || fail "the package does not depend on $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = halvemorrin ] || fail "wrong package name"
echo "package passes: $(basename "$deb")"
