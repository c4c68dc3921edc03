#!/bin/sh
# The dynamic section of every executable of the build: an RPATH or RUNPATH
# entry that is empty or relative is searched from the working folder, so
# every entry must be an absolute folder (or one relative to the program's
# own place, $ORIGIN).
set -eu
list=$1

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

count=0
while IFS= read -r program; do
    [ -n "$program" ] || continue
    [ -f "$program" ] || fail "$program is listed but not built"
    count=$((count + 1))
    paths=$(readelf -d "$program" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    [ -n "$paths" ] || continue
    # A trailing ':' adds an empty entry that the loop below would not see.
    case "$paths" in
    :* | *: | *::*) fail "$program has an empty search path entry: [$paths]" ;;
    esac
    old_ifs=$IFS
    IFS=:
    for entry in $paths; do
        case "$entry" in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        *) fail "$program has a relative search path entry '$entry': [$paths]" ;;
        esac
    done
    IFS=$old_ifs
done <"$list"
[ "$count" -gt 0 ] || fail "no executables listed in $list"
echo "$count executables, none searches the working folder"
