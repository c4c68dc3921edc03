#!/bin/sh
# `cpack -G DEB` in a build folder: the package must hold both programs,
# stripped and searching no relative library folders, the desktop entry,
# the icon and the copyright file with the licence, and name the Qt runtime
# packages it needs.
set -eu
cpack=$1
build_dir=$2
source_dir=$3
here=$(cd "$(dirname "$0")" && pwd)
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
    ./usr/share/icons/hicolor/scalable/apps/halvemorrin.svg \
    ./usr/share/doc/halvemorrin/copyright; do
    echo "$contents" | grep -q " $file\$" || fail "$file is not in the package: $contents"
done

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libqt6printsupport6; do
    echo "$depends" | grep -q "$package" || fail "the package does not depend on $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = halvemorrin ] || fail "wrong package name"

dpkg-deb -x "$deb" "$scratch/root"
for program in "$scratch/root/usr/bin/halvemorrin" "$scratch/root/usr/bin/halvemorrin-fit"; do
    sections=$(readelf -S -W "$program")
    if echo "$sections" | grep -qE ' \.(symtab|debug_[a-z]*) '; then
        fail "$program is not stripped: $(echo "$sections" | grep -oE '\.(symtab|debug_[a-z]*)' | tr '\n' ' ')"
    fi
    file "$program" | grep -q ', stripped' || fail "file does not call it stripped: $(file "$program")"
    echo "$program" >>"$scratch/programs.txt"
done
sh "$here/runpath_test.sh" "$scratch/programs.txt" >/dev/null

# The machine-readable copyright file: its header, and the licence's own
# words under its License paragraph, indented by one space with " ." for
# each empty line.
copyright="$scratch/root/usr/share/doc/halvemorrin/copyright"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file has no Format line: $(head -n 1 "$copyright")"
grep -qx 'Files: \*' "$copyright" || fail "the copyright file has no Files paragraph"
grep -qx 'License: MIT' "$copyright" || fail "the copyright file names no MIT licence"
sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /' >"$scratch/expected"
sed -n '/^ Permission is hereby granted/,$p' "$copyright" >"$scratch/actual"
[ -s "$scratch/expected" ] || fail "LICENSE holds no MIT permission notice"
cmp -s "$scratch/expected" "$scratch/actual" ||
    fail "the licence in the copyright file differs from LICENSE: $(diff "$scratch/expected" "$scratch/actual")"
echo "package passes: $(basename "$deb")"
