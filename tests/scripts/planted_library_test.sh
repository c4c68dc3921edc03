#!/bin/sh
# Each program started with --version from a folder that holds a planted
# libQt6Svg.so.6 (which both programs name as needed): the loader must take
# the system's library and never the one in the working folder.
set -eu
planted=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cp "$planted" "$scratch/libQt6Svg.so.6"
for program in "$@"; do
    marker="$scratch/loaded-$(basename "$program")"
    status=0
    out=$(cd "$scratch" && HALVEMORRIN_PLANTED_MARKER="$marker" QT_QPA_PLATFORM=offscreen \
        timeout 10 "$program" --version 2>&1) || status=$?
    [ ! -e "$marker" ] || fail "$program loaded the libQt6Svg.so.6 of the folder it was started in"
    [ "$status" -eq 0 ] || fail "$program --version exited with $status: $out"
    [ -n "$out" ] || fail "$program --version printed nothing"
done
echo "no program loads a library from its working folder"
